// Loading into and saving from device textures and surfaces, on a real device under Xvfb.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/gfx/texfile/image_file.h"
#include "platform/gfx/texfile/texture_file.h"
#include "test_images.h"

namespace zarvo::gfx {
namespace {

// Each test gets a hidden 64 x 64 OpenGL window, a Direct3D object, a windowed device created on
// that window, and a temporary folder named by process id so concurrent test processes do not
// share files.
class TexfileDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("texfile test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    d3d_ = Direct3D::Create();
    ASSERT_NE(d3d_, nullptr);
    PresentParameters pp;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = FMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_COPY;
    pp.Windowed = 1;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device_), D3D_OK);
    dir_ = std::filesystem::temp_directory_path() / ("texfile_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  // Released in reverse order of creation: the device before the Direct3D object, both before the
  // window the device was created on.
  void TearDown() override {
    device_.reset();
    d3d_.reset();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::filesystem::remove_all(dir_);
  }

  // Reads a surface into a vector, row by row through the lock's pitch. A surface that refuses a
  // read-only lock, such as a render target, is first copied into a system-memory surface of the
  // same size and format with GetRenderTargetData; copy is declared outside the branch so it lives
  // until the unlock. The x * 4 step means only 4-byte formats read correctly.
  std::vector<uint32_t> Read32(Surface* s) {
    ImageData img;
    std::vector<uint32_t> out;
    LockedRect lr;
    std::unique_ptr<Surface> copy;
    if (s->LockRect(&lr, nullptr, D3DLOCK_READONLY) != D3D_OK) {
      EXPECT_EQ(device_->CreateOffscreenPlainSurface(s->Width(), s->Height(), s->GetFormat(), D3DPOOL_SYSTEMMEM, &copy),
                D3D_OK);
      EXPECT_EQ(device_->GetRenderTargetData(s, copy.get()), D3D_OK);
      s = copy.get();
      EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    }
    for (uint32_t y = 0; y < s->Height(); ++y)
      for (uint32_t x = 0; x < s->Width(); ++x) {
        uint32_t v;
        std::memcpy(&v, static_cast<uint8_t*>(lr.pBits) + y * uint32_t(lr.Pitch) + x * 4, 4);
        out.push_back(v);
      }
    s->UnlockRect();
    return out;
  }

  std::string Path(const char* name) { return (dir_ / name).string(); }

  SDL_Window* window_ = nullptr;
  std::unique_ptr<Direct3D> d3d_;
  std::unique_ptr<Device> device_;
  std::filesystem::path dir_;
};

// 5 x 3, 24-bit: black at (0, 0), the rest coloured by position.
std::vector<uint8_t> SmallBmp() {
  test::BmpLayout s = test::Bmp(5, 3, 24);
  // BMP rows are stored bottom up and padded to 4 bytes: 5 pixels of 3 bytes take 16.
  s.pixels.assign(16 * 3, 0);
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 5; ++x) {
      // File row r holds picture row 2 - r.
      const int y = 2 - r;
      if (x == 0 && y == 0) continue;
      uint8_t* p = &s.pixels[size_t(r * 16 + x * 3)];
      // Bytes go blue, green, red: pixel (1, 1) is blue 11, green 21, red 200.
      p[0] = uint8_t(10 + x);
      p[1] = uint8_t(20 + y);
      p[2] = 200;
    }
  return test::BuildBmp(s);
}

// The A8R8G8B8 value expected at (x, y) of SmallBmp: (4, 2) gives 0xFFC8160E and (0, 0) opaque
// black.
uint32_t SmallBmpPixel(int x, int y) {
  return x == 0 && y == 0 ? 0xFF000000u : 0xFF000000u | 200u << 16 | uint32_t(20 + y) << 8 | uint32_t(10 + x);
}

