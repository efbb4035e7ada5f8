// The object commands a program calls (the shape commands are in primitives.cpp).
#include <algorithm>

#include "core/coredata.h"
#include "core/errors.h"
#include "images/image_lookups.h"
#include "objects/module.h"
#include "objects/object_errors.h"
#include "zarvo/objects.h"

namespace zarvo {

using namespace objects;

namespace {

// Applies fn to every main mesh of the object (the source's, for an instance).
template <typename Fn>
void ForEachMesh(ObjectRecord& object, Fn&& fn) {
  for (MeshRecord* mesh : object.Frames().meshList) fn(*mesh);
}

// Looks the ID up with CheckObject, not CheckObjectOrInstance as the placing commands do, and does
// nothing when that gives null; each mesh setter below goes through here.
template <typename Fn>
void MeshSetter(int id, Fn&& fn) {
  if (ObjectRecord* object = CheckObject(id)) ForEachMesh(*object, fn);
}

}  // namespace

// Uses FindObject, so any ID it does not find simply gives 0.
int ObjectExists(int object) { return FindObject(object) ? 1 : 0; }

void HideObject(int object) {
  // Accepts instances as well as objects and only sets the visible flag; ShowObject below does the
  // same with 1.
  if (ObjectRecord* o = CheckObjectOrInstance(object)) o->visible = 0;
}
void ShowObject(int object) {
  if (ObjectRecord* o = CheckObjectOrInstance(object)) o->visible = 1;
}

void AddObjectDeletionCallback(int object, void (*callback)(int object, int userValue), int userValue) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  // The list holds at most kMaxDeletionCallbacks entries; further callbacks are dropped without an
  // error.
  if (o->deletionCallbacks.size() >= size_t(kMaxDeletionCallbacks)) return;
  // Reserving the full count on the first add means later push_back calls never reallocate the
  // list.
  if (o->deletionCallbacks.capacity() == 0) o->deletionCallbacks.reserve(kMaxDeletionCallbacks);
  o->deletionCallbacks.push_back({callback, userValue});
}

// Any nonzero value turns instance commands on; only 0 turns them off.
void SetInstanceCommands(int allowed) { State().instancesAllowed = allowed != 0; }

// ---- stand-alone meshes ---------------------------------------------------------------------

void MakeMeshFromObject(int mesh, int object) {
  // Only IDs 1 to kMaxMeshId are accepted, and the range is checked before the object.
  if (mesh < 1 || mesh > kMaxMeshId) return RaiseRuntimeError(kErrMeshIdRange);
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  const ObjectRecord& frames = o->Frames();
  if (frames.meshList.empty()) return RaiseRuntimeError(kErrMeshMissing);
  ObjectsState& s = State();
  // The table length grows to five past any ID at or beyond it: storing mesh 20 in a table of
  // length 12 makes it 25.
  if (mesh >= s.meshTableLength) s.meshTableLength = mesh + 5;
  // Only the first main mesh is copied, and its texture slots are cleared so the stand-alone mesh
  // refers to no image; a mesh already under the same ID is replaced.
  auto copy = CopyMesh(*frames.meshList[0]);
  copy->textures.clear();
  s.meshes[mesh] = std::move(copy);
}

void DeleteMesh(int mesh) {
  if (mesh < 1 || mesh > kMaxMeshId) return RaiseRuntimeError(kErrMeshIdRange);
  // Erasing an ID that holds no mesh changes nothing.
  State().meshes.erase(mesh);
}

int MeshExists(int mesh) {
  if (mesh < 1 || mesh > kMaxMeshId) return 0;
  return State().meshes.count(mesh) ? 1 : 0;
}

// ---- placing --------------------------------------------------------------------------------

void SetObjectPosition(int object, float x, float y, float z) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return;
  // The old position is kept before the new one is written; the matrices are not rebuilt here,
  // only the moved and pending flags are set.
  o->transform.previousPosition = o->transform.position;
  o->transform.position = {x, y, z};
  o->collision.moved = 1;
  o->updatePending = 1;
}

void SetObjectRotation(int object, float angleX, float angleY, float angleZ) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return;
  // Setting angles directly ends free-flight rotation, and unlike position the matrices are
  // rebuilt at once.
  o->transform.freeFlight = 0;
  o->transform.angle = {angleX, angleY, angleZ};
  UpdateObjectMatrices(*o);
}

