// The image store on a real device under Xvfb: colour keys and alpha files, the load paths and
// their sizes, internal IDs, grabbing, saving, locking and pixels, translucency, memory-block
// data, icons, and the store emptied by a device reset. Tests write their own image files.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/module.h"
#include "images/module.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texfile/image_file.h"
#include "platform/gfx/texfile/texture_file.h"
#include "platform/window/window.h"
#include "support/engine_fixture.h"
#include "zarvo/images.h"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

// Colours are 0xAARRGGBB, the layout Write takes and Texel returns for A8R8G8B8 textures.
constexpr uint32_t kBlack = 0xFF000000u, kGreen = 0xFF00FF00u, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

// Each test gets its own temporary folder and an engine started at 640 x 480. The grab tests rely
// on that size for their bounds.
class ImagesTest : public test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // mkdtemp replaces the X's in place, so the pattern must be a writable array; dir_ then holds
    // the created folder's name.
    char pattern[] = "/tmp/zarvo_images_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(StartEngine(0, 640, 480, nullptr), 0);
    ASSERT_NE(display::GetDisplayDevice(), nullptr);
  }
  void TearDown() override {
    EngineTest::TearDown();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return (fs::path(dir_) / name).string(); }

  // Writes a file of the given kind whose pixels come from `pixel(x, y)` (A8R8G8B8).
  std::string Write(const std::string& name, gfx::ImageFileFormat kind, int w, int h,
                    const std::function<uint32_t(int, int)>& pixel) {
    gfx::ImageData img;
    EXPECT_EQ(gfx::AllocateImage(gfx::FMT_A8R8G8B8, w, h, 1, 1, img), gfx::ImageResult::Ok);
    gfx::SurfacePixels v = img.View(0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(v.bits + y * v.pitch)[x] = pixel(x, y);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(gfx::EncodeImage(kind, img, bytes), gfx::ImageResult::Ok);
    const std::string path = Path(name);
    EXPECT_EQ(gfx::WriteFileBytes(path, bytes), gfx::ImageResult::Ok);
    return path;
  }
  // Left half black, right half green, the top-left pixel red.
  std::string WriteKeyTest(const std::string& name, gfx::ImageFileFormat kind) {
    // On this 8 x 8 picture, columns 0 to 3 are black and 4 to 7 green, except (0, 0), which is
    // red and is never the key.
    return Write(name, kind, 8, 8, [](int x, int y) { return x == 0 && y == 0 ? kRed : x < 4 ? kBlack : kGreen; });
  }
  std::string WriteSolid(const std::string& name, int w, int h, uint32_t colour = kBlue) {
    return Write(name, gfx::IFF_BMP, w, h, [colour](int, int) { return colour; });
  }

  static gfx::SurfaceDesc Top(int id) {
    gfx::SurfaceDesc d{};
    gfx::Texture* t = images::GetImageTexture(id);
    // With no texture the zeroed description is returned, so its Width and Height read as 0.
    if (t) t->GetLevelDesc(0, &d);
    return d;
  }
  // One A8R8G8B8 texel of the image's top level.
  static uint32_t Texel(int id, int x, int y) {
    gfx::Texture* t = images::GetImageTexture(id);
    gfx::LockedRect lr{};
    // 0xDEADBEEF marks a missing texture or a failed lock, and it matches none of the colours the
    // tests expect.
    if (!t || t->LockRect(0, &lr, nullptr, gfx::D3DLOCK_READONLY) != gfx::D3D_OK) return 0xDEADBEEF;
    const uint32_t v = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
    t->UnlockRect(0);
    return v;
  }

  // One texel of the image's top level as 0xAARRGGBB, whatever the texture's format.
  static uint32_t ArgbTexel(int id, int x, int y) {
    gfx::Texture* t = images::GetImageTexture(id);
    gfx::SurfaceDesc d{};
    gfx::LockedRect lr{};
    if (!t || t->GetLevelDesc(0, &d) != gfx::D3D_OK || t->LockRect(0, &lr, nullptr, gfx::D3DLOCK_READONLY) != gfx::D3D_OK)
      return 0xDEADBEEF;
    const uint8_t* row = static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch;
    uint32_t v = 0xDEADBEEF;
    if (d.Format == gfx::FMT_A8R8G8B8) v = reinterpret_cast<const uint32_t*>(row)[x];
    if (d.Format == gfx::FMT_X8R8G8B8) v = 0xFF000000u | reinterpret_cast<const uint32_t*>(row)[x];
    // L8 copies the grey into red, green and blue: a byte of 0x5A gives 0xFF5A5A5A.
    if (d.Format == gfx::FMT_L8) v = 0xFF000000u | row[x] * 0x010101u;
    // In A8L8 texels the luminance byte comes first and the alpha byte second. Any format not
    // handled here leaves the 0xDEADBEEF result.
    if (d.Format == gfx::FMT_A8L8) v = uint32_t(row[2 * x + 1]) << 24 | row[2 * x] * 0x010101u;
    t->UnlockRect(0);
    return v;
  }

  std::string dir_;
};

