// The camera module's one state object and the helpers its source files share.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "camera/camera_services.h"
#include "zarvo/errors.h"

namespace zarvo {
struct CoreData;
namespace gfx {
class Device;
class Direct3D;
class Surface;
}  // namespace gfx
}  // namespace zarvo

namespace zarvo::camera {

// Runtime error codes.
constexpr ErrorCode kErrorCameraNumber = kCameraNumberIllegal;
constexpr ErrorCode kErrorCameraExists = kCameraAlreadyExists;
constexpr ErrorCode kErrorCameraMissing = kCameraNotFound;
constexpr ErrorCode kErrorCameraZero = kCameraZeroFixed;
constexpr ErrorCode kErrorVectorMissing = kVectorNotFound;
constexpr ErrorCode kErrorImageNumber = kImageNumberIllegal;
constexpr ErrorCode kErrorUnsupported = kCommandNotSupported;

constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
constexpr float kDefaultFieldOfView = 61.962135f;

struct CameraState {
  // Ascending camera number: the order of the passes.
  std::map<int, std::unique_ptr<CameraRecord>> cameras;
  CameraRecord* working = nullptr;
  int current = 0;
  int renderIndex = -1;  // camera of the pass being prepared or drawn; -1 outside the loop
  bool autoCamera = true;
  bool firstModel = true;
  bool targetChanged = false;
  int lastClipMode = 0;
  bool mirroredPass = false;
  bool imagePass = false;
  // One depth surface shared by every camera that renders into an image.
  std::unique_ptr<gfx::Surface> sharedDepth;
  uint32_t sharedDepthWidth = 0, sharedDepthHeight = 0;
  gfx::Device* device = nullptr;
  gfx::Direct3D* d3d = nullptr;
  CoreData* core = nullptr;
};

CameraState& State();

// The record after the number and existence checks (7201, 7203), made the working record;
// null after raising the error.
CameraRecord* CheckedCamera(int camera);
CameraRecord* FindCamera(int camera);

// Algorithms shared by the commands and the passes.
void ResetCameraRecord(int camera, CameraRecord& record);
void RebuildProjection(CameraRecord& record);
void SetDeviceProjection(const CameraRecord& record);
// Into 0..360 by at most a hundred turns of 360, else 0 (the camera commands have always done
// it this way; the core's WrapAngle takes any angle).
float WrapAngleWithinHundredTurns(float angle);
mathx::Vector3 AnglesToTarget(const mathx::Vector3& from, const mathx::Vector3& to);
mathx::Vector3 AnglesFromMatrix(const mathx::Matrix& m);
void EnterMatrixMode(CameraRecord& record);
// Releases what a camera holds of its render target (not the image itself).
void ReleaseCameraTarget(CameraRecord& record);
// RenderCameraToImage after the checks; also used to rebuild the target after a device reset.
void BindImageTarget(CameraRecord& record, int camera, int image, int width, int height, int mode);

gfx::Matrix ToDevice(const mathx::Matrix& m);

// Connects the auto camera and CopyObjectOrientationToCamera to the 3D object store.
void LinkObjectStore();

}  // namespace zarvo::camera
