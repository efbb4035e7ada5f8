// Terrain commands: geometry counts, heights, tile coordinates, scrolling, errors and reset.
#include <gtest/gtest.h>

#include "core/engine.h"
#include "images/image_lookups.h"
#include "platform/gfx/device.h"
#include "support/engine_fixture.h"
#include "terrain/terrain_state.h"
#include "zarvo/camera.h"
#include "zarvo/terrain.h"

namespace zarvo::test {
namespace {

class TerrainTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(StartEngine(0, 640, 480), 0);
  }
  terrain::TerrainRecord& Record(int id) { return *terrain::State().terrains.Find(id); }
};

TEST_F(TerrainTest, ATenByTenTerrainAndTheAutoCamera) {
  CreateTerrain(1, 100, 100, 10, 10);
  ASSERT_EQ(errorCode(), 0);
  terrain::TerrainRecord& t = Record(1);
  // Each tile has its own four vertices and two triangles, so 10 x 10 tiles give 400 vertices and
  // 200 triangles, that is 600 indices in one chunk.
  EXPECT_EQ(t.vertices.size(), 400u);
  ASSERT_EQ(t.chunks.size(), 1u);
  EXPECT_EQ(t.chunks[0].triangles * 3, 600u);
  EXPECT_EQ(GetTerrainWireframe(1), 1);
  EXPECT_EQ(TerrainHasTexture(1), 0);
  // Tile (1, 2) spans x 10..20 and depth 20..30; its corners in order with their coordinates.
  const terrain::TerrainVertex* v = &t.vertices[(1 + 2 * 10) * 4];
  // A tile's vertices start at (x + z x tiles across) x 4, so tile (1, 2) starts at vertex 84; y
  // holds the depth across the grid.
  const float expected[4][4] = {{10, 20, 0, 1}, {10, 30, 0, 0}, {20, 30, 1, 0}, {20, 20, 1, 1}};
  for (int c = 0; c < 4; ++c) {
    EXPECT_FLOAT_EQ(v[c].x, expected[c][0]);
    EXPECT_FLOAT_EQ(v[c].y, expected[c][1]);
    EXPECT_FLOAT_EQ(v[c].u, expected[c][2]);
    EXPECT_FLOAT_EQ(v[c].v, expected[c][3]);
    EXPECT_EQ(v[c].diffuse, 0x80FFFFFFu);
    // Every vertex starts half-alpha white with an upright normal, which the vertex stores as nz
    // -1 (see the refresh test for the axis swap).
    EXPECT_FLOAT_EQ(v[c].nz, -1.0f);
  }
  // The camera placed for the first terrain sits at (50, 10, -10); an angle of 9.462 degrees is
  // atan(10 / 60), a pitch from there down to the grid's centre (50, 0, 50).
  EXPECT_FLOAT_EQ(GetCameraPositionX(), 50.0f);
  EXPECT_FLOAT_EQ(GetCameraPositionY(), 10.0f);
  EXPECT_FLOAT_EQ(GetCameraPositionZ(), -10.0f);
  EXPECT_NEAR(GetCameraAngleX(), 9.462321f, 2e-4f);
  EXPECT_FLOAT_EQ(GetCameraAngleY(), 0.0f);
}

TEST_F(TerrainTest, LargeGridsAreCutIntoChunksOfWholeTiles) {
  CreateTerrain(1, 2000, 2000, 200, 200);
  terrain::TerrainRecord& t = Record(1);
  // 21,844 triangles are 10,922 whole tiles, 65,532 indices: the most whole tiles under 65,536
  // indices. The last chunk keeps the remaining 14,468.
  ASSERT_EQ(t.chunks.size(), 4u);  // 80000 triangles
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t.chunks[i].triangles, 21844u);
  EXPECT_EQ(t.chunks[3].triangles, 80000u - 3 * 21844u);
  // Chunks follow one another with no gap, so each starts where the one before ended.
  EXPECT_EQ(t.chunks[1].firstTriangle, 21844u);
}

