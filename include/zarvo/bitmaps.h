/// @file
/// Bitmaps: numbered off-screen drawing surfaces (numbers 1 to 22,000,000) of the screen's
/// pixel format, each with its own depth buffer; bitmap 0 is the screen.
///
/// Whatever is drawn (2D drawing, text, sprites, 3D) goes to the current bitmap. Creating or
/// loading a bitmap makes it current; deleting one makes the screen current. Bitmaps do not
/// survive a display mode change. Common errors: 1001 bitmap number out of range (or 0 where the
/// screen is not allowed); 1002 the bitmap does not exist.
#pragma once

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Makes bitmap `bitmap` (1 to 22,000,000) of `width` x `height` pixels, transparent black,
/// replacing one of that number, and makes it current. Errors: 1001; a runtime error message
/// "Failed to create new bitmap" when the surface cannot be made.
void CreateBitmap(int bitmap, int width, int height);
/// Loads a BMP, PNG, JPG, TGA or DDS picture into bitmap `bitmap` (0: the screen). Into an
/// existing bitmap the picture's top-left part is copied and the bitmap keeps its size;
/// otherwise a bitmap of the picture's size is made. The bitmap becomes current.
/// Errors: 1001; 1003 the file could not be loaded.
void LoadBitmap(const char* file, int bitmap);
/// LoadBitmap onto the screen (bitmap 0).
inline void LoadBitmap(const char* file) { LoadBitmap(file, 0); }
/// Deletes the bitmap and makes the screen current. Errors: 1001 (also for 0); 1002.
void DeleteBitmap(int bitmap);

/// Copies the top-left part the two bitmaps share from one to the other (0 is the screen).
/// Errors: 1001 also when both are the same; 1002.
void CopyBitmap(int fromBitmap, int toBitmap);
/// Copies the rectangle (`left`, `top`)-(`right`, `bottom`) of one bitmap onto the rectangle
/// (`toLeft`, `toTop`)-(`toRight`, `toBottom`) of another, scaled by nearest neighbour (equal
/// widths copy unscaled). Right and bottom edges are exclusive. Errors: 1001, 1002.
void CopyBitmapRect(int fromBitmap, int left, int top, int right, int bottom, int toBitmap, int toLeft, int toTop,
                    int toRight, int toBottom);

/// Mirrors the bitmap's pixels left to right and toggles its mirrored flag. Errors: 1001, 1002.
void MirrorBitmap(int bitmap);
/// Turns the bitmap's pixels upside down and toggles its flipped flag. Errors: 1001, 1002.
void FlipBitmap(int bitmap);
/// Darkens the bitmap: colour channels times `percent` / 100 (0 to 100; other values do
/// nothing), alpha kept. Errors: 1001, 1002.
void FadeBitmap(int bitmap, int percent);
/// Blurs the bitmap by averaging each pixel over a `radius` x `radius` box (2 to 9; other
/// values do nothing). Errors: 1001, 1002.
void BlurBitmap(int bitmap, int radius);

/// Makes the bitmap (0: the screen) the one drawing goes to. Errors: 1001, 1002.
void SetCurrentBitmap(int bitmap);
/// The number of the current bitmap (0 for the screen).
int CurrentBitmap();
/// 1 when the bitmap exists, else 0. Errors: 1001 (then 0).
int BitmapExists(int bitmap);
/// The bitmap's width in pixels; 0 after an error. Errors: 1001, 1002.
int BitmapWidth(int bitmap);
/// The bitmap's height in pixels; 0 after an error. Errors: 1001, 1002.
int BitmapHeight(int bitmap);
/// The bitmap's bits per pixel (16 or 32); 0 after an error. Errors: 1001, 1002.
int BitmapDepth(int bitmap);
/// 1 when the bitmap was mirrored an odd number of times. Errors: 1001, 1002.
int BitmapMirrored(int bitmap);
/// 1 when the bitmap was flipped an odd number of times. Errors: 1001, 1002.
int BitmapFlipped(int bitmap);
/// BitmapExists of the current bitmap.
int CurrentBitmapExists();
/// BitmapWidth of the current bitmap.
int CurrentBitmapWidth();
/// BitmapHeight of the current bitmap.
int CurrentBitmapHeight();
/// BitmapDepth of the current bitmap.
int CurrentBitmapDepth();
/// BitmapMirrored of the current bitmap.
int CurrentBitmapMirrored();
/// BitmapFlipped of the current bitmap.
int CurrentBitmapFlipped();

/// The surface format of bitmaps made from now on: -1 for the screen's, or a Direct3D format
/// code (21 A8R8G8B8, 22 X8R8G8B8, 23 R5G6B5, ...).
void SetBitmapFormat(int format);
/// Reads the screen's size and format again for bitmap 0 (after the display changed).
void ResetScreenBitmap();

/// Palettes are not supported: stores runtime error 116.
void SetBitmapPalette();
/// Palettes are not supported: stores runtime error 116.
void GetBitmapPalette();

}  // namespace zarvo
#pragma GCC visibility pop
