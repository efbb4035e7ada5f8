// The object file (".zvm"): the stream's layout, round trips, saving and loading, cloning, and
// streams that are cut short or damaged.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "object_fixture.h"
#include "object_samples.h"
#include "objects/object_file.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

using objects::ObjectRecord;
using Bytes = std::vector<uint8_t>;

Bytes Serialise(const ObjectRecord& o, bool keepImageIds = false) {
  Bytes out;
  objects::SerialiseOptions options;
  options.keepImageIds = keepImageIds;
  EXPECT_TRUE(objects::SerialiseObject(o, out, options));
  return out;
}

std::unique_ptr<ObjectRecord> Parse(const Bytes& bytes) {
  // Each stream in a buffer of its exact size, so that a read past the end is caught.
  const Bytes copy = bytes;
  auto record = objects::ParseObjectStream(copy.data(), copy.size());
  if (record) objects::RebuildObjectLists(*record);
  return record;
}

uint32_t Dword(const Bytes& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void PutDword(Bytes& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The stream's header is 24 bytes; block 1 (the root frame) follows.
constexpr size_t kRootBlock = 24;

// Where block 103 (the root frame's mesh) starts: after blocks 101 and 102 of the root.
size_t RootMeshBlock(const Bytes& b) {
  const size_t name = kRootBlock + 8;
  return name + 8 + 4 + Dword(b, name + 8) + 8 + 64;
}

// Walks a block list from at until its terminator; returns the codes met.
std::vector<uint32_t> ListCodes(const Bytes& b, size_t at) {
  std::vector<uint32_t> codes;
  while (at + 8 <= b.size()) {
    const uint32_t code = Dword(b, at), size = Dword(b, at + 4);
    if (code == 0) break;
    codes.push_back(code);
    at += 8 + size;
  }
  return codes;
}

class ObjectFileTest : public ObjectTest {
 protected:
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
    ObjectTest::TearDown();
  }
  std::string TempFile(const std::string& name) {
    const std::string path = (std::filesystem::temp_directory_path() / ("zarvo_objfile_" + name)).string();
    std::remove(path.c_str());
    files_.push_back(path);
    return path;
  }
  std::vector<std::string> files_;
};

TEST_F(ObjectFileTest, EveryPrimitiveRoundTripsByteForByte) {
  const std::vector<std::function<void(int)>> makers = {
      [](int id) { CreateBoxObject(id, 2, 3, 4); },
      [](int id) { CreateSphereObject(id, 5, 6, 7); },
      [](int id) { CreateSphereObjectDefault(id, 2); },
      [](int id) { CreateCylinderObject(id, 3); },
      [](int id) { CreateConeObject(id, 3); },
      [](int id) { CreatePlaneObject(id, 4, 2); },
      [](int id) { CreateFacingPlaneObject(id, 4, 2); },
      [](int id) { CreateTriangleObject(id, 0, 0, 0, 1, 0, 0, 0, 1, 0); },
      [](int id) { CreatePyramidObject(id, 3); },
      [](int id) { objects::CreateObjectRecord(id, "empty"); },
  };
  int id = 1;
  for (const auto& make : makers) {
    make(id);
    ASSERT_NE(object(id), nullptr) << id;
    const Bytes first = Serialise(*object(id));
    auto parsed = Parse(first);
    ASSERT_NE(parsed, nullptr) << "primitive " << id;
    EXPECT_EQ(Serialise(*parsed), first) << "primitive " << id;
    ++id;
  }
}

TEST_F(ObjectFileTest, SkinnedAnimatedObjectRoundTripsWithEverythingItHolds) {
  auto rich = MakeRichRecord();
  const Bytes first = Serialise(*rich);
  auto parsed = Parse(first);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(Serialise(*parsed), first);

  // What the Part's own blocks would lose is kept too.
  ASSERT_EQ(parsed->frameList.size(), 4u);
  const objects::MeshRecord& skin = *parsed->root->mesh;
  EXPECT_EQ(skin.bones.size(), 2u);
  EXPECT_EQ(skin.bones[1].weights, (std::vector<float>{0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(skin.textures, rich->root->mesh->textures);
  EXPECT_EQ(skin.ghostMode, 4);
  EXPECT_EQ(skin.depthBias, -0.001f);
  EXPECT_EQ(skin.alphaTestValue, 1);
  EXPECT_EQ(skin.alphaFactor, 0x80000000u);
  EXPECT_EQ(skin.cullMode, 2);
  EXPECT_EQ(skin.mipBias, -1.5f);
  EXPECT_EQ(skin.effectFileName, "glow.fx");
  const objects::FrameRecord& extra = *parsed->frameList[3];
  EXPECT_EQ(extra.name, "extra");
  EXPECT_EQ(extra.mesh->declaration, rich->frameList[3]->mesh->declaration);
  EXPECT_EQ(extra.mesh->vertexAnimation.frames.size(), 2u);
  ASSERT_NE(extra.lodMesh1, nullptr);
  ASSERT_NE(parsed->animation, nullptr);
  EXPECT_EQ(parsed->animation->tracks[0]->interpolation, 2);
  ASSERT_NE(parsed->animation->bounds, nullptr);
  EXPECT_EQ(parsed->animation->bounds->radius, (std::vector<float>{1.7f, 3.4f}));
  ASSERT_NE(parsed->animation->next, nullptr);
  EXPECT_EQ(parsed->animation->next->name, "baked");
  EXPECT_EQ(parsed->animation->next->tracks[0]->matrices.size(), 2u);
  EXPECT_EQ(parsed->customData, (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(ObjectFileTest, LayoutFollowsThePart) {
  CreateBoxObject(1, 1, 1, 1);
  const Bytes b = Serialise(*object(1));
  EXPECT_EQ(Dword(b, 0), 8u);
  EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 12), "MAGICZVM");
  EXPECT_EQ(Dword(b, 12), 1062u);
  EXPECT_EQ(Dword(b, kRootBlock), 1u);
  // Without animation, block 2 holds only a terminator.
  const size_t set = kRootBlock + 8 + Dword(b, kRootBlock + 4);
  EXPECT_EQ(Dword(b, set), 2u);
  EXPECT_EQ(Dword(b, set + 4), 8u);
  EXPECT_EQ(Dword(b, set + 16), 406u);
  // A mesh with a vertex format has no declaration block; its blocks keep the Part's order.
  const std::vector<uint32_t> mesh = ListCodes(b, RootMeshBlock(b) + 8);
  EXPECT_EQ(std::count(mesh.begin(), mesh.end(), 120u), 0);
  const std::vector<uint32_t> head(mesh.begin(), mesh.begin() + 8);
  EXPECT_EQ(head, (std::vector<uint32_t>{111, 112, 113, 114, 138, 115, 116, 117}));
  EXPECT_EQ(Dword(b, b.size() - 8), 0u);
  EXPECT_EQ(Dword(b, b.size() - 4), 0u);

  // A mesh with vertex format 0 carries its declaration.
  auto rich = MakeRichRecord();
  EXPECT_EQ(rich->frameList[3]->mesh->fvf, 0u);
  auto parsed = Parse(Serialise(*rich));
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->frameList[3]->mesh->declaration.size(), objects::kDeclarationBytes);
}

TEST_F(ObjectFileTest, UnknownBlocksAreSkippedBySize) {
  CreateBoxObject(1, 2, 2, 2);
  Bytes b = Serialise(*object(1));
  const size_t mesh = RootMeshBlock(b);
  ASSERT_EQ(Dword(b, mesh), 103u);
  // An unknown 12-byte block right after block 111, and one at the top level.
  const Bytes unknown = {0x39, 0x30, 0, 0, 4, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
  b.insert(b.begin() + std::ptrdiff_t(mesh + 8 + 12), unknown.begin(), unknown.end());
  PutDword(b, mesh + 4, Dword(b, mesh + 4) + 12);
  PutDword(b, kRootBlock + 4, Dword(b, kRootBlock + 4) + 12);
  b.insert(b.end() - 8, unknown.begin(), unknown.end());
  auto parsed = Parse(b);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->root->mesh->vertexCount, 24);
  EXPECT_EQ(Serialise(*parsed), Serialise(*object(1)));
}

TEST_F(ObjectFileTest, MagicIsComparedIgnoringCase) {
  CreateBoxObject(1, 1, 1, 1);
  Bytes b = Serialise(*object(1));
  std::memcpy(b.data() + 4, "magiczvm", 8);
  EXPECT_NE(Parse(b), nullptr);
  std::memcpy(b.data() + 4, "MAGICZVX", 8);
  EXPECT_EQ(Parse(b), nullptr);
  clearError();
  EXPECT_EQ(objects::CreateObjectFromStream(5, b.data(), b.size()), nullptr);
  EXPECT_EQ(errorCode(), 7018);
  EXPECT_EQ(ObjectExists(5), 0);
}

TEST_F(ObjectFileTest, LongStringsAreCutTo255) {
  CreateBoxObject(1, 1, 1, 1);
  object(1)->root->mesh->textures[0].imageName = std::string(300, 'x');
  auto parsed = Parse(Serialise(*object(1)));
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->root->mesh->textures[0].imageName, std::string(255, 'x'));
}

TEST_F(ObjectFileTest, SaveChecksTheNameAndNeverOverwrites) {
  CreateBoxObject(1, 1, 1, 1);
  GhostObjectOn(1, 3);
  const std::string upper = TempFile("upper.ZVM");
  SaveObject(upper.c_str(), 1);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_TRUE(std::filesystem::exists(upper));

  const std::string wrong = TempFile("model.x");
  SaveObject(wrong.c_str(), 1);
  EXPECT_EQ(errorCode(), 7030);
  EXPECT_FALSE(std::filesystem::exists(wrong));

  clearError();
  const auto before = std::filesystem::file_size(upper);
  CreateBoxObject(2, 5, 5, 5);
  SetObjectWireframe(2, 1);
  SaveObject(upper.c_str(), 2);
  EXPECT_EQ(errorCode(), 106);
  EXPECT_EQ(std::filesystem::file_size(upper), before);

  clearError();
  SaveObject(upper.c_str(), 99);
  EXPECT_EQ(errorCode(), 7008);

  // Loaded back, the mesh keeps its flags.
  Bytes stream;
  ASSERT_TRUE(objects::LoadObjectStream(upper.c_str(), stream));
  ObjectRecord* loaded = objects::CreateObjectFromStream(3, stream.data(), stream.size());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(firstMesh(3).ghost, 1);
  EXPECT_EQ(firstMesh(3).ghostMode, 3);
  EXPECT_EQ(Serialise(*loaded), Serialise(*object(1)));
}

TEST_F(ObjectFileTest, SavingStoresTheRestPoseOfSkinnedMeshes) {
  auto rich = MakeRichRecord();
  objects::MeshRecord& skin = *rich->root->mesh;
  skin.savedVertexData = skin.vertexData;
  const Bytes rest = Serialise(*rich);
  skin.vertexData[0] ^= 0x55;  // as skinning would leave it
  EXPECT_EQ(Serialise(*rich), rest);
}

TEST_F(ObjectFileTest, CloneDrawsTheSamePixelsAsItsSource) {
  UsePerspectiveView();
  MakeImage(5, 2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
  CreateBoxObject(1, 4, 4, 4);
  TextureObject(1, 5);
  SetObjectLighting(1, 0);
  SetObjectPosition(1, 0.5f, -0.5f, 8);
  SetObjectRotation(1, 20, 30, 0);
  CloneObject(2, 1);
  ASSERT_EQ(errorCode(), 0);
  ASSERT_NE(object(2), nullptr);

  HideObject(2);
  DrawObjects();
  std::vector<Rgb> source;
  for (int y = 100; y < 400; y += 23)
    for (int x = 150; x < 500; x += 29) source.push_back(ReadPixel(x, y));
  ShowObject(2);
  HideObject(1);
  DrawObjects();
  size_t i = 0, lit = 0;
  for (int y = 100; y < 400; y += 23)
    for (int x = 150; x < 500; x += 29) {
      const Rgb c = ReadPixel(x, y);
      EXPECT_TRUE(NearRgb(c, source[i], 0)) << x << ", " << y;
      lit += (c.r + c.g + c.b) > 0;
      ++i;
    }
  EXPECT_GT(lit, 20u);  // the box covers a good part of the samples
}

// The frame of that name in an object's frame list, by index.
int FrameNamed(const ObjectRecord& o, const char* name) {
  for (size_t i = 0; i < o.frameList.size(); ++i)
    if (o.frameList[i]->name == name) return int(i);
  ADD_FAILURE() << "no frame " << name;
  return 0;
}

TEST_F(ObjectFileTest, ClonesSharingAnimationOutliveTheirSource) {
  auto rich = MakeRichRecord();
  ObjectRecord* source = objects::AddObjectRecord(1, std::move(rich));
  ASSERT_TRUE(objects::FinaliseObject(1, *source, -1));
  const Bytes before = Serialise(*source);
  CloneObject(2, 1, 1);
  CloneObject(3, 2, 1);  // a clone of a clone reads the source's keys too
  ASSERT_NE(object(2), nullptr);
  ASSERT_NE(object(3), nullptr);
  for (int id : {2, 3}) {
    const objects::AnimationSet& set = *object(id)->animation;
    EXPECT_EQ(set.tracks[1]->sharedSource, source->animation->tracks[1]);
    EXPECT_TRUE(set.tracks[0]->positionKeys.empty());
    EXPECT_TRUE(set.tracks[1]->matrixKeys.empty());
    EXPECT_EQ(set.bounds, source->animation->bounds);
  }
  DeleteObject3D(1);
  // The keys live on with the clones that read them.
  const objects::AnimationTrack& track = *object(2)->animation->tracks[1];
  EXPECT_EQ(objects::TrackData(track).matrixKeys.size(), 2u);
  EXPECT_EQ(Serialise(*object(2)), before);
  // Frame 10 of bone1 is a position key, (1, 0, 0), halfway through a quarter turn about y: an
  // eighth of a turn, cos = sin = 0.7071.
  SetObjectFrame(3, 10);
  DrawObjects();
  ASSERT_EQ(errorCode(), 0);
  const mathx::Matrix& local = object(3)->frameList[size_t(FrameNamed(*object(3), "bone1"))]->local;
  EXPECT_NEAR(local.m[3][0], 1.0f, 1e-5f);
  EXPECT_NEAR(local.m[3][1], 0.0f, 1e-5f);
  EXPECT_NEAR(local.m[3][2], 0.0f, 1e-5f);
  EXPECT_NEAR(local.m[0][0], 0.70710677f, 1e-5f);
  EXPECT_NEAR(std::fabs(local.m[0][2]), 0.70710677f, 1e-5f);
}

TEST_F(ObjectFileTest, KeysChangedOnOneSharingObjectLeaveTheOthersAlone) {
  auto rich = MakeRichRecord();
  ObjectRecord* source = objects::AddObjectRecord(1, std::move(rich));
  ASSERT_TRUE(objects::FinaliseObject(1, *source, -1));
  CloneObject(2, 1, 1);
  CloneObject(3, 1, 1);
  const Bytes sourceBytes = Serialise(*object(1)), cloneBytes = Serialise(*object(3));
  const int bone1 = FrameNamed(*source, "bone1");
  AddFramePositionKey(2, bone1, 5, 7, 8, 9);
  ASSERT_EQ(errorCode(), 0);
  // Clone 2 has keys of its own now, the new one among them; its set's frame bounds are gone.
  const objects::AnimationTrack& changed = *object(2)->animation->tracks[0];
  EXPECT_EQ(changed.sharedSource, nullptr);
  ASSERT_EQ(changed.positionKeys.size(), 4u);
  EXPECT_EQ(changed.positionKeys[1].time, 5u);
  EXPECT_EQ(changed.positionKeys[1].value.y, 8.0f);
  EXPECT_EQ(object(2)->animation->bounds, nullptr);
  EXPECT_EQ(Serialise(*object(1)), sourceBytes);
  EXPECT_EQ(Serialise(*object(3)), cloneBytes);
  // The source changing its own keys leaves clone 3 the ones it had.
  AddFramePositionKey(1, bone1, 15, 1, 2, 3);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(source->animation->tracks[0]->positionKeys.size(), 4u);
  EXPECT_EQ(objects::TrackData(*object(3)->animation->tracks[0]).positionKeys.size(), 3u);
  EXPECT_EQ(Serialise(*object(3)), cloneBytes);
}

// Every cut of a small object stream fails cleanly; flipped bytes never crash the reader, and
// what still reads is a consistent object that can be drawn.
TEST_F(ObjectFileTest, DamagedStreamsFailCleanly) {
  CreateTriangleObject(1, 0, 0, 0, 1, 0, 0, 0, 1, 0);
  const Bytes small = Serialise(*object(1));
  auto rich = MakeRichRecord();
  const Bytes big = Serialise(*rich);
  for (const Bytes* stream : {&small, &big}) {
    for (size_t n = 0; n < stream->size(); ++n) {
      const Bytes cut(stream->begin(), stream->begin() + std::ptrdiff_t(n));
      ASSERT_EQ(Parse(cut), nullptr) << "cut at " << n;
    }
  }
  UseOrthographicView();
  int made = 0, id = 100;
  for (size_t at = 0; at < small.size(); ++at) {
    for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(small[at] + 1), uint8_t(small[at] ^ 0x80)}) {
      Bytes damaged = small;
      if (damaged[at] == value) continue;
      damaged[at] = value;
      auto parsed = Parse(damaged);
      if (!parsed) continue;
      Bytes again;
      objects::SerialiseObject(*parsed, again);
      // Every eighth one that still reads is made into an object and drawn.
      if (made++ % 8 == 0 && objects::CreateObjectFromStream(id, damaged.data(), damaged.size())) ++id;
    }
  }
  for (size_t at = 0; at < big.size(); at += 3) {
    Bytes damaged = big;
    damaged[at] ^= 0xFF;
    Parse(damaged);
  }
  clearError();
  DrawObjects();
  EXPECT_GT(made, 0);
  DeleteObjectRange(100, id);
}

// A folder opens like a file but cannot be read: refused, not an exception out of the engine.
TEST_F(ObjectFileTest, AFolderNamedLikeAnObjectFileIsRefused) {
  const std::string folder = TempFile("folder.zvm");
  std::filesystem::create_directory(folder);
  Bytes stream;
  EXPECT_FALSE(objects::LoadObjectStream(folder.c_str(), stream));
  LoadObject(folder.c_str(), 1);
  EXPECT_NE(errorCode(), 0);
  EXPECT_EQ(ObjectExists(1), 0);
  std::filesystem::remove(folder);
}

// Sizes and counts chosen to overflow: nothing is allocated from them and nothing is read.
TEST_F(ObjectFileTest, HostileCountsAreRefused) {
  CreateBoxObject(1, 1, 1, 1);
  const Bytes b = Serialise(*object(1));
  const size_t mesh = RootMeshBlock(b) + 8;
  struct Case {
    uint32_t code;
    uint32_t value;
  } cases[] = {{113, 0x7FFFFFFF}, {112, 0x40000000}, {113, 0x80000000u}, {114, 0xFFFFFFFFu}, {138, 0x20000000}};
  for (const Case& c : cases) {
    Bytes damaged = b;
    size_t at = mesh;
    while (Dword(damaged, at) != c.code) at += 8 + Dword(damaged, at + 4);
    PutDword(damaged, at + 8, c.value);
    EXPECT_EQ(Parse(damaged), nullptr) << c.code;
  }
  // A block size beyond the stream.
  Bytes damaged = b;
  PutDword(damaged, kRootBlock + 4, 0xFFFFFFF0u);
  EXPECT_EQ(Parse(damaged), nullptr);
}

// Siblings and tracks nest one inside the other in the file: long chains must still read.
TEST_F(ObjectFileTest, LongSiblingAndTrackChainsRead) {
  auto o = std::make_unique<ObjectRecord>();
  o->root = std::make_unique<objects::FrameRecord>();
  o->root->name = "root";
  objects::FrameRecord* last = nullptr;
  std::unique_ptr<objects::FrameRecord>* slot = &o->root->child;
  o->animation = std::make_unique<objects::AnimationSet>();
  o->animation->length = 1;
  for (int i = 0; i < 50000; ++i) {
    *slot = std::make_unique<objects::FrameRecord>();
    (*slot)->parent = o->root.get();
    (*slot)->name = "f" + std::to_string(i);
    last = slot->get();
    slot = &last->sibling;
    auto track = std::make_unique<objects::AnimationTrack>();
    track->frameName = last->name;
    o->animation->tracks.push_back(std::move(track));
  }
  const Bytes b = Serialise(*o);
  auto parsed = Parse(b);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->frameList.size(), 50001u);
  EXPECT_EQ(parsed->animation->tracks.size(), 50000u);
  EXPECT_EQ(parsed->frameList.back()->parent, parsed->root.get());
}

}  // namespace
}  // namespace zarvo::test
