// The camera commands.
#include <algorithm>
#include <cmath>

#include "camera/camera_state.h"
#include "core/coredata.h"
#include "core/errors.h"
#include "images/image_lookups.h"
#include "input/module.h"
#include "maths/vector_services.h"
#include "platform/gfx/device.h"
#include "zarvo/camera.h"

namespace zarvo::camera {

namespace {

// Installed by the object module; survives engine restarts like the other module links.
ObjectOrientationFn& ObjectOrientationSource() {
  // Null until SetObjectOrientationSource is called; until then CopyObjectOrientationToCamera
  // returns without changing the camera's orientation.
  static ObjectOrientationFn fn = nullptr;
  return fn;
}

// The common tail of every command that moves or turns a camera.
void Changed(CameraRecord& r) {
  // The moved camera becomes the working one before its view is rebuilt from the values just
  // written.
  State().working = &r;
  UpdateCameraView(r);
}

// The projection is rebuilt for every camera, but only the selected camera's projection is pushed
// to the device.
void SetLens(int camera, CameraRecord& r) {
  RebuildProjection(r);
  if (camera == State().current) SetDeviceProjection(r);
}

// Each turn compounds onto the stored orientation matrix, so repeated calls accumulate; the angle
// setters instead clear the matrix mode entered here.
void Turn(int camera, const mathx::Matrix& rotation) {
  CameraRecord* r = CheckedCamera(camera);
  if (!r) return;
  EnterMatrixMode(*r);
  r->orientation = mathx::MatrixMultiply(r->orientation, rotation);
  Changed(*r);
}

// Raises kErrorVectorMissing and returns false, so each vector command can simply return.
bool VectorPresent(int vector) {
  if (maths::VectorExists(vector)) return true;
  RaiseRuntimeError(kErrorVectorMissing);
  return false;
}

}  // namespace

void SetObjectOrientationSource(ObjectOrientationFn fn) { ObjectOrientationSource() = fn; }

}  // namespace zarvo::camera

namespace zarvo {
using namespace camera;

void CreateCamera(int id) {
  CameraState& s = State();
  if (id == 0) return RaiseRuntimeError(kErrorCameraZero);
  // Numbers the other commands refuse (negative, above the limit) are refused here too: a
  // camera -1 could never be destroyed, and -1 marks the end of the passes.
  if (static_cast<uint32_t>(id) > static_cast<uint32_t>(kMaxCameraId)) return RaiseRuntimeError(kErrorCameraNumber);
  if (FindCamera(id)) return RaiseRuntimeError(kErrorCameraExists);
  // The map takes ownership through the unique_ptr, and r stays valid after the move because the
  // record itself does not move.
  auto record = std::make_unique<CameraRecord>();
  CameraRecord& r = *record;
  s.cameras[id] = std::move(record);
  s.working = &r;
  // The reset runs after the record is stored and marked as working.
  ResetCameraRecord(id, r);
}

// CheckedCamera raises its own error for a bad or missing id before the camera-0 test, so camera 0
// exists but can never be destroyed.
void DestroyCamera(int id) {
  CameraRecord* r = CheckedCamera(id);
  if (!r) return;
  if (id == 0) return RaiseRuntimeError(kErrorCameraZero);
  CameraState& s = State();
  ReleaseCameraTarget(*r);
  // Erasing destroys the record, so a working pointer left on it would dangle.
  if (s.working == r) s.working = nullptr;
  s.cameras.erase(id);
}

void SelectCamera(int id) {
  // The unsigned cast turns negatives into huge values, so one comparison refuses both: -1 becomes
  // 4294967295, which is above kMaxCameraId.
  if (static_cast<uint32_t>(id) > static_cast<uint32_t>(kMaxCameraId)) return RaiseRuntimeError(kErrorCameraNumber);
  // Camera 0 is selected without an existence check.
  if (id > 0 && !FindCamera(id)) return RaiseRuntimeError(kErrorCameraMissing);
  CameraState& s = State();
  s.current = id;
  if (s.core) s.core->currentCamera = id;
}

// Uses FindCamera, so an unknown id gives 0 and raises nothing.
int CameraExists(int id) { return FindCamera(id) ? 1 : 0; }

void ResetCamera(int id) {
  if (CameraRecord* r = GetCameraRecord(id)) ResetCameraRecord(id, *r);
}

int GetCurrentCamera() { return State().current; }

void SetCameraPosition(int id, float x, float y, float z) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->position = {x, y, z};
    Changed(*r);
  }
}

