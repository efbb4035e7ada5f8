/*
 * Forwards each public bitmap command in the zarvo namespace to the zarvo::bitmaps function of the
 * same name, adding no checks and changing no arguments. The ID checks and the errors 1001-1003
 * and 116 come from the called functions.
 */
#include "zarvo/bitmaps.h"

#include "bitmaps/module.h"

namespace zarvo {

void CreateBitmap(int bitmap, int width, int height) { bitmaps::CreateBitmap(bitmap, width, height); }
void LoadBitmap(const char* file, int bitmap) { bitmaps::LoadBitmap(file, bitmap); }
// With no bitmap number the file is loaded into bitmap 0, which module.h describes as the screen.
void LoadBitmap(const char* file) { bitmaps::LoadBitmap(file, 0); }
void DeleteBitmap(int bitmap) { bitmaps::DeleteBitmap(bitmap); }

void CopyBitmap(int fromBitmap, int toBitmap) { bitmaps::CopyBitmap(fromBitmap, toBitmap); }
// Both rectangles are passed in left, top, right, bottom order, source first, then the target
// bitmap and its rectangle.
void CopyBitmapRect(int fromBitmap, int left, int top, int right, int bottom, int toBitmap, int toLeft, int toTop,
                    int toRight, int toBottom) {
  bitmaps::CopyBitmapRect(fromBitmap, left, top, right, bottom, toBitmap, toLeft, toTop, toRight, toBottom);
}

void MirrorBitmap(int bitmap) { bitmaps::MirrorBitmap(bitmap); }
void FlipBitmap(int bitmap) { bitmaps::FlipBitmap(bitmap); }
void FadeBitmap(int bitmap, int percent) { bitmaps::FadeBitmap(bitmap, percent); }
void BlurBitmap(int bitmap, int radius) { bitmaps::BlurBitmap(bitmap, radius); }

void SetCurrentBitmap(int bitmap) { bitmaps::SetCurrentBitmap(bitmap); }
int CurrentBitmap() { return bitmaps::CurrentBitmap(); }
int BitmapExists(int bitmap) { return bitmaps::BitmapExists(bitmap); }
int BitmapWidth(int bitmap) { return bitmaps::BitmapWidth(bitmap); }
int BitmapHeight(int bitmap) { return bitmaps::BitmapHeight(bitmap); }
int BitmapDepth(int bitmap) { return bitmaps::BitmapDepth(bitmap); }
int BitmapMirrored(int bitmap) { return bitmaps::BitmapMirrored(bitmap); }
int BitmapFlipped(int bitmap) { return bitmaps::BitmapFlipped(bitmap); }
// The Current queries take no number and report on whichever bitmap SetCurrentBitmap last
// selected.
int CurrentBitmapExists() { return bitmaps::CurrentBitmapExists(); }
int CurrentBitmapWidth() { return bitmaps::CurrentBitmapWidth(); }
int CurrentBitmapHeight() { return bitmaps::CurrentBitmapHeight(); }
int CurrentBitmapDepth() { return bitmaps::CurrentBitmapDepth(); }
int CurrentBitmapMirrored() { return bitmaps::CurrentBitmapMirrored(); }
int CurrentBitmapFlipped() { return bitmaps::CurrentBitmapFlipped(); }

// The format applies to bitmaps made afterwards; existing bitmaps keep theirs, which is why the
// pixel passes read the pixel size from each surface.
void SetBitmapFormat(int format) { bitmaps::SetBitmapFormat(format); }
void ResetScreenBitmap() { bitmaps::ResetScreenBitmap(); }

// Both palette commands have no bitmap behaviour of their own and raise the unsupported-command
// error.
void SetBitmapPalette() { bitmaps::UnsupportedBitmapCommand(); }
void GetBitmapPalette() { bitmaps::UnsupportedBitmapCommand(); }

}  // namespace zarvo
