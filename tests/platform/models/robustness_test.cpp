// Hostile input: small valid files of every kind we read, cut at every length and mutated
// byte by byte, are read or refused -- never a crash, a read outside the data (the sanitizer
// build catches those: every cut is a copy of exactly its length) or a huge allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "model_builders.h"
#include "platform/models/model_files.h"
#include "xfile_samples.h"

// The largest single allocation while watching: a reader that trusts a count in the file
// would ask for far more than these small files could ever need.
namespace {
std::atomic<bool> g_watch{false};
std::atomic<size_t> g_largest{0};
}  // namespace

// malloc and free behind the replaced operators; GCC cannot see that they pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n) {
  if (g_watch.load(std::memory_order_relaxed)) {
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {
    }
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace zarvo::models {
namespace {

enum class Kind { X, Md2, Md3, Mdl };

struct Seed {
  Kind kind;
  std::vector<uint8_t> data;
};

std::vector<Seed> Seeds() {
  const std::string text = test::kSkinnedX;
  const std::vector<uint8_t> xtext(text.begin(), text.end());
  const std::vector<uint8_t> xbin = test::TextXToBinary(text);
  std::vector<Seed> seeds{{Kind::X, xtext},
                          {Kind::X, xbin},
                          {Kind::X, test::CompressX(xbin, 256)},
                          {Kind::X, test::TextXToBinary(text, 8)}};
  seeds.push_back({Kind::Md2, test::BuildMd2(8, 8, {"s.pcx"}, {0, 0, 8, 0, 8, 8}, {0, 1, 2, 0, 1, 2},
                                             {{{1, 1, 1}, {0, 0, 0}, "a", {0, 0, 0, 0, 9, 0, 0, 0, 0, 9, 0, 0}},
                                              {{2, 2, 2}, {1, 1, 1}, "b", {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}}},
                                             3)});
  test::Md3Surface s{
      "s", {"t.tga"}, {0, 1, 2}, {0, 0, 1, 0, 0, 1}, {std::vector<int16_t>(12, 64), std::vector<int16_t>(12, 32)}};
  seeds.push_back({Kind::Md3, test::BuildMd3({"f0", "f1"},
                                             {{{"tag", {1, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}},
                                              {{"tag", {4, 5, 6}, {1, 0, 0, 0, 1, 0, 0, 0, 1}}}},
                                             {s, s})});
  const float scale[3] = {1, 1, 1}, move[3] = {0, 0, 0};
  for (bool groups : {false, true}) {
    seeds.push_back(
        {Kind::Mdl,
         test::BuildMdl(2, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}}, groups, {0, 0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 1, 2},
                        {{"a", {0, 0, 0, 0, 1, 1, 1, 0, 2, 2, 2, 0}}, {"b", {3, 3, 3, 0, 4, 4, 4, 0, 5, 5, 5, 0}}},
                        groups, scale, move)});
  }
  return seeds;
}

ModelResult ReadAs(Kind kind, const std::vector<uint8_t>& data, Scene& s) {
  switch (kind) {
    case Kind::X:
      return ReadXFile(data, s);
    case Kind::Md2:
      return ReadMd2(data, s);
    case Kind::Md3:
      return ReadMd3(data, s);
    case Kind::Mdl:
      return ReadMdl(data, s);
  }
  return ModelResult::InvalidData;
}

// What a successful read returns must hang together: indices inside their arrays.
void CheckConsistent(const Frame& f) {
  for (const Mesh& m : f.meshes) {
    size_t corners = 0;
    for (uint32_t n : m.faceSizes) corners += n;
    ASSERT_EQ(corners, m.faceIndices.size());
    for (uint32_t i : m.faceIndices) ASSERT_LT(i, m.positions.size());
    if (!m.normalIndices.empty()) {
      ASSERT_EQ(m.normalIndices.size(), corners);
      for (uint32_t i : m.normalIndices) ASSERT_LT(i, m.normals.size());
    }
    if (!m.texCoordIndices.empty()) {
      ASSERT_EQ(m.texCoordIndices.size(), corners);
      for (uint32_t i : m.texCoordIndices) ASSERT_LT(i, m.texCoords.size());
    }
    for (uint32_t i : m.faceMaterials) ASSERT_LT(i, std::max<size_t>(m.materials.size(), 1));
    for (const SkinWeights& w : m.skinWeights) {
      ASSERT_EQ(w.vertices.size(), w.weights.size());
      for (uint32_t i : w.vertices) ASSERT_LT(i, m.positions.size());
    }
    for (const MorphFrame& mf : m.morphFrames) ASSERT_EQ(mf.positions.size(), m.positions.size());
  }
  for (const Frame& c : f.children) CheckConsistent(c);
}

void Exercise(Kind kind, const std::vector<uint8_t>& data) {
  Scene s;
  if (ReadAs(kind, data, s) == ModelResult::Ok) CheckConsistent(s.root);
}

class ModelRobustness : public ::testing::Test {
 protected:
  void SetUp() override {
    g_largest = 0;
    g_watch = true;
  }
  void TearDown() override {
    g_watch = false;
    // The seeds are a few kilobytes; nothing read from them needs a megabyte at once.
    EXPECT_LT(g_largest.load(), size_t(1) << 20);
  }
};

TEST_F(ModelRobustness, SeedsRead) {
  for (const Seed& seed : Seeds()) {
    Scene s;
    EXPECT_EQ(ReadAs(seed.kind, seed.data, s), ModelResult::Ok) << int(seed.kind) << " " << seed.data.size();
  }
}

TEST_F(ModelRobustness, EveryTruncation) {
  for (const Seed& seed : Seeds()) {
    for (size_t n = 0; n < seed.data.size(); ++n) {
      const std::vector<uint8_t> cut(seed.data.begin(), seed.data.begin() + long(n));
      Exercise(seed.kind, cut);
      if (HasFatalFailure()) FAIL() << "seed " << int(seed.kind) << " cut to " << n;
    }
  }
}

TEST_F(ModelRobustness, DeterministicMutations) {
  const std::vector<Seed> seeds = Seeds();
  uint64_t state = 0x243F6A8885A308D3ull;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return uint32_t(state >> 33);
  };
  const uint8_t interesting[] = {0x00, 0x01, 0x02, 0x03, 0x7F, 0x80, 0xFE, 0xFF, '{', '}', ';', ',', '"', '-'};
  for (int round = 0; round < 6000; ++round) {
    const Seed& seed = seeds[next() % seeds.size()];
    std::vector<uint8_t> data = seed.data;
    const int edits = 1 + int(next() % 4);
    for (int e = 0; e < edits; ++e) {
      // Mostly the first bytes, where headers keep counts and offsets.
      const size_t limit = (next() & 1) ? std::min<size_t>(data.size(), 200) : data.size();
      const size_t pos = next() % limit;
      data[pos] = (next() & 1) ? uint8_t(next()) : interesting[next() % sizeof(interesting)];
    }
    Exercise(seed.kind, data);
    if (HasFatalFailure()) FAIL() << "round " << round;
  }
}

}  // namespace
}  // namespace zarvo::models
