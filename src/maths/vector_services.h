// What the 3D maths module offers other modules (cameras, lights): numbered vectors read and
// written by value, and the bindings through which it reaches the camera and the device.
#pragma once

#include "platform/mathx/mathx.h"
#include "zarvo/maths.h"

namespace zarvo::maths {

// 1 when the number holds a vector or matrix of any kind; never raises an error.
int VectorExists(int id);

// Copy the item out. When the number holds nothing or another kind the output is zeroed and
// the error of the commands is reported.
void GetVector2(mathx::Vector2* out, int id);
void GetVector3(mathx::Vector3* out, int id);
void GetVector4(mathx::Vector4* out, int id);
void GetMatrix(mathx::Matrix* out, int id);

// Bindings. The camera module installs a function that copies camera `camera`'s view and
// projection matrices out and returns false when the camera does not exist (it sets it in its
// Constructor and clears it with null in its Destructor). Without one, GetViewMatrix and
// GetProjectionMatrix give the identity.
using CameraMatricesFn = bool (*)(int camera, mathx::Matrix* view, mathx::Matrix* projection);
void SetCameraMatricesSource(CameraMatricesFn fn);

// The device's current viewport, for ProjectVector3. Without a source (or when it returns
// false) the viewport is 0, 0, the display width and height from CoreData, depth 0..1.
using ViewportFn = bool (*)(mathx::Viewport* out);
void SetViewportSource(ViewportFn fn);

}  // namespace zarvo::maths