TEST_F(ImagesTest, ColourKeyIsBlackByDefaultAndCanBeChanged) {
  EXPECT_EQ(images::GetColorKey(), kBlack);
  EXPECT_EQ(images::GetImageTextureFormat(), gfx::FMT_A8R8G8B8);
  const std::string file = WriteKeyTest("twirl.bmp", gfx::IFF_BMP);
  LoadImage(file.c_str(), 1);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(Texel(1, 1, 1), 0u);      // black keyed out
  EXPECT_EQ(Texel(1, 5, 5), kGreen);  // green kept
  EXPECT_EQ(Texel(1, 0, 0), kRed);
  EXPECT_EQ(images::GetImageDepth(1), 32);
  EXPECT_STREQ(GetImageFileName(1), file.c_str());

  SetImageColorKey(0, 255, 0);
  EXPECT_EQ(images::GetColorKey(), kGreen);
  LoadImage(file.c_str(), 2);
  EXPECT_EQ(Texel(2, 1, 1), kBlack);
  EXPECT_EQ(Texel(2, 5, 5), 0u);
  SetImageColorKey(0x1FF, -1, 0x100);  // low bytes only
  EXPECT_EQ(images::GetColorKey(), 0xFFFFFF00u);
}

TEST_F(ImagesTest, AlphaFilesAreNeverKeyedByTheirLastFourCharacters) {
  struct Case {
    const char* name;
    gfx::ImageFileFormat kind;
    bool keyed;
  };
  // The extension is matched without regard to case and only on the last four characters, so
  // "e.png.bmp" counts as a BMP and is keyed.
  const Case cases[] = {{"a.png", gfx::IFF_PNG, false}, {"b.PNG", gfx::IFF_PNG, false},
                        {"c.tga", gfx::IFF_TGA, false}, {"d.Dds", gfx::IFF_DDS, false},
                        {"e.png.bmp", gfx::IFF_BMP, true}, {"f.bmp", gfx::IFF_BMP, true}};
  int id = 1;
  for (const Case& c : cases) {
    // Each case is loaded with flag 0 and flag 1 into its own ID, so the loop fills IDs 1 to 12.
    for (int flag : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + " flag " + std::to_string(flag));
      const std::string file = WriteKeyTest(c.name, c.kind);
      LoadImage(file.c_str(), id, flag);
      ASSERT_EQ(errorCode(), 0);
      EXPECT_EQ(Texel(id, 1, 1), c.keyed ? 0u : kBlack);
      EXPECT_EQ(Texel(id, 5, 5), kGreen);
      ++id;
    }
  }
}

TEST_F(ImagesTest, LuminanceDdsFilesLoadAsGrey) {
  struct Case {
    const char* name;
    gfx::Format format;
    int bytes;
  };
  const Case cases[] = {{"l8.dds", gfx::FMT_L8, 1}, {"a8l8.dds", gfx::FMT_A8L8, 2}, {"l16.dds", gfx::FMT_L16, 2}};
  // Luminance of texel (x, y) in the file's own width, and the alpha of A8L8 texels.
  auto lum = [](int x, int y) { return uint32_t(x * 30 + y * 7); };
  auto alpha = [](int x, int y) { return uint32_t(255 - x * 16 - y); };
  int id = 1;
  for (const Case& c : cases) {
    gfx::ImageData img;
    ASSERT_EQ(gfx::AllocateImage(c.format, 8, 4, 1, 1, img), gfx::ImageResult::Ok) << c.name;
    gfx::SurfacePixels v = img.View(0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        uint8_t* p = v.bits + y * v.pitch + x * c.bytes;
        if (c.format == gfx::FMT_L8) p[0] = uint8_t(lum(x, y));
        if (c.format == gfx::FMT_A8L8) p[0] = uint8_t(lum(x, y)), p[1] = uint8_t(alpha(x, y));
        // Both bytes equal L, so the 16-bit value is L * 257, and its high byte is L again; the
        // grey expected after loading is plain L.
        if (c.format == gfx::FMT_L16) p[0] = uint8_t(lum(x, y)), p[1] = uint8_t(lum(x, y));  // L * 257
      }
    std::vector<uint8_t> bytes;
    ASSERT_EQ(gfx::EncodeImage(gfx::IFF_DDS, img, bytes), gfx::ImageResult::Ok) << c.name;
    ASSERT_EQ(gfx::WriteFileBytes(Path(c.name), bytes), gfx::ImageResult::Ok);
    for (int flag : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + " flag " + std::to_string(flag));
      LoadImage(Path(c.name).c_str(), id, flag);
      ASSERT_EQ(errorCode(), 0);
      EXPECT_EQ(images::GetImageWidth(id), 8);
      EXPECT_EQ(images::GetImageHeight(id), 4);
      // Two corners and one inner texel are checked, in the file's 8 x 4 coordinates.
      for (auto [x, y] : {std::pair{0, 0}, std::pair{7, 3}, std::pair{3, 1}}) {
        const uint32_t a = c.format == gfx::FMT_A8L8 ? alpha(x, y) : 255, l = lum(x, y);
        EXPECT_EQ(ArgbTexel(id, x, y), a << 24 | l << 16 | l << 8 | l) << x << ", " << y;
      }
      ++id;
    }
  }
}

