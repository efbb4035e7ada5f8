// What the camera module offers the other 3D modules (objects, terrain, maths).
//
// Cameras are kept in ascending camera number; every frame the core's camera loop draws the
// scene once per camera, camera 0 first. While a pass is being drawn, GetRenderCamera() names
// the camera and GetRenderCameraRecord() is its record: the device already holds that camera's
// render target, viewport, view and projection (the view reflected in the camera's clip plane
// when the pass is mirrored), so a renderer only sets its world transforms and draws.
//
// Lookups do what the engine's other camera services do: GetCameraRecord makes the found
// record the module's working record, and UpdateCameraView() acts on that working record.
// Records are owned by the module; a pointer stays valid until the camera is destroyed or the
// engine shuts down (camera 0 is re-made by a device reset).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/types.h"
#include "platform/mathx/mathx.h"

namespace zarvo::gfx {
class Texture;
class Surface;
}  // namespace zarvo::gfx

namespace zarvo::camera {

constexpr int kMaxCameraId = 22000000;

struct CameraRecord {
  mathx::Matrix projection;     // perspective, left-handed
  mathx::Matrix view;           // world to camera
  mathx::Vector3 look{0, 0, 1};   // forward axis in world space, refreshed by every view rebuild
  mathx::Vector3 up{0, 1, 0};
  mathx::Vector3 right{1, 0, 0};
  mathx::Vector3 position;
  gfx::Viewport baseViewport;   // the whole target, set when the camera is (re)initialised
  gfx::Viewport viewport;       // what the camera's pass draws into
  int32_t targetImage = 0;      // image the camera renders into; 0 = the screen
  gfx::Texture* renderTexture = nullptr;   // drawn into (owned by the image store, or by
                                           // ownedRenderTexture in copy mode)
  gfx::Surface* renderSurface = nullptr;   // level 0 of renderTexture
  gfx::Texture* copyTexture = nullptr;     // copy mode: the image's own texture
  gfx::Surface* copySurface = nullptr;
  int32_t renderMode = 0;                  // RenderCameraToImage's mode, to rebuild after a reset
  int32_t renderWidth = 0, renderHeight = 0;
  std::unique_ptr<gfx::Texture> ownedRenderTexture;
  int32_t backdropOn = 0;
  uint32_t backdropColor = 0xFF000080u;
  uint8_t matrixMode = 0;       // 0: view from angles; 1: from orientation
  mathx::Matrix orientation = mathx::MatrixIdentity();
  mathx::Vector3 angles;        // degrees about X, Y, Z
  float aspect = 0.0f;
  float userAspect = 0.0f;      // 0: follow the display
  float fieldOfView = 0.0f;     // vertical, degrees
  float nearRange = 1.0f;
  float farRange = 3000.0f;
  uint8_t orderXYZ = 1;         // 1: X then Y then Z; 0: Z then Y then X
  int32_t clipMode = 0;         // 0 none, 1 clip plane, 2 clip plane and mirrored view
  mathx::Plane clipPlane;

  CameraRecord();
  ~CameraRecord();
  CameraRecord(const CameraRecord&) = delete;
  CameraRecord& operator=(const CameraRecord&) = delete;
};

// The record of a camera, or null (no error). Makes it the working record.
CameraRecord* GetCameraRecord(int camera);
// Rebuilds the working record's view (from angles or orientation) and sets the device's view
// and projection transforms from it. Nothing happens without a working record.
void UpdateCameraView();
// The same for a given record.
void UpdateCameraView(CameraRecord& record);

// The auto camera: called when an object, terrain or world is created at (x, y, z) with the
// given size; places the current camera in front of it, facing it.
void NotifyModelCreated(float x, float y, float z, float size);

// Copies of a camera's matrices; the identity (and false) when the camera does not exist.
bool GetCameraViewMatrix(mathx::Matrix* out, int camera);
bool GetCameraProjectionMatrix(mathx::Matrix* out, int camera);

// The camera the commands without a camera number act on.
int CurrentCameraNumber();
// SetCameraFieldOfView on the current camera.
void SetCurrentCameraFieldOfView(float degrees);

// Pass state. GetRenderCamera is the camera whose pass is being prepared or drawn, -1 outside
// the camera loop (after the last pass); GetRenderCameraRecord its record or null.
int GetRenderCamera();
CameraRecord* GetRenderCameraRecord();
// True while the pass being drawn has its view mirrored in the camera's clip plane (clip mode
// 2): culling must then be reversed (clockwise triangles face the camera).
bool IsMirroredPass();
// True while the pass draws into an image rather than the screen.
bool IsImagePass();

// A view volume as six planes (left, right, bottom, top, near, far) whose normals point
// inwards and have unit length: a point p is inside when PlaneDotCoord(plane, p) >= 0 for all.
struct Frustum {
  mathx::Plane planes[6];
};
// The volume of view * projection.
Frustum MakeFrustum(const mathx::Matrix& view, const mathx::Matrix& projection);
// The volume of a camera (of the render camera while a pass is drawn, of the current camera
// otherwise, when camera is -1); false and an empty volume when the camera does not exist.
bool GetCameraFrustum(Frustum* out, int camera = -1);
// Whether a world-space sphere reaches into the volume.
bool SphereInFrustum(const Frustum& frustum, const mathx::Vector3& centre, float radius);

// What CopyObjectOrientationToCamera takes from a 3D object. The object module installs the
// lookup (null removes it); without one the command does nothing after its camera check.
struct ObjectOrientation {
  mathx::Vector3 look, up, right;
  mathx::Vector3 angles;       // degrees
  bool freeFlight = false;     // the object turns about its own axes (matrix mode)
  mathx::Matrix rotation;      // the object's rotation matrix
  int rotationOrder = 0;       // 0: X, Y, Z
};
using ObjectOrientationFn = bool (*)(int object, ObjectOrientation* out);
void SetObjectOrientationSource(ObjectOrientationFn fn);

}  // namespace zarvo::camera
