// Frame pacing and the fixed order in which a frame calls the modules' hooks.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/core_state.h"
#include "platform/timing/clock.h"
#include "zarvo/core.h"

namespace zarvo::core {

namespace {

// Closes and presents the scene begun by the previous call, then opens the next one. The very
// first call has nothing to close, so it only begins a scene.
void TwoDPass() {
  ModuleHooks& hooks = Hooks();
  FrameState& f = State().frame;
  if (f.firstPresent) {
    if (hooks.EndFrameScene) hooks.EndFrameScene();
    // Nothing is presented while synced is false. EnableManualRender clears it, and RenderFrame
    // sets it only after its own DrawFrame, so a scene drawn by one RenderFrame is presented by
    // the next call.
    if (f.synced && hooks.PresentFrame) {
      hooks.PresentFrame();
      // With exitAfterFrames 3, the third presented frame requests quit; 0 leaves the count off.
      if (f.exitAfterFrames > 0 && ++f.framesPresented == f.exitAfterFrames) RequestQuit();
    }
  }
  f.firstPresent = true;
  if (hooks.BeginFrameScene) hooks.BeginFrameScene();
  if (hooks.RestoreSpriteBackdrop) hooks.RestoreSpriteBackdrop();
}

void CameraLoop(bool skip2D) {
  ModuleHooks& hooks = Hooks();
  CoreData& core = Core();
  const uint32_t mask = State().frame.cameraMask;
  core.polygonsDrawn = 0;
  core.drawCalls = 0;
  hooks.BeginCameraPasses(skip2D ? 1 : 0);
  for (;;) {
    // The hook's index is zero-based and n is one-based: camera index 3 gives n 4 and tests mask
    // bit 3. Beyond n 32, a camera is always drawn.
    const int n = (hooks.GetRenderCameraIndex ? hooks.GetRenderCameraIndex() : 0) + 1;
    bool draw = true;
    int nextEnabled = 1;
    if (n <= 32) {
      draw = ((mask >> (n - 1)) & 1u) != 0;
      nextEnabled = static_cast<int>((mask >> (n % 32)) & 1u);  // a shift of 32 wraps to bit 0
    }
    // The flag belongs to the camera that comes next in the list, not to number n: with
    // cameras 0 and 2 and mask 0b101, camera 2 must be prepared.
    if (const int next = hooks.GetNextCameraIndex ? hooks.GetNextCameraIndex() : -1; next >= 0)
      nextEnabled = next < 32 ? static_cast<int>((mask >> next) & 1u) : 1;
    if (draw) {
      // Each drawn camera runs passCount passes; passIndex lives in CoreData so the hooks can read
      // which pass is current.
      for (core.passIndex = 0; core.passIndex < core.passCount; ++core.passIndex) {
        if (hooks.BeginStencilEffects) hooks.BeginStencilEffects();
        if (hooks.CameraPassHook) hooks.CameraPassHook();
        if (hooks.DrawTerrains) hooks.DrawTerrains(0);
        if (hooks.DrawObjectsMainPass) hooks.DrawObjectsMainPass();
        if (hooks.DrawObjectsSortedPass) hooks.DrawObjectsSortedPass();
        if (hooks.EndStencilEffects) hooks.EndStencilEffects();
        if (hooks.DrawTerrains) hooks.DrawTerrains(1);
        if (hooks.DrawObjectsOverlayPass) hooks.DrawObjectsOverlayPass();
      }
    }
    // The loop ends when the hook is missing or returns nonzero; a zero return moves on to another
    // camera.
    if (!hooks.NextCameraPass || hooks.NextCameraPass(nextEnabled) != 0) break;
  }
}

}  // namespace

// The count is reset first, so an absent, empty or rejected setting leaves the limit off.
void ReadFrameLimitSetting() {
  FrameState& f = State().frame;
  f.exitAfterFrames = f.framesPresented = 0;
  const char* text = std::getenv("ZARVO_EXIT_AFTER_FRAMES");
  if (!text || !*text) return;
  char* end = nullptr;
  errno = 0;
  const long frames = std::strtol(text, &end, 10);
  // Rejects trailing text ("10x"), zero, negatives and values above one billion; that bound keeps
  // the value in int range for the cast.
  if (errno != 0 || *end != 0 || frames <= 0 || frames > 1000000000L) {
    std::fprintf(stderr, "zarvo: ZARVO_EXIT_AFTER_FRAMES=%s is not a positive whole number; it is ignored\n", text);
    return;
  }
  f.exitAfterFrames = static_cast<int>(frames);
}

void DrawFrame() {
  ModuleHooks& hooks = Hooks();
  FrameState& f = State().frame;

  // A negative rate limit skips a too-early frame at once. A positive one blocks below while
  // pumping messages, and gives up the frame if the pump reports quit.
  if (f.minimumSpacingMs != 0 && timing::TimeGetTime() - f.lastFrameMs < f.minimumSpacingMs) return;
  if (f.spacingMs != 0) {
    while (timing::TimeGetTime() - f.lastFrameMs < f.spacingMs)
      if (ProcessMessages() == 1) return;
  } else {
    RunPerFrameUpdates();
  }

  if (hooks.InputFrameHook) hooks.InputFrameHook();
  // The frame time is stamped before the display check, so pacing holds even while nothing can be
  // drawn.
  f.lastFrameMs = timing::TimeGetTime();
  if (!State().displayReady) return;

  // With bit 0 of the mask clear the 2D work is skipped for this frame; the 3D pre-updates
  // still run so that objects keep updating for the cameras that are drawn.
  const bool skip2D = (f.cameraMask & 1u) == 0;
  if (hooks.ObjectsPreUpdate) hooks.ObjectsPreUpdate();
  if (!skip2D) {
    if (hooks.SaveSpriteBackdrop) hooks.SaveSpriteBackdrop();
    if (!f.spritesAfterTwoD && hooks.DrawSprites) hooks.DrawSprites();
    if (f.twoDBeforeCameras) TwoDPass();
    if (f.spritesAfterTwoD && hooks.DrawSprites) hooks.DrawSprites();
  }
  if (hooks.BeginCameraPasses) CameraLoop(skip2D);
  // A skipped 2D frame also skips the post-update, unlike the pre-update.
  if (skip2D) return;
  if (!f.twoDBeforeCameras) TwoDPass();
  if (hooks.ObjectsPostUpdate) hooks.ObjectsPostUpdate();
}

}  // namespace zarvo::core

