// Placing and turning objects: Euler angles, free flight, pivots, pointing, copying rotations
// and gluing objects to frames of other objects.
#include <algorithm>
#include <cmath>

#include "camera/camera_services.h"
#include "core/errors.h"
#include "objects/module.h"
#include "objects/object_errors.h"
#include "zarvo/objects.h"

namespace zarvo::objects {

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// Glue chains are refused when they would close a cycle; this bounds them anyway.
constexpr int kMaxGlueDepth = 64;
int g_glueDepth = 0;

Matrix EulerRotation(const ObjectTransform& t) {
  const Matrix x = mathx::MatrixRotationX(t.angle.x * kDegrees);
  const Matrix y = mathx::MatrixRotationY(t.angle.y * kDegrees);
  const Matrix z = mathx::MatrixRotationZ(t.angle.z * kDegrees);
  return t.rotationOrder == 1 ? mathx::MatrixMultiply(mathx::MatrixMultiply(z, y), x)
                              : mathx::MatrixMultiply(mathx::MatrixMultiply(x, y), z);
}

Matrix TranslationOnly(const Matrix& m) { return mathx::MatrixTranslation(m.m[3][0], m.m[3][1], m.m[3][2]); }

Matrix WithoutTranslation(Matrix m) {
  m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
  m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
  m.m[3][3] = 1.0f;
  return m;
}

// The object (by ID) this one is glued to, following the chain; true when it reaches target.
bool GlueChainReaches(const ObjectRecord* from, const ObjectRecord* target) {
  for (int steps = 0; from && steps <= kMaxGlueDepth; ++steps) {
    if (from == target) return true;
    if (!from->transform.glued) return false;
    from = FindObject(from->transform.gluedObject);
  }
  return true;  // too long a chain counts as a cycle
}

}  // namespace

// X-then-Y-then-Z angles (degrees) of a rotation matrix. At the poles the Y angle is +-90 and
// the whole turn about the remaining axis is given to Z.
Vector3 AnglesFromMatrix(const Matrix& m) {
  const float s = -m.m[0][2];
  if (s >= 0.99999f || s <= -0.99999f) {
    const float y = s > 0.0f ? 90.0f : -90.0f;
    return {0.0f, y, std::atan2(-m.m[1][0], m.m[1][1]) * kRadiansToDegrees};
  }
  return {std::atan2(m.m[1][2], m.m[2][2]) * kRadiansToDegrees, std::asin(s) * kRadiansToDegrees,
          std::atan2(m.m[0][1], m.m[0][0]) * kRadiansToDegrees};
}

void ApplyGlue(ObjectRecord& object) {
  ObjectTransform& t = object.transform;
  ObjectRecord* host = FindObject(t.gluedObject);
  if (!host || host == &object || g_glueDepth >= kMaxGlueDepth) {
    if (!host || host == &object) t.glued = 0, t.gluedObject = 0, t.gluedFrame = 0, t.gluePositionOnly = 0;
    return;
  }
  ++g_glueDepth;
  if (host->updatePending || host->transform.glued) UpdateObjectMatrices(*host);
  --g_glueDepth;
  Matrix hostWorld = host->transform.world;
  // An instance host lends its source's frames, placed by the instance's own world matrix.
  const auto& frames = host->Frames().frameList;
  const size_t index = size_t(std::abs(int64_t(t.gluedFrame)));
  if (index < frames.size()) {
    const Matrix& combined = frames[index]->combined;
    hostWorld = mathx::MatrixMultiply(t.gluePositionOnly ? TranslationOnly(combined) : combined, hostWorld);
  }
  t.world = mathx::MatrixMultiply(t.world, hostWorld);
  t.scaleRotation = t.world;
}

}  // namespace zarvo::objects

