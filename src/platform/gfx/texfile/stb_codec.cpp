// PNG, JPEG and Targa through stb_image / stb_image_write.
#include <climits>
#include <memory>

#include <stb_image.h>
#include <stb_image_write.h>

#include "platform/gfx/texfile/codecs.h"
#include "platform/gfx/texfile/pixel_convert.h"
#include "platform/gfx/texfile/surface_loader.h"

namespace zarvo::gfx::codec {

namespace {

struct TgaHeader {
  uint32_t idLength, mapType, imageType, mapLength, mapBits, width, height, bpp, descriptor;
};

bool ParseTga(std::span<const uint8_t> d, TgaHeader& t) {
  if (d.size() < 18) return false;
  t = TgaHeader{d[0], d[1], d[2], Le16(&d[5]), d[7], Le16(&d[12]), Le16(&d[14]), d[16], d[17]};
  if (t.mapType > 1 || t.width == 0 || t.height == 0) return false;
  switch (t.imageType) {
    case 1: case 9:  // colour-mapped
      if (t.mapType != 1 || t.bpp != 8) return false;
      break;
    case 2: case 10:  // true colour
      if (t.bpp != 15 && t.bpp != 16 && t.bpp != 24 && t.bpp != 32) return false;
      break;
    case 3: case 11:  // grey
      if (t.bpp != 8 && t.bpp != 16) return false;
      break;
    default:
      return false;
  }
  if (t.mapType == 1 && t.mapBits != 15 && t.mapBits != 16 && t.mapBits != 24 && t.mapBits != 32) return false;
  return true;
}

Format TgaFormat(const TgaHeader& t) {
  const bool alphaBits = (t.descriptor & 15) != 0;
  switch (t.imageType) {
    case 1: case 9:
      return t.mapBits == 32 ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
    case 3: case 11:
      return t.bpp == 16 ? FMT_A8L8 : FMT_L8;
    default:
      if (t.bpp == 32) return alphaBits ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
      if (t.bpp == 24) return FMT_R8G8B8;
      return alphaBits && t.bpp == 16 ? FMT_A1R5G5B5 : FMT_X1R5G5B5;
  }
}

// stb_image's JPEG reader trusts its tables: Huffman code counts adding up to more than 256
// make it write past them, and a scan that names a Huffman or quantisation table never
// defined makes it decode with uninitialised memory. Walk the markers as stb will and refuse
// such files before stb sees them.
bool JpegTablesSane(std::span<const uint8_t> d) {
  auto at = [&d](size_t i) -> uint32_t { return i < d.size() ? d[i] : 0; };  // stb reads 0 past the end
  bool dc[4] = {}, ac[4] = {}, quant[4] = {};
  std::vector<uint32_t> frameTables;
  size_t p = 2;  // after SOI
  while (p + 4 <= d.size()) {
    if (d[p] != 0xFF) {
      ++p;  // entropy-coded data
      continue;
    }
    const uint32_t marker = d[p + 1];
    if (marker == 0x00 || marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7)) {
      ++p;
      continue;
    }
    if (marker == 0xD9) return true;  // EOI
    const size_t segment = (size_t(d[p + 2]) << 8) | d[p + 3];  // big-endian, counts itself
    if (segment < 2) return true;  // stb refuses it itself
    const size_t end = p + 2 + segment;
    if (marker == 0xC4) {  // DHT
      for (size_t q = p + 4; q < end;) {
        const uint32_t tc = at(q) >> 4, th = at(q) & 15;
        if (tc > 1 || th > 3) return false;
        size_t total = 0;
        for (size_t i = 1; i <= 16; ++i) total += at(q + i);
        if (total > 256) return false;
        (tc ? ac : dc)[th] = true;
        q += 17 + total;
      }
    } else if (marker == 0xDB) {  // DQT
      for (size_t q = p + 4; q < end;) {
        const uint32_t tq = at(q) & 15;
        if (tq > 3) return false;
        quant[tq] = true;
        q += 1 + ((at(q) >> 4) ? 128 : 64);
      }
    } else if (marker >= 0xC0 && marker <= 0xC2) {  // SOF
      frameTables.clear();
      for (size_t i = 0, n = at(p + 9); i < n && i < 4; ++i) frameTables.push_back(at(p + 12 + 3 * i));
    } else if (marker == 0xDA) {  // SOS
      const size_t n = at(p + 4);
      const uint32_t ss = at(p + 5 + 2 * n), se = at(p + 6 + 2 * n);
      for (size_t i = 0; i < n; ++i) {
        const uint32_t td = at(p + 6 + 2 * i) >> 4, ta = at(p + 6 + 2 * i) & 15;
        if (td > 3 || ta > 3) return false;
        if ((ss == 0 && !dc[td]) || (se > 0 && !ac[ta])) return false;
      }
      for (uint32_t tq : frameTables)
        if (tq > 3 || !quant[tq]) return false;
    }
    p = end;
  }
  return true;
}

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

}  // namespace

