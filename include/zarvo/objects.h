/// @file
/// 3D objects: numbered objects made of frames (limbs) and meshes, built-in shapes, instances
/// and copies, and how each object is drawn.
///
/// Object and mesh numbers run from 1 to 22,000,000; angles are degrees, scales and alphas
/// percent, colours red, green and blue from 0 to 255. Objects are drawn by every camera each
/// frame: opaque ones ordered by their first image, ghosted and transparent ones back to front,
/// objects locked to the screen last. Common errors: 7006 object number out of range; 7007 the
/// object already exists (commands that make one); 7008 the object does not exist; 7001 mesh
/// number out of range; 7003 the mesh does not exist; 7002 the mesh could not be made.
#pragma once

#include <cstdint>

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

// ---- built-in shapes (each centred on the origin, untextured) --------------------------------
/// Makes a box `width` x `height` x `depth` centred on the origin.
void CreateBoxObject(int object, float width, float height, float depth);
/// Makes a sphere of `diameter` with `rings` bands and `segments` slices. Errors: 7029 it could not
/// be made.
void CreateSphereObject(int object, float diameter, int rings = 12, int segments = 12);
/// CreateSphereObject with 12 rings and 12 segments.
inline void CreateSphereObjectDefault(int object, float diameter) { CreateSphereObject(object, diameter, 12, 12); }
/// An open tube of radius size / 2 and height size.
void CreateCylinderObject(int object, float size);
/// An open cone of base radius size / 2 and height size.
void CreateConeObject(int object, float size);
/// A double-sided quad, turned 180 degrees about Y.
void CreatePlaneObject(int object, float width, float height);
/// A double-sided quad facing negative Z.
void CreateFacingPlaneObject(int object, float width, float height);
/// Makes a one-triangle object with the three corners given.
void CreateTriangleObject(int object, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                          float y3, float z3);
/// Makes a four-sided pyramid of base and height `size`.
void CreatePyramidObject(int object, float size);
/// A copy of a stand-alone mesh, textured with the image (0 for none).
void CreateObjectFromMesh(int object, int mesh, int image);
/// A copy of one frame of another object (copySubtree 1: with its child frames and animation).
void CreateObjectFromLimb(int object, int source, int frame, int copySubtree);
/// Replaces the object's frames by one frame whose mesh is allocated but not filled.
void ResetObjectToBlankMesh(int object, int vertexFormat, int vertexCount, int indexCount);

// ---- objects --------------------------------------------------------------------------------
/// Deletes the object and its instances. Errors: 7006, 7008.
void DeleteObject3D(int object);
/// Deletes every object from `first` to `last`; a range with a 0 bound or `last` below `first` does
/// nothing.
void DeleteObjectRange(int first, int last);
/// 1 when the object (or instance) exists; never raises an error.
int ObjectExists(int object);
/// A new object that draws the source's frames and meshes with its own position and flags.
void InstanceObject(int object, int source);
/// An independent copy; shareAnimation 1 reads the source's animation instead of copying it.
void CloneObject(int object, int source, int shareAnimation = 0);
/// Stops drawing the object.
void HideObject(int object);
/// Draws a hidden object again.
void ShowObject(int object);
/// Registers `callback`, called with (object, `userValue`) when the object is deleted; at most 25
/// per object.
void AddObjectDeletionCallback(int object, void (*callback)(int object, int userValue), int userValue);
/// 1 lets the commands that do not take instances act on them too (default 0: they do nothing).
void SetInstanceCommands(int allowed);

// ---- stand-alone meshes ---------------------------------------------------------------------
/// Copies the object's first mesh into the mesh table.
void MakeMeshFromObject(int mesh, int object);
/// Deletes the stand-alone mesh. Errors: 7001, 7003.
void DeleteMesh(int mesh);
/// 1 when the stand-alone mesh exists, else 0. Errors: 7001.
int MeshExists(int mesh);

