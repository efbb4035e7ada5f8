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

// ---- turning and moving -----------------------------------------------------------------------
///@{
/// Angles are degrees. Setting angles leaves free flight; turning, pitching and rolling turn the
/// object about its own axes (free flight), and the angles then read the orientation from
/// before the latest turn. Moves follow the object's own look, right and up directions.
void SetObjectAngleX(int object, float angle);
void SetObjectAngleY(int object, float angle);
void SetObjectAngleZ(int object, float angle);
///@}
///@{
/// Turns the object to look at the point (angle Z becomes 0; angles in 0..360).
void PointObjectAt(int object, float x, float y, float z);
///@}
///@{
/// Moves the object `distance` along its own look (forward, backward), right (right, left) or
/// up (up, down) direction.
void MoveObjectForward(int object, float distance);
void MoveObjectBackward(int object, float distance);
void MoveObjectLeft(int object, float distance);
void MoveObjectRight(int object, float distance);
void MoveObjectUp(int object, float distance);
void MoveObjectDown(int object, float distance);
///@}
///@{
/// Turns the object by `angle` degrees about its own up axis (turn), right axis (pitch) or look
/// axis (roll); the object is then in free flight.
void TurnObjectLeft(int object, float angle);
void TurnObjectRight(int object, float angle);
void PitchObjectUp(int object, float angle);
void PitchObjectDown(int object, float angle);
void RollObjectLeft(int object, float angle);
void RollObjectRight(int object, float angle);
///@}
///@{
/// The order the three angles are applied in: X, Y, Z (default) or Z, Y, X.
void SetRotationOrderXYZ(int object);
void SetRotationOrderZYX(int object);
///@}
/// Makes the current orientation the object's rest orientation; its angles become 0.
void FixObjectPivot(int object);
/// Takes another object's orientation (frame -1), or that of one of its frames.
void CopyObjectRotation(int object, int source, int frame = -1, int withPivot = 0);
/// Takes the current camera's orientation.
void CopyCameraRotation(int object);
/// Hangs the object on a frame of another object: mode 0 follows the frame, 1 its position
/// only, 2 as 0 with the object's own position reset to 0 (its position is then an offset from
/// the frame). An object cannot be glued to itself or to an object glued to it.
void GlueObjectToFrame(int object, int host, int frame, int mode = 0);
/// Leaves the object where the glue had carried it.
void UnglueObject(int object);
/// Places the object so that the centre of its bounds is at the point.
void SetObjectCentredPosition(int object, float x, float y, float z);

// ---- frames (limbs) -------------------------------------------------------------------------
///@{
/// Frames are numbered in the object's frame list: 0 is the root frame. Offsets, rotations
/// (degrees) and scales (percent) act in the parent frame's space; rebound 1 recomputes the
/// object's bounds.
void SetFrameOffset(int object, int frame, float x, float y, float z, int rebound = 0);
void SetFrameRotation(int object, int frame, float angleX, float angleY, float angleZ, int rebound = 0);
void SetFrameScale(int object, int frame, float xPercent, float yPercent, float zPercent, int rebound = 0);
///@}
/// Adds a frame named "new limb" holding a copy of a stand-alone mesh. With expectedFrames 0 or
/// more, the object must have that many frames first (error 7026).
void AddFrameWithMesh(int object, int expectedFrames, int mesh);
/// Removes a frame and the frames below it (not frame 0).
void RemoveFrame(int object, int frame);
/// Moves a frame (and the frames below it) under another frame.
void LinkFrame(int object, int parent, int child);
///@{
/// Stops drawing a frame's mesh, or draws it again (the frames below it are not affected).
void HideFrame(int object, int frame);
void ShowFrame(int object, int frame);
///@}
/// 1 when the frame exists; never raises an error.
int FrameExists(int object, int frame);
/// The number of frames in the object's frame list.
int GetFrameCount(int object);
///@{
/// The frame in the world: its position and its angles (degrees).
float GetFramePositionX(int object, int frame);
float GetFramePositionY(int object, int frame);
float GetFramePositionZ(int object, int frame);
float GetFrameAngleX(int object, int frame);
float GetFrameAngleY(int object, int frame);
float GetFrameAngleZ(int object, int frame);
///@}
///@{
/// What the frame commands set.
float GetFrameOffsetX(int object, int frame);
float GetFrameOffsetY(int object, int frame);
float GetFrameOffsetZ(int object, int frame);
float GetFrameRotationX(int object, int frame);
float GetFrameRotationY(int object, int frame);
float GetFrameRotationZ(int object, int frame);
float GetFrameScaleX(int object, int frame);
float GetFrameScaleY(int object, int frame);
float GetFrameScaleZ(int object, int frame);
///@}

