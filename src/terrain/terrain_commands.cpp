// The terrain commands.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "camera/camera_services.h"
#include "core/errors.h"
#include "images/image_lookups.h"
#include "maths/vector_services.h"
#include "terrain/terrain_state.h"
#include "zarvo/terrain.h"

namespace zarvo::terrain {
namespace {

// The points form a (tilesX + 1) × (tilesZ + 1) grid, so the upper bounds are inclusive here but
// exclusive for tiles.
bool PointInGrid(const TerrainRecord& t, int x, int z) {
  if (x >= 0 && x <= t.tilesX && z >= 0 && z <= t.tilesZ) return true;
  RaiseRuntimeError(kErrorGridPosition);
  return false;
}

bool TileInGrid(const TerrainRecord& t, int x, int z) {
  if (x >= 0 && x < t.tilesX && z >= 0 && z < t.tilesZ) return true;
  RaiseRuntimeError(kErrorGridPosition);
  return false;
}

// Tile numbers are one-based cells of the divideAcross × divideDown atlas.
bool TileImageInAtlas(const TerrainRecord& t, int tile) {
  if (tile >= 1 && tile <= t.divideAcross * t.divideDown) return true;
  RaiseRuntimeError(kErrorTileImage);
  return false;
}

// Rounds up to a power of two, for example 100 to 128. Values above 4096 come back unchanged, and
// 0 or negatives give 1.
int PowerOfTwo(int v) {
  if (v > 4096) return v;
  int p = 1;
  while (p < v) p *= 2;
  return p;
}

bool VectorPresent(int vector) {
  if (maths::VectorExists(vector)) return true;
  RaiseRuntimeError(kErrorVectorMissing);
  return false;
}

// Moves every point by (dx, dz) with wrap-around, so that the far edge keeps matching the near
// one: the edge row (or column) takes the one next to the opposite edge.
void Scroll(TerrainRecord& t, int dx, int dz) {
  // Reads come from this pre-scroll copy, so points written earlier in the loop do not feed later
  // ones.
  const std::vector<GridPoint> old = t.points;
  const int w = t.tilesX, d = t.tilesZ;
  for (int z = 0; z <= d; ++z)
    for (int x = 0; x <= w; ++x) {
      int sx = x - dx, sz = z - dz;
      // Forward (dz = 1): row 0 takes old row d - 1. Back (dz = -1): row d takes old row 1.
      if (sx < 0) sx = w - 1;
      // Scrolling left (dx = -1) with w = 4: column 4 reads old column 1.
      if (sx > w) sx = 1;
      if (sz < 0) sz = d - 1;
      if (sz > d) sz = 1;
      // The clamps keep the index inside the grid for any case the wrap rules leave.
      sx = std::max(0, std::min(w, sx));
      sz = std::max(0, std::min(d, sz));
      GridPoint& p = t.Point(x, z);
      // Points are stored row by row, w + 1 to a row.
      const GridPoint& from = old[size_t(sx) + size_t(sz) * size_t(w + 1)];
      p.height = from.height;
      std::copy(from.normal, from.normal + 3, p.normal);
      // Tiles wrap over the tiles, not over the points: the last row of tiles scrolled back
      // takes the first row's images rather than the none of the edge points.
      if (x < w && z < d) {
        // Plain modulo wrap over the tiles. With w = 4 and dx = 1, x = 0 gives (-1 % 4 + 4) % 4 =
        // 3.
        const int tx = ((x - dx) % w + w) % w, tz = ((z - dz) % d + d) % d;
        p.tile = old[size_t(tx) + size_t(tz) * size_t(w + 1)].tile;
      }
    }
}

}  // namespace
}  // namespace zarvo::terrain

