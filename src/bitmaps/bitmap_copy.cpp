// Copies between bitmaps: whole (the common top-left part) and by rectangles, unscaled through
// the device's stretch copy or scaled by nearest neighbour over locked pixels.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "bitmaps/bitmap_state.h"
#include "bitmaps/module.h"
#include "core/errors.h"
#include "zarvo/bitmaps.h"

namespace zarvo::bitmaps {

namespace {

bool IdInRange(int bitmap) { return bitmap >= 0 && bitmap <= kMaxBitmapId; }

// Nearest-neighbour scaling: the source position starts at 0 and grows by the step for every
// destination pixel and row. Positions are held inside the source rectangle, which rounding
// of the accumulated steps could otherwise leave.
void ScaledCopy(gfx::Surface* source, const gfx::Rect& from, gfx::Surface* dest, const gfx::Rect& to) {
  // Sizes in 64 bits: the edges come from the program and their differences may not fit 32.
  const int64_t srcW64 = int64_t(from.right) - from.left, srcH64 = int64_t(from.bottom) - from.top;
  const int64_t dstW64 = int64_t(to.right) - to.left, dstH64 = int64_t(to.bottom) - to.top;
  if (srcW64 <= 0 || srcH64 <= 0 || dstW64 <= 0 || dstH64 <= 0) return;
  if (srcW64 > source->Width() || srcH64 > source->Height() || dstW64 > dest->Width() || dstH64 > dest->Height())
    return;
  const int srcW = int(srcW64), srcH = int(srcH64), dstW = int(dstW64), dstH = int(dstH64);
  const int bytes = PixelBytes(*source);
  // Pixels are moved as they are, so both sides must store them alike.
  if ((bytes != 2 && bytes != 4) || PixelBytes(*dest) != bytes) return;
  SurfaceLock in(source, &from, gfx::D3DLOCK_READONLY);
  if (!in.Ok()) return;
  SurfaceLock out(dest, &to, 0);
  if (!out.Ok()) return;
  const double xStep = double(srcW) / double(dstW);
  const double yStep = double(srcH) / double(dstH);
  double rowPos = 0.0;
  for (int y = 0; y < dstH; ++y) {
    const uint8_t* srcRow = in.Row(std::min(int(rowPos), srcH - 1));
    uint8_t* dstRow = out.Row(y);
    double colPos = 0.0;
    for (int x = 0; x < dstW; ++x) {
      const int column = std::min(int(colPos), srcW - 1);
      std::memcpy(dstRow + size_t(x) * bytes, srcRow + size_t(column) * bytes, size_t(bytes));
      colPos += xStep;
    }
    rowPos += yStep;
  }
}

// The two ends of a copy: the entries and their colour surfaces.
struct CopyEnds {
  BitmapEntry* from = nullptr;
  BitmapEntry* to = nullptr;
  gfx::Surface* source = nullptr;
  gfx::Surface* dest = nullptr;
};

// False (after raising the error, if any) when either bitmap or its surface is missing, or
// there is no device.
bool FindCopyEnds(int fromBitmap, int toBitmap, CopyEnds& ends) {
  ends.from = CheckedEntry(fromBitmap);
  if (!ends.from) return false;
  ends.to = CheckedEntry(toBitmap);
  if (!ends.to || !State().device) return false;
  ends.source = ColourSurface(fromBitmap, *ends.from);
  ends.dest = ColourSurface(toBitmap, *ends.to);
  return ends.source && ends.dest;
}

}  // namespace

}  // namespace zarvo::bitmaps

namespace zarvo {
using namespace bitmaps;

void CopyBitmap(int fromBitmap, int toBitmap) {
  BitmapState& s = State();
  if (!IdInRange(fromBitmap) || !IdInRange(toBitmap) || fromBitmap == toBitmap)
    return RaiseRuntimeError(kBitmapNumberIllegal);
  CopyEnds ends;
  if (!FindCopyEnds(fromBitmap, toBitmap, ends)) return;
  const gfx::Rect a = WholeRect(*ends.from, *ends.source), b = WholeRect(*ends.to, *ends.dest);
  const gfx::Rect common{0, 0, std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (common.right <= 0 || common.bottom <= 0) return;
  s.device->StretchRect(ends.source, &common, ends.dest, &common, gfx::D3DTEXF_NONE);
}

void CopyBitmapRect(int fromBitmap, int left, int top, int right, int bottom, int toBitmap, int toLeft, int toTop,
                    int toRight, int toBottom) {
  BitmapState& s = State();
  if (!IdInRange(fromBitmap) || !IdInRange(toBitmap)) return RaiseRuntimeError(kBitmapNumberIllegal);
  CopyEnds ends;
  if (!FindCopyEnds(fromBitmap, toBitmap, ends)) return;
  gfx::Surface* source = ends.source;
  gfx::Surface* dest = ends.dest;

  // A surface cannot be copied onto itself directly: go through a copy of the whole of it.
  std::unique_ptr<gfx::Surface> temporary;
  if (source == dest) {
    if (s.device->CreateRenderTarget(source->Width(), source->Height(), source->GetFormat(), gfx::D3DMULTISAMPLE_NONE,
                                     0, 1, &temporary) != gfx::D3D_OK ||
        !temporary ||
        s.device->StretchRect(source, nullptr, temporary.get(), nullptr, gfx::D3DTEXF_NONE) != gfx::D3D_OK)
      return;
    source = temporary.get();
  }

  // Rectangles the surfaces cannot hold are refused by the device and by the locks.
  const gfx::Rect sourceRect{left, top, right, bottom};
  const int64_t width = int64_t(right) - left, height = int64_t(bottom) - top;
  if (width == int64_t(toRight) - toLeft) {
    // Never scaled vertically: the destination's bottom edge is not used.
    const int64_t destRight = int64_t(toLeft) + width, destBottom = int64_t(toTop) + height;
    if (destRight > INT32_MAX || destBottom > INT32_MAX || destRight < INT32_MIN || destBottom < INT32_MIN) return;
    const gfx::Rect destRect{toLeft, toTop, int32_t(destRight), int32_t(destBottom)};
    s.device->StretchRect(source, &sourceRect, dest, &destRect, gfx::D3DTEXF_NONE);
  } else {
    ScaledCopy(source, sourceRect, dest, gfx::Rect{toLeft, toTop, toRight, toBottom});
  }
}

}  // namespace zarvo
