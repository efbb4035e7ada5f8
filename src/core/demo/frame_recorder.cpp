/*
 * Captures presented frames through the display's present observer. StartRecording resets the
 * single static Recorder and installs OnPresent. OnPresent counts each present, copies the back
 * buffer into system memory, and keeps the copy when it differs from the last kept frame. After
 * the set time from the first present, it posts Escape to the main window once. StopRecording
 * removes the observer and frees the copy surface; kept frames remain until the next
 * StartRecording and feed the PNG savers.
 */
#include "core/demo/frame_recorder.h"

#include <algorithm>
#include <memory>

#include "core/engine.h"
#include "display/module.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texfile/image_file.h"
#include "platform/timing/clock.h"
#include "platform/window/window.h"

namespace zarvo::demo {
namespace {

struct Recorder {
  size_t maxFrames = 0;
  uint32_t escapeAfterMs = 0;
  bool escapeSent = false;
  bool firstSeen = false;
  uint32_t firstMs = 0;
  int presented = 0;
  std::vector<RecordedFrame> frames;
  std::unique_ptr<gfx::Surface> copy;
};

// A function-local static, built on first use and shared by every function here.
Recorder& R() {
  static Recorder recorder;
  return recorder;
}

bool ReadBack(gfx::Device* device, int width, int height, RecordedFrame& out) {
  gfx::Surface* back = nullptr;
  if (device->GetRenderTarget(0, &back) != gfx::D3D_OK || !back) return false;
  Recorder& r = R();
  // Read back in the back buffer's own format (32-bit displays only).
  if (gfx::BitsPerPixel(back->GetFormat()) != 32) return false;
  // The staging surface is reused across presents and remade only when the back buffer's size or
  // format changes.
  if (!r.copy || r.copy->Width() != back->Width() || r.copy->Height() != back->Height() ||
      r.copy->GetFormat() != back->GetFormat()) {
    r.copy.reset();
    // A system-memory surface is needed because GetRenderTargetData copies into one, which the CPU
    // can then lock.
    if (device->CreateOffscreenPlainSurface(back->Width(), back->Height(), back->GetFormat(),
                                            gfx::D3DPOOL_SYSTEMMEM, &r.copy) != gfx::D3D_OK)
      return false;
  }
  if (device->GetRenderTargetData(back, r.copy.get()) != gfx::D3D_OK) return false;
  gfx::LockedRect locked;
  if (r.copy->LockRect(&locked, nullptr, 0) != gfx::D3D_OK) return false;
  // Clamps to the back buffer: a 640 x 480 request against a 250 x 220 buffer reads 250 x 220.
  width = std::min<int>(width, static_cast<int>(back->Width()));
  height = std::min<int>(height, static_cast<int>(back->Height()));
  out.width = width;
  out.height = height;
  out.pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    // Pitch is in bytes and may exceed width × 4, so each row is located from pBits rather than
    // packed.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch);
    // Alpha is forced opaque because the unused top byte of the 32-bit pixel is not defined.
    for (int x = 0; x < width; ++x) out.pixels[size_t(y) * size_t(width) + size_t(x)] = row[x] | 0xFF000000u;
  }
  r.copy->UnlockRect();
  return true;
}

void OnPresent(gfx::Device* device, int width, int height) {
  Recorder& r = R();
  const uint32_t now = timing::TimeGetTime();
  if (!r.firstSeen) {
    r.firstSeen = true;
    r.firstMs = now;
  }
  ++r.presented;
  RecordedFrame frame;
  // Once maxFrames pictures are kept, readback stops. Presents are still counted and Escape is
  // still sent.
  if (r.frames.size() < r.maxFrames && ReadBack(device, width, height, frame)) {
    frame.timeMs = now;
    // Compares only with the last kept frame, so a sequence A, B, A keeps three pictures.
    const bool same = !r.frames.empty() && r.frames.back().width == frame.width &&
                      r.frames.back().height == frame.height && r.frames.back().pixels == frame.pixels;
    if (!same) r.frames.push_back(std::move(frame));
  }
  // A zero escapeAfterMs turns this off. The unsigned difference survives timer wraparound.
  if (r.escapeAfterMs && !r.escapeSent && now - r.firstMs >= r.escapeAfterMs) {
    r.escapeSent = true;
    window::PostMessage(GetCoreData()->mainWindow, window::WM_KEYDOWN, window::VK_ESCAPE, 1);
  }
}

bool SavePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  if (width <= 0 || height <= 0) return false;
  // The pixels are packed, so the pitch is exactly width × 4 bytes.
  const gfx::ConstSurfacePixels view(gfx::FMT_X8R8G8B8, reinterpret_cast<const uint8_t*>(pixels.data()), width * 4,
                                     width, height);
  std::vector<uint8_t> bytes;
  if (gfx::EncodeSurface(gfx::IFF_PNG, view, nullptr, bytes) != gfx::ImageResult::Ok) return false;
  return gfx::WriteFileBytes(path, bytes) == gfx::ImageResult::Ok;
}

}  // namespace

void StartRecording(size_t maxFrames, uint32_t escapeAfterMs) {
  // Replacing the whole Recorder discards frames, counts and the staging surface from any earlier
  // run.
  R() = Recorder{};
  R().maxFrames = maxFrames;
  R().escapeAfterMs = escapeAfterMs;
  display::SetPresentObserver(OnPresent);
}

void StopRecording() {
  display::SetPresentObserver(nullptr);
  R().copy.reset();
}

const std::vector<RecordedFrame>& RecordedFrames() { return R().frames; }
int PresentedFrameCount() { return R().presented; }

bool SaveLastFramePng(const std::string& path) {
  if (R().frames.empty()) return false;
  const RecordedFrame& f = R().frames.back();
  return SavePng(path, f.width, f.height, f.pixels);
}

bool SaveFrameStripPng(const std::string& path) {
  const auto& frames = R().frames;
  if (frames.empty()) return false;
  int width = 0, height = 0;
  for (const RecordedFrame& f : frames) {
    width += f.width;
    height = std::max(height, f.height);
  }
  // The strip is the sum of the widths by the tallest height. Frames of 250 x 220 and 250 x 200
  // give 500 x 220, with the second frame's last 20 rows left opaque black.
  std::vector<uint32_t> strip(size_t(width) * size_t(height), 0xFF000000u);
  int x0 = 0;
  for (const RecordedFrame& f : frames) {
    for (int y = 0; y < f.height; ++y)
      std::copy(f.pixels.begin() + ptrdiff_t(y) * f.width, f.pixels.begin() + ptrdiff_t(y + 1) * f.width,
                strip.begin() + ptrdiff_t(y) * width + x0);
    x0 += f.width;
  }
  return SavePng(path, width, height, strip);
}

}  // namespace zarvo::demo
