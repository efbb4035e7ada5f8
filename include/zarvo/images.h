/// @file
/// Images: numbered textures (numbers 1 to 22,000,000) loaded from BMP, JPG, PNG, TGA and DDS
/// files, grabbed from the screen or locked for pixel access; the colour key used when loading
/// (black by default; PNG, TGA and DDS files keep their own alpha); stage-0 texture filtering.
///
/// Common errors: 501 image number out of range; 502 the image does not exist.
#pragma once

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Loads the picture file `file` as image `image`, replacing an image of that number. Pixels
/// of the colour key become transparent. `textureFlag`: 0 the file's size (the texture may be
/// rounded up to a power of two), 1 exactly the file's pixels, 2 a cube map. `divide` above 0
/// shrinks the picture by that factor (16384: one pixel). Errors: 501; 506 the file could not
/// be loaded.
void LoadImage(const char* file, int image, int textureFlag, int divide);
/// LoadImage at the file's size.
inline void LoadImage(const char* file, int image) { LoadImage(file, image, 0, 0); }
/// LoadImage with `textureFlag` and no `divide`.
inline void LoadImage(const char* file, int image, int textureFlag) { LoadImage(file, image, textureFlag, 0); }
/// Saves image `image` to `file`, its kind chosen by the extension: .png, .jpg, .dds, .dib,
/// anything else BMP; `compression` for DDS files: 1 to 5 for DXT1 to DXT5, anything else
/// 32-bit. Errors: 501, 502; 500 the file could not be written.
void SaveImage(const char* file, int image, int compression);
/// SaveImage without compression.
inline void SaveImage(const char* file, int image) { SaveImage(file, image, 0); }
/// Copies the screen rectangle from (`left`, `top`) to (`right`, `bottom`), exclusive, into
/// image `image` (made or replaced); `textureFlag` as for LoadImage (1: a texture of exactly the
/// rectangle's size). Errors: 501; 504 the rectangle is empty, reversed or reaches beyond the
/// screen; 500 the screen could not be read.
void GrabImage(int image, int left, int top, int right, int bottom, int textureFlag);
/// GrabImage with `textureFlag` 0.
inline void GrabImage(int image, int left, int top, int right, int bottom) {
  GrabImage(image, left, top, right, bottom, 0);
}
/// Draws image `image` at once at (`x`, `y`), its top-left corner, at its own size;
/// `transparency` 1: blended over what is under it by its alpha. Errors: 501, 502.
void PasteImage(int image, int x, int y, int transparency);
/// PasteImage without blending.
inline void PasteImage(int image, int x, int y) { PasteImage(image, x, y, 0); }
/// Deletes the image; sprites showing it draw nothing. Errors: 501, 502.
void DeleteImage(int image);
/// 1 when the image exists, else 0. Errors: 501 (then 0).
int ImageExists(int image);
/// The colour made transparent in images loaded from now on (each value 0 to 255; black by
/// default). Files with their own alpha (PNG, TGA, DDS) keep it.
void SetImageColorKey(int red, int green, int blue);

/// Opens the image's pixels for WriteImagePixel and ReadImagePixel. Errors: 501, 502; a
/// runtime error message when it is already locked or cannot be locked.
void LockImage(int image);
/// Closes the pixel access opened by LockImage. Errors: 501, 502.
void UnlockImage(int image);
/// Writes one pixel of a locked 32-bit image: `row` and `column` from 0, each colour value 0 to
/// 255 (alpha 255 opaque). Pixels outside the image are ignored. Errors: 501, 502; a runtime
/// error message when the image is not locked.
void WriteImagePixel(int image, int row, int column, int alpha, int red, int green, int blue);
/// Reads one pixel of a locked 32-bit image into `red`, `green` and `blue` (0 to 255); outside
/// the image or with a null pointer they are left alone. Errors: as WriteImagePixel.
void ReadImagePixel(int image, int row, int column, int* red, int* green, int* blue);
/// Sets the alpha (0 to 255) of every pixel that is not fully transparent black.
/// Errors: 501, 502; a runtime error message when the image is locked.
void SetImageTranslucency(int image, int alpha);

/// Where new images keep their pixels: 0 to 2 (managed, default and system memory). Other
/// values show a runtime error message.
void SetImageMemoryMode(int mode);
/// Texture filtering of stage 0: 1 linear (smooth when scaled), 0 none.
void SetImageFiltering(int flag);
/// Texture filtering of stage 0 by mode: 0 none, 1 point, 2 linear; other values are ignored.
void SetImageFilterMode(int mode);
/// Mipmap level bias of stage 0: negative values pick sharper levels, positive blurrier ones.
void SetImageMipmapBias(float bias);
/// The file the image was loaded from ("" for made or grabbed images); null when the image does
/// not exist. Errors: 501 (then null).
const char* GetImageFileName(int image);

/// A 48 x 48 icon made from the picture file `file`, for the window icon; null on failure.
/// Free it with FreeIconHandle.
void* LoadIconFile(const char* file);
/// Frees an icon from LoadIconFile; null is ignored.
void FreeIconHandle(void* handle);

}  // namespace zarvo
#pragma GCC visibility pop