TEST_F(ImagesTest, ExactSizeAndDefaultLoads) {
  const std::string file = WriteSolid("wide.bmp", 100, 50);
  // Flag 1 keeps the picture at its own size in a power-of-two texture, so the scales give the
  // used part: 100 / 128 = 0.78125 and 50 / 64 = 0.78125.
  LoadImage(file.c_str(), 1, 1);
  EXPECT_EQ(images::GetImageWidth(1), 100);
  EXPECT_EQ(images::GetImageHeight(1), 50);
  EXPECT_EQ(Top(1).Width, 128u);
  EXPECT_EQ(Top(1).Height, 64u);
  EXPECT_FLOAT_EQ(images::GetImageUScale(1), 0.78125f);
  EXPECT_FLOAT_EQ(images::GetImageVScale(1), 0.78125f);
  EXPECT_EQ(Texel(1, 99, 49), kBlue);
  EXPECT_EQ(Texel(1, 100, 0), 0u);  // outside the picture: untouched

  // Loading into a taken ID replaces the image rather than adding one, and the default flag gives
  // scales of 1.0.
  LoadImage(file.c_str(), 1);  // replaces
  EXPECT_EQ(images::ImageCount(), 1);
  EXPECT_EQ(images::GetImageWidth(1), 100);
  EXPECT_EQ(images::GetImageHeight(1), 50);
  EXPECT_FLOAT_EQ(images::GetImageUScale(1), 1.0f);
  EXPECT_FLOAT_EQ(images::GetImageVScale(1), 1.0f);
  EXPECT_GT(images::GetImageTexture(1)->GetLevelCount(), 1u);  // full mip chain

  // The sprite module's exact-size form reports without raising an error.
  EXPECT_TRUE(images::LoadImageFile(file.c_str(), 2, 1, 0, false));
  // A missing file only yields false, so errorCode stays 0.
  EXPECT_FALSE(images::LoadImageFile(Path("none.bmp").c_str(), 3, 1, 0, false));
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(ImagesTest, DivideShrinksAnd16384MakesOnePixel) {
  const std::string file = WriteSolid("big.bmp", 256, 128);
  // The fourth argument divides the size: 256 x 128 / 2 gives 128 x 64. At 16384 the texture comes
  // out as 1 x 1.
  LoadImage(file.c_str(), 1, 0, 2);
  EXPECT_EQ(Top(1).Width, 128u);
  EXPECT_EQ(Top(1).Height, 64u);
  EXPECT_EQ(Texel(1, 10, 10), kBlue);
  LoadImage(file.c_str(), 2, 0, 16384);
  EXPECT_EQ(Top(2).Width, 1u);
  EXPECT_EQ(Top(2).Height, 1u);
  EXPECT_EQ(errorCode(), 0);
  // Flag 2 makes a cube texture, so only the base-texture accessor finds it, while width and depth
  // still come from the file.
  LoadImage(file.c_str(), 4, 2);  // cube mapped
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(images::GetImageTexture(4), nullptr);
  ASSERT_NE(images::GetImageBaseTexture(4), nullptr);
  EXPECT_EQ(images::GetImageBaseTexture(4)->GetType(), gfx::D3DRTYPE_CUBETEXTURE);
  EXPECT_EQ(images::GetImageWidth(4), 256);
  EXPECT_EQ(images::GetImageDepth(4), 32);
  // A file already loaded under a user ID is found by name, and that ID is returned instead of
  // loading a copy.
  EXPECT_EQ(images::LoadInternalImage(file.c_str()), 1);
  LoadImage(file.c_str(), 5, 2, 16384);
  EXPECT_EQ(Top(5).Width, 1u);
  DeleteImage(4);
  EXPECT_EQ(errorCode(), 0);
  // The divide does not spare reading the file: a missing one still raises 506 and leaves the ID
  // empty.
  LoadImage(Path("missing.bmp").c_str(), 3, 0, 16384);  // the file must still exist
  EXPECT_EQ(errorCode(), 506);
  EXPECT_EQ(ImageExists(3), 0);
}

TEST_F(ImagesTest, BadFilesAndIdsFail) {
  const std::string good = WriteSolid("good.bmp", 16, 16);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(gfx::ReadFileBytes(good, bytes), gfx::ImageResult::Ok);
  // An empty file, the first 40 bytes of a valid BMP, and 300 bytes of 0xAB; each must fail with
  // 506 and leave no image behind.
  const std::vector<std::vector<uint8_t>> hostile = {
      {}, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40), std::vector<uint8_t>(300, 0xAB)};
  int n = 0;
  for (const auto& content : hostile) {
    const std::string path = Path("bad" + std::to_string(n++) + ".bmp");
    ASSERT_EQ(gfx::WriteFileBytes(path, content), gfx::ImageResult::Ok);
    clearError();
    LoadImage(path.c_str(), 1);
    EXPECT_EQ(errorCode(), 506) << path;
    EXPECT_EQ(ImageExists(1), 0);
  }
  const std::string longName(300, 'x');
  clearError();
  LoadImage(longName.c_str(), 1);
  EXPECT_EQ(errorCode(), 506);

  // User IDs run from 1 to 22000000; 0, -1 and 22000001 raise 501, both on loading and on the
  // existence check.
  for (int bad : {0, -1, 22000001}) {
    clearError();
    LoadImage(good.c_str(), bad);
    EXPECT_EQ(errorCode(), 501);
    clearError();
    EXPECT_EQ(ImageExists(bad), 0);
    EXPECT_EQ(errorCode(), 501);
  }
  clearError();
  LoadImage(good.c_str(), 22000000);
  EXPECT_EQ(ImageExists(22000000), 1);
  // Deleting an absent image raises 502, while the getters quietly give -1, a scale of 1.0 and a
  // null texture.
  DeleteImage(5);
  EXPECT_EQ(errorCode(), 502);
  EXPECT_EQ(images::GetImageWidth(5), -1);
  EXPECT_FLOAT_EQ(images::GetImageUScale(5), 1.0f);
  EXPECT_EQ(images::GetImageTexture(5), nullptr);
}

