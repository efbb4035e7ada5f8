/// @file
/// Cameras by number. Camera 0 exists from start-up and cannot be created or destroyed; every
/// frame the scene is drawn once per camera in ascending number, camera 0 first, each into its
/// viewport of the screen or into the image it renders to. Angles are degrees, left-handed: a
/// camera with angles (0, 0, 0) looks along +Z with +Y up. Forms without a camera number act on
/// the current camera (SelectCamera); the position, angle and look queries without one, and the
/// Euler order commands without one, act on camera 0.
/// Errors: 7201 camera number above 22000000 or negative, 7202 camera exists, 7203 camera does
/// not exist, 7205 camera 0 cannot be created or destroyed, 7801 vector does not exist, 501 image
/// number outside 1 to 22000000.
#pragma once

#include <cstdint>

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Makes camera `camera` (1 to 22,000,000) with the defaults of ResetCamera; it draws from the next
/// frame. Errors: 7201, 7202, 7205.
void CreateCamera(int camera);
/// Deletes the camera. Errors: 7201, 7203, 7205.
void DestroyCamera(int camera);
/// Makes the camera the current one, which the forms without a camera number act on. Errors: 7201,
/// 7203.
void SelectCamera(int camera);
/// 1 when the camera exists, else 0. Errors: 7201.
int CameraExists(int camera);
/// Back to the defaults: full-display viewport, 61.962135 degree field of view, position at the
/// origin; cameras other than 0 also get a backdrop in 0xFF008000. Errors: 7201, 7203.
void ResetCamera(int camera);

/// Places the camera at (`x`, `y`, `z`). Errors: 7201, 7203.
void SetCameraPosition(int camera, float x, float y, float z);
/// Turns the camera to the angles in degrees about x, y and z. Errors: 7201, 7203.
void SetCameraAngles(int camera, float ax, float ay, float az);
/// Turns the camera to `angle` degrees about x (pitch). Errors: 7201, 7203.
void SetCameraAngleX(int camera, float angle);
/// Turns the camera to `angle` degrees about y (heading). Errors: 7201, 7203.
void SetCameraAngleY(int camera, float angle);
/// Turns the camera to `angle` degrees about z (roll). Errors: 7201, 7203.
void SetCameraAngleZ(int camera, float angle);
/// Turns the camera to face the point (angles wrapped into 0 to 360, no roll). Errors: 7201, 7203.
void AimCameraAt(int camera, float x, float y, float z);
/// Moves the camera `step` units the way it looks (negative: back). Errors: 7201, 7203.
void AdvanceCamera(int camera, float step);
/// Moves the camera `step` units to its left. Errors: 7201, 7203.
void StrafeCameraLeft(int camera, float step);
/// Moves the camera `step` units to its right. Errors: 7201, 7203.
void StrafeCameraRight(int camera, float step);
/// Moves the camera `step` units up its own up axis. Errors: 7201, 7203.
void RaiseCamera(int camera, float step);
/// Moves the camera `step` units down its own up axis. Errors: 7201, 7203.
void LowerCamera(int camera, float step);
/// Turns the camera `angle` degrees left about its own up axis. Turns about the camera's own axes
/// (the camera switches to matrix mode). Errors: 7201, 7203.
void YawCameraLeft(int camera, float angle);
/// Turns the camera `angle` degrees right about its own up axis. Errors: 7201, 7203.
void YawCameraRight(int camera, float angle);
/// Tilts the camera `angle` degrees up about its own side axis. Errors: 7201, 7203.
void PitchCameraUp(int camera, float angle);
/// Tilts the camera `angle` degrees down about its own side axis. Errors: 7201, 7203.
void PitchCameraDown(int camera, float angle);
/// Rolls the camera `angle` degrees left about its look axis. Errors: 7201, 7203.
void RollCameraLeft(int camera, float angle);
/// Rolls the camera `angle` degrees right about its look axis. Errors: 7201, 7203.
void RollCameraRight(int camera, float angle);
/// Up and down arrows move along the look axis by speed; left and right turn by `turn` degrees.
/// Errors: 7201, 7203.
void DriveCameraWithArrowKeys(int camera, float speed, float turn);
/// Follows the point from behind at the heading `angle`, `distance` back and `height` up, closing 1
/// / smoothing of the gap per call (a smoothing of 0 or less counts as 1). Errors: 7201, 7203.
void ChaseWithCamera(int camera, float x, float y, float z, float angle, float distance, float height,
                     float smoothing);
