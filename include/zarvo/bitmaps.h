// Bitmaps: numbered off-screen drawing surfaces (IDs 1 to 22,000,000) of the screen's pixel
// format, each with its own depth buffer; bitmap 0 is the screen. Whatever is drawn (2D
// drawing, text, sprites, 3D) goes to the current bitmap. Creating or loading a bitmap makes
// it current; deleting one makes the screen current. Bitmaps do not survive a display mode
// change. Errors are runtime errors 1001-1003 and 116.
#pragma once

namespace zarvo {

// A transparent black bitmap of that size, made current (an existing one is replaced).
void CreateBitmap(int bitmap, int width, int height);
// BMP, PNG, JPG, TGA or DDS. Into an existing bitmap (or the screen) the picture's top-left
// part is copied and the bitmap keeps its size; otherwise a bitmap of the picture's size is
// made. The bitmap becomes current.
void LoadBitmap(const char* file, int bitmap);
void LoadBitmap(const char* file);  // onto the screen
void DeleteBitmap(int bitmap);

// Copies the top-left part the two bitmaps share.
void CopyBitmap(int fromBitmap, int toBitmap);
// Equal widths copy unscaled (the destination's bottom edge is not used); otherwise the source
// rectangle is scaled onto the destination rectangle by nearest neighbour.
void CopyBitmapRect(int fromBitmap, int left, int top, int right, int bottom, int toBitmap, int toLeft, int toTop,
                    int toRight, int toBottom);

void MirrorBitmap(int bitmap);
void FlipBitmap(int bitmap);
void FadeBitmap(int bitmap, int percent);  // 0 to 100: colour channels scaled, alpha kept
void BlurBitmap(int bitmap, int radius);   // 2 to 9: box average over radius x radius pixels

void SetCurrentBitmap(int bitmap);
int CurrentBitmap();
int BitmapExists(int bitmap);
// 0 after an error.
int BitmapWidth(int bitmap);
int BitmapHeight(int bitmap);
int BitmapDepth(int bitmap);
int BitmapMirrored(int bitmap);
int BitmapFlipped(int bitmap);
int CurrentBitmapExists();
int CurrentBitmapWidth();
int CurrentBitmapHeight();
int CurrentBitmapDepth();
int CurrentBitmapMirrored();
int CurrentBitmapFlipped();

// The surface format of bitmaps made from now on: -1 for the screen's, or a format code
// (21 A8R8G8B8, 22 X8R8G8B8, 23 R5G6B5, ...).
void SetBitmapFormat(int format);
// Reads the screen's size and format again for bitmap 0.
void ResetScreenBitmap();

// Palettes are not supported: both raise error 116.
void SetBitmapPalette();
void GetBitmapPalette();

}  // namespace zarvo
