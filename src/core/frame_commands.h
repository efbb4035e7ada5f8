// Frame commands: manual / automatic rendering, the frame-rate limit, the camera mask and the
// order of 2D work against the cameras.
#pragma once

#include <cstdint>

namespace zarvo::core {

void EnableManualRender();
void DisableManualRender();
void RenderFrame();
void RenderFrameOnly();
void SetFrameRateLimit(int rate);
void SetCameraMask(uint32_t mask);
void SetTwoDBeforeCameras();
void SetTwoDAfterCameras();
void SetSpritesAfterTwoD();
void SetSpritesBeforeTwoD();

}  // namespace zarvo::core
