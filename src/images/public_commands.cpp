/*
 * Public image commands in namespace zarvo, each forwarding to a function in zarvo::images; most
 * keep the same name, while DeleteImage goes to DeleteImageCommand. Shorter overloads fill the
 * omitted trailing arguments with 0, so the texture flag, divide, compression and transparency
 * default to zero. No argument is checked here, so any validation is up to the images module.
 */
#include "zarvo/images.h"

#include "images/module.h"

namespace zarvo {

// Both textureFlag and divide become 0; the three-argument form below keeps divide at 0 as well.
void LoadImage(const char* file, int image) { images::LoadImage(file, image, 0, 0); }
void LoadImage(const char* file, int image, int textureFlag) { images::LoadImage(file, image, textureFlag, 0); }
void LoadImage(const char* file, int image, int textureFlag, int divide) {
  images::LoadImage(file, image, textureFlag, divide);
}
void SaveImage(const char* file, int image) { images::SaveImage(file, image, 0); }
void SaveImage(const char* file, int image, int compression) { images::SaveImage(file, image, compression); }
void GrabImage(int image, int left, int top, int right, int bottom) {
  // Leaving out the texture flag passes 0.
  images::GrabImage(image, left, top, right, bottom, 0);
}
void GrabImage(int image, int left, int top, int right, int bottom, int textureFlag) {
  images::GrabImage(image, left, top, right, bottom, textureFlag);
}
void PasteImage(int image, int x, int y) { images::PasteImage(image, x, y, 0); }
void PasteImage(int image, int x, int y, int transparency) { images::PasteImage(image, x, y, transparency); }
void DeleteImage(int image) { images::DeleteImageCommand(image); }
int ImageExists(int image) { return images::ImageExists(image); }
void SetImageColorKey(int red, int green, int blue) { images::SetImageColorKey(red, green, blue); }

void LockImage(int image) { images::LockImage(image); }
void UnlockImage(int image) { images::UnlockImage(image); }
void WriteImagePixel(int image, int row, int column, int alpha, int red, int green, int blue) {
  images::WriteImagePixel(image, row, column, alpha, red, green, blue);
}
// The three output pointers reach the images module as given; this wrapper neither checks them for
// null nor writes through them itself.
void ReadImagePixel(int image, int row, int column, int* red, int* green, int* blue) {
  images::ReadImagePixel(image, row, column, red, green, blue);
}
void SetImageTranslucency(int image, int alpha) { images::SetImageTranslucency(image, alpha); }

void SetImageMemoryMode(int mode) { images::SetImageMemoryMode(mode); }
void SetImageFiltering(int flag) { images::SetImageFiltering(flag); }
void SetImageFilterMode(int mode) { images::SetImageFilterMode(mode); }
void SetImageMipmapBias(float bias) { images::SetImageMipmapBias(bias); }
// Returns the images module's pointer unchanged, so how long the text stays valid is decided
// there.
const char* GetImageFileName(int image) { return images::GetImageFileName(image); }

// The handle comes back as-is and is meant to be passed to FreeIconHandle later.
void* LoadIconFile(const char* file) { return images::LoadIconFile(file); }
void FreeIconHandle(void* handle) { images::FreeIconHandle(handle); }

}  // namespace zarvo
