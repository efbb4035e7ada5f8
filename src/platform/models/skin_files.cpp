// Palettised skins to RGBA and to files in a private folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/models/model_files.h"

namespace zarvo::models {

namespace {

// Deleter for std::unique_ptr, so a file opened in WriteWhole is closed on every early return.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Little-endian, low byte first, as the BMP header fields are stored.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// Returns false if opening, writing or closing fails; a partly written file may then remain at the
// path.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return false;
  // Released before closing so the deleter does not close it again, and so a failed close is
  // reported rather than lost.
  return std::fclose(f.release()) == 0;
}

}  // namespace

// The file must hold exactly as many bytes as the palette; any other size fails and leaves `out`
// unchanged.
bool LoadPalette(const std::string& path, Palette& out) {
  std::vector<uint8_t> bytes;
  if (ReadModelFileBytes(path, bytes) != ModelResult::Ok || bytes.size() != out.size()) return false;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  return true;
}

// Index i maps to the grey (i, i, i).
Palette GreyPalette() {
  Palette p{};
  for (size_t i = 0; i < 256; ++i) p[i * 3] = p[i * 3 + 1] = p[i * 3 + 2] = uint8_t(i);
  return p;
}

// Returns empty when a side is not positive or the pixel count is not width times height; alpha is
// always 255 and rows keep their top-first order.
std::vector<uint8_t> DecodeIndexedImage(const IndexedImage& image, const Palette& palette) {
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height))
    return {};
  std::vector<uint8_t> rgba(image.pixels.size() * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const size_t c = size_t(image.pixels[i]) * 3;
    rgba[i * 4] = palette[c];
    rgba[i * 4 + 1] = palette[c + 1];
    rgba[i * 4 + 2] = palette[c + 2];
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

std::vector<uint8_t> EncodeBmp24(int width, int height, std::span<const uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return {};
  // Each row is padded to a multiple of four bytes: width 5 gives 15 bytes, so 16.
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  const size_t imageBytes = stride * size_t(height);
  // Keeps the total, with its 54-byte header, within a signed 32-bit size.
  if (imageBytes > 0x7FFFFFFF - 54) return {};
  std::vector<uint8_t> out;
  out.reserve(54 + imageBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, uint32_t(54 + imageBytes));
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));  // bottom-up rows
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, uint32_t(imageBytes));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // A positive height means bottom-up rows, so the last source row is written first.
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* row = rgba.data() + size_t(y) * size_t(width) * 4;
    for (int x = 0; x < width; ++x) {
      // Pixels go out as blue, green, red; alpha is dropped.
      out.push_back(row[x * 4 + 2]);
      out.push_back(row[x * 4 + 1]);
      out.push_back(row[x * 4]);
    }
    out.resize(out.size() + (stride - size_t(width) * 3), 0);
  }
  return out;
}

std::string MakePrivateFolder(const std::string& base, const std::string& prefix) {
  // A prefix containing '/' is refused so the folder is made directly under `base`.
  if (base.empty() || prefix.find('/') != std::string::npos) return {};
  std::string pattern = base;
  if (pattern.back() != '/') pattern += '/';
  pattern += prefix + "XXXXXX";
  // mkdtemp rewrites its argument in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return {};
  return std::string(buf.data());
}

// Files are named stem plus index plus ".bmp"; any skin that fails to decode or write makes the
// whole result empty, even if earlier files were already written.
std::vector<std::string> WriteEmbeddedSkins(const Scene& scene, const Palette& palette, const std::string& folder,
                                            const std::string& stem) {
  std::vector<std::string> paths;
  if (folder.empty() || stem.find('/') != std::string::npos) return {};
  for (size_t i = 0; i < scene.embeddedSkins.size(); ++i) {
    const IndexedImage& skin = scene.embeddedSkins[i];
    const std::vector<uint8_t> bmp = EncodeBmp24(skin.width, skin.height, DecodeIndexedImage(skin, palette));
    const std::string path = folder + "/" + stem + std::to_string(i) + ".bmp";
    if (bmp.empty() || !WriteWhole(path, bmp)) return {};
    paths.push_back(path);
  }
  return paths;
}

}  // namespace zarvo::models