// Setting any angle clears matrixMode, so the view is built from the Euler angles again rather
// than from the matrix that Turn accumulates.
void SetCameraAngles(int id, float ax, float ay, float az) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->angles = {ax, ay, az};
    r->matrixMode = 0;
    Changed(*r);
  }
}

void SetCameraAngleX(int id, float a) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->angles.x = a;
    r->matrixMode = 0;
    Changed(*r);
  }
}

void SetCameraAngleY(int id, float a) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->angles.y = a;
    r->matrixMode = 0;
    Changed(*r);
  }
}

void SetCameraAngleZ(int id, float a) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->angles.z = a;
    r->matrixMode = 0;
    Changed(*r);
  }
}

void AimCameraAt(int id, float x, float y, float z) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->angles = AnglesToTarget(r->position, {x, y, z});
    r->matrixMode = 0;
    Changed(*r);
  }
}

// Steps along the look vector; a negative step moves backwards. The strafe and raise commands
// below use the right and up vectors the same way.
void AdvanceCamera(int id, float step) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->position = mathx::Add(r->position, mathx::Scale(r->look, step));
    Changed(*r);
  }
}

void StrafeCameraLeft(int id, float step) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->position = mathx::Subtract(r->position, mathx::Scale(r->right, step));
    Changed(*r);
  }
}

void StrafeCameraRight(int id, float step) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->position = mathx::Add(r->position, mathx::Scale(r->right, step));
    Changed(*r);
  }
}

void RaiseCamera(int id, float step) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->position = mathx::Add(r->position, mathx::Scale(r->up, step));
    Changed(*r);
  }
}

void LowerCamera(int id, float step) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->position = mathx::Subtract(r->position, mathx::Scale(r->up, step));
    Changed(*r);
  }
}

void YawCameraLeft(int id, float a) { Turn(id, mathx::MatrixRotationY(a * kDegToRad)); }
void YawCameraRight(int id, float a) { Turn(id, mathx::MatrixRotationY(-a * kDegToRad)); }
void PitchCameraUp(int id, float a) { Turn(id, mathx::MatrixRotationX(a * kDegToRad)); }
void PitchCameraDown(int id, float a) { Turn(id, mathx::MatrixRotationX(-a * kDegToRad)); }
// Roll takes the opposite sign from yaw and pitch: rolling left rotates by -a about Z.
void RollCameraLeft(int id, float a) { Turn(id, mathx::MatrixRotationZ(-a * kDegToRad)); }
void RollCameraRight(int id, float a) { Turn(id, mathx::MatrixRotationZ(a * kDegToRad)); }

// Up and Down move along look by speed, and Left and Right change yaw by turn degrees. Pitch and
// roll are always zeroed and the view is rebuilt even when no key is held.
void DriveCameraWithArrowKeys(int id, float speed, float turn) {
  CameraRecord* r = CheckedCamera(id);
  if (!r) return;
  if (zarvo::UpKey()) r->position = mathx::Add(r->position, mathx::Scale(r->look, speed));
  if (zarvo::DownKey()) r->position = mathx::Subtract(r->position, mathx::Scale(r->look, speed));
  if (zarvo::LeftKey()) r->angles.y -= turn;
  if (zarvo::RightKey()) r->angles.y += turn;
  r->matrixMode = 0;
  r->angles.x = 0.0f;
  r->angles.z = 0.0f;
  Changed(*r);
}

void ChaseWithCamera(int id, float x, float y, float z, float angle, float distance, float height, float smoothing) {
  CameraRecord* r = CheckedCamera(id);
  if (!r) return;
  // A smoothing of 0 would divide by zero and a negative one run away: both snap to the target.
  if (!(smoothing > 0.0f)) smoothing = 1.0f;
  const float a = angle * kDegToRad;
  // The goal point lies distance behind the target along the heading angle, lifted by height. For
  // example, angle 0, distance 10 and target (0,0,0) give (0,height,-10).
  const mathx::Vector3 t{x - std::sin(a) * distance, y + height, z - std::cos(a) * distance};
  const float dx = t.x - r->position.x, dz = t.z - r->position.z;
  const float heading = std::atan2(dx, dz);
  // The camera covers 1/smoothing of the horizontal gap per call. With smoothing 2 and a gap of
  // 20, it moves 10.
  const float step = std::sqrt(dx * dx + dz * dz) / smoothing;
  const mathx::Vector3 n{r->position.x + std::sin(heading) * step, r->position.y + (t.y - r->position.y) / smoothing,
                         r->position.z + std::cos(heading) * step};
  const float wanted = std::atan2(x - n.x, z - n.z) * kRadToDeg;
  const float cur = r->angles.y;
  float diff = wanted - cur;
  // The difference is brought into ±180 so the camera turns the short way. For example, cur 170
  // and wanted -170 give -340, corrected to 20, and the yaw then moves by 20/1.5, about 13.3.
  if (diff < -180.0f) diff = wanted + 360.0f - cur;
  if (diff > 180.0f) diff = wanted - (cur + 360.0f);
  r->angles.y = WrapAngleWithinHundredTurns(cur + diff / 1.5f);
  r->position = n;
  Changed(*r);
}