/// Turns the camera the way 3D object `object` is turned. Errors: 7201, 7203, 7006, 7008.
void CopyObjectOrientationToCamera(int camera, int object);

/// What the camera sees lies from `nearRange` to `farRange` world units in front of it. Errors:
/// 7201, 7203.
void SetCameraDepthRange(int camera, float nearRange, float farRange);
/// The camera's vertical field of view in degrees. Errors: 7201, 7203.
void SetCameraFieldOfView(int camera, float degrees);
/// The camera's width / height. Errors: 7201, 7203.
void SetCameraAspectRatio(int camera, float aspect);
/// The rectangle of the screen (or image) the camera draws into, in pixels; right and bottom
/// exclusive. Errors: 7201, 7203.
void SetCameraViewport(int camera, int left, int top, int right, int bottom);
/// Clears the camera's viewport to its backdrop colour (whether or not the backdrop is shown).
/// Errors: 7201, 7203.
void ClearCameraViewport(int camera);
/// The camera's angles turn it about x, then y, then z. Errors: 7201, 7203.
void SetCameraEulerOrderXYZ(int camera);
/// The camera's angles turn it about z, then y, then x (the default). Errors: 7201, 7203.
void SetCameraEulerOrderZYX(int camera);
/// The camera clears its viewport to its backdrop colour before drawing. Errors: 7201, 7203.
void ShowCameraBackdrop(int camera);
/// The camera draws over what is there. Errors: 7201, 7203.
void HideCameraBackdrop(int camera);
/// The camera's backdrop colour as 0xAARRGGBB. Errors: 7201, 7203.
void SetCameraBackdropColor(int camera, uint32_t colour);
/// mode 0: no clip plane; 1: clip what lies behind the plane through the point with the normal; 2:
/// also mirror the view in the plane (reflections). Needs user clip planes. Errors: 7201, 7203.
void SetCameraClipPlane(int camera, int mode, float px, float py, float pz, float nx, float ny, float nz);
/// The camera draws into image `image` (made or remade at width x height) instead of the screen.
/// mode 0: the image is the render target; 1: the image receives a copy each frame (black is
/// transparent; it shows the previous frame); 2: as 0 with an alpha channel. An image with a cube
/// texture attached renders into the attached face. A second call changes nothing. Errors: 7201,
/// 7203, 501.
void RenderCameraToImage(int camera, int image, int width, int height, int mode = 0);
/// The current camera moves to look at each new object and terrain.
void EnableAutoCamera();
/// New objects and terrains leave the camera where it is.
void DisableAutoCamera();

/// The x of the camera's position. Errors: 7201, 7203.
float GetCameraPositionX(int camera);
/// The y of the camera's position. Errors: 7201, 7203.
float GetCameraPositionY(int camera);
/// The z of the camera's position. Errors: 7201, 7203.
float GetCameraPositionZ(int camera);
/// The camera's angle about x in degrees. Errors: 7201, 7203.
float GetCameraAngleX(int camera);
/// The camera's angle about y in degrees. Errors: 7201, 7203.
float GetCameraAngleY(int camera);
/// The camera's angle about z in degrees. Errors: 7201, 7203.
float GetCameraAngleZ(int camera);
/// The x of the direction the camera looks along (length 1). Errors: 7201, 7203.
float GetCameraLookX(int camera);
/// The y of the direction the camera looks along. Errors: 7201, 7203.
float GetCameraLookY(int camera);
/// The z of the direction the camera looks along. Errors: 7201, 7203.
float GetCameraLookZ(int camera);
/// Places the camera at the position held in 3D vector `vector`. Errors: 7201, 7203, 7801.
void SetCameraPositionFromVector(int camera, int vector);
/// Stores the camera's position in 3D vector `vector`. Errors: 7201, 7203, 7801.
void StoreCameraPositionInVector(int vector, int camera);
/// Turns the camera to the angles held in 3D vector `vector`. Errors: 7201, 7203, 7801.
void SetCameraAnglesFromVector(int camera, int vector);
/// Stores the camera's angles in 3D vector `vector`. Errors: 7201, 7203, 7801.
void StoreCameraAnglesInVector(int vector, int camera);
/// Not offered on this platform: raises runtime error 116.
void UnsupportedCameraCommand();

/// The number of the current camera (SelectCamera; 0 at start).
int GetCurrentCamera();
/// @name On the current camera
//@{
/// The same command on the current camera (see SelectCamera).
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
//@}

/// @name On camera 0
//@{
/// The same command on camera 0.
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
//@}

}  // namespace zarvo
#pragma GCC visibility pop
