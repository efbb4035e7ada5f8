// DirectDraw surface files: 2D textures with mip levels, cube maps and volumes, uncompressed formats
// told by their channel masks, and DXT1-5.
#include <algorithm>

#include "platform/gfx/texfile/codecs.h"
#include "platform/gfx/texfile/pixel_convert.h"

namespace zarvo::gfx::codec {

namespace {

// Reads and writes DirectDraw surface files. ReadDds checks the 128-byte header and derives the
// format from the pixel format block, either from a FourCC taken as a format number or from
// channel masks. It then settles on a 2D, cube or volume texture. It checks that the file holds
// every level and copies the levels face by face, mip by mip. WriteDds writes a header for an
// ImageData and appends its levels in the same order.
constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                   DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000,
                   DDSD_DEPTH = 0x800000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40,
                   DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_ALLFACES = 0xFC00, DDSCAPS2_VOLUME = 0x200000;
constexpr size_t kHeaderBytes = 128;  // magic + 124-byte header

// pf points at the 32-byte pixel format block. The alpha mask is used only when an alpha flag is
// set. For luminance files, the red mask holds the luminance bits.
Format PixelFormatOf(const uint8_t* pf) {
  const uint32_t flags = Le32(pf + 4), fourCC = Le32(pf + 8), bitCount = Le32(pf + 12);
  const uint32_t r = Le32(pf + 16), g = Le32(pf + 20), b = Le32(pf + 24);
  const uint32_t a = (flags & (DDPF_ALPHAPIXELS | DDPF_ALPHA)) ? Le32(pf + 28) : 0;
  if (flags & DDPF_FOURCC) {
    const Format f = Format(fourCC);
    // D3DX stores formats without a mask description by their number.
    return IsConvertibleFormat(f) ? f : FMT_UNKNOWN;
  }
  if (flags & DDPF_RGB) return FormatFromMasks(int(bitCount), r, g, b, a, false);
  if (flags & DDPF_LUMINANCE) return FormatFromMasks(int(bitCount), r, 0, 0, a, true);
  if (flags & DDPF_ALPHA) return FormatFromMasks(int(bitCount), 0, 0, 0, a, false);
  return FMT_UNKNOWN;
}

}  // namespace

ImageResult ReadDds(std::span<const uint8_t> data, ImageInfo& info, ImageData* out) {
  if (data.size() < kHeaderBytes || Le32(data.data()) != MakeFourCC('D', 'D', 'S', ' '))
    return ImageResult::InvalidData;
  const uint8_t* h = data.data() + 4;
  // The header must declare 124 bytes and a 32-byte pixel format.
  if (Le32(h) != 124 || Le32(h + 72) != 32) return ImageResult::InvalidData;
  const uint32_t flags = Le32(h + 4), height = Le32(h + 8), width = Le32(h + 12), depth = Le32(h + 20);
  const uint32_t mipCount = Le32(h + 24), caps2 = Le32(h + 108);
  if (width == 0 || height == 0) return ImageResult::InvalidData;
  if (width > uint32_t(kMaxImageDimension) || height > uint32_t(kMaxImageDimension)) return ImageResult::TooLarge;
  const Format format = PixelFormatOf(h + 72);
  const bool volume = (caps2 & DDSCAPS2_VOLUME) != 0;
  // Depth counts only for a volume whose header flags DDSD_DEPTH.
  const uint32_t slices = volume && (flags & DDSD_DEPTH) && depth > 0 ? depth : 1;
  if (slices > uint32_t(kMaxImageDimension)) return ImageResult::TooLarge;
  const int w = int(width), hgt = int(height), d = int(slices);
  const int full = FullMipCount(w, hgt, d);
  // Without the flag, or with a count of 0, there is one level. Larger counts are capped at 64.
  const int mips = (flags & DDSD_MIPMAPCOUNT) && mipCount > 0 ? int(std::min<uint32_t>(mipCount, 64)) : 1;
  if (mips > full) return ImageResult::InvalidData;  // the header lies about its levels

  info = ImageInfo{width, height, 1, uint32_t(mips), format, IRT_TEXTURE, IFF_DDS};
  int faces = 1;
  if (volume) {
    info.resourceType = IRT_VOLUMETEXTURE;
    info.depth = slices;
  } else if (caps2 & DDSCAPS2_CUBEMAP) {
    // Direct3D 9 cube textures always have all six faces, square.
    if ((caps2 & DDSCAPS2_ALLFACES) != DDSCAPS2_ALLFACES || width != height) return ImageResult::Unsupported;
    info.resourceType = IRT_CUBETEXTURE;
    faces = 6;
  }
  // info is already filled when an unknown format returns Unsupported.
  if (format == FMT_UNKNOWN) return ImageResult::Unsupported;
  if (!out) return ImageResult::Ok;

  // Check that the file holds every level before allocating anything. A volume's levels each
  // hold their slices, which halve with the other sides.
  size_t total = 0;
  // For example, an 8x4x4 volume with 3 levels is sized as 8x4 x 4 slices, then 4x2 x 2, then 2x1
  // x 1. The running total is checked at each level.
  for (int l = 0, lw = w, lh = hgt, ld = d; l < mips; ++l) {
    total += LevelBytes(format, lw, lh) * size_t(ld);
    if (total > kMaxImageBytes) return ImageResult::TooLarge;
    lw = std::max(1, lw / 2);
    lh = std::max(1, lh / 2);
    ld = std::max(1, ld / 2);
  }
  total *= size_t(faces);
  if (total > kMaxImageBytes) return ImageResult::TooLarge;
  // The size was checked against kHeaderBytes above, so this subtraction cannot wrap.
  if (data.size() - kHeaderBytes < total) return ImageResult::InvalidData;

  ImageData img;
  const ImageResult r =
      volume ? AllocateVolume(format, w, hgt, d, mips, img) : AllocateImage(format, w, hgt, mips, faces, img);
  if (r != ImageResult::Ok) return r;
  size_t pos = kHeaderBytes;
  // The file order is face-major: all levels of face 0, then all levels of face 1, and so on.
  for (int f = 0; f < faces; ++f) {
    for (int l = 0; l < mips; ++l) {
      std::vector<uint8_t>& bytes = img.Level(l, f).bytes;
      std::copy_n(data.data() + pos, bytes.size(), bytes.begin());
      pos += bytes.size();
    }
  }
  *out = std::move(img);
  return ImageResult::Ok;
}

ImageResult WriteDds(const ImageData& img, std::vector<uint8_t>& out) {
  ChannelMasks masks;
  const bool compressed = IsCompressed(img.format);
  // Uncompressed formats need channel masks to describe them.
  if (!compressed && !GetChannelMasks(img.format, masks)) return ImageResult::Unsupported;
  if (img.levels.empty() || img.mipLevels <= 0) return ImageResult::InvalidCall;
  const bool cube = img.faces == 6;
  const bool volume = img.resourceType == IRT_VOLUMETEXTURE;
  out.clear();
  Put32(out, MakeFourCC('D', 'D', 'S', ' '));
  Put32(out, 124);
  uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
  flags |= compressed ? DDSD_LINEARSIZE : DDSD_PITCH;
  if (img.mipLevels > 1) flags |= DDSD_MIPMAPCOUNT;
  if (volume) flags |= DDSD_DEPTH;
  Put32(out, flags);
  Put32(out, uint32_t(img.height));
  Put32(out, uint32_t(img.width));
  Put32(out, compressed ? uint32_t(LevelBytes(img.format, img.width, img.height))
                        : uint32_t(RowPitch(img.format, img.width)));
  Put32(out, volume ? uint32_t(img.depth) : 0);
  Put32(out, uint32_t(img.mipLevels));
  // The 11 reserved dwords are written as zero.
  out.resize(out.size() + 11 * 4, 0);
  // Pixel format.
  Put32(out, 32);
  if (compressed) {
    Put32(out, DDPF_FOURCC);
    Put32(out, uint32_t(img.format));
    out.resize(out.size() + 5 * 4, 0);
  } else {
    // Luminance takes priority, then RGB when any colour mask is set, else alpha only. ALPHAPIXELS
    // is added to RGB or luminance when there is an alpha mask.
    uint32_t pf = masks.luminance ? DDPF_LUMINANCE : (masks.r | masks.g | masks.b) ? DDPF_RGB : DDPF_ALPHA;
    if (masks.a && pf != DDPF_ALPHA) pf |= DDPF_ALPHAPIXELS;
    Put32(out, pf);
    Put32(out, 0);
    Put32(out, uint32_t(masks.bytes * 8));
    Put32(out, masks.r);
    Put32(out, masks.g);
    Put32(out, masks.b);
    Put32(out, masks.a);
  }
  uint32_t caps = DDSCAPS_TEXTURE;
  if (img.mipLevels > 1) caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP;
  if (cube || volume) caps |= DDSCAPS_COMPLEX;
  Put32(out, caps);
  Put32(out, cube ? DDSCAPS2_CUBEMAP | DDSCAPS2_ALLFACES : volume ? DDSCAPS2_VOLUME : 0);
  // The three trailing header dwords are zero, bringing the header to 4 + 124 bytes.
  out.resize(out.size() + 3 * 4, 0);
  // Levels are appended in the same face-major order that ReadDds expects.
  for (int f = 0; f < img.faces; ++f)
    for (int l = 0; l < img.mipLevels; ++l) {
      const std::vector<uint8_t>& bytes = img.Level(l, f).bytes;
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
  return ImageResult::Ok;
}

}  // namespace zarvo::gfx::codec
