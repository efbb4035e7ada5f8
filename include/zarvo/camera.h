// Cameras by number. Camera 0 exists from start-up and cannot be created or destroyed; every
// frame the scene is drawn once per camera in ascending number, camera 0 first, each into its
// viewport of the screen or into the image it renders to. Angles are degrees, left-handed: a
// camera with angles (0, 0, 0) looks along +Z with +Y up. Forms without a camera number act on
// the current camera (SelectCamera); the position, angle and look queries without one, and the
// Euler order commands without one, act on camera 0.
// Errors: 7201 camera number above 22000000 or negative, 7202 camera exists, 7203 camera does
// not exist, 7205 camera 0 cannot be created or destroyed, 7801 vector does not exist, 501 image
// number outside 1 to 22000000.
#pragma once

#include <cstdint>

namespace zarvo {

void CreateCamera(int camera);
void DestroyCamera(int camera);
void SelectCamera(int camera);
int CameraExists(int camera);
// Back to the defaults: full-display viewport, 61.962135 degree field of view, position at the
// origin; cameras other than 0 also get a backdrop in 0xFF008000.
void ResetCamera(int camera);

void SetCameraPosition(int camera, float x, float y, float z);
void SetCameraAngles(int camera, float ax, float ay, float az);
void SetCameraAngleX(int camera, float angle);
void SetCameraAngleY(int camera, float angle);
void SetCameraAngleZ(int camera, float angle);
// Turns the camera to face the point (angles wrapped into 0 to 360, no roll).
void AimCameraAt(int camera, float x, float y, float z);
void AdvanceCamera(int camera, float step);
void StrafeCameraLeft(int camera, float step);
void StrafeCameraRight(int camera, float step);
void RaiseCamera(int camera, float step);
void LowerCamera(int camera, float step);
// Turns about the camera's own axes (the camera switches to matrix mode).
void YawCameraLeft(int camera, float angle);
void YawCameraRight(int camera, float angle);
void PitchCameraUp(int camera, float angle);
void PitchCameraDown(int camera, float angle);
void RollCameraLeft(int camera, float angle);
void RollCameraRight(int camera, float angle);
// Up and down arrows move along the look axis by speed; left and right turn by `turn` degrees.
void DriveCameraWithArrowKeys(int camera, float speed, float turn);
// Follows the point from behind at the heading `angle`, `distance` back and `height` up,
// closing 1 / smoothing of the gap per call (a smoothing of 0 or less counts as 1).
void ChaseWithCamera(int camera, float x, float y, float z, float angle, float distance, float height,
                     float smoothing);
void CopyObjectOrientationToCamera(int camera, int object);

void SetCameraDepthRange(int camera, float nearRange, float farRange);
void SetCameraFieldOfView(int camera, float degrees);
void SetCameraAspectRatio(int camera, float aspect);
void SetCameraViewport(int camera, int left, int top, int right, int bottom);
// Clears the camera's viewport to its backdrop colour (whether or not the backdrop is shown).
void ClearCameraViewport(int camera);
void SetCameraEulerOrderXYZ(int camera);
void SetCameraEulerOrderZYX(int camera);
void ShowCameraBackdrop(int camera);
void HideCameraBackdrop(int camera);
void SetCameraBackdropColor(int camera, uint32_t colour);
// mode 0: no clip plane; 1: clip what lies behind the plane through the point with the
// normal; 2: also mirror the view in the plane (reflections). Needs user clip planes.
void SetCameraClipPlane(int camera, int mode, float px, float py, float pz, float nx, float ny, float nz);
// The camera draws into image `image` (made or remade at width x height) instead of the screen.
// mode 0: the image is the render target; 1: the image receives a copy each frame (black is
// transparent; it shows the previous frame); 2: as 0 with an alpha channel. An image with a
// cube texture attached renders into the attached face. A second call changes nothing.
void RenderCameraToImage(int camera, int image, int width, int height, int mode = 0);
void EnableAutoCamera();
void DisableAutoCamera();

float GetCameraPositionX(int camera);
float GetCameraPositionY(int camera);
float GetCameraPositionZ(int camera);
float GetCameraAngleX(int camera);
float GetCameraAngleY(int camera);
float GetCameraAngleZ(int camera);
float GetCameraLookX(int camera);
float GetCameraLookY(int camera);
float GetCameraLookZ(int camera);
void SetCameraPositionFromVector(int camera, int vector);
void StoreCameraPositionInVector(int vector, int camera);
void SetCameraAnglesFromVector(int camera, int vector);
void StoreCameraAnglesInVector(int vector, int camera);
// Not offered on this platform: raises runtime error 116.
void UnsupportedCameraCommand();

// The same commands on the current camera.
int GetCurrentCamera();
inline void SetCameraPosition(float x, float y, float z) { SetCameraPosition(GetCurrentCamera(), x, y, z); }
inline void SetCameraAngles(float ax, float ay, float az) { SetCameraAngles(GetCurrentCamera(), ax, ay, az); }
inline void SetCameraAngleX(float a) { SetCameraAngleX(GetCurrentCamera(), a); }
inline void SetCameraAngleY(float a) { SetCameraAngleY(GetCurrentCamera(), a); }
inline void SetCameraAngleZ(float a) { SetCameraAngleZ(GetCurrentCamera(), a); }
inline void AimCameraAt(float x, float y, float z) { AimCameraAt(GetCurrentCamera(), x, y, z); }
inline void AdvanceCamera(float step) { AdvanceCamera(GetCurrentCamera(), step); }
inline void SetCameraDepthRange(float n, float f) { SetCameraDepthRange(GetCurrentCamera(), n, f); }
inline void SetCameraViewport(int left, int top, int right, int bottom) {
  SetCameraViewport(GetCurrentCamera(), left, top, right, bottom);
}
inline void ClearCameraViewport() { ClearCameraViewport(GetCurrentCamera()); }
inline void SetCameraFieldOfView(float degrees) { SetCameraFieldOfView(GetCurrentCamera(), degrees); }
inline void SetCameraAspectRatio(float aspect) { SetCameraAspectRatio(GetCurrentCamera(), aspect); }
inline void ChaseWithCamera(float x, float y, float z, float angle, float distance, float height, float smoothing) {
  ChaseWithCamera(GetCurrentCamera(), x, y, z, angle, distance, height, smoothing);
}
inline void YawCameraLeft(float a) { YawCameraLeft(GetCurrentCamera(), a); }
inline void YawCameraRight(float a) { YawCameraRight(GetCurrentCamera(), a); }
inline void PitchCameraUp(float a) { PitchCameraUp(GetCurrentCamera(), a); }
inline void PitchCameraDown(float a) { PitchCameraDown(GetCurrentCamera(), a); }
inline void RollCameraLeft(float a) { RollCameraLeft(GetCurrentCamera(), a); }
inline void RollCameraRight(float a) { RollCameraRight(GetCurrentCamera(), a); }
inline void CopyObjectOrientationToCamera(int object) { CopyObjectOrientationToCamera(GetCurrentCamera(), object); }
inline void ShowCameraBackdrop() { ShowCameraBackdrop(GetCurrentCamera()); }
inline void HideCameraBackdrop() { HideCameraBackdrop(GetCurrentCamera()); }
inline void SetCameraBackdropColor(uint32_t colour) { SetCameraBackdropColor(GetCurrentCamera(), colour); }

// The same on camera 0.
inline void SetCameraEulerOrderXYZ() { SetCameraEulerOrderXYZ(0); }
inline void SetCameraEulerOrderZYX() { SetCameraEulerOrderZYX(0); }
inline float GetCameraPositionX() { return GetCameraPositionX(0); }
inline float GetCameraPositionY() { return GetCameraPositionY(0); }
inline float GetCameraPositionZ() { return GetCameraPositionZ(0); }
inline float GetCameraAngleX() { return GetCameraAngleX(0); }
inline float GetCameraAngleY() { return GetCameraAngleY(0); }
inline float GetCameraAngleZ() { return GetCameraAngleZ(0); }
inline float GetCameraLookX() { return GetCameraLookX(0); }
inline float GetCameraLookY() { return GetCameraLookY(0); }
inline float GetCameraLookZ() { return GetCameraLookZ(0); }

}  // namespace zarvo
