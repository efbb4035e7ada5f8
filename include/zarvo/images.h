// Images: numbered textures (IDs 1 to 22,000,000) loaded from BMP, JPG, PNG, TGA and DDS files,
// grabbed from the screen or locked for pixel access; the colour key used when loading (black
// by default; PNG, TGA and DDS files keep their own alpha); stage-0 texture filtering.
// Errors are runtime errors 500-506.
#pragma once

namespace zarvo {

// textureFlag 0: the file's size; 1: exactly the file's pixels, the texture may be larger;
// 2: cube map request. divide > 0 shrinks the picture (16384: one pixel).
void LoadImage(const char* file, int image);
void LoadImage(const char* file, int image, int textureFlag);
void LoadImage(const char* file, int image, int textureFlag, int divide);
// compression (DDS files): 1-5 for DXT1-DXT5, anything else 32-bit.
void SaveImage(const char* file, int image);
void SaveImage(const char* file, int image, int compression);
void GrabImage(int image, int left, int top, int right, int bottom);
void GrabImage(int image, int left, int top, int right, int bottom, int textureFlag);
void PasteImage(int image, int x, int y);
void PasteImage(int image, int x, int y, int transparency);
void DeleteImage(int image);
int ImageExists(int image);
void SetImageColorKey(int red, int green, int blue);

// Pixel access between LockImage and UnlockImage; rows and columns from 0.
void LockImage(int image);
void UnlockImage(int image);
void WriteImagePixel(int image, int row, int column, int alpha, int red, int green, int blue);
void ReadImagePixel(int image, int row, int column, int* red, int* green, int* blue);
// Sets the alpha of every pixel that is not fully transparent black.
void SetImageTranslucency(int image, int alpha);

void SetImageMemoryMode(int mode);  // 0 to 2
void SetImageFiltering(int flag);
void SetImageFilterMode(int mode);  // 0 none, 1 point, 2 linear
void SetImageMipmapBias(float bias);
// The file the image was loaded from ("" for made or grabbed images); null when absent.
const char* GetImageFileName(int image);

// A 48 x 48 icon from an image file, for the window icon; null on failure.
void* LoadIconFile(const char* file);
void FreeIconHandle(void* handle);

}  // namespace zarvo