TEST_F(TexfileDeviceTest, DefaultSizesArePowersOfTwoWithAFullChain) {
  const std::vector<uint8_t> file = SmallBmp();
  std::unique_ptr<Texture> tex;
  ImageInfo info;
  // Width D3DX_DEFAULT and height 0 round the 5 x 3 file up to powers of two, 8 x 4, and mip
  // levels 0 ask for the full chain 8 x 4, 4 x 2, 2 x 1, 1 x 1; info still describes the file
  // itself, 24-bit R8G8B8.
  ASSERT_EQ(CreateTextureFromFileInMemoryEx(device_.get(), file, D3DX_DEFAULT, 0, 0, 0, FMT_UNKNOWN, D3DPOOL_MANAGED,
                                            D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, &tex),
            D3D_OK);
  EXPECT_EQ(info.width, 5u);
  EXPECT_EQ(info.format, FMT_R8G8B8);
  EXPECT_EQ(tex->GetLevelCount(), 4u);
  SurfaceDesc desc;
  ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Height, 4u);
  ASSERT_EQ(tex->GetLevelDesc(3, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 1u);
}

TEST_F(TexfileDeviceTest, ExactSizeWithColourKey) {
  const std::vector<uint8_t> file = SmallBmp();
  std::unique_ptr<Texture> tex;
  // NONPOW2 keeps the file's 5 x 3, one level and no filter keep the pixels exact, and the key
  // 0xFF000000 turns the black pixel at (0, 0) into 0 in the A8R8G8B8 texture.
  ASSERT_EQ(CreateTextureFromFileInMemoryEx(device_.get(), file, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                            FMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT, 0xFF000000,
                                            nullptr, &tex),
            D3D_OK);
  Surface* level = nullptr;
  ASSERT_EQ(tex->GetSurfaceLevel(0, &level), D3D_OK);
  ASSERT_EQ(level->Width(), 5u);
  const std::vector<uint32_t> px = Read32(level);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(px[size_t(y * 5 + x)], x == 0 && y == 0 ? 0u : SmallBmpPixel(x, y)) << x << "," << y;
}

TEST_F(TexfileDeviceTest, DdsLevelsComeFromTheFile) {
  ImageData img;
  ASSERT_EQ(AllocateImage(FMT_A8R8G8B8, 4, 4, 0, 1, img), ImageResult::Ok);
  // Every byte of level l is 0x10 * (l + 1), so each level is uniform yet differs from the others,
  // showing whether a level came from the file or was filtered from the one above.
  for (int l = 0; l < img.mipLevels; ++l)
    std::fill(img.Level(l).bytes.begin(), img.Level(l).bytes.end(), uint8_t(0x10 * (l + 1)));
  std::vector<uint8_t> file;
  ASSERT_EQ(EncodeImage(IFF_DDS, img, file), ImageResult::Ok);
  const std::string path = Path("levels.dds");
  ASSERT_EQ(WriteFileBytes(path, file), ImageResult::Ok);
  std::unique_ptr<Texture> tex;
  // D3DX_FROM_FILE takes the level count and the levels themselves from the file.
  ASSERT_EQ(CreateTextureFromFileEx(device_.get(), path.c_str(), 0, 0, D3DX_FROM_FILE, 0, FMT_UNKNOWN,
                                    D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, &tex),
            D3D_OK);
  ASSERT_EQ(tex->GetLevelCount(), 3u);
  for (uint32_t l = 0; l < 3; ++l) {
    Surface* s = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(l, &s), D3D_OK);
    // A uniform byte b reads back as b repeated in all four bytes of the pixel.
    EXPECT_EQ(Read32(s)[0], 0x01010101u * (0x10 * (l + 1))) << l;
  }
  // Saved back, the file holds the same levels.
  const std::string saved = Path("saved.dds");
  // The saved file must hold all three levels in the same format, as its info then confirms.
  ASSERT_EQ(SaveTextureToFile(saved.c_str(), IFF_DDS, tex.get()), D3D_OK);
  ImageInfo info;
  ASSERT_EQ(GetImageInfoFromFile(saved.c_str(), &info), D3D_OK);
  EXPECT_EQ(info.mipLevels, 3u);
  EXPECT_EQ(info.format, FMT_A8R8G8B8);
}