// ---- placing --------------------------------------------------------------------------------
/// Places the object's origin at (`x`, `y`, `z`) in world units.
void SetObjectPosition(int object, float x, float y, float z);
/// Turns the object to the angles in degrees about x, y and z.
void SetObjectRotation(int object, float angleX, float angleY, float angleZ);
/// Scales the object along x, y and z in percent (100 is its own size).
void SetObjectScale(int object, float xPercent, float yPercent, float zPercent);
/// The x of the object's position.
float GetObjectPositionX(int object);
/// The y of the object's position.
float GetObjectPositionY(int object);
/// The z of the object's position.
float GetObjectPositionZ(int object);
/// The object's angle about x in degrees.
float GetObjectAngleX(int object);
/// The object's angle about y in degrees.
float GetObjectAngleY(int object);
/// The object's angle about z in degrees.
float GetObjectAngleZ(int object);

// ---- appearance (each applies to every mesh of the object) ----------------------------------
/// Stage 0 of every mesh takes the image, modulated by the lit colour (image 0: untextured).
void TextureObject(int object, int image);
/// How stage 0 finds its texture coordinates: 0 the mesh's own, 1 a sphere map from the camera-
/// space normals, 2 a cube map by camera-space reflection (an image loaded as a cube).
void SetObjectTextureMapping(int object, int mode);
/// 0 opaque; 1 blended where alpha is above 0, drawn with the opaque objects; 2 the same, drawn
/// back to front after them; 3 as 2 but only where alpha reaches 207; 4 as 2 without depth writes;
/// 5 water: as 2, drawn after everything else that sits above its surface.
void SetObjectTransparency(int object, int type);
/// Ghosts add to the picture instead of covering it: mode 0 (one, inverse source colour), 1 darken,
/// 2 lighten (default), 3 source alpha, 4 and 5 colour products.
void GhostObjectOn(int object, int mode = 2);
/// Draws a ghosted object normally again.
void GhostObjectOff(int object);
/// The lit colour of every mesh (its material's diffuse and ambient colours).
void SetObjectColor(int object, int red, int green, int blue);
/// 100: opaque; below 100 blends the object by that share (also makes it transparent).
void SetObjectAlpha(int object, int percent);
/// 1 draws the object's edges only, 0 its faces.
void SetObjectWireframe(int object, int on);
/// 1 draws only faces turned to the camera (default); 0 draws both sides.
void SetObjectCulling(int object, int on);
/// 1 lights the object by the scene's lights, 0 draws its colours as they are.
void SetObjectLighting(int object, int on);
/// Whether fog (while on) covers the object.
void SetObjectFog(int object, int on);
/// Whether the scene's ambient light reaches the object.
void SetObjectAmbient(int object, int on);
/// Locked objects are drawn last, over everything, in a fixed screen-space view.
void SetObjectLocked(int object, int on);
/// Drawn after everything else, with the depth buffer cleared first.
void SetObjectDrawOnTop(int object, int on);
/// A lens for this object alone (0: the camera's own).
void SetObjectFieldOfView(int object, float degrees);
/// The radius used to skip objects outside the view; 0 or less: never skipped.
void SetObjectCullRadius(int object, float radius);

/// With `on` 1, draws a wireframe box and sphere around every mesh of the object.
void ShowObjectBounds(int object, int on);
/// Which cameras draw the object: bit n set for camera n (cameras 32 and above always do).
/// Default all bits.
void SetObjectCameraMask(int object, uint32_t mask);

// ---- counters -------------------------------------------------------------------------------
/// Triangles (and other primitives) and draw calls of the last frame's 3D drawing.
int GetPolygonsDrawn();
/// The draw calls of the last frame's 3D drawing.
int GetDrawCallCount();
/// Objects in existence, and objects in the last camera view's visible list.
int GetObjectCount();
/// The number of objects in the last camera view's visible list.
int GetVisibleObjectCount();

}  // namespace zarvo
#pragma GCC visibility pop
