// 3D objects: numbered objects made of frames (limbs) and meshes, built-in shapes, instances
// and copies, and how each object is drawn. Object and mesh IDs run from 1 to 22,000,000;
// angles are degrees, scales and alphas percent, colours red, green and blue from 0 to 255.
// Objects are drawn by every camera each frame: opaque ones ordered by their first image,
// ghosted and transparent ones back to front, objects locked to the screen last.
#pragma once

#include <cstdint>

namespace zarvo {

// ---- built-in shapes (each centred on the origin, untextured) --------------------------------
void CreateBoxObject(int object, float width, float height, float depth);
void CreateSphereObject(int object, float diameter, int rings = 12, int segments = 12);
inline void CreateSphereObjectDefault(int object, float diameter) { CreateSphereObject(object, diameter, 12, 12); }
// An open tube of radius size / 2 and height size.
void CreateCylinderObject(int object, float size);
// An open cone of base radius size / 2 and height size.
void CreateConeObject(int object, float size);
// A double-sided quad, turned 180 degrees about Y.
void CreatePlaneObject(int object, float width, float height);
// A double-sided quad facing negative Z.
void CreateFacingPlaneObject(int object, float width, float height);
void CreateTriangleObject(int object, float x1, float y1, float z1, float x2, float y2, float z2, float x3,
                          float y3, float z3);
void CreatePyramidObject(int object, float size);
// A copy of a stand-alone mesh, textured with the image (0 for none).
void CreateObjectFromMesh(int object, int mesh, int image);
// A copy of one frame of another object (copySubtree 1: with its child frames and animation).
void CreateObjectFromLimb(int object, int source, int frame, int copySubtree);
// Replaces the object's frames by one frame whose mesh is allocated but not filled.
void ResetObjectToBlankMesh(int object, int vertexFormat, int vertexCount, int indexCount);

// ---- objects --------------------------------------------------------------------------------
// Deleting an object also deletes its instances. A range with a 0 bound or last < first does
// nothing.
void DeleteObject3D(int object);
void DeleteObjectRange(int first, int last);
// 1 when the object (or instance) exists; never raises an error.
int ObjectExists(int object);
// A new object that draws the source's frames and meshes with its own position and flags.
void InstanceObject(int object, int source);
// An independent copy; shareAnimation 1 reads the source's animation instead of copying it.
void CloneObject(int object, int source, int shareAnimation = 0);
void HideObject(int object);
void ShowObject(int object);
// Called with (object, userValue) when the object is deleted; at most 25 per object.
void AddObjectDeletionCallback(int object, void (*callback)(int object, int userValue), int userValue);
// 1 lets the commands that do not take instances act on them too (default 0: they do nothing).
void SetInstanceCommands(int allowed);

// ---- stand-alone meshes ---------------------------------------------------------------------
// Copies the object's first mesh into the mesh table.
void MakeMeshFromObject(int mesh, int object);
void DeleteMesh(int mesh);
int MeshExists(int mesh);

// ---- placing --------------------------------------------------------------------------------
void SetObjectPosition(int object, float x, float y, float z);
void SetObjectRotation(int object, float angleX, float angleY, float angleZ);
void SetObjectScale(int object, float xPercent, float yPercent, float zPercent);
float GetObjectPositionX(int object);
float GetObjectPositionY(int object);
float GetObjectPositionZ(int object);
float GetObjectAngleX(int object);
float GetObjectAngleY(int object);
float GetObjectAngleZ(int object);

// ---- appearance (each applies to every mesh of the object) ----------------------------------
// Stage 0 of every mesh takes the image, modulated by the lit colour (image 0: untextured).
void TextureObject(int object, int image);
// How stage 0 finds its texture coordinates: 0 the mesh's own, 1 a sphere map from the
// camera-space normals, 2 a cube map by camera-space reflection (an image loaded as a cube).
void SetObjectTextureMapping(int object, int mode);
// 0 opaque; 1 blended where alpha is above 0, drawn with the opaque objects; 2 the same,
// drawn back to front after them; 3 as 2 but only where alpha reaches 207; 4 as 2 without
// depth writes; 5 water: as 2, drawn after everything else that sits above its surface.
void SetObjectTransparency(int object, int type);
// Ghosts add to the picture instead of covering it: mode 0 (one, inverse source colour),
// 1 darken, 2 lighten (default), 3 source alpha, 4 and 5 colour products.
void GhostObjectOn(int object, int mode = 2);
void GhostObjectOff(int object);
// The lit colour of every mesh (its material's diffuse and ambient colours).
void SetObjectColor(int object, int red, int green, int blue);
// 100: opaque; below 100 blends the object by that share (also makes it transparent).
void SetObjectAlpha(int object, int percent);
void SetObjectWireframe(int object, int on);
// 1 draws only faces turned to the camera (default); 0 draws both sides.
void SetObjectCulling(int object, int on);
void SetObjectLighting(int object, int on);
// Whether fog (while on) covers the object.
void SetObjectFog(int object, int on);
// Whether the scene's ambient light reaches the object.
void SetObjectAmbient(int object, int on);
// Locked objects are drawn last, over everything, in a fixed screen-space view.
void SetObjectLocked(int object, int on);
// Drawn after everything else, with the depth buffer cleared first.
void SetObjectDrawOnTop(int object, int on);
// A lens for this object alone (0: the camera's own).
void SetObjectFieldOfView(int object, float degrees);
// The radius used to skip objects outside the view; 0 or less: never skipped.
void SetObjectCullRadius(int object, float radius);

// Draws a wireframe box and sphere around every mesh of the object.
void ShowObjectBounds(int object, int on);
// Bit n set: camera n draws the object (cameras 32 and above always do). Default all bits.
void SetObjectCameraMask(int object, uint32_t mask);

// ---- shader effects, stencil shadows and mirrors -----------------------------------------------
// Effects are ".fx" files: parameters with semantics (WORLDVIEWPROJECTION, CAMERAPOSITION, TIME,
// ...) receive the engine's values before every draw, and HLSL shaders do the drawing. Effect
// IDs run from 1 to 65,535. loadTextures 1: the effect loads the textures it names itself
// (those it cannot load come from the mesh's texture on the same stage); 0: all come from the
// mesh. keepMeshFormat 1 leaves the meshes' vertices as they are.
void LoadEffect(const char* file, int effect, int loadTextures, int keepMeshFormat = 0);
void DeleteEffect(int effect);
int EffectExists(int effect);
// Draws every mesh of the object through a loaded effect (0: no effect any more).
void SetObjectEffect(int object, int effect);
void RemoveObjectEffect(int object);
// Loads the file as an effect of the object's own, shared by its meshes; a missing object is
// first made as a pyramid of size 1.
void ApplyEffectFileToObject(int object, const char* file, int loadTextures);
// Why the last effect failed to load (the compiler's messages); empty after a success.
const char* GetEffectErrors();
// The built-in effects. Bump mapping: the object's texture lit through a normal map (stage 1)
// by light 0; generateTangents 1 gives the meshes the tangents and binormals it needs.
void SetBumpMapping(int object, int bumpImage, int generateTangents = 1);
// Cartoon shading: the lit share picks a band of the shade image (a row of colours, left dark
// to right bright), the view angle a texel of the edge image (left: outline).
void SetCartoonShading(int object, int shadeImage, int edgeImage);
// Rainbow shading: the view angle picks a colour of the image.
void SetRainbowShading(int object, int image);

// The object casts a shadow from light 0 onto everything drawn before it (mode 0: the volume
// is built on the processor each frame; 1: by the "stencilshadow.fx" effect). Off removes it.
void SetObjectShadow(int object, int mode = 0);
void SetObjectShadowOff(int object);
// Shadow darkening: colour and alpha 0..255 (default black, 64); passes above 1 darken where
// shadows overlap more.
void SetShadowColor(int red, int green, int blue, int alpha);
void SetShadowPasses(int passes);
void SetShadowsOn(int on);
// The object becomes a mirror: each camera also draws the scene reflected in the plane through
// the object's position facing along its look direction, seen only inside the mirror's area.
// clip 1: what lies behind the mirror plane is not reflected.
void SetObjectReflection(int object, int clip = 1);
void SetObjectReflectionOff(int object);
// Blended over the mirror's area (alpha 0..255; default black at 64).
void SetReflectionColor(int red, int green, int blue, int alpha);

// ---- object files ---------------------------------------------------------------------------
// Writes the object to a ".zvm" file (the extension in any case, else error 7030); an existing
// file is never overwritten (error 106). Images are stored by name, not as pixels.
void SaveObject(const char* file, int object);

// ---- counters -------------------------------------------------------------------------------
// Triangles (and other primitives) and draw calls of the last frame's 3D drawing.
int GetPolygonsDrawn();
int GetDrawCallCount();
// Objects in existence, and objects in the last camera view's visible list.
int GetObjectCount();
int GetVisibleObjectCount();

}  // namespace zarvo