namespace zarvo {

using namespace objects;

namespace {

// Leaves free flight for Euler angles and recomputes the matrices and direction vectors.
void UseAngles(ObjectRecord& o, const Vector3& angles) {
  o.transform.freeFlight = 0;
  o.transform.angle = angles;
  UpdateObjectMatrices(o);
}

// Turns about the object's own axis: switches to free flight first, noting the angles of the
// orientation before the turn.
void Turn(int object, int axis, float degrees) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return;
  ObjectTransform& t = o->transform;
  if (!t.freeFlight) {
    t.freeFlightRotation = EulerRotation(t);
    t.freeFlight = 1;
  }
  t.angle = AnglesFromMatrix(t.freeFlightRotation);
  const float r = degrees * kDegrees;
  const Matrix turn = axis == 0 ? mathx::MatrixRotationX(r) : axis == 1 ? mathx::MatrixRotationY(r) : mathx::MatrixRotationZ(r);
  t.freeFlightRotation = mathx::MatrixMultiply(turn, t.freeFlightRotation);
  UpdateObjectMatrices(*o);
}

void Move(int object, int direction, float distance) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return;
  ObjectTransform& t = o->transform;
  if (o->updatePending) UpdateObjectMatrices(*o);
  const Vector3 axis = direction == 0 ? t.look : direction == 1 ? t.right : t.up;
  t.previousPosition = t.position;
  t.position = mathx::Add(t.position, mathx::Scale(axis, distance));
  o->collision.moved = 1;
  o->updatePending = 1;
}

// An angle in radians wrapped into [0, 2 pi).
float WrapRadians(float a) {
  constexpr float kTwoPi = 6.2831853f;
  a = std::fmod(a, kTwoPi);
  return a < 0.0f ? a + kTwoPi : a;
}

// Degrees wrapped into [0, 360) in at most 100 steps; beyond that the angle becomes 0.
float WrapDegrees(float a) {
  for (int i = 0; i < 100 && a < 0.0f; ++i) a += 360.0f;
  for (int i = 0; i < 100 && a >= 360.0f; ++i) a -= 360.0f;
  return a >= 0.0f && a < 360.0f ? a : 0.0f;
}

}  // namespace

void SetObjectAngleX(int object, float angle) {
  if (ObjectRecord* o = CheckObjectOrInstance(object)) UseAngles(*o, {angle, o->transform.angle.y, o->transform.angle.z});
}
void SetObjectAngleY(int object, float angle) {
  if (ObjectRecord* o = CheckObjectOrInstance(object)) UseAngles(*o, {o->transform.angle.x, angle, o->transform.angle.z});
}
void SetObjectAngleZ(int object, float angle) {
  if (ObjectRecord* o = CheckObjectOrInstance(object)) UseAngles(*o, {o->transform.angle.x, o->transform.angle.y, angle});
}

void PointObjectAt(int object, float x, float y, float z) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return;
  const Vector3 d = mathx::Subtract(Vector3{x, y, z}, o->transform.position);
  const float yaw = WrapRadians(std::atan2(d.x, d.z));
  // Turned back by the yaw, the target lies in the Y-Z plane in front of the object.
  const float forward = d.x * std::sin(yaw) + d.z * std::cos(yaw);
  const float pitch = WrapRadians(-std::atan2(d.y, forward));
  UseAngles(*o, {WrapDegrees(pitch * kRadiansToDegrees), WrapDegrees(yaw * kRadiansToDegrees), 0.0f});
}

void MoveObjectForward(int object, float distance) { Move(object, 0, distance); }
void MoveObjectBackward(int object, float distance) { Move(object, 0, -distance); }
void MoveObjectLeft(int object, float distance) { Move(object, 1, -distance); }
void MoveObjectRight(int object, float distance) { Move(object, 1, distance); }
void MoveObjectUp(int object, float distance) { Move(object, 2, distance); }
void MoveObjectDown(int object, float distance) { Move(object, 2, -distance); }

void TurnObjectLeft(int object, float angle) { Turn(object, 1, -angle); }
void TurnObjectRight(int object, float angle) { Turn(object, 1, angle); }
void PitchObjectUp(int object, float angle) { Turn(object, 0, -angle); }
void PitchObjectDown(int object, float angle) { Turn(object, 0, angle); }
void RollObjectLeft(int object, float angle) { Turn(object, 2, angle); }
void RollObjectRight(int object, float angle) { Turn(object, 2, -angle); }

