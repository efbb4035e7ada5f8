// Image files to and from in-memory images: information, decoding, encoding.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx/texfile/image_data.h"

namespace zarvo::gfx {

// Whole file into memory (NotFound when it cannot be opened, TooLarge beyond the cap).
ImageResult ReadFileBytes(const std::string& path, std::vector<uint8_t>& out);
ImageResult WriteFileBytes(const std::string& path, std::span<const uint8_t> data);

ImageResult GetImageInfoFromMemory(std::span<const uint8_t> data, ImageInfo& info);
ImageResult ReadImageInfo(const std::string& path, ImageInfo& info);

// Decodes every level and face in the format `info.format` names (palette images come out
// as X8R8G8B8). With a format other than FMT_UNKNOWN the result is converted to it.
ImageResult DecodeImage(std::span<const uint8_t> data, ImageData& out, ImageInfo* info = nullptr,
                        Format format = FMT_UNKNOWN);

// One rectangle of one level (null: all of it) as a file. BMP and DIB: 24-bit, or 32-bit
// with an alpha mask for formats with alpha; PNG, TGA: RGB or RGBA; JPG: quality 90;
// DDS: the level's own format when a DDS can hold it, else A8R8G8B8.
ImageResult EncodeSurface(ImageFileFormat kind, const ConstSurfacePixels& src, const PixelRect* rect,
                          std::vector<uint8_t>& out);
// A whole image: DDS keeps every level and face; other kinds hold the top level of face 0.
ImageResult EncodeImage(ImageFileFormat kind, const ImageData& img, std::vector<uint8_t>& out);

}  // namespace zarvo::gfx
