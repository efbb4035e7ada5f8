// Image information and decoding of arbitrary bytes, then conversion of what decoded.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gfx/texfile/image_file.h"
#include "platform/gfx/texfile/pixel_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvo::gfx;
  const std::span<const uint8_t> bytes(data, size);
  ImageInfo info;
  GetImageInfoFromMemory(bytes, info);
  ImageData img;
  if (DecodeImage(bytes, img, &info) == ImageResult::Ok) {
    ImageData converted;
    ConvertImage(img, img.format == FMT_A8R8G8B8 ? FMT_DXT5 : FMT_A8R8G8B8, converted);
  }
  return 0;
}