// ---- animation ------------------------------------------------------------------------------
// Animation frames advance by the speed once per drawn frame. Play stops at the end frame;
// loop jumps back to the loop start (with a negative speed: to the end frame).
///@{
/// Plays the animation once, from the start frame (default the first) to the end frame
/// (default the last); the Loop forms play it over and over.
void PlayObject(int object);
void PlayObjectFrom(int object, float start);
void PlayObjectRange(int object, float start, float end);
void LoopObject(int object);
void LoopObjectFrom(int object, float start);
void LoopObjectRange(int object, float start, float end);
///@}
/// Stops the animation at the frame it shows.
void StopObject(int object);
/// Percent of one animation frame per drawn frame; negative plays backwards.
void SetObjectSpeed(int object, float percent);
/// Shows an animation frame. While stopped with an interpolation below 100 percent the object
/// blends to it over several drawn frames. Mode 1 keeps the bounds of the bind pose, mode 2
/// makes the bounds follow the animation frame by frame.
void SetObjectFrame(int object, float frame, int mode = 0);
/// Percent of the way a blend moves per drawn frame (1 to 100; 100: no blending).
void SetObjectInterpolation(int object, float percent);
/// The animation frame shown now.
float GetObjectFrame(int object);
/// What SetObjectSpeed set (percent of a frame per drawn frame).
float GetObjectSpeed(int object);
/// What SetObjectInterpolation set (percent).
float GetObjectInterpolation(int object);
/// 1 while the animation plays (once or looping).
int GetObjectPlaying(int object);
/// 1 while the animation loops.
int GetObjectLooping(int object);
/// The number of animation frames (the last key's time).
int GetObjectTotalFrames(int object);
///@{
/// Keyframes made by the program, for a frame of the object at an animation frame (time):
/// positions, rotations (degrees) and scales (percent). Positions blend linearly, or along a
/// Catmull-Rom spline after SetFrameKeyInterpolation(..., 2); rotations blend on the sphere.
void AddFramePositionKey(int object, int frame, int time, float x, float y, float z);
void AddFrameRotationKey(int object, int frame, int time, float angleX, float angleY, float angleZ);
void AddFrameScaleKey(int object, int frame, int time, float xPercent, float yPercent, float zPercent);
void SetFrameKeyInterpolation(int object, int frame, int mode);
///@}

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