TEST_F(TerrainTest, GroundHeightFollowsTheTileDiagonal) {
  CreateTerrain(1, 100, 100, 10, 10);
  SetTerrainPointHeight(1, 3, 3, 4);  // h11 of tile (2, 2)
  // Points run from 0 to the tile count inclusive, so (10, 10) is the far corner of a 10 x 10
  // grid.
  SetTerrainPointHeight(1, 10, 10, 7);
  struct Case {
    float x, z, height;
  };
  const Case cases[] = {
      {30, 30, 4},    // on a grid point
      {25, 25, 2},    // the tile's centre lies on the diagonal
      {28, 22, 0.8f},  // below the diagonal: h00 + (h10-h00) dx + (h11-h10) dz = 0.2 * 4
      {22, 28, 0.8f},  // above it: h00 + (h01-h00) dz + (h11-h01) dx
      {100, 100, 7},  // the far corner
  };
  for (const Case& c : cases) EXPECT_NEAR(GetTerrainGroundHeight(1, c.x, c.z), c.height, 1e-5f) << c.x << "," << c.z;
  EXPECT_FLOAT_EQ(GetTerrainPointHeight(1, 3, 3), 4.0f);
}

TEST_F(TerrainTest, TileImagesMapToAtlasCells) {
  images::MakeImage(7, 256, 128);
  CreateTerrain(1, 100, 100, 2, 2);
  // A 4 x 2 atlas on the image gives 8 cells; setting a texture also turns the wireframe off.
  SetTerrainTexture(1, 7, 4, 2);
  ASSERT_EQ(errorCode(), 0);
  EXPECT_EQ(GetTerrainWireframe(1), 0);
  EXPECT_EQ(GetTerrainTileCount(1), 8);
  // Cells are counted from 1 in rows of 4, so image 6 is column 1 of row 1.
  SetTerrainTileImage(1, 1, 0, 6);
  // Tile images reach the vertices only when the terrain is refreshed.
  RefreshTerrain(1);
  const terrain::TerrainVertex* v = &Record(1).vertices[1 * 4];
  // Image 6: column 1, row 1: u 0.25 to 0.5, v 0.5 to 1.0.
  EXPECT_FLOAT_EQ(v[0].u, 0.25f);
  EXPECT_FLOAT_EQ(v[0].v, 1.0f);
  EXPECT_FLOAT_EQ(v[1].v, 0.5f);
  EXPECT_FLOAT_EQ(v[2].u, 0.5f);
  EXPECT_FLOAT_EQ(Record(1).vertices[0].u, 0.0f);  // the other tiles show image 1
  // The inset moves each cell edge inward, by 0.01 in u and 0.02 in v: 0.25 becomes 0.26 and 1.0
  // becomes 0.98.
  SetTerrainTileInset(1, 0.01f, 0.02f);
  RefreshTerrain(1);
  EXPECT_FLOAT_EQ(v[0].u, 0.26f);
  EXPECT_FLOAT_EQ(v[0].v, 0.98f);
}

TEST_F(TerrainTest, TextureSizesAreRoundedUpToPowersOfTwo) {
  // 300 rounds up to 512 and 100 to 128.
  images::MakeImage(3, 300, 100);
  CreateTerrain(1, 10, 10, 1, 1);
  SetTerrainTexture(1, 3, 1, 1);
  gfx::SurfaceDesc desc;
  ASSERT_NE(images::GetImageTexture(3), nullptr);
  images::GetImageTexture(3)->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 512u);
  EXPECT_EQ(desc.Height, 128u);
  EXPECT_EQ(TerrainHasTexture(1), 1);
}

TEST_F(TerrainTest, HeightsAndNormalsReachTheVerticesAtRefresh) {
  CreateTerrain(1, 10, 10, 2, 2);
  SetTerrainPointHeight(1, 1, 1, 3);
  SetTerrainPointNormal(1, 1, 1, 0.6f, 0.8f, 0);
  const terrain::TerrainRecord& t = Record(1);
  // Setting a height changes only the stored point; until the refresh the vertex still holds 0.
  EXPECT_FLOAT_EQ(t.vertices[2].z, 0.0f);
  RefreshTerrain(1);
  // Point (1, 1) is corner v2 of tile (0, 0), v3 of (0, 1), v0 of (1, 1) and v1 of (1, 0).
  const int corners[4] = {0 * 4 + 2, 2 * 4 + 3, 3 * 4 + 0, 1 * 4 + 1};
  for (int c : corners) {
    // Vertex z holds the negated height and the normal's y goes to nz, also negated: height 3
    // gives z -3, and normal (0.6, 0.8, 0) gives (0.6, 0, -0.8).
    EXPECT_FLOAT_EQ(t.vertices[size_t(c)].z, -3.0f);
    EXPECT_FLOAT_EQ(t.vertices[size_t(c)].nx, 0.6f);
    EXPECT_FLOAT_EQ(t.vertices[size_t(c)].ny, 0.0f);
    EXPECT_FLOAT_EQ(t.vertices[size_t(c)].nz, -0.8f);
  }
}

