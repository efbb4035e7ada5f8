
/*
 * Exercises the memory block module directly, without a running engine. Each fixture installs its
 * own error record and core data before Constructor runs, and CodeOf clears the record so each
 * check sees only the code its own action stored. The first tests cover making, deleting, bounds,
 * byte order, copying, the quiet pointer interface and teardown. The conversion tests install
 * FakeOwner's static functions as the image, bitmap, sound and mesh hooks. FakeOwner hands out
 * payload copies on a take, frees them when called with take 0, and records whatever a setter
 * receives, so the tests can check both block layout and ownership.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/coredata.h"
#include "core/errors.h"
#include "memoryblocks/conversion_hooks.h"
#include "memoryblocks/module.h"
#include "zarvo/memoryblocks.h"

namespace zarvo::memoryblocks {
namespace {

class MemblocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error handler and core data have to be in place before Constructor, which the assertion
    // requires to succeed.
    zarvo::SetErrorHandler(&errors_);
    PassCoreData(&core_, 0);
    ASSERT_TRUE(Constructor());
  }
  void TearDown() override {
    Destructor();
    // The hooks outlive a test, so they are cleared here; AbsentHooksReportTheResourceMissing
    // relies on none being installed.
    SetImageConversionHooks(nullptr, nullptr);
    SetBitmapConversionHooks(nullptr, nullptr);
    SetSoundConversionHooks(nullptr, nullptr);
    SetMeshConversionHooks(nullptr, nullptr);
  }
  // Runs an action and returns the code it stored (0 when none).
  template <typename F>
  int CodeOf(F action) {
    // Resetting first keeps a code left by an earlier call from being taken for this action's
    // result.
    errors_.code = 0;
    action();
    return errors_.code;
  }
  std::vector<uint8_t> Bytes(int block) {
    const uint8_t* p = BlockPointer(block);
    // A missing block gives an empty vector, so comparisons fail instead of reading through a null
    // pointer.
    return p ? std::vector<uint8_t>(p, p + BlockSize(block)) : std::vector<uint8_t>{};
  }

  ErrorRecord errors_;
  CoreData core_;
};

// Valid ids run from 1 to 257: 0 and 258 give 5101, and later tests use 257 successfully.
TEST_F(MemblocksTest, MakeIsZeroFilledAndReportsItsChecks) {
  EXPECT_EQ(CodeOf([] { MakeMemoryBlock(1, 16); }), 0);
  EXPECT_EQ(MemoryBlockExists(1), 1);
  EXPECT_EQ(GetMemoryBlockSize(1), 16);
  EXPECT_EQ(Bytes(1), std::vector<uint8_t>(16, 0));
  EXPECT_EQ(GetMemoryBlockPointer(1), BlockPointer(1));

  EXPECT_EQ(CodeOf([] { MakeMemoryBlock(1, 8); }), 5102);
  EXPECT_EQ(CodeOf([] { MakeMemoryBlock(0, 8); }), 5101);
  EXPECT_EQ(CodeOf([] { MakeMemoryBlock(258, 8); }), 5101);
  // Sizes of zero or below are refused with 5106 and leave no block.
  EXPECT_EQ(CodeOf([] { MakeMemoryBlock(2, 0); }), 5106);
  EXPECT_EQ(CodeOf([] { MakeMemoryBlock(2, -5); }), 5106);
  EXPECT_EQ(CodeOf([] { MemoryBlockExists(300); }), 5101);
  EXPECT_EQ(MemoryBlockExists(2), 0);

  EXPECT_EQ(CodeOf([] { DeleteMemoryBlock(1); }), 0);
  EXPECT_EQ(MemoryBlockExists(1), 0);
  EXPECT_EQ(CodeOf([] { DeleteMemoryBlock(1); }), 5103);
  EXPECT_EQ(CodeOf([] { GetMemoryBlockSize(1); }), 5103);
  EXPECT_EQ(CodeOf([] { GetMemoryBlockPointer(1); }), 5103);
}

// An access at position p of width w is accepted only when p + w is at most the size. For a
// 10-byte block the last good start is 9 for a byte, 8 for a word and 6 for a dword or float.
TEST_F(MemblocksTest, AccessEndPositionsFollowTheWidth) {
  MakeMemoryBlock(3, 10);
  struct Case {
    const char* what;
    void (*write)(int position);
    int lastGood;
  };
  const Case cases[] = {
      {"byte", [](int p) { WriteMemoryBlockByte(3, p, 1); }, 9},
      {"word", [](int p) { WriteMemoryBlockWord(3, p, 1); }, 8},
      {"dword", [](int p) { WriteMemoryBlockDword(3, p, 1); }, 6},
      {"float", [](int p) { WriteMemoryBlockFloat(3, p, 1.0f); }, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CodeOf([&] { c.write(c.lastGood); }), 0);
    EXPECT_EQ(CodeOf([&] { c.write(c.lastGood + 1); }), 5105);
    EXPECT_EQ(CodeOf([&] { c.write(-1); }), 5105);
  }
  EXPECT_EQ(CodeOf([] { ReadMemoryBlockWord(3, 9); }), 5105);
  EXPECT_EQ(CodeOf([] { ReadMemoryBlockDword(3, 7); }), 5105);
  EXPECT_EQ(CodeOf([] { ReadMemoryBlockByte(3, 10); }), 5105);
  // A refused read returns 0 as well as storing the code.
  EXPECT_EQ(ReadMemoryBlockByte(3, 10), 0);
}

TEST_F(MemblocksTest, ValuesAreLittleEndianAtUnalignedPositions) {
  MakeMemoryBlock(257, 12);
  WriteMemoryBlockDword(257, 1, 0x11223344u);
  WriteMemoryBlockWord(257, 7, 0xBEEF);
  WriteMemoryBlockByte(257, 11, 255);
  // 0x11223344 at position 1 lands as 44 33 22 11, which shows little-endian order with no
  // alignment requirement.
  EXPECT_EQ(Bytes(257), (std::vector<uint8_t>{0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0xEF, 0xBE, 0, 0, 0xFF}));
  EXPECT_EQ(ReadMemoryBlockDword(257, 1), 0x11223344u);
  EXPECT_EQ(ReadMemoryBlockWord(257, 7), 0xBEEF);
  EXPECT_EQ(ReadMemoryBlockByte(257, 11), 255);

  // Byte values outside 0..255 are refused with 5107, and word values above 65535 with 5108.
  EXPECT_EQ(CodeOf([] { WriteMemoryBlockByte(257, 0, 256); }), 5107);
  EXPECT_EQ(CodeOf([] { WriteMemoryBlockByte(257, 0, -1); }), 5107);
  EXPECT_EQ(CodeOf([] { WriteMemoryBlockWord(257, 0, 65536); }), 5108);
  // The refused writes leave the byte at its zero fill.
  EXPECT_EQ(ReadMemoryBlockByte(257, 0), 0);
  EXPECT_EQ(CodeOf([] { ReadMemoryBlockByte(100, 0); }), 5103);
  EXPECT_EQ(CodeOf([] { ReadMemoryBlockByte(0, 0); }), 5101);
}

TEST_F(MemblocksTest, FloatReadsBackItsBitPattern) {
  MakeMemoryBlock(4, 8);
  const float value = -1234.5678f;
  WriteMemoryBlockFloat(4, 3, value);
  int32_t expected = 0;
  std::memcpy(&expected, &value, 4);
  // The float is checked through its raw bits so that the comparison is exact and does not depend
  // on float equality.
  EXPECT_EQ(ReadMemoryBlockFloatBits(4, 3), expected);
  EXPECT_EQ(ReadMemoryBlockDword(4, 3), static_cast<uint32_t>(expected));
}

// CopyMemoryBlock accepts only ids up to 255, so blocks 256 and 257 exist yet give 5101. The copy
// of 4 bytes from position 2 to position 4 moves the values 3, 4, 5 and 6 into bytes 4..7 of block
// 1.
TEST_F(MemblocksTest, CopyTakesBlocksUpTo255AndChecksRanges) {
  MakeMemoryBlock(255, 8);
  MakeMemoryBlock(1, 8);
  MakeMemoryBlock(256, 8);
  MakeMemoryBlock(257, 8);
  for (int i = 0; i < 8; ++i) WriteMemoryBlockByte(255, i, i + 1);

  EXPECT_EQ(CodeOf([] { CopyMemoryBlock(255, 1, 2, 4, 4); }), 0);
  EXPECT_EQ(Bytes(1), (std::vector<uint8_t>{0, 0, 0, 0, 3, 4, 5, 6}));

  struct Case {
    int from, to, fromPos, toPos, count, code;
  };
  // Bad ids come before missing blocks, then ranges. A position equal to the size is refused even
  // when the count is 0, and 4 + 5 = 9 exceeds the 8 bytes.
  const Case cases[] = {
      {256, 1, 0, 0, 1, 5101},  {1, 256, 0, 0, 1, 5101}, {257, 1, 0, 0, 1, 5101}, {0, 1, 0, 0, 1, 5101},
      {2, 1, 0, 0, 1, 5103},    {1, 2, 0, 0, 1, 5103},   {1, 255, 8, 0, 0, 5105}, {1, 255, 0, 8, 0, 5105},
      {1, 255, 4, 0, 5, 5105},  {1, 255, 0, 4, 5, 5105}, {1, 255, 0, 0, -1, 5105}, {1, 255, -1, 0, 1, 5105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << "," << c.to << "," << c.fromPos << "," << c.toPos << "," << c.count);
    EXPECT_EQ(CodeOf([&] { CopyMemoryBlock(c.from, c.to, c.fromPos, c.toPos, c.count); }), c.code);
  }
  // None of the refused copies touched the source block.
  EXPECT_EQ(Bytes(255), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

  // Overlapping copy within one block.
  CopyMemoryBlock(255, 255, 0, 2, 6);
  // A plain forward byte loop would give 1,2,1,2,1,2,1,2 here. The expected result shows that the
  // overlap is copied as if through a separate buffer.
  EXPECT_EQ(Bytes(255), (std::vector<uint8_t>{1, 2, 1, 2, 3, 4, 5, 6}));
}

TEST_F(MemblocksTest, QuietInterface) {
  // This interface stores no error when it replaces a block, and the replacement comes back
  // zero-filled.
  uint8_t* p = MakeBlockReturnPointer(5, 32);
  ASSERT_NE(p, nullptr);
  p[0] = 7;
  uint8_t* q = MakeBlockReturnPointer(5, 4);  // replaces quietly
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(errors_.code, 0);
  EXPECT_EQ(BlockSize(5), 4);
  EXPECT_EQ(q[0], 0);
  // A failed remake with size 0 also removes the old block 5.
  EXPECT_EQ(CodeOf([] { MakeBlockReturnPointer(5, 0); }), 5106);
  EXPECT_EQ(MemoryBlockExists(5), 0);
  EXPECT_EQ(CodeOf([] { MakeBlockReturnPointer(999, 4); }), 5101);

  MakeMemoryBlock(6, 16);
  // SetBlockSize only narrows the recorded size. Values above the allocation or at zero are
  // ignored, and accesses are then checked against the narrowed size.
  SetBlockSize(6, 8);
  EXPECT_EQ(BlockSize(6), 8);
  SetBlockSize(6, 17);  // beyond what was allocated
  SetBlockSize(6, 0);
  EXPECT_EQ(BlockSize(6), 8);
  EXPECT_EQ(CodeOf([] { WriteMemoryBlockByte(6, 8, 1); }), 5105);

  // The tables are indexed by block id, and id 0 always holds a null pointer.
  const BlockTables tables = GetBlockTables();
  EXPECT_EQ(tables.pointers[6], BlockPointer(6));
  EXPECT_EQ(tables.sizes[6], 8);
  EXPECT_EQ(tables.pointers[0], nullptr);
  EXPECT_EQ(BlockPointer(0), nullptr);
  EXPECT_EQ(BlockSize(999), 0);

  errors_.code = 0;
  // DeleteBlock is silent, both for an existing block and for an id out of range.
  DeleteBlock(6);
  DeleteBlock(-3);
  EXPECT_EQ(BlockPointer(6), nullptr);
  EXPECT_EQ(errors_.code, 0);
}

TEST_F(MemblocksTest, DestructorFreesEveryBlock) {
  MakeMemoryBlock(1, 4);
  MakeMemoryBlock(257, 4);
  // After teardown every slot is empty and the module can be constructed again.
  Destructor();
  EXPECT_EQ(BlockPointer(1), nullptr);
  EXPECT_EQ(BlockSize(257), 0);
  ASSERT_TRUE(Constructor());
  EXPECT_EQ(CodeOf([] { MakeMemoryBlock(1, 4); }), 0);
}

// ---- conversions through fake hooks ---------------------------------------------------------

// A fake owning module: resources with ID 1..9 exist; counts takes and frees.
struct FakeOwner {
  static inline int takes = 0;
  static inline int frees = 0;
  static inline int lastId = 0;
  static inline std::vector<uint8_t> received;
  static inline std::vector<std::unique_ptr<uint8_t[]>> live;  // payload copies handed out
  static inline uint32_t receivedHeader[7] = {};
  // The fields are static, so SetUp of ConversionTest clears them before each test.
  static void Reset() {
    takes = frees = lastId = 0;
    received.clear();
    live.clear();
    std::memset(receivedHeader, 0, sizeof receivedHeader);
  }
  // The copy is owned by live until Free drops it, so an empty live after a conversion shows that
  // the module gave the payload back.
  static uint8_t* Copy(std::initializer_list<uint8_t> bytes) {
    live.push_back(std::make_unique<uint8_t[]>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), live.back().get());
    return live.back().get();
  }
  static void Free(uint8_t* data) {
    ++frees;
    std::erase_if(live, [data](const auto& p) { return p.get() == data; });
  }

  // A call with take 0 is the module returning the data it was given, and only that path counts as
  // a free.
  static void GetPixels(int id, PixelData* p, int take) {
    if (!take) {
      Free(p->data);
      return;
    }
    ++takes;
    if (id == 0) {  // the screen, which cannot be locked here
      *p = {64, 32, 32, nullptr, 0};
      return;
    }
    if (id == 8) {  // texture that cannot be locked
      // Size 1 with data left untouched makes the module report 507.
      p->size = 1;
      return;
    }
    // For ids above 9 the PixelData is left as the caller passed it, which the module reports as
    // missing.
    if (id > 9) return;
    *p = {2, 1, 16, Copy({1, 2, 3, 4}), 4};
  }
  static void SetPixels(int id, uint32_t w, uint32_t h, uint32_t d, const uint8_t* data, uint32_t size) {
    lastId = id;
    receivedHeader[0] = w;
    receivedHeader[1] = h;
    receivedHeader[2] = d;
    received.assign(data, data + size);
  }
  static void GetSound(int id, SoundData* s, int take) {
    if (!take) {
      Free(s->data);
      return;
    }
    ++takes;
    if (id > 9) return;
    // The field order matches SetSound: format tag, channels, sample rate, average bytes per
    // second, block align, bits per sample and extra size.
    s->format = {1, 2, 22050, 88200, 4, 16, 0};
    s->data = Copy({9, 8, 7, 6, 5, 4, 3, 2});
    s->size = 8;
  }
  static void SetSound(int id, const WaveFormat& f, const uint8_t* data, uint32_t size) {
    lastId = id;
    const uint32_t h[7] = {f.formatTag, f.channels, f.samplesPerSecond, f.averageBytesPerSecond,
                           f.blockAlign, f.bitsPerSample, f.extraSize};
    std::memcpy(receivedHeader, h, sizeof h);
    received.assign(data, data + size);
  }
  // A mesh of 12 indices over 4 vertices comes back expanded to 12 vertices of 4 bytes.
  static void GetMesh(int id, MeshData* m, int take) {
    if (!take) {
      Free(m->data);
      return;
    }
    ++takes;
    if (id > 9) return;
    m->fvf = 0x002;
    m->vertexSize = 4;
    m->vertexCount = 12;
    m->size = 48;
    live.push_back(std::make_unique<uint8_t[]>(48));
    m->data = live.back().get();
    for (int i = 0; i < 48; ++i) m->data[i] = uint8_t(i);
  }
  static void SetMesh(int id, uint32_t fvf, uint32_t size, const uint8_t* data, uint32_t count) {
    lastId = id;
    receivedHeader[0] = fvf;
    receivedHeader[1] = size;
    receivedHeader[2] = count;
    // The setter receives vertexSize * count bytes, here 4 * 12 = 48.
    received.assign(data, data + size * count);
  }
};

class ConversionTest : public MemblocksTest {
 protected:
  void SetUp() override {
    MemblocksTest::SetUp();
    FakeOwner::Reset();
  }
  void InstallAll() {
    SetImageConversionHooks(&FakeOwner::GetPixels, &FakeOwner::SetPixels);
    SetBitmapConversionHooks(&FakeOwner::GetPixels, &FakeOwner::SetPixels);
    SetSoundConversionHooks(&FakeOwner::GetSound, &FakeOwner::SetSound);
    SetMeshConversionHooks(&FakeOwner::GetMesh, &FakeOwner::SetMesh);
  }
};

TEST_F(ConversionTest, PixelsRoundTripWithTwelveByteHeaderAndReplaceTheBlock) {
  InstallAll();
  // Block 2 exists at 100 bytes, and the conversion replaces it with exactly 12 + 4 = 16 bytes.
  MakeMemoryBlock(2, 100);
  EXPECT_EQ(CodeOf([] { MakeMemoryBlockFromImage(2, 3); }), 0);
  EXPECT_EQ(Bytes(2), (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0, 1, 2, 3, 4}));
  EXPECT_EQ(FakeOwner::takes, 1);
  EXPECT_EQ(FakeOwner::frees, 1);
  EXPECT_TRUE(FakeOwner::live.empty());

  // Changing the first payload byte shows that the setter receives the block's current contents,
  // not a cached copy.
  WriteMemoryBlockByte(2, 12, 42);
  EXPECT_EQ(CodeOf([] { MakeImageFromMemoryBlock(5, 2); }), 0);
  EXPECT_EQ(FakeOwner::lastId, 5);
  EXPECT_EQ(FakeOwner::received, (std::vector<uint8_t>{42, 2, 3, 4}));
  EXPECT_EQ(FakeOwner::receivedHeader[2], 16u);

  EXPECT_EQ(CodeOf([] { MakeMemoryBlockFromBitmap(7, 1); }), 0);
  EXPECT_EQ(GetMemoryBlockSize(7), 16);
  // Id 0, the screen, is accepted as a target bitmap.
  EXPECT_EQ(CodeOf([] { MakeBitmapFromMemoryBlock(0, 7); }), 0);
  EXPECT_EQ(FakeOwner::lastId, 0);
}

TEST_F(ConversionTest, ScreenThatCannotBeLockedGivesHeaderOnly) {
  InstallAll();
  EXPECT_EQ(CodeOf([] { MakeMemoryBlockFromBitmap(1, 0); }), 0);
  EXPECT_EQ(Bytes(1), (std::vector<uint8_t>{64, 0, 0, 0, 32, 0, 0, 0, 32, 0, 0, 0}));
  // Nothing was handed out, so nothing is given back.
  EXPECT_EQ(FakeOwner::frees, 0);
}

TEST_F(ConversionTest, SoundUsesTwentyEightByteHeader) {
  InstallAll();
  EXPECT_EQ(CodeOf([] { MakeMemoryBlockFromSound(9, 2); }), 0);
  // 7 header dwords of 28 bytes plus 8 payload bytes give 36.
  ASSERT_EQ(GetMemoryBlockSize(9), 36);
  const uint32_t expected[7] = {1, 2, 22050, 88200, 4, 16, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ReadMemoryBlockDword(9, i * 4), expected[i]) << i;
  EXPECT_EQ(ReadMemoryBlockByte(9, 28), 9);
  EXPECT_EQ(FakeOwner::frees, 1);

  EXPECT_EQ(CodeOf([] { MakeSoundFromMemoryBlock(4, 9); }), 0);
  EXPECT_EQ(FakeOwner::lastId, 4);
  EXPECT_EQ(FakeOwner::receivedHeader[2], 22050u);
  EXPECT_EQ(FakeOwner::received, (std::vector<uint8_t>{9, 8, 7, 6, 5, 4, 3, 2}));
}

TEST_F(ConversionTest, MeshBlockHoldsTheExpandedTriangleList) {
  InstallAll();
  EXPECT_EQ(CodeOf([] { MakeMemoryBlockFromMesh(3, 1); }), 0);
  // The mesh header is fvf, vertex size and vertex count, followed by 12 * 4 = 48 bytes.
  EXPECT_EQ(ReadMemoryBlockDword(3, 0), 0x002u);
  EXPECT_EQ(ReadMemoryBlockDword(3, 4), 4u);
  EXPECT_EQ(ReadMemoryBlockDword(3, 8), 12u);
  EXPECT_EQ(GetMemoryBlockSize(3), 12 + 48);

  EXPECT_EQ(CodeOf([] { ChangeMeshFromMemoryBlock(6, 3); }), 0);
  EXPECT_EQ(FakeOwner::lastId, 6);
  EXPECT_EQ(FakeOwner::received.size(), 48u);
  EXPECT_EQ(FakeOwner::received[47], 47);
}

TEST_F(ConversionTest, MissingResourcesAndBadIdsReportTheOwnersCodes) {
  InstallAll();
  MakeMemoryBlock(1, 40);
  struct Case {
    const char* what;
    void (*run)();
    int code;
  };
  const Case cases[] = {
      {"block id", [] { MakeMemoryBlockFromImage(0, 1); }, 5101},
      {"image id", [] { MakeMemoryBlockFromImage(2, 0); }, 501},
      {"image id high", [] { MakeMemoryBlockFromImage(2, 22000001); }, 501},
      {"image missing", [] { MakeMemoryBlockFromImage(2, 20); }, 502},
      {"image lock", [] { MakeMemoryBlockFromImage(2, 8); }, 507},
      {"bitmap id", [] { MakeMemoryBlockFromBitmap(2, 22000000); }, 1001},
      {"bitmap missing", [] { MakeMemoryBlockFromBitmap(2, 20); }, 1002},
      {"sound id", [] { MakeMemoryBlockFromSound(2, 0); }, 3001},
      {"sound missing", [] { MakeMemoryBlockFromSound(2, 20); }, 3004},
      {"mesh id", [] { MakeMemoryBlockFromMesh(2, -1); }, 7001},
      {"mesh missing", [] { MakeMemoryBlockFromMesh(2, 20); }, 7003},
      {"to image, no block", [] { MakeImageFromMemoryBlock(1, 2); }, 5103},
      {"to image, bad id", [] { MakeImageFromMemoryBlock(0, 1); }, 501},
      {"to sound, bad id", [] { MakeSoundFromMemoryBlock(22000000, 1); }, 3001},
      {"to mesh, bad id", [] { MakeMeshFromMemoryBlock(0, 1); }, 7001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Bad block ids and bad resource ids are rejected before any hook call. Only the five missing
    // or lock cases reach GetPixels, GetSound or GetMesh, which gives takes == 5.
    EXPECT_EQ(CodeOf(c.run), c.code);
  }
  // No failed conversion leaves a block 2 behind.
  EXPECT_EQ(MemoryBlockExists(2), 0);
  EXPECT_EQ(FakeOwner::takes, 5);
  EXPECT_EQ(FakeOwner::frees, 0);  // failed takes hand out nothing to give back
}

TEST_F(ConversionTest, AbsentHooksReportTheResourceMissing) {
  MakeMemoryBlock(1, 40);
  // With no hooks installed, each call reports its owner's missing-resource code.
  EXPECT_EQ(CodeOf([] { MakeMemoryBlockFromImage(2, 1); }), 502);
  EXPECT_EQ(CodeOf([] { MakeMemoryBlockFromBitmap(2, 0); }), 1002);
  EXPECT_EQ(CodeOf([] { MakeMemoryBlockFromSound(2, 1); }), 3004);
  EXPECT_EQ(CodeOf([] { MakeMemoryBlockFromMesh(2, 1); }), 7003);
  EXPECT_EQ(CodeOf([] { MakeImageFromMemoryBlock(1, 1); }), 502);
  EXPECT_EQ(CodeOf([] { MakeBitmapFromMemoryBlock(1, 1); }), 1002);
  EXPECT_EQ(CodeOf([] { MakeSoundFromMemoryBlock(1, 1); }), 3004);
  EXPECT_EQ(CodeOf([] { MakeMeshFromMemoryBlock(1, 1); }), 7003);
}

TEST_F(ConversionTest, HeadersClaimingMoreThanTheBlockHoldsAreRefused) {
  InstallAll();
  MakeMemoryBlock(1, 16);
  WriteMemoryBlockDword(1, 0, 100);  // 100 x 100 x 32 bits in a 16-byte block
  WriteMemoryBlockDword(1, 4, 100);
  WriteMemoryBlockDword(1, 8, 32);
  // 100 * 100 * 4 = 40000 pixel bytes against the 4 that follow the header.
  EXPECT_EQ(CodeOf([] { MakeImageFromMemoryBlock(1, 1); }), 5105);
  EXPECT_EQ(CodeOf([] { MakeBitmapFromMemoryBlock(1, 1); }), 5105);
  EXPECT_EQ(CodeOf([] { MakeMeshFromMemoryBlock(1, 1); }), 5105);  // 100 vertices of 100 bytes
  // 16 bytes cannot hold the 28-byte sound header.
  EXPECT_EQ(CodeOf([] { MakeSoundFromMemoryBlock(1, 1); }), 5105); // shorter than its header
  MakeMemoryBlock(2, 8);
  // An 8-byte block is shorter than the 12-byte pixel header.
  EXPECT_EQ(CodeOf([] { MakeImageFromMemoryBlock(1, 2); }), 5105);
  // lastId staying 0 shows that no setter was reached.
  EXPECT_EQ(FakeOwner::lastId, 0);
}

}  // namespace
}  // namespace zarvo::memoryblocks

namespace zarvo::memoryblocks {
namespace {

// The zarvo:: commands forward to the module, and the float read comes back as a float value, not
// as bits.
TEST_F(MemblocksTest, CommandLayerForwardsAndTurnsTheFloatBack) {
  zarvo::MakeMemoryBlock(10, 8);
  zarvo::WriteMemoryBlockFloat(10, 4, 2.75f);
  EXPECT_EQ(zarvo::ReadMemoryBlockFloat(10, 4), 2.75f);
  EXPECT_EQ(zarvo::GetMemoryBlockPointer(10), static_cast<void*>(BlockPointer(10)));
  EXPECT_EQ(CodeOf([] { zarvo::CopyMemoryBlock(10, 256, 0, 0, 1); }), 5101);
}

}  // namespace
}  // namespace zarvo::memoryblocks