TEST_F(TexfileDeviceTest, SurfacesThroughRectanglesAndRenderTargets) {
  std::unique_ptr<Surface> plain;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, FMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain), D3D_OK);
  const std::vector<uint32_t> fill(16, 0xFF123456);
  const Rect whole{0, 0, 4, 4};
  // Source pitch 16 is 4 pixels of 4 bytes; the whole 4 x 4 becomes 0xFF123456, the background for
  // the partial load below.
  ASSERT_EQ(LoadSurfaceFromMemory(plain.get(), nullptr, fill.data(), FMT_A8R8G8B8, 16, &whole, D3DX_FILTER_NONE, 0),
            D3D_OK);
  const std::vector<uint8_t> file = SmallBmp();
  // src is the 2 x 1 strip at (1, 1) and (2, 1) of the picture, dst the 2 x 1 strip at (2, 2) and
  // (3, 2) of the surface, so indices 10 and 11 change while (0, 0) and (3, 3) keep the
  // background.
  const Rect src{1, 1, 3, 2}, dst{2, 2, 4, 3};
  ASSERT_EQ(LoadSurfaceFromFileInMemory(plain.get(), &dst, file, &src, D3DX_FILTER_POINT, 0, nullptr), D3D_OK);
  std::vector<uint32_t> px = Read32(plain.get());
  EXPECT_EQ(px[0], 0xFF123456u);
  EXPECT_EQ(px[2 * 4 + 2], SmallBmpPixel(1, 1));
  EXPECT_EQ(px[2 * 4 + 3], SmallBmpPixel(2, 1));
  EXPECT_EQ(px[3 * 4 + 3], 0xFF123456u);

  // Render targets cannot be locked; loading goes through a copy in both directions.
  std::unique_ptr<Surface> rt;
  ASSERT_EQ(device_->CreateRenderTarget(4, 4, FMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, 0, &rt), D3D_OK);
  // The render target must read back equal to plain, pixel for pixel.
  ASSERT_EQ(LoadSurfaceFromSurface(rt.get(), nullptr, plain.get(), nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  EXPECT_EQ(Read32(rt.get()), px);
  std::unique_ptr<Surface> back;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(2, 2, FMT_R5G6B5, D3DPOOL_SYSTEMMEM, &back), D3D_OK);
  // From the render target into a smaller 16-bit surface; only success is checked.
  ASSERT_EQ(LoadSurfaceFromSurface(back.get(), nullptr, rt.get(), nullptr, D3DX_FILTER_POINT, 0), D3D_OK);

  const std::string path = Path("rt.png");
  const Rect part{2, 2, 4, 4};
  // part is the lower-right 2 x 2 of the render target, whose first pixel is index 10 of px, the
  // picture's (1, 1); the PNG must decode 2 wide with that pixel first.
  ASSERT_EQ(SaveSurfaceToFile(path.c_str(), IFF_PNG, rt.get(), &part), D3D_OK);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ReadFileBytes(path, bytes), ImageResult::Ok);
  ImageData img;
  ASSERT_EQ(DecodeImage(bytes, img, nullptr, FMT_A8R8G8B8), ImageResult::Ok);
  uint32_t first;
  std::memcpy(&first, img.Level(0).bytes.data(), 4);
  EXPECT_EQ(img.width, 2);
  EXPECT_EQ(first, SmallBmpPixel(1, 1));

  const uint8_t raw[8] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};  // R5G6B5 red, green, blue, white
  const Rect rawRect{0, 0, 2, 2};
  // Four 16-bit pixels at a pitch of 4 bytes form a 2 x 2 source, point-scaled to the whole 4 x 4:
  // each source pixel covers a 2 x 2 block, so (3, 0) is green and (3, 3) white.
  ASSERT_EQ(LoadSurfaceFromMemory(plain.get(), nullptr, raw, FMT_R5G6B5, 4, &rawRect, D3DX_FILTER_POINT, 0), D3D_OK);
  px = Read32(plain.get());
  EXPECT_EQ(px[0], 0xFFFF0000u);
  EXPECT_EQ(px[3], 0xFF00FF00u);
  EXPECT_EQ(px[15], 0xFFFFFFFFu);
}