TEST_F(ImagesTest, InternalImagesTakeFreeNegativeIds) {
  const std::string a = WriteSolid("a.bmp", 8, 8), b = WriteSolid("b.bmp", 8, 8), c = WriteSolid("c.bmp", 8, 8);
  LoadImage(a.c_str(), 5);
  std::string upper = a;
  upper.replace(upper.size() - 5, 5, "A.BMP");
  // The name differs from the one loaded at ID 5 only in letter case, and the existing ID is still
  // returned.
  EXPECT_EQ(images::LoadInternalImage(upper.c_str()), 5);  // same name, any case
  // New internal images take negative IDs from -1 downward, and loading the same file again
  // returns the ID it already has.
  EXPECT_EQ(images::LoadInternalImage(b.c_str()), -1);
  EXPECT_EQ(images::LoadInternalImage(c.c_str()), -2);
  EXPECT_EQ(images::LoadInternalImage(b.c_str()), -1);
  images::DeleteAnyImage(-1);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(images::LoadInternalImage(Path("zz.bmp").c_str()), 0);  // missing
  // After -1 is deleted it is free again, so the next new internal image gets -1 back.
  EXPECT_EQ(images::LoadInternalImage(b.c_str()), -1);
  // DeleteImage takes only user IDs, so -2 raises 501 and the image stays.
  DeleteImage(-2);  // the command keeps to user IDs
  EXPECT_EQ(errorCode(), 501);
  EXPECT_TRUE(images::ImageIsPresent(-2));
}

// The hooks below are capture-less lambdas, so they record what they see in these globals.
std::vector<gfx::Texture*> g_clearedTextures;
int g_imagesChanged = 0;

TEST_F(ImagesTest, DeleteTellsTheObjectModuleButReplacingDoesNot) {
  g_clearedTextures.clear();
  g_imagesChanged = 0;
  images::SetClearObjectsOfTextureRef([](gfx::Texture* t) { g_clearedTextures.push_back(t); });
  images::SetSpriteLink({nullptr, [] { ++g_imagesChanged; }});
  const std::string file = WriteSolid("a.bmp", 8, 8);
  LoadImage(file.c_str(), 1);
  LoadImage(file.c_str(), 1);
  EXPECT_TRUE(g_clearedTextures.empty());
  // The sprite callback runs on every load, the replacing one included, while the clear hook stays
  // silent until a delete.
  EXPECT_EQ(g_imagesChanged, 2);
  gfx::Texture* t = images::GetImageTexture(1);
  DeleteImage(1);
  ASSERT_EQ(g_clearedTextures.size(), 1u);
  EXPECT_EQ(g_clearedTextures[0], t);
  // The hooks are module-wide, so they are reset here before the next test.
  images::SetClearObjectsOfTextureRef(nullptr);
  images::SetSpriteLink({});
}

