// PC Paintbrush (.pcx) pictures, as Quake 2 skins use them: run-length coded scan lines of
// 1, 2, 4 or 8 bits in one or more planes; 8-bit pictures with their 256-colour palette at
// the end of the file, smaller depths with the 16-colour palette of the header. Decoded to
// X8R8G8B8, or A8R8G8B8 for four 8-bit planes.
#include <algorithm>

#include "platform/gfx/texfile/codecs.h"

namespace zarvo::gfx::codec {

namespace {

constexpr size_t kHeaderBytes = 128;

struct PcxHeader {
  int width = 0, height = 0;
  int bitsPerPixel = 0;
  int planes = 0;
  int bytesPerLine = 0;
  bool rle = false;
};

ImageResult ParseHeader(std::span<const uint8_t> d, PcxHeader& h) {
  if (!LooksLikePcx(d)) return ImageResult::InvalidData;
  const int xmin = Le16(&d[4]), ymin = Le16(&d[6]), xmax = Le16(&d[8]), ymax = Le16(&d[10]);
  if (xmax < xmin || ymax < ymin) return ImageResult::InvalidData;
  h.width = xmax - xmin + 1;
  h.height = ymax - ymin + 1;
  h.rle = d[2] == 1;
  h.bitsPerPixel = d[3];
  h.planes = d[65];
  h.bytesPerLine = Le16(&d[66]);
  if (h.width > kMaxImageDimension || h.height > kMaxImageDimension) return ImageResult::TooLarge;
  const bool known = (h.bitsPerPixel == 8 && (h.planes == 1 || h.planes == 3 || h.planes == 4)) ||
                     (h.bitsPerPixel == 1 && (h.planes == 1 || h.planes == 4)) ||
                     ((h.bitsPerPixel == 2 || h.bitsPerPixel == 4) && h.planes == 1);
  if (!known) return ImageResult::Unsupported;
  // A line must hold the picture's width.
  if (int64_t(h.bytesPerLine) * 8 < int64_t(h.width) * h.bitsPerPixel || h.bytesPerLine == 0)
    return ImageResult::InvalidData;
  return ImageResult::Ok;
}

}  // namespace

bool LooksLikePcx(std::span<const uint8_t> d) {
  // Versions 2 to 5 only: version 0 would also match some TGA headers.
  return d.size() >= kHeaderBytes && d[0] == 0x0A && d[1] >= 2 && d[1] <= 5 && d[2] <= 1 &&
         (d[3] == 1 || d[3] == 2 || d[3] == 4 || d[3] == 8);
}

ImageResult ReadPcx(std::span<const uint8_t> d, ImageInfo& info, ImageData* out) {
  PcxHeader h;
  ImageResult r = ParseHeader(d, h);
  if (r != ImageResult::Ok) return r;
  const bool alpha = h.bitsPerPixel == 8 && h.planes == 4;
  const Format format = alpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
  info = ImageInfo{uint32_t(h.width), uint32_t(h.height), 1, 1, format, IRT_TEXTURE, IFF_PCX};
  if (!out) return ImageResult::Ok;

  // Palette: 8-bit single-plane pictures keep 256 colours after a 12 at 769 bytes from the end
  // (a grey ramp when a file lacks it); others use the header's 16 colours (two-colour ones
  // are black and white).
  uint8_t palette[256 * 3];
  for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = uint8_t(i);
  size_t dataEnd = d.size();
  if (h.bitsPerPixel == 8 && h.planes == 1) {
    if (d.size() >= kHeaderBytes + 769 && d[d.size() - 769] == 12) {
      std::copy(d.end() - 768, d.end(), palette);
      dataEnd = d.size() - 769;
    }
  } else if (h.bitsPerPixel == 1 && h.planes == 1) {
    palette[0] = palette[1] = palette[2] = 0;
    palette[3] = palette[4] = palette[5] = 255;
  } else {
    std::copy(d.begin() + 16, d.begin() + 64, palette);
  }

  ImageData img;
  if ((r = AllocateImage(format, h.width, h.height, 1, 1, img)) != ImageResult::Ok) return r;
  const size_t lineBytes = size_t(h.bytesPerLine) * size_t(h.planes);
  std::vector<uint8_t> line(lineBytes);
  size_t pos = kHeaderBytes;
  size_t runLeft = 0;
  uint8_t runValue = 0;
  ImageLevel& level = img.Level(0);
  for (int y = 0; y < h.height; ++y) {
    // Runs may carry on from one line into the next.
    for (size_t i = 0; i < lineBytes; ++i) {
      if (!h.rle) {
        if (pos >= dataEnd) return ImageResult::InvalidData;
        line[i] = d[pos++];
        continue;
      }
      if (runLeft == 0) {
        if (pos >= dataEnd) return ImageResult::InvalidData;
        const uint8_t c = d[pos++];
        if ((c & 0xC0) == 0xC0) {
          if (pos >= dataEnd) return ImageResult::InvalidData;
          runLeft = c & 0x3F;
          runValue = d[pos++];
        } else {
          runLeft = 1;
          runValue = c;
        }
        if (runLeft == 0) {  // a zero-length run stands for nothing
          --i;
          continue;
        }
      }
      line[i] = runValue;
      --runLeft;
    }
    uint8_t* row = level.bytes.data() + size_t(y) * size_t(level.pitch);
    for (int x = 0; x < h.width; ++x) {
      uint8_t* px = row + size_t(x) * 4;
      if (h.bitsPerPixel == 8 && h.planes >= 3) {
        px[2] = line[size_t(x)];
        px[1] = line[size_t(h.bytesPerLine) + size_t(x)];
        px[0] = line[2 * size_t(h.bytesPerLine) + size_t(x)];
        px[3] = alpha ? line[3 * size_t(h.bytesPerLine) + size_t(x)] : 0xFF;
        continue;
      }
      int index = 0;
      if (h.planes == 4) {  // one bit per plane
        for (int p = 0; p < 4; ++p) {
          const uint8_t byte = line[size_t(p) * size_t(h.bytesPerLine) + size_t(x) / 8];
          index |= ((byte >> (7 - x % 8)) & 1) << p;
        }
      } else {
        const int bits = h.bitsPerPixel;
        const size_t bit = size_t(x) * size_t(bits);
        index = (line[bit / 8] >> (8 - bits - int(bit % 8))) & ((1 << bits) - 1);
      }
      px[2] = palette[index * 3];
      px[1] = palette[index * 3 + 1];
      px[0] = palette[index * 3 + 2];
      px[3] = 0xFF;
    }
  }
  *out = std::move(img);
  return ImageResult::Ok;
}

}  // namespace zarvo::gfx::codec