namespace zarvo {
using namespace terrain;

void CreateTerrain(int id, float width, float depth, int tilesX, int tilesZ) {
  if (id < 1 || id > kMaxTerrainId) return RaiseRuntimeError(kErrorTerrainNumber);
  TerrainState& s = State();
  if (s.terrains.Find(id)) return RaiseRuntimeError(kErrorTerrainExists);
  if (!(width > 0.0f) || !(depth > 0.0f)) return RaiseRuntimeError(kErrorTerrainSize);
  if (tilesX <= 0 || tilesZ <= 0) return RaiseRuntimeError(kErrorTerrainTiles);
  auto t = std::make_unique<TerrainRecord>();
  t->id = id;
  // Sizes beyond the int range would not truncate to a usable grid.
  t->width = width < 2.0e9f ? int(width) : 0;
  t->depth = depth < 2.0e9f ? int(depth) : 0;
  t->tilesX = tilesX;
  t->tilesZ = tilesZ;
  // On a failed build the record is discarded and nothing is added.
  if (!BuildGeometry(*t)) return RaiseRuntimeError(kErrorTerrainBuild);
  TerrainRecord& r = *s.terrains.AddOrReplace(id, std::move(t));
  RebuildWorld(r);
  // The camera gets the centre and a tenth of width plus depth. A 100 × 100 terrain gives (50, 0,
  // 50) and 20.
  camera::NotifyModelCreated(width * 0.5f, 0.0f, depth * 0.5f, (width + depth) / 10.0f);
}

void DestroyTerrain(int id) {
  if (Checked(id)) State().terrains.Remove(id);
}

int TerrainExists(int id) {
  if (id < 1 || id > kMaxTerrainId) {
    RaiseRuntimeError(kErrorTerrainNumber);
    return 0;
  }
  return State().terrains.Find(id) ? 1 : 0;
}

void SetTerrainTexture(int id, int image, int across, int down) {
  TerrainRecord* t = Checked(id);
  if (!t) return;
  if (image < 1 || image > kMaxTerrainId) return RaiseRuntimeError(kErrorImageNumber);
  if (!images::GetImageTexture(image)) return RaiseRuntimeError(kErrorImageMissing);
  // A zero divide returns before the terrain or the image is touched.
  if (across == 0 || down == 0) return;
  const int w = images::GetImageWidth(image), h = images::GetImageHeight(image);
  const int pw = PowerOfTwo(w), ph = PowerOfTwo(h);
  // The image texture is resized up to powers of two, for example 300 × 200 to 512 × 256.
  if (pw != w || ph != h) images::ResizeImageTexture(image, pw, ph);
  t->image = image;
  t->divideAcross = across;
  t->divideDown = down;
  if (across < 1 || down < 1) RuntimeErrorMessage("Invalid texture divide");
  t->wireframe = false;
  // Every tile is set to atlas cell 1 and wireframe is turned off before the vertices are
  // refreshed.
  for (int z = 0; z < t->tilesZ; ++z)
    for (int x = 0; x < t->tilesX; ++x) t->Point(x, z).tile = 1;
  RefreshVertices(*t);
}

void SetTerrainPointHeight(int id, int x, int z, float height) {
  TerrainRecord* t = Checked(id);
  if (t && PointInGrid(*t, x, z)) t->Point(x, z).height = height;
}

float GetTerrainPointHeight(int id, int x, int z) {
  TerrainRecord* t = Checked(id);
  return t && PointInGrid(*t, x, z) ? t->Point(x, z).height : 0.0f;
}

void SetTerrainPointNormal(int id, int x, int z, float nx, float ny, float nz) {
  TerrainRecord* t = Checked(id);
  if (!t || !PointInGrid(*t, x, z)) return;
  float* n = t->Point(x, z).normal;
  // Stored in the order nx, nz, -ny.
  n[0] = nx, n[1] = nz, n[2] = -ny;
}

void SetTerrainTileImage(int id, int x, int z, int tile) {
  TerrainRecord* t = Checked(id);
  if (t && TileInGrid(*t, x, z) && TileImageInAtlas(*t, tile)) t->Point(x, z).tile = tile;
}

void FlattenTerrain(int id, float height, int tile) {
  TerrainRecord* t = Checked(id);
  if (!t || !TileImageInAtlas(*t, tile)) return;
  // Every point, edge rows included, gets the height; tiles are set only for the tilesX × tilesZ
  // cells.
  for (GridPoint& p : t->points) p.height = height;
  for (int z = 0; z < t->tilesZ; ++z)
    for (int x = 0; x < t->tilesX; ++x) t->Point(x, z).tile = tile;
}

void RandomizeTerrainHeights(int id, int range) {
  TerrainRecord* t = Checked(id);
  if (!t) return;
  // Heights are whole numbers from 0 to range - 1. A range of 0 or less flattens everything to 0.
  for (GridPoint& p : t->points) p.height = range > 0 ? float(std::rand() % range) : 0.0f;
}

void RefreshTerrain(int id) {
  if (TerrainRecord* t = Checked(id)) RefreshVertices(*t);
}

void SetTerrainPosition(int id, float x, float y, float z) {
  TerrainRecord* t = Checked(id);
  if (!t) return;
  t->position = {x, y, z};
  // The world placement is rebuilt before the vertices are refreshed.
  RebuildWorld(*t);
  RefreshVertices(*t);
}

void SetTerrainPositionFromVector(int id, int vector) {
  TerrainRecord* t = Checked(id);
  if (!t || !VectorPresent(vector)) return;
  mathx::Vector3 v;
  maths::GetVector3(&v, vector);
  SetTerrainPosition(id, v.x, v.y, v.z);
}

void StoreTerrainPositionInVector(int vector, int id) {
  TerrainRecord* t = Checked(id);
  if (!t || !VectorPresent(vector)) return;
  zarvo::SetVector3(vector, t->position.x, t->position.y, t->position.z);
}

float GetTerrainPositionX(int id) { const TerrainRecord* t = Checked(id, true); return t ? t->position.x : 0.0f; }
float GetTerrainPositionY(int id) { const TerrainRecord* t = Checked(id, true); return t ? t->position.y : 0.0f; }
float GetTerrainPositionZ(int id) { const TerrainRecord* t = Checked(id, true); return t ? t->position.z : 0.0f; }

float GetTerrainGroundHeight(int id, float x, float z) {
  const TerrainRecord* t = Checked(id);
  return t ? GroundHeight(*t, x, z) : 0.0f;
}

int GetTerrainTileCount(int id) {
  const TerrainRecord* t = Checked(id);
  return t ? t->divideAcross * t->divideDown : 0;
}

int TerrainHasTexture(int id) {
  const TerrainRecord* t = Checked(id);
  return t && t->image != 0 && images::GetImageTexture(t->image) ? 1 : 0;
}

int GetTerrainWireframe(int id) {
  const TerrainRecord* t = Checked(id);
  return t && t->wireframe ? 1 : 0;
}

void ScrollTerrainForward(int id) {
  if (TerrainRecord* t = Checked(id)) Scroll(*t, 0, 1);
}
void ScrollTerrainBack(int id) {
  if (TerrainRecord* t = Checked(id)) Scroll(*t, 0, -1);
}
void ScrollTerrainLeft(int id) {
  if (TerrainRecord* t = Checked(id)) Scroll(*t, -1, 0);
}
void ScrollTerrainRight(int id) {
  if (TerrainRecord* t = Checked(id)) Scroll(*t, 1, 0);
}

void ShowTerrainWireframe(int id) {
  if (TerrainRecord* t = Checked(id)) t->wireframe = true;
}
void HideTerrainWireframe(int id) {
  if (TerrainRecord* t = Checked(id)) t->wireframe = false;
}

void SetTerrainGhost(int id, int mode) {
  if (TerrainRecord* t = Checked(id)) {
    // Ghost mode also sets drawLast, and clearing the ghost clears it again.
    t->ghost = true;
    t->ghostMode = mode;
    t->drawLast = true;
  }
}

void ClearTerrainGhost(int id) {
  if (TerrainRecord* t = Checked(id)) {
    t->ghost = false;
    t->drawLast = false;
  }
}

void SetTerrainDrawLast(int id, int flag) {
  // Only exactly 1 enables it.
  if (TerrainRecord* t = Checked(id)) t->drawLast = flag == 1;
}

void SetTerrainRenderFlags(int id, int wireframe, int transparency, int cull, int filter, int lighting, int fog,
                           int ambient) {
  TerrainRecord* t = Checked(id);
  if (!t) return;
  t->wireframe = wireframe == 1;
  t->transparency = transparency == 1;
  t->cull = cull == 1;
  t->textureFilter = filter;
  t->lighting = lighting == 1;
  t->fog = fog == 1;
  t->ambient = ambient == 1;
}

void SetTerrainTextureAddressing(int id, int mode, int mipFilter) {
  TerrainRecord* t = Checked(id);
  if (!t || mode < 0 || mode > 2) return;
  // Modes 0..2 are stored as 1..3. Any other mode is ignored without an error, and the mip filter
  // is then left unchanged.
  t->textureAddressing = mode + 1;
  t->mipFilter = mipFilter;
}

void SetTerrainTileInset(int id, float u, float v) {
  if (TerrainRecord* t = Checked(id)) {
    t->insetU = u;
    t->insetV = v;
  }
}

}  // namespace zarvo
