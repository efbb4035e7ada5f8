// Window icons from icon files (ICO, decoded by the texture-file stand-in) or any picture file
// the image loader reads.
#include <cstdint>
#include <utility>
#include <vector>

#include "images/module.h"
#include "platform/gfx/texfile/icon_file.h"
#include "platform/gfx/texfile/image_file.h"
#include "platform/gfx/texfile/surface_loader.h"
#include "platform/gfx/texfile/texture_file.h"
#include "platform/window/window.h"
#include "zarvo/images.h"

namespace zarvo {
using namespace images;

// Reads the whole file into memory. When its first four bytes pass the icon header test, the icon
// decoder takes it; any other file goes to the general decoder as A8R8G8B8. The first view of the
// decoded picture is then resampled with the default filter into a fresh 48 by 48 A8R8G8B8 image,
// and a window icon is built from that image's bits and pitch. A null name or any failed step
// gives null.
void* LoadIconFile(const char* file) {
  if (!file) return nullptr;
  constexpr int kIconSize = 48;
  std::vector<uint8_t> bytes;
  gfx::ImageData picture;
  if (gfx::ReadFileBytes(file, bytes) != gfx::ImageResult::Ok) return nullptr;
  const bool isIcon = bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1 && bytes[3] == 0;
  if (isIcon ? !gfx::DecodeIconFile(bytes, picture)
           : gfx::DecodeImage(bytes, picture, nullptr, gfx::FMT_A8R8G8B8) != gfx::ImageResult::Ok)
    return nullptr;
  gfx::ImageData icon;
  if (gfx::AllocateImage(gfx::FMT_A8R8G8B8, kIconSize, kIconSize, 1, 1, icon) != gfx::ImageResult::Ok ||
      gfx::LoadSurfacePixels(icon.View(0), nullptr, picture.View(0), nullptr, gfx::kDefaultImageFilter, 0) !=
          gfx::ImageResult::Ok)
    return nullptr;
  const gfx::ConstSurfacePixels src = std::as_const(icon).View(0);
  return window::CreateIcon(src.bits, kIconSize, kIconSize, src.pitch);
}

// The handle is the window::Icon pointer that LoadIconFile returned as void*.
void FreeIconHandle(void* handle) { window::DestroyIcon(static_cast<window::Icon*>(handle)); }

}  // namespace zarvo