void CopyObjectOrientationToCamera(int id, int object) {
  // Uses FindCamera and raises the missing-camera error itself. The camera becomes working even if
  // the orientation source then fails.
  CameraRecord* r = FindCamera(id);
  if (!r) return RaiseRuntimeError(kErrorCameraMissing);
  State().working = r;
  ObjectOrientation o;
  ObjectOrientationFn source = ObjectOrientationSource();
  if (!source || !source(object, &o)) return;
  r->look = o.look;
  r->up = o.up;
  r->right = o.right;
  r->angles = o.angles;
  r->matrixMode = o.freeFlight ? 1 : 0;
  mathx::Matrix inverse = mathx::MatrixIdentity();
  // The camera stores the inverse of the object's rotation matrix.
  mathx::MatrixInverse(inverse, nullptr, o.rotation);
  r->orientation = inverse;
  // An object rotation order of 0 maps to the XYZ Euler order; any other value maps to ZYX.
  r->orderXYZ = o.rotationOrder == 0 ? 1 : 0;
  Changed(*r);
}

void SetCameraDepthRange(int id, float nearRange, float farRange) {
  if (CameraRecord* r = CheckedCamera(id)) {
    // The values are stored unchecked; only the projection rebuild uses them.
    r->nearRange = nearRange;
    r->farRange = farRange;
    SetLens(id, *r);
  }
}

void SetCameraFieldOfView(int id, float degrees) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->fieldOfView = degrees;
    SetLens(id, *r);
  }
}

void SetCameraAspectRatio(int id, float aspect) {
  if (CameraRecord* r = CheckedCamera(id)) {
    // Both fields are set, so the user's choice is kept alongside the working aspect.
    r->aspect = r->userAspect = aspect;
    SetLens(id, *r);
  }
}

void SetCameraViewport(int id, int left, int top, int right, int bottom) {
  CameraRecord* r = CheckedCamera(id);
  if (!r) return;
  // A viewport starts on the target and has no negative size; the pass cuts it to the target.
  const int x = std::max(0, left), y = std::max(0, top);
  r->viewport.X = static_cast<uint32_t>(x);
  r->viewport.Y = static_cast<uint32_t>(y);
  // The subtraction is done in 64 bits so right - x cannot overflow. For example, left -5 and
  // right 100 give X 0 and width 100, and right below left gives 0.
  r->viewport.Width = static_cast<uint32_t>(std::max<int64_t>(0, int64_t(right) - x));
  r->viewport.Height = static_cast<uint32_t>(std::max<int64_t>(0, int64_t(bottom) - y));
  r->viewport.MinZ = 0.0f;
  r->viewport.MaxZ = 1.0f;
}

void ClearCameraViewport(int id) {
  CameraRecord* r = CheckedCamera(id);
  if (!r) return;
  // With no rectangles the device clears colour and depth over its current viewport, not this
  // camera's stored one. The stencil is not cleared because its flag is absent.
  if (gfx::Device* device = State().device)
    device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER, r->backdropColor, 1.0f, 0);
}

void SetCameraEulerOrderXYZ(int id) {
  if (CameraRecord* r = CheckedCamera(id)) r->orderXYZ = 1;
}

void SetCameraEulerOrderZYX(int id) {
  if (CameraRecord* r = CheckedCamera(id)) r->orderXYZ = 0;
}

void ShowCameraBackdrop(int id) {
  if (CameraRecord* r = CheckedCamera(id)) r->backdropOn = 1;
}