void SetRotationOrderXYZ(int object) {
  if (ObjectRecord* o = CheckObjectOrInstance(object)) o->transform.rotationOrder = 0, o->updatePending = 1;
}
void SetRotationOrderZYX(int object) {
  if (ObjectRecord* o = CheckObjectOrInstance(object)) o->transform.rotationOrder = 1, o->updatePending = 1;
}

void FixObjectPivot(int object) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  UpdateObjectMatrices(*o);
  ObjectTransform& t = o->transform;
  // The rotation already holds any earlier pivot (pivot x rotation).
  t.pivot = t.rotation;
  t.usePivot = 1;
  t.angle = {};
  t.freeFlight = 0;
  t.freeFlightRotation = t.rotationX = t.rotationY = t.rotationZ = Identity();
  UpdateObjectMatrices(*o);
}

void CopyObjectRotation(int object, int source, int frame, int withPivot) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  ObjectRecord* from = CheckObjectOrInstance(source);
  if (!from) return;
  ObjectTransform& t = o->transform;
  if (frame == -1) {
    if (from->updatePending) UpdateObjectMatrices(*from);
    const ObjectTransform& f = from->transform;
    t.freeFlight = f.freeFlight;
    t.freeFlightRotation = f.freeFlightRotation;
    t.rotationOrder = f.rotationOrder;
    t.angle = f.angle;
    t.rotation = f.rotation, t.rotationX = f.rotationX, t.rotationY = f.rotationY, t.rotationZ = f.rotationZ;
    t.look = f.look, t.up = f.up, t.right = f.right;
    if (withPivot) t.usePivot = f.usePivot, t.pivot = f.pivot;
  } else {
    FrameRecord* f = CheckFrame(*from, frame);
    if (!f) return;
    t.freeFlight = 1;
    // The frame's turn only: its position is no part of a rotation.
    t.freeFlightRotation = WithoutTranslation(f->combined);
  }
  UpdateObjectMatrices(*o);
}

void CopyCameraRotation(int object) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return;
  const camera::CameraRecord* c = camera::GetCameraRecord(camera::CurrentCameraNumber());
  if (!c) return;
  ObjectTransform& t = o->transform;
  Matrix inverse;
  if (!mathx::MatrixInverse(inverse, nullptr, c->view)) inverse = Identity();
  t.freeFlightRotation = WithoutTranslation(inverse);
  t.freeFlight = c->matrixMode;
  t.angle = c->angles;
  t.rotationOrder = c->orderXYZ ? 0 : 1;
  UpdateObjectMatrices(*o);
  t.look = c->look, t.up = c->up, t.right = c->right;
}

void GlueObjectToFrame(int object, int host, int frame, int mode) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  ObjectRecord* h = CheckObjectOrInstance(host);
  if (!h || !CheckFrame(*h, frame)) return;
  // Gluing to itself, or to an object that hangs from this one, would have no place to stand.
  if (GlueChainReaches(h, o)) return RuntimeErrorMessage("GlueObjectToFrame - an object cannot be glued to itself or to an object glued to it");
  ObjectTransform& t = o->transform;
  t.glued = 1;
  t.gluedObject = host;
  t.gluedFrame = mode == 1 ? -frame : frame;
  t.gluePositionOnly = mode == 1 ? 1 : 0;
  if (mode == 2) t.position = {};
  o->updatePending = 1;
}

void UnglueObject(int object) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o || !o->transform.glued) return;
  ObjectTransform& t = o->transform;
  if (FindObject(t.gluedObject)) {
    UpdateObjectMatrices(*o);
    t.position = {t.world.m[3][0], t.world.m[3][1], t.world.m[3][2]};
  }
  t.glued = 0, t.gluedObject = 0, t.gluedFrame = 0, t.gluePositionOnly = 0;
  o->updatePending = 1;
}

void SetObjectCentredPosition(int object, float x, float y, float z) {
  ObjectRecord* o = CheckObjectOrInstance(object);
  if (!o) return;
  UpdateObjectMatrices(*o);
  const Vector3 centre = o->collision.worldCentre;
  o->transform.previousPosition = o->transform.position;
  o->transform.position = mathx::Subtract(Vector3{x, y, z}, centre);
  o->collision.moved = 1;
  o->updatePending = 1;
}

}  // namespace zarvo