void SetObjectScale(int object, float xPercent, float yPercent, float zPercent) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return;
  // Percentages become factors: 200 gives 2.0 and -50 gives -0.5.
  o->transform.scale = {xPercent / 100.0f, yPercent / 100.0f, zPercent / 100.0f};
  // The radius follows the largest axis by magnitude: scales of 100, -300 and 50 percent give 3.0,
  // so a radius of 10 becomes 30.
  const float largest = std::max({std::abs(o->transform.scale.x), std::abs(o->transform.scale.y),
                                  std::abs(o->transform.scale.z)});
  CollisionShape& c = o->collision;
  c.scaledRadius = c.radius * largest;
  // Shadow casters get the base cull radius plus 3000; otherwise the radius is rescaled only when
  // already positive, so a cull radius of zero or less stays as it is.
  if (o->castsShadow)
    c.cullRadius = c.baseCullRadius + 3000.0f;
  else if (c.cullRadius > 0.0f)
    c.cullRadius = c.baseCullRadius * largest;
  o->updatePending = 1;
}

namespace {
float PositionPart(int object, int axis) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return 0.0f;
  // A glued object's position comes from its freshly updated world matrix, whose fourth row holds
  // the translation; axis 0, 1 and 2 pick x, y and z.
  if (o->transform.glued) {
    // Where the host's frame has carried it.
    UpdateObjectMatrices(*o);
    const Matrix& w = o->transform.world;
    return w.m[3][axis];
  }
  const Vector3& p = o->transform.position;
  // Any axis other than 0 or 1 reads z.
  return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}
float AnglePart(int object, int axis) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return 0.0f;
  const Vector3& a = o->transform.angle;
  return axis == 0 ? a.x : axis == 1 ? a.y : a.z;
}
}  // namespace

float GetObjectPositionX(int object) { return PositionPart(object, 0); }
float GetObjectPositionY(int object) { return PositionPart(object, 1); }
float GetObjectPositionZ(int object) { return PositionPart(object, 2); }
float GetObjectAngleX(int object) { return AnglePart(object, 0); }
float GetObjectAngleY(int object) { return AnglePart(object, 1); }
float GetObjectAngleZ(int object) { return AnglePart(object, 2); }

// ---- appearance -----------------------------------------------------------------------------

void TextureObject(int object, int image) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  ForEachMesh(*o, [&](MeshRecord& mesh) {
    // SetMeshTexture replaces the slot list, so the first slot's coordinate mode is read before
    // and written back after; a mesh with no slot ends with mode 0.
    const int mode = mesh.textures.empty() ? 0 : mesh.textures[0].coordMode;
    SetMeshTexture(mesh, image);
    mesh.textures[0].coordMode = mode;
  });
  // Texture changes end with RequestResort, as ResetObjectToBlankMesh does after replacing its
  // meshes.
  RequestResort();
}

void SetObjectTextureMapping(int object, int mode) {
  // Modes other than 0, 1 and 2 are ignored without an error.
  if (mode != 0 && mode != 1 && mode != 2) return;
  MeshSetter(object, [&](MeshRecord& mesh) {
    // A mesh without a slot is given an untextured one first so that slot 0 exists to hold the
    // mode.
    if (mesh.textures.empty()) SetMeshTexture(mesh, 0);
    mesh.textures[0].coordMode = mode;
  });
}

void SetObjectTransparency(int object, int type) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  // Types outside 0 to 5 are pulled to the nearest end: 7 acts as 5 and -1 as 0.
  type = std::clamp(type, 0, 5);
  o->transparent = type >= 2 ? 1 : 0;
  o->transparencyType5 = type == 5 ? 1 : 0;
  o->UpdateSortingFlag();
  ForEachMesh(*o, [&](MeshRecord& mesh) {
    // A mesh stays transparent at type 0 when SetObjectAlpha has switched its alpha factor on;
    // type 3 adds an alpha test and type 4 turns off depth writes.
    mesh.transparency = type != 0 || mesh.useAlphaFactor ? 1 : 0;
    mesh.alphaTestValue = type == 3 ? 1 : 0;
    mesh.zWrite = type == 4 ? 0 : 1;
  });
}

void GhostObjectOn(int object, int mode) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  o->ghost = 1;
  // Each change of the ghost, transparent or locked flag is followed by UpdateSortingFlag, here
  // and in the transparency, alpha and locking commands.
  o->UpdateSortingFlag();
  ForEachMesh(*o, [&](MeshRecord& mesh) {
    mesh.ghost = 1;
    mesh.ghostMode = mode;
  });
}

void GhostObjectOff(int object) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  o->ghost = 0;
  o->UpdateSortingFlag();
  ForEachMesh(*o, [](MeshRecord& mesh) { mesh.ghost = 0; });
}

