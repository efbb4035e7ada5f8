// The camera module's entry points and frame hooks for the core's module table.
#pragma once

#include "zarvo/camera.h"

namespace zarvo {
struct ModuleHooks;
}

namespace zarvo::camera {

// Installs the entry points and the camera-loop hooks (BeginCameraPasses, GetRenderCameraIndex,
// NextCameraPass, CameraPassHook).
void Register(ModuleHooks& hooks);

// The frame hooks, for tests.
void BeginCameraPasses(int skipClear);
int GetRenderCameraIndex();
int NextCameraPass(int prepare);
// The camera that follows the render camera in the pass order, or -1: the core's loop takes
// the next camera's mask bit from it.
int GetNextCameraIndex();

}  // namespace zarvo::camera