bool LooksLikeTga(std::span<const uint8_t> d) {
  TgaHeader t;
  return ParseTga(d, t);
}

ImageResult ReadStb(std::span<const uint8_t> d, ImageFileFormat kind, ImageInfo& info, ImageData* out) {
  if (d.size() > size_t(INT_MAX)) return ImageResult::TooLarge;
  Format format = FMT_X8R8G8B8;
  TgaHeader tga{};
  if (kind == IFF_TGA) {
    if (!ParseTga(d, tga)) return ImageResult::InvalidData;
    format = TgaFormat(tga);
  }
  if (kind == IFF_JPG && !JpegTablesSane(d)) return ImageResult::InvalidData;
  if (kind != IFF_PNG && kind != IFF_JPG && kind != IFF_TGA) return ImageResult::Unsupported;
  int x = 0, y = 0, comp = 0;
  if (!stbi_info_from_memory(d.data(), int(d.size()), &x, &y, &comp)) return ImageResult::InvalidData;
  if (x <= 0 || y <= 0) return ImageResult::InvalidData;
  if (x > kMaxImageDimension || y > kMaxImageDimension) return ImageResult::TooLarge;
  if (kind == IFF_PNG && (comp == 2 || comp == 4)) format = FMT_A8R8G8B8;
  info = ImageInfo{uint32_t(x), uint32_t(y), 1, 1, format, IRT_TEXTURE, kind};
  if (!out) return ImageResult::Ok;
  if (size_t(x) * size_t(y) * 4 > kMaxImageBytes) return ImageResult::TooLarge;
  // stb decodes a cut JPEG to its full size as if the rest were zero bits, which for a tiny
  // file claiming a huge picture takes seconds. Every 8 x 8 block of the first component
  // costs at least one bit (stb reads only Huffman-coded files), so shorter files are cut.
  if (kind == IFF_JPG && d.size() * 8 < ((size_t(x) + 7) / 8) * ((size_t(y) + 7) / 8))
    return ImageResult::InvalidData;
  if (kind == IFF_TGA && tga.imageType < 9) {
    // stb pads short uncompressed Targa data with zeros; refuse it instead.
    const size_t need = 18 + tga.idLength + size_t(tga.mapType ? tga.mapLength : 0) * ((tga.mapBits + 7) / 8) +
                        size_t(x) * size_t(y) * ((tga.bpp + 7) / 8);
    if (d.size() < need) return ImageResult::InvalidData;
  }
  int w = 0, h = 0, n = 0;
  std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(d.data(), int(d.size()), &w, &h, &n, 4));
  if (!rgba || w != x || h != y) return ImageResult::InvalidData;
  ImageData img;
  ImageResult r = AllocateImage(format, w, h, 1, 1, img);
  if (r != ImageResult::Ok) return r;
  // stb's RGBA byte order is Direct3D's A8B8G8R8.
  r = ConvertPixels(ConstSurfacePixels(FMT_A8B8G8R8, rgba.get(), w * 4, w, h), img.View(0));
  if (r != ImageResult::Ok) return r;
  *out = std::move(img);
  return ImageResult::Ok;
}

ImageResult WriteStb(ImageFileFormat kind, const ConstSurfacePixels& src, const PixelRect& rect,
                     std::vector<uint8_t>& out) {
  const int w = rect.Width(), h = rect.Height();
  if (w <= 0 || h <= 0) return ImageResult::InvalidCall;
  const bool alpha = FormatHasAlpha(src.format) && kind != IFF_JPG;
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  const SurfacePixels tmp{FMT_A8B8G8R8, rgba.data(), w * 4, w, h};
  const ImageResult r = LoadSurfacePixels(tmp, nullptr, src, &rect, D3DX_FILTER_NONE, 0);
  if (r != ImageResult::Ok) return r;
  const int comp = alpha ? 4 : 3;
  if (!alpha) {
    for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i)
      for (int c = 0; c < 3; ++c) rgba[i * 3 + size_t(c)] = rgba[i * 4 + size_t(c)];
  }
  out.clear();
  int ok = 0;
  switch (kind) {
    case IFF_PNG:
      ok = stbi_write_png_to_func(AppendBytes, &out, w, h, comp, rgba.data(), w * comp);
      break;
    case IFF_JPG:
      ok = stbi_write_jpg_to_func(AppendBytes, &out, w, h, comp, rgba.data(), 90);
      break;
    case IFF_TGA:
      ok = stbi_write_tga_to_func(AppendBytes, &out, w, h, comp, rgba.data());
      break;
    default:
      return ImageResult::Unsupported;
  }
  return ok ? ImageResult::Ok : ImageResult::InvalidData;
}

}  // namespace zarvo::gfx::codec