TEST_F(TerrainTest, ScrollingForwardThenBackGivesTheHeightsBack) {
  CreateTerrain(1, 40, 40, 4, 4);
  for (int z = 0; z <= 4; ++z)
    for (int x = 0; x <= 4; ++x) SetTerrainPointHeight(1, x, z, float(x + 10 * (z % 4)));  // rows 0 and 4 match
  // The far row repeats row 0, so scrolling wraps over four rows: row 0 takes row 3, whose height
  // at x 2 is 2 + 10 x 3 = 32.
  ScrollTerrainForward(1);
  EXPECT_FLOAT_EQ(GetTerrainPointHeight(1, 2, 1), 2.0f);   // row 1 took row 0
  EXPECT_FLOAT_EQ(GetTerrainPointHeight(1, 2, 0), 32.0f);  // row 0 took row 3
  ScrollTerrainBack(1);
  for (int z = 0; z <= 4; ++z)
    for (int x = 0; x <= 4; ++x) EXPECT_FLOAT_EQ(GetTerrainPointHeight(1, x, z), float(x + 10 * (z % 4)));
  // Scrolling right gives point (1, 0) the height of (0, 0), which is 0; scrolling left gives back
  // 1.
  ScrollTerrainRight(1);
  EXPECT_FLOAT_EQ(GetTerrainPointHeight(1, 1, 0), 0.0f);
  ScrollTerrainLeft(1);
  EXPECT_FLOAT_EQ(GetTerrainPointHeight(1, 1, 0), 1.0f);
}

TEST_F(TerrainTest, ScrollingBackKeepsTheTileImagesOfTheLastRow) {
  images::MakeImage(7, 64, 64);
  CreateTerrain(1, 20, 20, 2, 2);
  SetTerrainTexture(1, 7, 2, 2);
  SetTerrainTileImage(1, 0, 0, 3);
  // After one step back, the image set on tile (0, 0) is found at (0, 1), and row 0 shows image 1
  // again.
  ScrollTerrainBack(1);
  EXPECT_EQ(Record(1).Point(0, 1).tile, 3);
  EXPECT_EQ(Record(1).Point(0, 0).tile, 1);
}

TEST_F(TerrainTest, Errors) {
  CreateTerrain(1, 10, 10, 2, 2);
  struct Case {
    void (*run)();
    int code;
  };
  const Case cases[] = {
      {[] { CreateTerrain(0, 10, 10, 1, 1); }, 7010},
      {[] { CreateTerrain(1, 10, 10, 1, 1); }, 7009},
      {[] { CreateTerrain(2, 0, 10, 1, 1); }, 7011},
      {[] { CreateTerrain(2, 10, 10, 0, 1); }, 7012},
      {[] { CreateTerrain(2, 0.5f, 10, 1, 1); }, 7015},
      {[] { RefreshTerrain(5); }, 7013},
      {[] { GetTerrainPositionX(0); }, 7006},
      {[] { GetTerrainPositionX(5); }, 7008},
      {[] { SetTerrainPointHeight(1, 3, 0, 1); }, 7017},
      {[] { SetTerrainTileImage(1, 2, 0, 1); }, 7017},
      {[] { SetTerrainTileImage(1, 0, 0, 2); }, 7016},
      {[] { SetTerrainTexture(1, 0, 1, 1); }, 501},
      {[] { SetTerrainTexture(1, 99, 1, 1); }, 502},
      {[] { StoreTerrainPositionInVector(44, 1); }, 7801},
  };
  for (const Case& c : cases) {
    // The error is cleared before each case so that a code cannot carry over from the case before.
    clearError();
    c.run();
    EXPECT_EQ(errorCode(), c.code);
  }
  clearError();
  // On a 2 x 2 grid, x 3 is off the grid (7017), while point 2 is the last one on it.
  SetTerrainPointHeight(1, 2, 2, 5);  // the far point is on the grid
  EXPECT_EQ(errorCode(), 0);
  // None of the failed creates left terrain 2 behind.
  EXPECT_EQ(TerrainExists(2), 0);
}

TEST_F(TerrainTest, NoTerrainSurvivesADeviceReset) {
  CreateTerrain(1, 10, 10, 2, 2);
  auto& hooks = GetModuleHooks();
  // Calling the terrain module's device hook with 0 and then 1 removes the terrain, so terrains
  // have to be created again after it.
  hooks.Module(ModuleId::Terrain).RefreshD3D(0);
  hooks.Module(ModuleId::Terrain).RefreshD3D(1);
  EXPECT_EQ(TerrainExists(1), 0);
}

}  // namespace
}  // namespace zarvo::test