void HideCameraBackdrop(int id) {
  if (CameraRecord* r = CheckedCamera(id)) {
    r->backdropOn = 0;
    // Hiding the backdrop also resets the shared firstModel flag.
    State().firstModel = false;
  }
}

void SetCameraBackdropColor(int id, uint32_t colour) {
  CameraRecord* r = CheckedCamera(id);
  if (!r) return;
  r->backdropColor = colour;
  // Camera 0's colour is mirrored into CoreData when that link exists.
  if (id == 0 && State().core) State().core->backdropColour = colour;
}

void SetCameraClipPlane(int id, int mode, float px, float py, float pz, float nx, float ny, float nz) {
  CameraRecord* r = CheckedCamera(id);
  if (!r) return;
  gfx::DeviceCaps caps;
  if (gfx::Device* device = State().device) device->GetDeviceCaps(&caps);
  // When the device reports no user clip planes the mode is forced to 0. With mode 0 the previous
  // plane is kept.
  if (caps.MaxUserClipPlanes == 0) {
    r->clipMode = 0;
    return;
  }
  r->clipMode = mode;
  if (mode != 0) r->clipPlane = mathx::PlaneFromPointNormal({px, py, pz}, {nx, ny, nz});
}

void RenderCameraToImage(int id, int image, int width, int height, int mode) {
  CameraRecord* r = CheckedCamera(id);
  if (!r) return;
  if (image < 1 || image > kMaxCameraId) return RaiseRuntimeError(kErrorImageNumber);
  // A camera already rendering to a texture ignores further calls without an error.
  if (r->renderTexture) return;
  BindImageTarget(*r, id, image, width, height, mode);
}

void EnableAutoCamera() { State().autoCamera = true; }
void DisableAutoCamera() { State().autoCamera = false; }

// After CheckedCamera has raised its error, each getter returns 0.
float GetCameraPositionX(int id) { const CameraRecord* r = CheckedCamera(id); return r ? r->position.x : 0.0f; }
float GetCameraPositionY(int id) { const CameraRecord* r = CheckedCamera(id); return r ? r->position.y : 0.0f; }
float GetCameraPositionZ(int id) { const CameraRecord* r = CheckedCamera(id); return r ? r->position.z : 0.0f; }
float GetCameraAngleX(int id) { const CameraRecord* r = CheckedCamera(id); return r ? r->angles.x : 0.0f; }
float GetCameraAngleY(int id) { const CameraRecord* r = CheckedCamera(id); return r ? r->angles.y : 0.0f; }
float GetCameraAngleZ(int id) { const CameraRecord* r = CheckedCamera(id); return r ? r->angles.z : 0.0f; }
float GetCameraLookX(int id) { const CameraRecord* r = CheckedCamera(id); return r ? r->look.x : 0.0f; }
float GetCameraLookY(int id) { const CameraRecord* r = CheckedCamera(id); return r ? r->look.y : 0.0f; }
float GetCameraLookZ(int id) { const CameraRecord* r = CheckedCamera(id); return r ? r->look.z : 0.0f; }

void SetCameraPositionFromVector(int id, int vector) {
  CameraRecord* r = CheckedCamera(id);
  // The || short-circuits, so a missing camera raises only its own error and the vector is not
  // checked.
  if (!r || !VectorPresent(vector)) return;
  mathx::Vector3 v;
  maths::GetVector3(&v, vector);
  r->position = v;
  Changed(*r);
}

// The vector number comes first in the Store commands, unlike the Set commands.
void StoreCameraPositionInVector(int vector, int id) {
  CameraRecord* r = CheckedCamera(id);
  if (!r || !VectorPresent(vector)) return;
  zarvo::SetVector3(vector, r->position.x, r->position.y, r->position.z);
}

void SetCameraAnglesFromVector(int id, int vector) {
  CameraRecord* r = CheckedCamera(id);
  if (!r || !VectorPresent(vector)) return;
  mathx::Vector3 v;
  maths::GetVector3(&v, vector);
  r->angles = v;
  Changed(*r);
}

void StoreCameraAnglesInVector(int vector, int id) {
  CameraRecord* r = CheckedCamera(id);
  if (!r || !VectorPresent(vector)) return;
  zarvo::SetVector3(vector, r->angles.x, r->angles.y, r->angles.z);
}

// Shared by camera commands that have no behaviour of their own.
void UnsupportedCameraCommand() { RaiseRuntimeError(kErrorUnsupported); }

}  // namespace zarvo