TEST_F(ImagesTest, GrabRectanglesAreChecked) {
  struct Case {
    int left, top, right, bottom, code;
  };
  // The cases are: a rectangle of zero width, bottom above top, right past 640, bottom past 480,
  // and left below 0. The last, reaching exactly 640 x 480, is accepted.
  const Case cases[] = {{10, 10, 10, 20, 504}, {10, 20, 20, 10, 504}, {600, 0, 641, 10, 504},
                        {0, 470, 10, 481, 504}, {-1, 0, 10, 10, 504},  {600, 470, 640, 480, 0}};
  for (const Case& c : cases) {
    clearError();
    GrabImage(1, c.left, c.top, c.right, c.bottom);
    EXPECT_EQ(errorCode(), c.code) << c.left << "," << c.top << "," << c.right << "," << c.bottom;
  }
  clearError();
  GrabImage(0, 0, 0, 10, 10);
  EXPECT_EQ(errorCode(), 501);
}

TEST_F(ImagesTest, GrabFlagsZeroAndOne) {
  gfx::Device* device = display::GetDisplayDevice();
  // The back buffer is cleared to one colour, so any texel inside the grab holds it; only the RGB
  // part is compared.
  ASSERT_EQ(device->Clear(0, nullptr, gfx::D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), gfx::D3D_OK);
  // With flag 0 the 100 x 60 grab gets a 128 x 64 texture and scales of 1.0, and texel (64, 32)
  // still holds the cleared colour.
  GrabImage(1, 10, 10, 110, 70, 0);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(Top(1).Width, 128u);
  EXPECT_EQ(Top(1).Height, 64u);
  EXPECT_EQ(images::GetImageWidth(1), 100);
  EXPECT_EQ(images::GetImageHeight(1), 60);
  EXPECT_FLOAT_EQ(images::GetImageUScale(1), 1.0f);
  EXPECT_FLOAT_EQ(images::GetImageVScale(1), 1.0f);
  EXPECT_EQ(Texel(1, 64, 32) & 0x00FFFFFFu, 0x336699u);

  // With flag 1 the scales give the used part, 100 / 128 and 60 / 64, and the grabbed colour spans
  // texels (0, 0) to (99, 59).
  GrabImage(2, 10, 10, 110, 70, 1);
  EXPECT_EQ(Top(2).Width, 128u);
  EXPECT_EQ(Top(2).Height, 64u);
  EXPECT_FLOAT_EQ(images::GetImageUScale(2), 100.0f / 128.0f);
  EXPECT_FLOAT_EQ(images::GetImageVScale(2), 60.0f / 64.0f);
  EXPECT_EQ(Texel(2, 0, 0) & 0x00FFFFFFu, 0x336699u);
  EXPECT_EQ(Texel(2, 99, 59) & 0x00FFFFFFu, 0x336699u);
}

TEST_F(ImagesTest, SaveChoosesFormatByNameAndCompression) {
  ASSERT_NE(images::MakeImage(1, 16, 16), nullptr);
  EXPECT_STREQ(GetImageFileName(1), "");
  LockImage(1);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) WriteImagePixel(1, r, c, 255, r * 16, c * 16, 128);
  UnlockImage(1);

  struct Case {
    const char* name;
    int compression;
    gfx::ImageFileFormat kind;
    gfx::Format format;
  };
  // The compression picks the DDS format (7 plain A8R8G8B8, 3 DXT3, 1 DXT1). An unknown extension
  // saves as BMP, and the format is checked only for DDS.
  const Case cases[] = {{"s7.dds", 7, gfx::IFF_DDS, gfx::FMT_A8R8G8B8}, {"s3.DDS", 3, gfx::IFF_DDS, gfx::FMT_DXT3},
                        {"s1.dds", 1, gfx::IFF_DDS, gfx::FMT_DXT1},     {"s.png", 0, gfx::IFF_PNG, gfx::FMT_UNKNOWN},
                        {"s.xyz", 0, gfx::IFF_BMP, gfx::FMT_UNKNOWN},   {"s.jpg", 0, gfx::IFF_JPG, gfx::FMT_UNKNOWN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveImage(Path(c.name).c_str(), 1, c.compression);
    ASSERT_EQ(errorCode(), 0);
    gfx::ImageInfo info;
    ASSERT_EQ(gfx::GetImageInfoFromFile(Path(c.name).c_str(), &info), gfx::D3D_OK);
    EXPECT_EQ(info.fileFormat, c.kind);
    EXPECT_EQ(info.width, 16u);
    if (c.format != gfx::FMT_UNKNOWN) {
      EXPECT_EQ(info.format, c.format);
    }
  }
  // A round trip through PNG keeps the pixels.
  LoadImage(Path("s.png").c_str(), 2);
  // Texel (3, 5) was written with row 5 and column 3, so red is 5 * 16, green is 3 * 16 and blue
  // is 128.
  EXPECT_EQ(Texel(2, 3, 5), 0xFF000000u | (5 * 16) << 16 | (3 * 16) << 8 | 128);

  SaveImage(Path("no/such/folder/x.bmp").c_str(), 1);
  EXPECT_EQ(errorCode(), 500);
  clearError();
  // Compression 9 is rejected with 502 instead of being treated as some other format.
  SaveImage(Path("x.bmp").c_str(), 9);
  EXPECT_EQ(errorCode(), 502);
}

