// What the camera module takes from the 3D object store: the auto camera is told of every new
// model, and CopyObjectOrientationToCamera reads an object's axes and rotation.
#include "camera/camera_services.h"
#include "camera/camera_state.h"
#include "objects/module.h"

namespace zarvo::camera {

namespace {

bool ObjectOrientationFromStore(int id, ObjectOrientation* out) {
  const objects::ObjectRecord* object = objects::FindObject(id);
  if (!object) return false;
  const objects::ObjectTransform& t = object->transform;
  out->look = t.look;
  out->up = t.up;
  out->right = t.right;
  out->angles = t.angle;
  out->freeFlight = t.freeFlight != 0;
  out->rotation = t.rotation;
  out->rotationOrder = t.rotationOrder;
  return true;
}

}  // namespace

void LinkObjectStore() {
  objects::SetModelCreatedHook(&NotifyModelCreated);
  SetObjectOrientationSource(&ObjectOrientationFromStore);
}

}  // namespace zarvo::camera