// ---- shader effects, stencil shadows and mirrors -----------------------------------------------
// Effects are ".fx" files: parameters with semantics (WORLDVIEWPROJECTION, CAMERAPOSITION, TIME,
// ...) receive the engine's values before every draw, and HLSL shaders do the drawing. Effect
// IDs run from 1 to 65,535. loadTextures 1: the effect loads the textures it names itself
// (those it cannot load come from the mesh's texture on the same stage); 0: all come from the
// mesh. keepMeshFormat 1 leaves the meshes' vertices as they are.
/// Loads an effect file under an ID.
void LoadEffect(const char* file, int effect, int loadTextures, int keepMeshFormat = 0);
/// Deletes the effect; the meshes drawn through it are drawn without it again.
void DeleteEffect(int effect);
/// 1 when the effect exists.
int EffectExists(int effect);
/// Draws every mesh of the object through a loaded effect (0: no effect any more).
void SetObjectEffect(int object, int effect);
/// The same as SetObjectEffect(object, 0).
void RemoveObjectEffect(int object);
/// Loads the file as an effect of the object's own, shared by its meshes; a missing object is
/// first made as a pyramid of size 1.
void ApplyEffectFileToObject(int object, const char* file, int loadTextures);
/// Why the last effect failed to load (the compiler's messages); empty after a success.
const char* GetEffectErrors();
/// The built-in effects. Bump mapping: the object's texture lit through a normal map (stage 1)
/// by light 0; generateTangents 1 gives the meshes the tangents and binormals it needs.
void SetBumpMapping(int object, int bumpImage, int generateTangents = 1);
/// Cartoon shading: the lit share picks a band of the shade image (a row of colours, left dark
/// to right bright), the view angle a texel of the edge image (left: outline).
void SetCartoonShading(int object, int shadeImage, int edgeImage);
/// Rainbow shading: the view angle picks a colour of the image.
void SetRainbowShading(int object, int image);

///@{
/// The object casts a shadow from light 0 onto everything drawn before it (mode 0: the volume
/// is built on the processor each frame; 1: by the "stencilshadow.fx" effect). Off removes it.
void SetObjectShadow(int object, int mode = 0);
void SetObjectShadowOff(int object);
///@}
///@{
/// Shadow darkening: colour and alpha 0..255 (default black, 64); passes above 1 darken where
/// shadows overlap more.
void SetShadowColor(int red, int green, int blue, int alpha);
void SetShadowPasses(int passes);
///@}
/// 0 stops drawing every shadow, 1 draws them again.
void SetShadowsOn(int on);
///@{
/// The object becomes a mirror: each camera also draws the scene reflected in the plane through
/// the object's position facing along its look direction, seen only inside the mirror's area.
/// clip 1: what lies behind the mirror plane is not reflected.
void SetObjectReflection(int object, int clip = 1);
void SetObjectReflectionOff(int object);
///@}
/// Blended over the mirror's area (alpha 0..255; default black at 64).
void SetReflectionColor(int red, int green, int blue, int alpha);

// ---- object files ---------------------------------------------------------------------------
/// Writes the object to a ".zvm" file (the extension in any case, else error 7030); an existing
/// file is never overwritten (error 106). Images are stored by name, not as pixels.
void SaveObject(const char* file, int object);

// ---- model files ----------------------------------------------------------------------------
///@{
/// Loads a model into a new object: ".x", ".md2", ".md3", ".mdl", ".3ds" (converted) or ".zvm"
/// (the engine's own object file), chosen by the whole extension, case ignored. The images its
/// meshes name are looked for beside the model (also under another case, and as ".dds").
/// Texture mode: 0 textures replace the colour (default); 1 as 0, keeping group colours;
/// 2 textures as stored; 3 texture as first argument only; 4 the first stage modulated by the
/// lit colour; 5 as 2 with the mesh material on. Image mode divides the pictures' size
/// (0: as in the file). Errors: 105 no such file, 7006/7007 the ID, 7018 the file cannot be read.
void LoadObject(const char* file, int object);
void LoadObjectWithMode(const char* file, int object, int textureMode);
void LoadObjectWithModes(const char* file, int object, int textureMode, int imageMode);
///@}
/// A stand-alone mesh from an X file (every mesh in it, placed by its frames); 7003 when the
/// file cannot be read, and the mesh held under the ID before stays.
void LoadMesh(const char* file, int mesh);
/// Writes the mesh as a text X file.
void SaveMesh(const char* file, int mesh);
///@{
/// The scene universe: a set of objects saved together in one ".zvq" file and loaded back
/// under their own IDs.
void SaveUniverse(const char* file);
void LoadUniverse(const char* file, int imageMode = 0);
///@}
///@{
/// Adds an object to the universe, or takes it out (deleting an object also takes it out).
void AddObjectToUniverse(int object);
void RemoveObjectFromUniverse(int object);
///@}
/// The number of objects in the universe.
int GetUniverseObjectCount();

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