TEST_F(ImagesTest, LockingAndPixels) {
  ASSERT_NE(images::MakeImage(1, 4, 4), nullptr);
  WriteImagePixel(1, 0, 0, 1, 2, 3, 4);
  // Without a lock, writes and reads only show a message box and change nothing.
  EXPECT_EQ(window::LastMessageBoxText(), "Unable to modify texture data for image library as it isn't locked");
  int r = -1, g = -1, b = -1;
  ReadImagePixel(1, 0, 0, &r, &g, &b);
  EXPECT_EQ(window::LastMessageBoxText(), "Unable to get texture data for image library as it isn't locked");

  LockImage(1);
  // Only the low byte of the alpha is kept: 0x180 becomes 0x80, and with 10, 20, 30 the texel at
  // row 1, column 2 reads 0x800A141E.
  WriteImagePixel(1, 1, 2, 0x180, 10, 20, 30);
  LockImage(1);
  EXPECT_EQ(window::LastMessageBoxText(), "Failed to lock image for image library as it's already locked");
  WriteImagePixel(1, 3, 3, 255, 40, 50, 60);  // the first lock still holds
  // On this 4 x 4 image, column 4 and row -1 lie outside, so these writes are dropped.
  WriteImagePixel(1, 4, 0, 255, 1, 1, 1);      // outside: ignored
  WriteImagePixel(1, -1, 0, 255, 1, 1, 1);
  ReadImagePixel(1, 1, 2, &r, &g, &b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
  // A null output pointer is accepted; only the other channels are written.
  ReadImagePixel(1, 1, 2, nullptr, &g, &b);
  UnlockImage(1);
  EXPECT_EQ(Texel(1, 2, 1), 0x800A141Eu);
  EXPECT_EQ(Texel(1, 3, 3), 0xFF28323Cu);
  EXPECT_EQ(errorCode(), 0);
  LockImage(3);
  EXPECT_EQ(errorCode(), 502);
}

TEST_F(ImagesTest, TranslucencyKeepsKeyedPixelsTransparent) {
  const std::string file = WriteKeyTest("k.bmp", gfx::IFF_BMP);
  LoadImage(file.c_str(), 1);
  // Translucency replaces the alpha of kept texels only, so keyed ones stay fully transparent (0).
  SetImageTranslucency(1, 0x80);
  EXPECT_EQ(Texel(1, 1, 1), 0u);
  EXPECT_EQ(Texel(1, 5, 5), 0x8000FF00u);
  EXPECT_EQ(Texel(1, 0, 0), 0x80FF0000u);
}

TEST_F(ImagesTest, MakeResizeAndAuxFields) {
  EXPECT_EQ(images::MakeImage(1, 0, 10), nullptr);
  EXPECT_EQ(window::LastMessageBoxText(), "Failed to create new image");
  EXPECT_FALSE(images::ImageIsPresent(1));
  // Render-target images are made with the given format and carry render-target usage.
  gfx::Texture* rt = images::MakeRenderTargetImage(2, 64, 32, gfx::FMT_X8R8G8B8);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->GetUsage(), gfx::D3DUSAGE_RENDERTARGET);

  ASSERT_NE(images::MakeImage(3, 100, 60), nullptr);
  EXPECT_FLOAT_EQ(images::GetImageUScale(3), 100.0f / 128.0f);
  // The texture grows to 256 x 128 and the U scale reads 1.0, yet the image keeps its width of
  // 100.
  images::ResizeImageTexture(3, 256, 128);
  EXPECT_EQ(Top(3).Width, 256u);
  EXPECT_FLOAT_EQ(images::GetImageUScale(3), 1.0f);
  EXPECT_EQ(images::GetImageWidth(3), 100);

  int value = 0;
  void* aux = &value;
  images::SetImageAuxTexture(3, aux, 4);
  void* got = nullptr;
  // The aux pointer and number come back as stored; an absent ID gives a null pointer.
  images::GetImageAuxTexture(3, &got, &value);
  EXPECT_EQ(got, aux);
  EXPECT_EQ(value, 4);
  images::GetImageAuxTexture(99, &got, &value);
  EXPECT_EQ(got, nullptr);
}

