/*
 * Moves image files between disk, memory and ImageData. Read sniffs the leading bytes to pick a
 * codec. Information queries call it with no output image; DecodeImage calls it with one and then
 * converts to any requested format. Encoding checks a rectangle and dispatches by file kind; DDS
 * first copies the rectangle into a new single-level image through LoadSurfacePixels. File reads
 * and writes hold their FILE in a unique_ptr with FileCloser.
 */
#include "platform/gfx/texfile/image_file.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/gfx/texfile/codecs.h"
#include "platform/gfx/texfile/pixel_convert.h"
#include "platform/gfx/texfile/surface_loader.h"

namespace zarvo::gfx {

namespace {

// unique_ptr deleter, so the FILE is closed on every return path.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

enum class Kind { None, Bmp, Dib, Dds, Png, Jpg, Tga, Ppm, Pcx };

// The magic-number checks run before the PCX, DIB and TGA tests, so a file matching an earlier
// signature never reaches those tests.
Kind Detect(std::span<const uint8_t> d) {
  if (d.size() >= 2 && d[0] == 'B' && d[1] == 'M') return Kind::Bmp;
  if (d.size() >= 4 && d[0] == 'D' && d[1] == 'D' && d[2] == 'S' && d[3] == ' ') return Kind::Dds;
  if (d.size() >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') return Kind::Png;
  if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Kind::Jpg;
  // Binary PNM only, P5 or P6 followed by whitespace.
  if (d.size() >= 3 && d[0] == 'P' && (d[1] == '5' || d[1] == '6') && (d[2] == ' ' || d[2] == '\n' || d[2] == '\r' ||
                                                                        d[2] == '\t'))
    return Kind::Ppm;
  if (codec::LooksLikePcx(d)) return Kind::Pcx;
  if (codec::LooksLikeDib(d)) return Kind::Dib;
  if (codec::LooksLikeTga(d)) return Kind::Tga;
  return Kind::None;
}

// An unrecognised signature is InvalidData rather than Unsupported.
ImageResult Read(std::span<const uint8_t> d, ImageInfo& info, ImageData* out) {
  switch (Detect(d)) {
    case Kind::Bmp: return codec::ReadBmp(d, false, info, out);
    case Kind::Dib: return codec::ReadBmp(d, true, info, out);
    case Kind::Dds: return codec::ReadDds(d, info, out);
    case Kind::Png: return codec::ReadStb(d, IFF_PNG, info, out);
    case Kind::Jpg: return codec::ReadStb(d, IFF_JPG, info, out);
    case Kind::Tga: return codec::ReadStb(d, IFF_TGA, info, out);
    case Kind::Ppm: return codec::ReadPnm(d, info, out);
    case Kind::Pcx: return codec::ReadPcx(d, info, out);
    case Kind::None: break;
  }
  return ImageResult::InvalidData;
}

}  // namespace

ImageResult ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) {
  std::error_code ec;
  // An empty path, a missing file and a non-regular file all report NotFound; passing `ec` keeps
  // filesystem errors from throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return ImageResult::NotFound;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return ImageResult::NotFound;
  // The size cap is checked before allocating the buffer.
  if (size > kMaxImageFileBytes) return ImageResult::TooLarge;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return ImageResult::NotFound;
  out.resize(size_t(size));
  // An empty file skips fread and returns Ok with an empty vector; a short read clears `out`.
  if (size && std::fread(out.data(), 1, out.size(), f.get()) != out.size()) {
    out.clear();
    return ImageResult::InvalidData;
  }
  return ImageResult::Ok;
}

ImageResult WriteFileBytes(const std::string& path, std::span<const uint8_t> data) {
  if (path.empty()) return ImageResult::InvalidCall;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return ImageResult::NotFound;
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size())
    return ImageResult::InvalidData;
  // release() hands the FILE over so the deleter does not close it again; a failing fclose, which
  // may flush buffered data, gives InvalidData.
  if (std::fclose(f.release()) != 0) return ImageResult::InvalidData;
  return ImageResult::Ok;
}

ImageResult GetImageInfoFromMemory(std::span<const uint8_t> data, ImageInfo& info) {
  ImageInfo tmp;
  const ImageResult r = Read(data, tmp, nullptr);
  // `info` is written only on success.
  if (r == ImageResult::Ok) info = tmp;
  return r;
}

ImageResult ReadImageInfo(const std::string& path, ImageInfo& info) {
  std::vector<uint8_t> bytes;
  const ImageResult r = ReadFileBytes(path, bytes);
  if (r != ImageResult::Ok) return r;
  return GetImageInfoFromMemory(bytes, info);
}

ImageResult DecodeImage(std::span<const uint8_t> data, ImageData& out, ImageInfo* info, Format format) {
  ImageInfo tmpInfo;
  ImageData img;
  ImageResult r = Read(data, tmpInfo, &img);
  if (r != ImageResult::Ok) return r;
  // Converts only when a different, specific format is asked for. `out` and `info` stay untouched
  // on any failure, since they are assigned last.
  if (format != FMT_UNKNOWN && format != img.format) {
    ImageData converted;
    if ((r = ConvertImage(img, format, converted)) != ImageResult::Ok) return r;
    img = std::move(converted);
  }
  out = std::move(img);
  if (info) *info = tmpInfo;
  return ImageResult::Ok;
}

ImageResult EncodeSurface(ImageFileFormat kind, const ConstSurfacePixels& src, const PixelRect* rect,
                          std::vector<uint8_t>& out) {
  if (!src.bits || !IsConvertibleFormat(src.format)) return ImageResult::InvalidCall;
  const PixelRect r = rect ? *rect : PixelRect{0, 0, src.width, src.height};
  // right and bottom are exclusive; an empty or out-of-bounds rectangle is InvalidCall.
  if (r.left < 0 || r.top < 0 || r.right > src.width || r.bottom > src.height || r.Width() <= 0 || r.Height() <= 0)
    return ImageResult::InvalidCall;
  switch (kind) {
    case IFF_BMP:
    case IFF_DIB:
      return codec::WriteBmp(src, r, out);
    case IFF_PNG:
    case IFF_JPG:
    case IFF_TGA:
      return codec::WriteStb(kind, src, r, out);
    case IFF_DDS: {
      ChannelMasks masks;
      // Keeps the source format when it is compressed or has channel masks; any other format is
      // written as A8R8G8B8.
      const Format fmt = IsCompressed(src.format) || GetChannelMasks(src.format, masks) ? src.format : FMT_A8R8G8B8;
      ImageData img;
      ImageResult res = AllocateImage(fmt, r.Width(), r.Height(), 1, 1, img);
      if (res != ImageResult::Ok) return res;
      // Copies the rectangle into the new level without filtering.
      if ((res = LoadSurfacePixels(img.View(0), nullptr, src, &r, D3DX_FILTER_NONE, 0)) != ImageResult::Ok)
        return res;
      return codec::WriteDds(img, out);
    }
    default:
      return ImageResult::Unsupported;
  }
}

ImageResult EncodeImage(ImageFileFormat kind, const ImageData& img, std::vector<uint8_t>& out) {
  // With no levels, View(0) would have nothing to point at.
  if (img.levels.empty()) return ImageResult::InvalidCall;
  if (kind == IFF_DDS) return codec::WriteDds(img, out);
  return EncodeSurface(kind, img.View(0), nullptr, out);
}

}  // namespace zarvo::gfx