void SetObjectColor(int object, int red, int green, int blue) {
  // Each channel keeps only its low eight bits, so 256 gives 0 and 300 gives 44, before mapping to
  // 0 to 1 with alpha 1.
  const gfx::ColorValue c{float(red & 255) / 255.0f, float(green & 255) / 255.0f, float(blue & 255) / 255.0f, 1.0f};
  MeshSetter(object, [&](MeshRecord& mesh) {
    mesh.material.Diffuse = c;
    mesh.material.Ambient = c;
    // Specular and emissive are zeroed, so the colour shows only through the diffuse and ambient
    // terms.
    mesh.material.Specular = {0, 0, 0, 0};
    mesh.material.Emissive = {0, 0, 0, 0};
    mesh.useMaterial = 1;
  });
}

void SetObjectAlpha(int object, int percent) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  percent = std::clamp(percent, 0, 100);
  // Integer arithmetic: 50 percent gives 127, which the meshes hold in the top byte of the factor
  // as 0x7F000000.
  const uint32_t alpha = uint32_t(percent * 255 / 100);
  const bool blended = percent < 100;
  // Going under 100 percent makes the object transparent; returning to 100 clears each mesh's
  // alpha factor flag but leaves the object's transparent flag and each mesh's transparency as
  // they were.
  if (blended && !o->transparent) {
    o->transparent = 1;
    o->UpdateSortingFlag();
  }
  ForEachMesh(*o, [&](MeshRecord& mesh) {
    mesh.useAlphaFactor = blended ? 1 : 0;
    mesh.alphaFactor = alpha << 24;
    if (blended) mesh.transparency = 1;
  });
}

void SetObjectWireframe(int object, int on) {
  MeshSetter(object, [&](MeshRecord& mesh) { mesh.wireframe = on ? 1 : 0; });
}
void SetObjectCulling(int object, int on) {
  MeshSetter(object, [&](MeshRecord& mesh) { mesh.culling = on ? 1 : 0; });
}
void SetObjectLighting(int object, int on) {
  MeshSetter(object, [&](MeshRecord& mesh) { mesh.lighting = on ? 1 : 0; });
}
void SetObjectFog(int object, int on) {
  MeshSetter(object, [&](MeshRecord& mesh) { mesh.fog = on ? 1 : 0; });
}
void SetObjectAmbient(int object, int on) {
  MeshSetter(object, [&](MeshRecord& mesh) { mesh.ambient = on ? 1 : 0; });
}

void SetObjectLocked(int object, int on) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return;
  o->locked = on ? 1 : 0;
  o->UpdateSortingFlag();
}

void SetObjectDrawOnTop(int object, int on) {
  if (ObjectRecord* o = CheckObjectOrInstance(object)) o->drawOnTop = on ? 1 : 0;
}

void SetObjectFieldOfView(int object, float degrees) {
  // Angles outside the open range 0 to 180 degrees are stored as 0.
  if (ObjectRecord* o = CheckObjectOrInstance(object)) o->fieldOfView = degrees > 0.0f && degrees < 180.0f ? degrees : 0.0f;
}

void SetObjectCullRadius(int object, float radius) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return;
  o->collision.cullRadius = radius;
  // A radius of zero or less is stored but does not replace the base radius, and SetObjectScale
  // then leaves it alone.
  if (radius > 0.0f) o->collision.baseCullRadius = radius;
}

void ShowObjectBounds(int object, int on) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  ObjectRecord& frames = o->Frames();
  frames.showBounds = on ? 1 : 0;
  // Turning bounds off only clears the flag; bound meshes already built stay on their frames.
  if (!on) return;
  for (FrameRecord* frame : frames.frameList) BuildBoundMeshes(*frame);
  // The new bound meshes need buffers, so the object is flagged for a buffer refresh.
  frames.bufferRefresh = 1;
}

void SetObjectCameraMask(int object, uint32_t mask) {
  if (ObjectRecord* o = CheckObjectOrInstance(object)) o->cameraMask = mask;
}

// ---- counters -------------------------------------------------------------------------------

int GetPolygonsDrawn() {
  const CoreData* core = State().core;
  // Gives 0 until PassCoreData has supplied the core data.
  return core ? core->polygonsDrawn : 0;
}
int GetDrawCallCount() {
  const CoreData* core = State().core;
  return core ? core->drawCalls : 0;
}
// Counts the render list, which the module's Destructor empties by deleting every object on it.
int GetObjectCount() { return int(State().renderList.size()); }
int GetVisibleObjectCount() { return int(State().manager.visible.size()); }

}  // namespace zarvo