TEST_F(ImagesTest, MemoryBlockData) {
  const uint32_t pixels[6] = {1, 2, 3, 0xFF000004u, 5, 6};
  images::SetImageData(7, 3, 2, 32, reinterpret_cast<const uint8_t*>(pixels), sizeof pixels);
  ASSERT_TRUE(images::ImageIsPresent(7));
  // The data is row by row, 3 pixels wide, so its fourth value is row 1, column 0.
  EXPECT_EQ(Texel(7, 0, 1), 0xFF000004u);
  memoryblocks::PixelData data;
  // With 1 the pixels are copied out; with 0 (below) no data pointer is returned.
  images::GetImageData(7, &data, 1);
  EXPECT_EQ(data.width, 3u);
  EXPECT_EQ(data.height, 2u);
  EXPECT_EQ(data.depth, 32u);
  ASSERT_EQ(data.size, sizeof pixels);
  EXPECT_EQ(std::vector<uint8_t>(data.data, data.data + data.size),
            std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(pixels),
                                 reinterpret_cast<const uint8_t*>(pixels) + sizeof pixels));
  images::GetImageData(7, &data, 0);
  EXPECT_EQ(data.data, nullptr);

  // 8 bytes fall short of the 3 * 2 * 4 = 24 needed, and depth 24 is refused as well, so neither
  // call makes an image.
  images::SetImageData(8, 3, 2, 32, reinterpret_cast<const uint8_t*>(pixels), 8);  // too short
  images::SetImageData(8, 3, 2, 24, reinterpret_cast<const uint8_t*>(pixels), sizeof pixels);
  EXPECT_FALSE(images::ImageIsPresent(8));
  images::GetImageData(8, &data, 1);
  EXPECT_EQ(data.data, nullptr);
}

TEST_F(ImagesTest, CommandsWithoutImagesAndFilters) {
  SetImageMemoryMode(2);
  EXPECT_NE(window::LastMessageBoxText(), "Invalid memory mode specified");
  SetImageMemoryMode(3);
  // Mode 3 shows the message, yet the stored mode still reads 3.
  EXPECT_EQ(window::LastMessageBoxText(), "Invalid memory mode specified");
  EXPECT_EQ(images::GetImageMemoryMode(), 3);

  gfx::Device* device = display::GetDisplayDevice();
  auto filters = [device] {
    uint32_t mag = 9, min = 9, mip = 9;
    device->GetSamplerState(0, gfx::D3DSAMP_MAGFILTER, &mag);
    device->GetSamplerState(0, gfx::D3DSAMP_MINFILTER, &min);
    device->GetSamplerState(0, gfx::D3DSAMP_MIPFILTER, &mip);
    return std::vector<uint32_t>{mag, min, mip};
  };
  SetImageFiltering(1);
  // Filtering on sets all three sampler filters to 2, a filter mode of 1 sets them to 1, mode 7
  // leaves them unchanged, and filtering off sets 0.
  EXPECT_EQ(filters(), (std::vector<uint32_t>{2, 2, 2}));
  SetImageFilterMode(1);
  EXPECT_EQ(filters(), (std::vector<uint32_t>{1, 1, 1}));
  SetImageFilterMode(7);
  EXPECT_EQ(filters(), (std::vector<uint32_t>{1, 1, 1}));
  SetImageFiltering(0);
  EXPECT_EQ(filters(), (std::vector<uint32_t>{0, 0, 0}));
  SetImageMipmapBias(-0.5f);
  uint32_t bias = 0;
  device->GetSamplerState(0, gfx::D3DSAMP_MIPMAPLODBIAS, &bias);
  // The bias is stored as float bits: -0.5f is 0xBF000000 in IEEE 754.
  EXPECT_EQ(bias, 0xBF000000u);
  // An absent image has no file name at all (null), unlike a made image, whose name is empty.
  EXPECT_EQ(GetImageFileName(1), nullptr);
  PasteImage(1, 0, 0);
  EXPECT_EQ(errorCode(), 502);
}

