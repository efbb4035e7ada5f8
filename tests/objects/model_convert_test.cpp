// Scenes from damaged model files, turned into object records: whatever a reader accepts, the
// converter either refuses with a reason or makes a record whose every index stays inside its
// mesh and which survives the object file stream. Fast: small seeds, deterministic changes.
#include <gtest/gtest.h>

#include "../platform/models/model_builders.h"
#include "../platform/models/xfile_samples.h"
#include "objects/model_loading.h"
#include "objects/module.h"
#include "platform/models/model_files.h"

namespace zarvo::objects {
namespace {

using models::ModelResult;
using ReadFn = ModelResult (*)(std::span<const uint8_t>, models::Scene&, std::string*);

// A reader paired with bytes it accepts unchanged; the test asserts this before damaging copies of
// those bytes and feeding them back to the same reader.
struct Seed {
  ReadFn read;
  std::vector<uint8_t> data;
};

// Four seeds: the skinned X sample as text and as binary, a two-frame MD2 and an MD3 with two
// surfaces.
std::vector<Seed> Seeds() {
  const std::string text = models::test::kSkinnedX;
  const std::vector<uint8_t> xtext(text.begin(), text.end());
  auto readX = [](std::span<const uint8_t> d, models::Scene& s, std::string* w) { return models::ReadXFile(d, s, w); };
  auto readMd2 = [](std::span<const uint8_t> d, models::Scene& s, std::string* w) { return models::ReadMd2(d, s, w); };
  auto readMd3 = [](std::span<const uint8_t> d, models::Scene& s, std::string* w) { return models::ReadMd3(d, s, w); };
  std::vector<Seed> seeds{{readX, xtext}, {readX, models::test::TextXToBinary(text)}};
  seeds.push_back({readMd2, models::test::BuildMd2(8, 8, {"s.pcx"}, {0, 0, 8, 0, 8, 8}, {0, 1, 2, 0, 1, 2},
                                                   {{{1, 1, 1}, {0, 0, 0}, "a", {0, 0, 0, 0, 9, 0, 0, 0, 0, 9, 0, 0}},
                                                    {{2, 2, 2}, {1, 1, 1}, "b", {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}}},
                                                   3)});
  // One surface used twice; its two frames hold 12 int16 values each, all 64 in the first and all
  // 32 in the second.
  models::test::Md3Surface s{
      "s", {"t.tga"}, {0, 1, 2}, {0, 0, 1, 0, 0, 1}, {std::vector<int16_t>(12, 64), std::vector<int16_t>(12, 32)}};
  seeds.push_back({readMd3, models::test::BuildMd3({"f0", "f1"}, {}, {s, s})});
  return seeds;
}

// Invariants after the lists are rebuilt: byte and index counts match the declared counts, every
// index and bone vertex is below vertexCount, material groups stay inside indexData, and each
// animation frame's vertex bytes match the mesh's. A failed ASSERT only returns from this void
// helper, so callers check HasFatalFailure.
void CheckRecord(ObjectRecord& o) {
  RebuildObjectLists(o);
  ASSERT_FALSE(o.frameList.empty());
  for (const MeshRecord* m : o.meshList) {
    // For example, 4 vertices of 32 bytes must give exactly 128 bytes.
    ASSERT_EQ(m->vertexData.size(), size_t(m->vertexCount) * m->vertexSize);
    ASSERT_EQ(m->indexData.size(), size_t(m->indexCount));
    for (uint16_t i : m->indexData) ASSERT_LT(i, m->vertexCount);
    for (const BoneRecord& b : m->bones) {
      ASSERT_EQ(b.vertices.size(), b.weights.size());
      for (int32_t v : b.vertices) ASSERT_LT(v, m->vertexCount);
    }
    // For example, firstIndex 3 with indexCount 3 needs at least 6 indices.
    for (const MaterialGroup& g : m->materialGroups) ASSERT_LE(size_t(g.firstIndex + g.indexCount), m->indexData.size());
    for (const auto& f : m->vertexAnimation.frames) ASSERT_EQ(f->mesh->vertexData.size(), m->vertexData.size());
  }
}

void Exercise(const Seed& seed, const std::vector<uint8_t>& data) {
  models::Scene scene;
  // Damage the reader rejects is skipped; only a scene it accepts must either convert or be
  // refused with a reason.
  if (seed.read(data, scene, nullptr) != ModelResult::Ok) return;
  std::string why;
  std::unique_ptr<ObjectRecord> record = ConvertScene(scene, &why);
  if (!record) {
    ASSERT_FALSE(why.empty());
    return;
  }
  // The invariants are checked on what comes back from the object stream, so they must survive
  // writing and reading.
  record = ThroughObjectStream(std::move(record), &why);
  ASSERT_NE(record, nullptr) << why;
  CheckRecord(*record);
}

TEST(ModelConversion, DamagedFilesConvertOrAreRefused) {
  const std::vector<Seed> seeds = Seeds();
  for (const Seed& seed : seeds) {
    models::Scene scene;
    ASSERT_EQ(seed.read(seed.data, scene, nullptr), ModelResult::Ok);
    // Truncations in steps of 3 bytes, from empty up to at most the step below the full length.
    for (size_t n = 0; n < seed.data.size(); n += 3) {
      Exercise(seed, std::vector<uint8_t>(seed.data.begin(), seed.data.begin() + ptrdiff_t(n)));
      // A fatal failure in Exercise only leaves that helper; this stops the test and reports the
      // cut length.
      if (HasFatalFailure()) FAIL() << "cut to " << n;
    }
  }
  // A fixed start state makes the 3000 rounds identical on every run, so a reported round can be
  // replayed.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Returns the top 31 bits of the 64-bit state.
    return uint32_t(state >> 33);
  };
  for (int round = 0; round < 3000; ++round) {
    const Seed& seed = seeds[next() % seeds.size()];
    std::vector<uint8_t> data = seed.data;
    // One to three bytes overwritten at random positions, which may repeat.
    for (int e = 1 + int(next() % 3); e > 0; --e) data[next() % data.size()] = uint8_t(next());
    Exercise(seed, data);
    if (HasFatalFailure()) FAIL() << "round " << round;
  }
}

// Meshes the converter cannot hold in 16-bit indices are refused, not cut.
TEST(ModelConversion, OversizedMeshesAreRefused) {
  models::Scene scene;
  models::Frame frame;
  frame.name = "big";
  models::Mesh mesh;
  // 70000 positions exceed what 16-bit indices can reach, even though the face uses only three of
  // them.
  mesh.positions.resize(70000);
  mesh.faceSizes = {3};
  mesh.faceIndices = {0, 1, 69999};
  frame.meshes.push_back(mesh);
  scene.root.children.push_back(frame);
  std::string why;
  EXPECT_EQ(ConvertScene(scene, &why), nullptr);
  EXPECT_NE(why.find("65,535"), std::string::npos) << why;
  // A face list pointing outside the positions.
  scene.root.children[0].meshes[0].positions.resize(3);
  // Cleared so the non-empty check cannot pass on the earlier message.
  why.clear();
  EXPECT_EQ(ConvertScene(scene, &why), nullptr);
  EXPECT_FALSE(why.empty());
  // No frames at all.
  EXPECT_EQ(ConvertScene(models::Scene{}, &why), nullptr);
}

}  // namespace
}  // namespace zarvo::objects