TEST_F(TexfileDeviceTest, FailuresAreReportedNotCrashed) {
  std::unique_ptr<Texture> tex;
  // A missing file reports NOTFOUND rather than failing the test.
  EXPECT_EQ(CreateTextureFromFileEx(device_.get(), Path("missing.bmp").c_str(), 0, 0, 0, 0, FMT_UNKNOWN,
                                    D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, &tex),
            D3DERR_NOTFOUND);
  const std::vector<uint8_t> junk(40, 0x42);
  EXPECT_EQ(CreateTextureFromFileInMemoryEx(device_.get(), junk, 0, 0, 0, 0, FMT_UNKNOWN, D3DPOOL_MANAGED,
                                            D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, &tex),
            D3DXERR_INVALIDDATA);
  const std::vector<uint8_t> file = SmallBmp();
  // Filter value 9 is refused as an invalid call.
  EXPECT_EQ(CreateTextureFromFileInMemoryEx(device_.get(), file, 0, 0, 0, 0, FMT_UNKNOWN, D3DPOOL_MANAGED, 9,
                                            D3DX_DEFAULT, 0, nullptr, &tex),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(CreateTextureFromFileInMemoryEx(nullptr, file, 0, 0, 0, 0, FMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                            D3DX_DEFAULT, 0, nullptr, &tex),
            D3DERR_INVALIDCALL);
  // None of the failed calls above may leave a texture in tex.
  EXPECT_EQ(tex, nullptr);
  std::unique_ptr<Surface> plain;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(4, 4, FMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain), D3D_OK);
  // 9 x 9 lies outside both the 5 x 3 picture, as a source rectangle, and the 4 x 4 surface, as a
  // destination.
  const Rect outside{0, 0, 9, 9};
  EXPECT_EQ(LoadSurfaceFromFileInMemory(plain.get(), nullptr, file, &outside, D3DX_DEFAULT, 0, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(LoadSurfaceFromFileInMemory(plain.get(), &outside, file, nullptr, D3DX_DEFAULT, 0, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(SaveSurfaceToFile(Path("no/such/folder.bmp").c_str(), IFF_BMP, plain.get(), nullptr), D3DERR_NOTFOUND);
  // Saving in the PPM kind is expected to fail with INVALIDDATA.
  EXPECT_EQ(SaveSurfaceToFile(Path("x.ppm").c_str(), IFF_PPM, plain.get(), nullptr), D3DXERR_INVALIDDATA);
  ImageInfo info;
  EXPECT_EQ(GetImageInfoFromFile(nullptr, &info), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace zarvo::gfx

namespace zarvo::gfx {
namespace {

TEST_F(TexfileDeviceTest, CubeMapsFromCubeFilesAndFromPictures) {
  ImageData cube;
  // One level, six faces, each face filled with a distinct byte f * 40 + 1 so that faces coming
  // back swapped are caught.
  ASSERT_EQ(AllocateImage(FMT_A8R8G8B8, 4, 4, 1, 6, cube), ImageResult::Ok);
  for (int f = 0; f < 6; ++f) std::fill(cube.Level(0, f).bytes.begin(), cube.Level(0, f).bytes.end(), uint8_t(f * 40 + 1));
  std::vector<uint8_t> file;
  ASSERT_EQ(EncodeImage(IFF_DDS, cube, file), ImageResult::Ok);
  std::unique_ptr<CubeTexture> tex;
  ImageInfo info;
  // D3DX_DEFAULT mip levels build the full chain 4 x 4, 2 x 2, 1 x 1 from the single stored level;
  // a uniform face filters to the same byte, so level 1 still reads f * 40 + 1.
  ASSERT_EQ(CreateCubeTextureFromFileInMemoryEx(device_.get(), file, D3DX_DEFAULT, D3DX_DEFAULT, 0, FMT_UNKNOWN,
                                                D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, &tex),
            D3D_OK);
  EXPECT_EQ(info.resourceType, IRT_CUBETEXTURE);
  EXPECT_EQ(tex->GetLevelCount(), 3u);
  for (int f = 0; f < 6; ++f) {
    Surface* s = nullptr;
    // The test expects CubeMapFace(f) to be the face stored f-th in the file.
    ASSERT_EQ(tex->GetCubeMapSurface(CubeMapFace(f), 1, &s), D3D_OK);
    EXPECT_EQ(Read32(s)[0], 0x01010101u * uint32_t(f * 40 + 1)) << f;
  }
  const std::string saved = Path("cube.dds");
  // Saved back, the file is still a cube map and holds the three generated levels.
  ASSERT_EQ(SaveTextureToFile(saved.c_str(), IFF_DDS, tex.get()), D3D_OK);
  ASSERT_EQ(GetImageInfoFromFile(saved.c_str(), &info), D3D_OK);
  EXPECT_EQ(info.resourceType, IRT_CUBETEXTURE);
  EXPECT_EQ(info.mipLevels, 3u);

  // A plain picture lands on every face.
  ASSERT_EQ(CreateCubeTextureFromFileInMemoryEx(device_.get(), SmallBmp(), 8, 1, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                D3DX_FILTER_POINT, D3DX_DEFAULT, 0, nullptr, &tex),
            D3D_OK);
  Surface* face = nullptr;
  ASSERT_EQ(tex->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 0, &face), D3D_OK);
  EXPECT_EQ(face->Width(), 8u);
  // Point filtering 5 x 3 to 8 x 8 maps the last texel (7, 7) into the picture: 7.5 * 5 / 8 = 4.69
  // and 7.5 * 3 / 8 = 2.81 fall in texels 4 and 2.
  EXPECT_EQ(Read32(face)[8 * 7 + 7], SmallBmpPixel(4, 2));
}

}  // namespace
}  // namespace zarvo::gfx

namespace zarvo::gfx {
namespace {

// The 2 x 2 x 4 volume DDS whose texel (x, y, z) is grey level 10 + x + 2 y + 4 z (A8R8G8B8).
std::vector<uint8_t> VolumeDds() {
  test::DdsSpec s = test::Dds(2, 2, 1);
  // Adds bit 0x1 to the RGB flag alongside a fourth mask of 0xFF000000.
  s.pfFlags = 0x41;
  s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  s.volume = true;
  s.depth = 4;
  // Texel i sits at x = i % 2, y = i / 2 % 2, z = i / 4, so its grey 10 + i equals 10 + x + 2y +
  // 4z; the bytes go in little-endian, B, G, R, A.
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t g = 10 + i;
    const uint32_t texel = 0xFF000000u | g << 16 | g << 8 | g;
    for (int b = 0; b < 4; ++b) s.data.push_back(uint8_t(texel >> (8 * b)));
  }
  return test::BuildDds(s);
}

TEST_F(TexfileDeviceTest, VolumeDdsFillsAVolumeTextureAndBuildsItsLevels) {
  const std::vector<uint8_t> file = VolumeDds();
  std::unique_ptr<VolumeTexture> tex;
  ImageInfo info;
  ASSERT_EQ(CreateVolumeTextureFromFileInMemoryEx(device_.get(), file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                                  D3DX_DEFAULT, 0, FMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                  D3DX_FILTER_BOX, 0, &info, &tex),
            D3D_OK);
  EXPECT_EQ(info.resourceType, IRT_VOLUMETEXTURE);
  // info reports the file's depth of 4.
  EXPECT_EQ(info.depth, 4u);
  // A full chain by the longest side: 2 x 2 x 4, 1 x 1 x 2, 1 x 1 x 1.
  ASSERT_EQ(tex->GetLevelCount(), 3u);
  LockedBox box;
  ASSERT_EQ(tex->LockBox(0, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (uint32_t z = 0; z < 4; ++z)
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 2; ++x) {
        uint32_t v = 0;
        // Each texel is found through both pitches, so padding in the locked box does not disturb
        // the check.
        std::memcpy(
            &v, static_cast<uint8_t*>(box.pBits) + z * uint32_t(box.SlicePitch) + y * uint32_t(box.RowPitch) + x * 4,
            4);
        EXPECT_EQ(v & 0xFF, 10 + x + 2 * y + 4 * z) << x << y << z;
      }
  ASSERT_EQ(tex->UnlockBox(0), D3D_OK);
  // Level 1 slice z averages the 2 x 2 x 2 block of slices 2z and 2z + 1: 10 + 0.5 + 1 + 4 (2z + 0.5),
  // 13.5 and 21.5, within a step of the filters' rounding to 8 bits.
  ASSERT_EQ(tex->LockBox(1, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
  uint32_t level1[2] = {};
  std::memcpy(&level1[0], box.pBits, 4);
  // Slice 1 of level 1 lies one SlicePitch after slice 0; both reads take texel (0, 0).
  std::memcpy(&level1[1], static_cast<uint8_t*>(box.pBits) + box.SlicePitch, 4);
  ASSERT_EQ(tex->UnlockBox(1), D3D_OK);
  EXPECT_NEAR(double(level1[0] & 0xFF), 13.5, 1.0);
  EXPECT_NEAR(double(level1[1] & 0xFF), 21.5, 1.0);

  // A flat picture makes a volume one slice deep; a depth asked for repeats its slice.
  std::unique_ptr<VolumeTexture> flat;
  // NONPOW2 sizes keep 5 x 3 with depth 2, one level and no filter; the second slice must match
  // the picture, read at column 4 of row 2 of slice 1, 4 bytes per texel.
  ASSERT_EQ(CreateVolumeTextureFromFileInMemoryEx(device_.get(), SmallBmp(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2,
                                                  2, 1, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_DEFAULT, 0, nullptr, &flat),
            D3D_OK);
  VolumeDesc desc;
  ASSERT_EQ(flat->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 5u);
  EXPECT_EQ(desc.Depth, 2u);
  ASSERT_EQ(flat->LockBox(0, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
  uint32_t v = 0;
  std::memcpy(&v, static_cast<uint8_t*>(box.pBits) + box.SlicePitch + 2 * box.RowPitch + 4 * 4, 4);
  EXPECT_EQ(v, SmallBmpPixel(4, 2));
  ASSERT_EQ(flat->UnlockBox(0), D3D_OK);

  std::vector<uint8_t> cut = file;
  // Dropping the last 4 bytes removes the final texel, so the file is short of its data and must
  // be refused.
  cut.resize(cut.size() - 4);
  EXPECT_EQ(
      CreateVolumeTextureFromFileInMemoryEx(device_.get(), cut, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                            FMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, &tex),
      D3DXERR_INVALIDDATA);
  // A failing call must empty tex even though it held the texture from the first load.
  EXPECT_EQ(tex, nullptr);
  EXPECT_EQ(CreateVolumeTextureFromFileEx(device_.get(), Path("missing.dds").c_str(), D3DX_DEFAULT, D3DX_DEFAULT,
                                          D3DX_DEFAULT, 1, 0, FMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT,
                                          0, nullptr, &tex),
            D3DERR_NOTFOUND);
}

// Byte k of voxel (x, y, z) of level l of a test volume: hand-made, different for neighbours.
uint8_t VoxelByte(uint32_t l, uint32_t x, uint32_t y, uint32_t z, uint32_t k) {
  // Distinct coefficients make neighbouring voxels, bytes and levels differ: stepping x adds 5, y
  // 13, z 31, k 71 and a level 97, all mod 256.
  return uint8_t(11 + 97 * l + 5 * x + 13 * y + 31 * z + 71 * k);
}

// A 4 x 2 x 3 volume of two levels saved as DDS keeps its slices per level, and loads back
// voxel for voxel: in memory pools and from GL (a default-pool volume's lock reads GL).
TEST_F(TexfileDeviceTest, VolumeTexturesSaveAsVolumeDdsAndLoadBack) {
  struct Case {
    Format format;
    // Bytes per voxel in the case's format.
    uint32_t bytes;
    Pool pool;
    uint32_t usage;
  };
  // Three managed formats of 4, 2 and 1 bytes per voxel, then a dynamic volume in the default
  // pool.
  const Case cases[] = {{FMT_A8R8G8B8, 4, D3DPOOL_MANAGED, 0},
                        {FMT_R5G6B5, 2, D3DPOOL_MANAGED, 0},
                        {FMT_L8, 1, D3DPOOL_MANAGED, 0},
                        {FMT_A8R8G8B8, 4, D3DPOOL_DEFAULT, D3DUSAGE_DYNAMIC}};
  // Level sizes: 4 x 2 x 3, then each side halved but at least 1, giving 2 x 1 x 1.
  const uint32_t sizes[2][3] = {{4, 2, 3}, {2, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " pool " << c.pool);
    std::unique_ptr<VolumeTexture> volume;
    ASSERT_EQ(device_->CreateVolumeTexture(4, 2, 3, 2, c.usage, c.format, c.pool, &volume), D3D_OK);
    std::vector<uint8_t> expected;  // the file's texels: level after level, slices, rows, voxels
    for (uint32_t l = 0; l < 2; ++l) {
      LockedBox box;
      // Voxels are written through the lock's pitches, while expected is packed tightly in the
      // file's order: level, slice, row, voxel, byte.
      ASSERT_EQ(volume->LockBox(l, &box, nullptr, 0), D3D_OK);
      for (uint32_t z = 0; z < sizes[l][2]; ++z)
        for (uint32_t y = 0; y < sizes[l][1]; ++y)
          for (uint32_t x = 0; x < sizes[l][0]; ++x)
            for (uint32_t k = 0; k < c.bytes; ++k) {
              static_cast<uint8_t*>(box.pBits)[z * uint32_t(box.SlicePitch) + y * uint32_t(box.RowPitch) + x * c.bytes +
                                               k] = VoxelByte(l, x, y, z, k);
              expected.push_back(VoxelByte(l, x, y, z, k));
            }
      ASSERT_EQ(volume->UnlockBox(l), D3D_OK);
    }
    // Each case overwrites the same path.
    const std::string path = Path("volume.dds");
    ASSERT_EQ(SaveTextureToFile(path.c_str(), IFF_DDS, volume.get()), D3D_OK);
    std::vector<uint8_t> file;
    ASSERT_EQ(ReadFileBytes(path, file), ImageResult::Ok);
    // A 128-byte header and then only the voxels: the file keeps no row or slice padding, so its
    // size is exact.
    ASSERT_EQ(file.size(), 128 + expected.size());
    auto le32 = [&](size_t at) { return uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24); };
    EXPECT_EQ(le32(0), 0x20534444u);                   // "DDS "
    EXPECT_EQ(le32(8) & 0x800000u, 0x800000u);         // DDSD_DEPTH
    EXPECT_EQ(le32(24), 3u);                           // depth
    EXPECT_EQ(le32(28), 2u);                           // levels
    EXPECT_EQ(le32(112), 0x200000u);                   // DDSCAPS2_VOLUME
    // The data after the header must match voxel for voxel.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 128));

    std::unique_ptr<VolumeTexture> loaded;
    ImageInfo info;
    // NONPOW2 sizes keep 4 x 2 x 3, FROM_FILE keeps both stored levels and no filter keeps bytes
    // exact, so each format must come back unchanged whichever pool it was saved from.
    ASSERT_EQ(CreateVolumeTextureFromFileEx(device_.get(), path.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2,
                                            D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0, FMT_UNKNOWN, D3DPOOL_MANAGED,
                                            D3DX_FILTER_NONE, D3DX_DEFAULT, 0, &info, &loaded),
              D3D_OK);
    EXPECT_EQ(info.resourceType, IRT_VOLUMETEXTURE);
    EXPECT_EQ(info.format, c.format);
    ASSERT_EQ(loaded->GetLevelCount(), 2u);
    // at runs on across both levels, following the order in which expected was filled.
    size_t at = 0;
    for (uint32_t l = 0; l < 2; ++l) {
      VolumeDesc desc;
      ASSERT_EQ(loaded->GetLevelDesc(l, &desc), D3D_OK);
      EXPECT_EQ(desc.Format, c.format);
      EXPECT_EQ(desc.Depth, sizes[l][2]);
      LockedBox box;
      ASSERT_EQ(loaded->LockBox(l, &box, nullptr, D3DLOCK_READONLY), D3D_OK);
      // Mismatches are counted, so a bad level reports one count instead of one failure per byte.
      size_t wrong = 0;
      for (uint32_t z = 0; z < sizes[l][2]; ++z)
        for (uint32_t y = 0; y < sizes[l][1]; ++y)
          for (uint32_t x = 0; x < sizes[l][0]; ++x)
            for (uint32_t k = 0; k < c.bytes; ++k)
              wrong += static_cast<const uint8_t*>(
                           box.pBits)[z * uint32_t(box.SlicePitch) + y * uint32_t(box.RowPitch) + x * c.bytes + k] !=
                       expected[at++];
      EXPECT_EQ(wrong, 0u) << "level " << l;
      ASSERT_EQ(loaded->UnlockBox(l), D3D_OK);
    }
  }
}

}  // namespace
}  // namespace zarvo::gfx