TEST_F(ImagesTest, IconsAreSdlSurfaces) {
  const std::string file = Write("icon.png", gfx::IFF_PNG, 32, 32, [](int, int) { return kRed; });
  void* icon = LoadIconFile(file.c_str());
  ASSERT_NE(icon, nullptr);
  auto* surface = static_cast<SDL_Surface*>(icon);
  // The 32 x 32 PNG comes back as a 48 x 48 surface.
  EXPECT_EQ(surface->w, 48);
  EXPECT_EQ(surface->h, 48);
  EXPECT_EQ(static_cast<const uint32_t*>(surface->pixels)[48 * 10 + 10], kRed);
  FreeIconHandle(icon);
  EXPECT_EQ(LoadIconFile(Path("none.ico").c_str()), nullptr);
  FreeIconHandle(nullptr);

  // An icon file with one 16 x 16 32-bit entry whose top-left quarter is transparent.
  std::vector<uint8_t> ico;
  auto put16 = [&ico](uint32_t v) { ico.insert(ico.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
  // The image data is a 40-byte BITMAPINFOHEADER, 16 * 16 * 4 pixel bytes, and an AND mask of 16
  // rows of 4 bytes: 1128 bytes.
  const uint32_t dibSize = 40 + 16 * 16 * 4 + 16 * 4;
  // ICO header: reserved 0, type 1 (icon), one entry; the values go in little-endian through put16
  // and put32.
  put16(0), put16(1), put16(1);
  // Directory entry: 16 x 16, no palette, one plane, 32 bits, the data size, and offset 22 (the
  // 6-byte header plus this 16-byte entry).
  ico.insert(ico.end(), {16, 16, 0, 0}), put16(1), put16(32), put32(dibSize), put32(22);
  // The header height is 32 because it counts the pixel rows and the mask rows together.
  put32(40), put32(16), put32(32), put16(1), put16(32);
  for (int i = 0; i < 6; ++i) put32(0);
  for (int row = 15; row >= 0; --row)  // bottom-up
    for (int x = 0; x < 16; ++x) put32(row < 8 && x < 8 ? 0x00000000u : kRed);
  for (int row = 0; row < 16; ++row) put32(0);
  ASSERT_EQ(gfx::WriteFileBytes(Path("a.ico"), ico), gfx::ImageResult::Ok);
  icon = LoadIconFile(Path("a.ico").c_str());
  ASSERT_NE(icon, nullptr);
  surface = static_cast<SDL_Surface*>(icon);
  const auto* px = static_cast<const uint32_t*>(surface->pixels);
  // Texel (2, 2) lies in the transparent top-left quarter after scaling to 48, so its alpha is 0;
  // (40, 40) lies in the red part.
  EXPECT_EQ(px[48 * 2 + 2] >> 24, 0u);
  EXPECT_EQ(px[48 * 40 + 40], kRed);
  FreeIconHandle(icon);
  // Files cut inside the header, the directory entry, the bitmap header and the pixel rows must
  // all load as null.
  for (size_t cut : {size_t(3), size_t(20), size_t(60), ico.size() - 100}) {
    ASSERT_EQ(gfx::WriteFileBytes(Path("cut.ico"), std::vector<uint8_t>(ico.begin(), ico.begin() + cut)),
              gfx::ImageResult::Ok);
    EXPECT_EQ(LoadIconFile(Path("cut.ico").c_str()), nullptr) << cut;
  }
}

TEST_F(ImagesTest, DeviceResetLosesEveryImage) {
  const std::string file = WriteSolid("a.bmp", 8, 8);
  LoadImage(file.c_str(), 1);
  images::MakeRenderTargetImage(2, 32, 32, gfx::FMT_A8R8G8B8);
  SetImageColorKey(0, 255, 0);
  ASSERT_EQ(images::ImageCount(), 2);
  gfx::Device* device = display::GetDisplayDevice();
  // Losing and then regaining the device takes the module through its reset path.
  device->SimulateDeviceLoss(true);
  display::CheckDeviceLost();
  device->SimulateDeviceLoss(false);
  display::CheckDeviceLost();
  ASSERT_NE(display::GetDisplayDevice(), nullptr);
  EXPECT_EQ(display::GetDisplayDevice()->TestCooperativeLevel(), gfx::D3D_OK);
  // The reset empties the store, render targets included, but the colour key set before it stays
  // green.
  EXPECT_EQ(images::ImageCount(), 0);
  EXPECT_EQ(ImageExists(1), 0);
  EXPECT_EQ(images::GetColorKey(), kGreen);
  LoadImage(file.c_str(), 1);  // the store works again on the reset device
  EXPECT_EQ(Texel(1, 0, 0), kBlue);
}

}  // namespace
}  // namespace zarvo
