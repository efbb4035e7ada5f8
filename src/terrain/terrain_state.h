// The terrain module's records, its one state object and what its source files share.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/idlist.h"
#include "platform/gfx/resources.h"
#include "platform/mathx/mathx.h"
#include "zarvo/errors.h"

namespace zarvo {
struct CoreData;
}  // namespace zarvo

namespace zarvo::terrain {

constexpr int kMaxTerrainId = 22000000;
constexpr uint32_t kTerrainFvf = 0x152;  // XYZ | NORMAL | DIFFUSE | TEX1
constexpr uint32_t kTrianglesPerChunk = 21844;

constexpr ErrorCode kErrorQueryNumber = kObjectNumberIllegal;
constexpr ErrorCode kErrorQueryMissing = kObjectNotFound;
constexpr ErrorCode kErrorTerrainExists = kTerrainAlreadyExists;
constexpr ErrorCode kErrorTerrainNumber = kTerrainNumberIllegal;
constexpr ErrorCode kErrorTerrainSize = kTerrainSizeIllegal;
constexpr ErrorCode kErrorTerrainTiles = kTerrainTilesIllegal;
constexpr ErrorCode kErrorTerrainMissing = kTerrainNotFound;
constexpr ErrorCode kErrorTerrainBuild = kTerrainNotBuilt;
constexpr ErrorCode kErrorTileImage = kTerrainTileImageIllegal;
constexpr ErrorCode kErrorGridPosition = kTerrainPointIllegal;
constexpr ErrorCode kErrorVectorMissing = kVectorNotFound;
constexpr ErrorCode kErrorImageNumber = kImageNumberIllegal;
constexpr ErrorCode kErrorImageMissing = kImageNotFound;

// One vertex as the device reads it: 36 bytes.
struct TerrainVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(TerrainVertex) == 36);

struct GridPoint {
  float height = 0.0f;
  int32_t tile = 0;                  // image of the tile whose first corner this is
  float normal[3] = {0.0f, 0.0f, -1.0f};  // grid space: world (nx, ny, nz) as (nx, nz, -ny)
};

struct IndexChunk {
  std::unique_ptr<gfx::IndexBuffer> buffer;
  uint32_t firstTriangle = 0;
  uint32_t triangles = 0;
};

// Tiles in one culling block: a run of tiles in one row, so that skipping blocks keeps the
// order the remaining triangles are drawn in (blending and depth ties see no difference).
constexpr int kCullBlockTiles = 16;

struct BlockBounds {
  float lo[3], hi[3];  // grid space, over the block's vertices
};

struct TerrainRecord {
  int id = 0;
  int width = 0, depth = 0;  // truncated to whole units
  int tilesX = 0, tilesZ = 0;
  std::vector<GridPoint> points;       // (tilesX + 1) x (tilesZ + 1), row by row
  std::vector<TerrainVertex> vertices;  // four per tile, tile by tile
  std::unique_ptr<gfx::VertexBuffer> vertexBuffer;
  std::vector<IndexChunk> chunks;
  std::vector<BlockBounds> blocks;  // row by row, ceil(tilesX / kCullBlockTiles) a row

  mathx::Matrix world = mathx::MatrixIdentity();
  mathx::Vector3 position;
  mathx::Vector3 angles{90.0f, 0.0f, 0.0f};
  float scale = 1.0f;

  int image = 0;  // the texture is looked up by image each draw: it follows resizes and deletes
  int divideAcross = 1, divideDown = 1;

  int textureFilter = 2;
  int ghostMode = 0;
  int textureAddressing = 1;
  int mipFilter = 2;
  bool wireframe = true;
  bool lighting = true;
  bool cull = true;
  bool transparency = false;
  bool depthTest = true;
  bool fog = true;
  bool ambient = true;
  bool ghost = false;
  bool drawLast = false;
  float insetU = 0.0f, insetV = 0.0f;

  GridPoint& Point(int x, int z) { return points[size_t(x) + size_t(z) * size_t(tilesX + 1)]; }
  const GridPoint& Point(int x, int z) const { return points[size_t(x) + size_t(z) * size_t(tilesX + 1)]; }
};

struct TerrainState {
  IdList<TerrainRecord> terrains;
  gfx::Device* device = nullptr;
  CoreData* core = nullptr;
  std::vector<bool> visibleBlocks;  // the draw's scratch, kept so that a frame allocates nothing
};

TerrainState& State();

// Commands' checks: number (7010 / 7006 for the position queries), existence (7013 / 7008).
TerrainRecord* Checked(int id, bool positionQuery = false);

// Builds the geometry of a new terrain; false after showing the failure's message.
bool BuildGeometry(TerrainRecord& t);
void RefreshVertices(TerrainRecord& t);
void RebuildWorld(TerrainRecord& t);
// Texture coordinates of a tile image: corners v0..v3 as (u, v) pairs.
void TileCoordinates(const TerrainRecord& t, int tile, float uv[4][2]);
float GroundHeight(const TerrainRecord& t, float x, float z);

void DrawTerrains(int pass);

}  // namespace zarvo::terrain