namespace zarvo {
using namespace core;

// Turns off automatic drawing in ProcessMessagesAndUpdate, the 1 ms sleep in ProcessMessages, and
// presenting until RenderFrame has run.
void EnableManualRender() {
  FrameState& f = State().frame;
  f.autoRender = false;
  f.pumpSleep = false;
  f.synced = false;
}

void DisableManualRender() {
  FrameState& f = State().frame;
  f.autoRender = true;
  f.pumpSleep = true;
  f.synced = true;
}

void RenderFrame() {
  DrawFrame();
  ProcessMessages();
  RunPerFrameUpdates();
  State().frame.synced = true;
}

void RenderFrameOnly() {
  DrawFrame();
  State().frame.synced = true;
}

void SetFrameRateLimit(int rate) {
  FrameState& f = State().frame;
  if (rate > 0) {
    // Blocking spacing in ms by integer division: rate 60 gives 15 ms, and rate 1000 gives 0,
    // which DrawFrame treats as no spacing.
    f.spacingMs = static_cast<uint32_t>(900 / rate);
    f.minimumSpacingMs = 0;
  } else if (rate == 0) {
    f.spacingMs = f.minimumSpacingMs = 0;
  } else {
    f.spacingMs = 0;
    // Negative rates set a non-blocking minimum gap of -rate ms, so -20 gives 20 ms. Widening to
    // int64 keeps INT_MIN from overflowing on negation.
    f.minimumSpacingMs = static_cast<uint32_t>(-static_cast<int64_t>(rate));
  }
}

void SetCameraMask(uint32_t mask) { State().frame.cameraMask = mask; }
void SetTwoDBeforeCameras() { State().frame.twoDBeforeCameras = true; }
void SetTwoDAfterCameras() { State().frame.twoDBeforeCameras = false; }
void SetSpritesAfterTwoD() { State().frame.spritesAfterTwoD = true; }
void SetSpritesBeforeTwoD() { State().frame.spritesAfterTwoD = false; }

}  // namespace zarvo
