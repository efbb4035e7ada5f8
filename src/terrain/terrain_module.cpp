// Terrain grids: geometry, refresh, ground heights, drawing in the camera passes, and the
// module's life.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/camera_services.h"
#include "core/coredata.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "display/module.h"
#include "images/image_lookups.h"
#include "platform/gfx/device.h"
#include "terrain/module.h"
#include "terrain/terrain_state.h"

namespace zarvo::terrain {

// The one TerrainState, a function-local static built on the first call; every function in this
// module reaches the device, the core data and the terrain list through it.
TerrainState& State() {
  static TerrainState state;
  return state;
}

// Returns the record for an id in 1..kMaxTerrainId, or nullptr after raising the runtime error for
// a bad number or a missing terrain. RaiseRuntimeError returns here, so callers must test for
// null. positionQuery picks the query error codes instead of the terrain ones.
TerrainRecord* Checked(int id, bool positionQuery) {
  if (id < 1 || id > kMaxTerrainId) {
    RaiseRuntimeError(positionQuery ? kErrorQueryNumber : kErrorTerrainNumber);
    return nullptr;
  }
  TerrainRecord* t = State().terrains.Find(id);
  if (!t) RaiseRuntimeError(positionQuery ? kErrorQueryMissing : kErrorTerrainMissing);
  return t;
}

// ---- geometry ----------------------------------------------------------------------------

namespace {

// Shows the message and returns false, so a builder can end with `return Fail(...)`.
bool Fail(const char* message) {
  RuntimeErrorMessage(message);
  return false;
}

// Bounds of every culling block, from the vertices as they are drawn.
void RebuildBlocks(TerrainRecord& t) {
  // Ceiling division: with tilesX = 40 and 16-tile blocks, (40 + 15) / 16 = 3 blocks a row, and
  // the last one covers tiles 32..39.
  const int perRow = (t.tilesX + kCullBlockTiles - 1) / kCullBlockTiles;
  t.blocks.assign(size_t(perRow) * size_t(t.tilesZ), BlockBounds{});
  for (int j = 0; j < t.tilesZ; ++j)
    for (int b = 0; b < perRow; ++b) {
      BlockBounds& box = t.blocks[size_t(j) * size_t(perRow) + size_t(b)];
      const int i0 = b * kCullBlockTiles, i1 = std::min(t.tilesX, i0 + kCullBlockTiles);
      // A row's tiles are consecutive in `vertices`, four vertices each, so the block's (i1 - i0)
      // * 4 vertices form one run starting at tile i0. The box is seeded from the first of them
      // before it is widened.
      const TerrainVertex* v = &t.vertices[(size_t(i0) + size_t(j) * size_t(t.tilesX)) * 4];
      box = {{v->x, v->y, v->z}, {v->x, v->y, v->z}};
      for (size_t k = 0; k < size_t(i1 - i0) * 4; ++k) {
        const float p[3] = {v[k].x, v[k].y, v[k].z};
        for (int a = 0; a < 3; ++a) box.lo[a] = std::min(box.lo[a], p[a]), box.hi[a] = std::max(box.hi[a], p[a]);
      }
    }
}

// Rebuilds the culling boxes first, so they follow the heights even without a device, where this
// returns true at once. Otherwise the whole vertex array is copied over the buffer; a failed lock
// shows lockMessage and returns false.
bool WriteVertexBuffer(TerrainRecord& t, const char* lockMessage) {
  RebuildBlocks(t);
  if (!t.vertexBuffer) return true;
  void* data = nullptr;
  const auto bytes = static_cast<uint32_t>(t.vertices.size() * sizeof(TerrainVertex));
  if (t.vertexBuffer->Lock(0, bytes, &data, 0) != gfx::D3D_OK || !data) return Fail(lockMessage);
  std::memcpy(data, t.vertices.data(), bytes);
  t.vertexBuffer->Unlock();
  return true;
}

// Chunk boundaries fall on whole tiles because kTrianglesPerChunk (21844) is even. A chunk then
// holds 10922 tiles, and its highest local index is 10922 * 4 - 1 = 43687, which fits 16 bits.
bool BuildIndexBuffers(TerrainRecord& t) {
  gfx::Device* device = State().device;
  const uint64_t tiles = uint64_t(t.tilesX) * uint64_t(t.tilesZ);
  const uint64_t triangles = tiles * 2;
  // One buffer while every index fits 16 bits; else chunks of whole tiles, each indexed from
  // its own first vertex.
  const uint32_t perChunk = tiles * 6 <= 0xFFFF ? uint32_t(triangles) : kTrianglesPerChunk;
  for (uint64_t first = 0; first < triangles; first += perChunk) {
    IndexChunk chunk;
    chunk.firstTriangle = uint32_t(first);
    chunk.triangles = uint32_t(std::min<uint64_t>(perChunk, triangles - first));
    const uint32_t count = chunk.triangles * 3;
    std::vector<uint16_t> indices(count);
    for (uint32_t tile = 0; tile < chunk.triangles / 2; ++tile) {
      // The indices are local to the chunk; the draw adds the chunk's first vertex as the base
      // vertex. Each quad splits along its corners 0 and 2.
      const auto b = static_cast<uint16_t>(tile * 4);
      const uint16_t six[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
      std::copy(six, six + 6, indices.begin() + tile * 6);
    }
    // Chunks are recorded even without a device, so the chunk list and the triangle counts do not
    // depend on one.
    if (device) {
      if (device->CreateIndexBuffer(count * 2, gfx::D3DUSAGE_WRITEONLY, gfx::FMT_INDEX16, gfx::D3DPOOL_DEFAULT,
                                    &chunk.buffer) != gfx::D3D_OK)
        return Fail("Failed to create index buffer for matrix");
      void* data = nullptr;
      if (chunk.buffer->Lock(0, count * 2, &data, 0) != gfx::D3D_OK || !data)
        return Fail("Failed to lock index buffer for matrix");
      std::memcpy(data, indices.data(), count * 2);
      if (chunk.buffer->Unlock() != gfx::D3D_OK) return Fail("Failed to unlock index buffer");
    }
    t.chunks.push_back(std::move(chunk));
  }
  return true;
}

}  // namespace

bool BuildGeometry(TerrainRecord& t) {
  // Zero or negative sizes or tile counts are rejected before any allocation.
  if (t.width <= 0 || t.depth <= 0 || t.tilesX <= 0 || t.tilesZ <= 0)
    return Fail("Invalid parameter specifed for matrix creation");
  const uint64_t tiles = uint64_t(t.tilesX) * uint64_t(t.tilesZ);
  // The device takes vertex buffers up to 4 GB; a grid beyond that cannot be drawn.
  if (tiles * 4 * sizeof(TerrainVertex) > 0xFFFFFFFFull) return Fail("Failed to allocate vertex memory for matrix creation");
  // Points start at height 0, tile 0 and the normal (0, 0, -1).
  t.points.assign(size_t(t.tilesX + 1) * size_t(t.tilesZ + 1), GridPoint{});
  // Every tile gets four vertices of its own rather than sharing them with its neighbours, so each
  // tile can carry its own texture coordinates.
  t.vertices.resize(size_t(tiles) * 4);
  // Tile size is size over count: width 100 with 8 tiles across gives 12.5 units a tile.
  const float tw = float(t.width) / float(t.tilesX), td = float(t.depth) / float(t.tilesZ);
  for (int j = 0; j < t.tilesZ; ++j)
    for (int i = 0; i < t.tilesX; ++i) {
      const float x0 = float(i) * tw, x1 = x0 + tw, y0 = float(j) * td, y1 = y0 + td;
      TerrainVertex* v = &t.vertices[(size_t(i) + size_t(j) * size_t(t.tilesX)) * 4];
      // Corner order (x0,y0), (x0,y1), (x1,y1), (x1,y0), with texture corners (0,1), (0,0), (1,0),
      // (1,1). RefreshVertices and TileCoordinates use the same order.
      const float corners[4][4] = {{x0, y0, 0, 1}, {x0, y1, 0, 0}, {x1, y1, 1, 0}, {x1, y0, 1, 1}};
      for (int c = 0; c < 4; ++c)
        v[c] = {corners[c][0], corners[c][1], 0.0f, 0.0f, 0.0f, -1.0f, 0x80FFFFFFu, corners[c][2], corners[c][3]};
    }
  if (gfx::Device* device = State().device) {
    // Static and write-only: the device keeps it in a GL buffer that draws read in place; a
    // dynamic one stays in memory and every draw copies all of it (9 MB a frame at 256 x 256).
    // A refresh writes the whole buffer from `vertices`, so nothing is read back.
    if (device->CreateVertexBuffer(uint32_t(tiles * 4 * sizeof(TerrainVertex)), gfx::D3DUSAGE_WRITEONLY, kTerrainFvf,
                                   gfx::D3DPOOL_DEFAULT, &t.vertexBuffer) != gfx::D3D_OK)
      return Fail("Failed to create matrix vertex buffer");
    // Culling boxes are built here only when there is a device; without one they wait for the
    // first RefreshVertices.
    if (!WriteVertexBuffer(t, "Failed to lock vertex buffer for matrix creation")) return false;
  }
  return BuildIndexBuffers(t);
}

void TileCoordinates(const TerrainRecord& t, int tile, float uv[4][2]) {
  // Divisions below 1 count as 1, which keeps the divisions below from dividing by zero.
  const int across = std::max(1, t.divideAcross), down = std::max(1, t.divideDown);
  // Images outside the atlas are not settled; they take the first cell.
  if (tile < 1 || tile > across * down) tile = 1;
  // Tiles are numbered from 1, row by row across the atlas. With 4 across and 2 down, tile 6 gives
  // cx = 1 and ry = 1, so u runs 0.25..0.5 and v runs 0.5..1.
  const int cx = (tile - 1) % across;
  const int ry = (tile - 1 - cx) / across;
  const float u0 = float(cx) / float(across), u1 = u0 + 1.0f / float(across);
  const float v0 = float(ry) / float(down), v1 = v0 + 1.0f / float(down);
  const float iu = t.insetU, iv = t.insetV;
  // The insets pull each edge inward. The order matches the vertex corners, so vertex 0 at (x0,y0)
  // takes (u0, v1).
  const float corners[4][2] = {{u0 + iu, v1 - iv}, {u0 + iu, v0 + iv}, {u1 - iu, v0 + iv}, {u1 - iu, v1 - iv}};
  std::memcpy(uv, corners, sizeof corners);
}

void RefreshVertices(TerrainRecord& t) {
  for (int z = 0; z <= t.tilesZ; ++z)
    for (int x = 0; x <= t.tilesX; ++x) {
      const GridPoint& p = t.Point(x, z);
      // The tiles that have this point as a corner, and which corner it is of each.
      const struct {
        int i, j, corner;
      } owners[4] = {{x, z, 0}, {x, z - 1, 1}, {x - 1, z - 1, 2}, {x - 1, z, 3}};
      for (const auto& o : owners) {
        if (o.i < 0 || o.j < 0 || o.i >= t.tilesX || o.j >= t.tilesZ) continue;
        TerrainVertex& v = t.vertices[(size_t(o.i) + size_t(o.j) * size_t(t.tilesX)) * 4 + size_t(o.corner)];
        // Heights go into z negated; GroundHeight reads the unnegated height from the points.
        v.z = -p.height;
        v.nx = p.normal[0], v.ny = p.normal[1], v.nz = p.normal[2];
      }
      // Points in the last row and column are corners of no tile's first corner, so their `tile`
      // value is never used.
      if (x < t.tilesX && z < t.tilesZ) {
        float uv[4][2];
        TileCoordinates(t, p.tile, uv);
        TerrainVertex* v = &t.vertices[(size_t(x) + size_t(z) * size_t(t.tilesX)) * 4];
        for (int c = 0; c < 4; ++c) v[c].u = uv[c][0], v[c].v = uv[c][1];
      }
    }
  // The result is not checked; a failure has already shown its message.
  WriteVertexBuffer(t, "Failed to lock vertex buffer for matrix manipulation");
}

void RebuildWorld(TerrainRecord& t) {
  constexpr float kDegToRad = 0.017453292f;
  // The angles are in degrees. The world matrix is built as scale × (X × Y × Z rotation) ×
  // translation.
  const mathx::Matrix rotation = mathx::MatrixMultiply(
      mathx::MatrixMultiply(mathx::MatrixRotationX(t.angles.x * kDegToRad), mathx::MatrixRotationY(t.angles.y * kDegToRad)),
      mathx::MatrixRotationZ(t.angles.z * kDegToRad));
  t.world = mathx::MatrixMultiply(mathx::MatrixMultiply(mathx::MatrixScaling(t.scale, t.scale, t.scale), rotation),
                                  mathx::MatrixTranslation(t.position.x, t.position.y, t.position.z));
}

// x and z are in grid units, before the world matrix. A zero, negative or NaN tile size gives 0.
float GroundHeight(const TerrainRecord& t, float x, float z) {
  const float tw = float(t.width) / float(t.tilesX), td = float(t.depth) / float(t.tilesZ);
  if (!(tw > 0.0f) || !(td > 0.0f)) return 0.0f;
  auto clampTo = [](float v, int hi) { return int(std::clamp(v, 0.0f, float(hi))); };
  const float fi = std::trunc(x / tw), fj = std::trunc(z / td);
  // The cell indices are clamped to the point range 0..tiles. Past the far edge i and i1 both
  // clamp to the last point, so h10 - h00 is 0 and that direction stays flat.
  const int i = clampTo(fi, t.tilesX), i1 = clampTo(fi + 1.0f, t.tilesX);
  const int j = clampTo(fj, t.tilesZ), j1 = clampTo(fj + 1.0f, t.tilesZ);
  const float h00 = t.Point(i, j).height, h10 = t.Point(i1, j).height;
  const float h01 = t.Point(i, j1).height, h11 = t.Point(i1, j1).height;
  // Example: tile size 10 and x = 25 give i = 2, i1 = 3 and dx = 0.5.
  const float dx = (x - float(i) * tw) / tw, dz = (z - float(j) * td) / td;
  // The tiles are split from (x0, z0) to (x1, z1); each half is a plane.
  if (dx > dz) return h00 + (h10 - h00) * dx + (h11 - h10) * dz;
  return h00 + (h01 - h00) * dz + (h11 - h01) * dx;
}

// ---- drawing -------------------------------------------------------------------------------

namespace {

// Blocks whose box may reach the view volume (Direct3D's: -w <= x, y <= w, 0 <= z <= w). A block
// is left out only when its whole box lies beyond one plane, widened by more than the device's
// half-pixel shift and far more than rounding, so it could not have touched a pixel.
void FindVisibleBlocks(gfx::Device& d, const TerrainRecord& t, std::vector<bool>& visible) {
  // Everything starts visible, so a failed transform or viewport read, or an empty viewport, draws
  // every block.
  visible.assign(t.blocks.size(), true);
  gfx::Matrix view, projection;
  gfx::Viewport viewport;
  if (d.GetTransform(gfx::D3DTS_VIEW, &view) != gfx::D3D_OK ||
      d.GetTransform(gfx::D3DTS_PROJECTION, &projection) != gfx::D3D_OK || d.GetViewport(&viewport) != gfx::D3D_OK ||
      viewport.Width == 0 || viewport.Height == 0)
    return;
  mathx::Matrix v, p;
  std::memcpy(v.m, view.m, sizeof v.m);
  std::memcpy(p.m, projection.m, sizeof p.m);
  const mathx::Matrix m = mathx::MatrixMultiply(mathx::MatrixMultiply(t.world, v), p);
  // The margin is 1 % plus four pixels' worth: an 800 x 600 viewport gives 1.01 + 4/600 ≈ 1.0167.
  const float wide = 1.01f + 4.0f / float(std::min(viewport.Width, viewport.Height));
  // Each plane as weights of clip (x, y, z, w), inside where the sum is >= 0; then carried back
  // to grid space: n = M * plane.
  const float clipPlanes[6][4] = {{1, 0, 0, wide}, {-1, 0, 0, wide}, {0, 1, 0, wide},
                                  {0, -1, 0, wide}, {0, 0, 1, 0},    {0, 0, -1, 1}};
  float n[6][4];
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < 4; ++i)
      n[k][i] = m.m[i][0] * clipPlanes[k][0] + m.m[i][1] * clipPlanes[k][1] + m.m[i][2] * clipPlanes[k][2] +
                m.m[i][3] * clipPlanes[k][3];
  for (size_t b = 0; b < t.blocks.size(); ++b) {
    const BlockBounds& box = t.blocks[b];
    for (const auto& plane : n) {
      // `highest` is the plane's value at the box corner that maximises it, picking hi or lo per
      // axis by the coefficient's sign. `size` bounds the terms' magnitudes, so the tolerance
      // scales with the coordinates.
      float highest = plane[3], size = std::fabs(plane[3]);
      for (int i = 0; i < 3; ++i) {
        highest += plane[i] * (plane[i] > 0 ? box.hi[i] : box.lo[i]);
        size += std::fabs(plane[i]) * std::max(std::fabs(box.lo[i]), std::fabs(box.hi[i]));
      }
      if (highest < -1e-3f * size - 1e-6f) {
        visible[b] = false;
        break;
      }
    }
  }
}

void DrawOne(gfx::Device& d, TerrainRecord& t, uint32_t sceneAmbient, bool mirrored, bool& fogColourChanged) {
  using namespace gfx;
  CoreData* core = State().core;
  d.SetRenderState(D3DRS_FILLMODE, t.wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
  // A mirrored pass reverses the screen winding, so the culled side flips from CCW to CW.
  d.SetRenderState(D3DRS_CULLMODE, !t.cull ? D3DCULL_NONE : mirrored ? D3DCULL_CW : D3DCULL_CCW);
  d.SetRenderState(D3DRS_ZENABLE, t.depthTest ? 1 : 0);
  if (core && core->fogFlag == 1) {
    d.SetRenderState(D3DRS_FOGENABLE, t.fog ? 1 : 0);
    // A ghosted, fogged terrain fogs to black. The flag lets DrawTerrains put the scene's fog
    // colour back after the pass.
    if (t.ghost && t.fog) {
      d.SetRenderState(D3DRS_FOGCOLOR, 0);
      fogColourChanged = true;
    }
  }
  // With ambient off, full white ambient is used.
  d.SetRenderState(D3DRS_AMBIENT, t.ambient ? sceneAmbient : 0xFFFFFFFFu);
  if (t.transparency) {
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    d.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d.SetRenderState(D3DRS_ALPHAREF, 0);
  } else {
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    d.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  }
  if (t.ghost) {
    static const Blend kPairs[5][2] = {{D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR},   {D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR},
                                       {D3DBLEND_SRCCOLOR, D3DBLEND_ONE},      {D3DBLEND_SRCALPHA, D3DBLEND_SRCALPHA},
                                       {D3DBLEND_SRCCOLOR, D3DBLEND_DESTCOLOR}};
    d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // A ghostMode outside 0..4 turns blending on but keeps whatever blend factors were set last.
    if (t.ghostMode >= 0 && t.ghostMode < 5) {
      d.SetRenderState(D3DRS_SRCBLEND, kPairs[t.ghostMode][0]);
      d.SetRenderState(D3DRS_DESTBLEND, kPairs[t.ghostMode][1]);
    }
  }
  d.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  d.SetSamplerState(0, D3DSAMP_ADDRESSU, uint32_t(t.textureAddressing));
  d.SetSamplerState(0, D3DSAMP_ADDRESSV, uint32_t(t.textureAddressing));
  d.SetSamplerState(0, D3DSAMP_MAGFILTER, uint32_t(t.textureFilter));
  d.SetSamplerState(0, D3DSAMP_MINFILTER, uint32_t(t.textureFilter));
  d.SetSamplerState(0, D3DSAMP_MIPFILTER, uint32_t(t.mipFilter));
  const Matrix world = [&] {
    Matrix m;
    std::memcpy(m.m, t.world.m, sizeof m.m);
    return m;
  }();
  d.SetTransform(D3DTS_WORLD, &world);
  d.SetVertexShader(nullptr);
  d.SetFVF(kTerrainFvf);
  d.SetStreamSource(0, t.vertexBuffer.get(), 0, sizeof(TerrainVertex));
  d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  // Wireframe terrains and image 0 draw untextured; otherwise the image's texture is looked up
  // afresh on each draw.
  Texture* texture = t.wireframe || t.image == 0 ? nullptr : images::GetImageTexture(t.image);
  d.SetTexture(0, texture);
  if (t.lighting) {
    d.SetRenderState(D3DRS_LIGHTING, 1);
    Material white;
    white.Diffuse = white.Ambient = {1, 1, 1, 1};
    d.SetMaterial(&white);
  } else {
    d.SetRenderState(D3DRS_LIGHTING, 0);
  }
  // Runs of tiles whose blocks may be in view, in drawing order; each drawn chunk by chunk.
  std::vector<bool>& visible = State().visibleBlocks;
  FindVisibleBlocks(d, t, visible);
  const int perRow = (t.tilesX + kCullBlockTiles - 1) / kCullBlockTiles;
  size_t chunkAt = 0;
  const IndexChunk* indicesSet = nullptr;
  // chunkAt persists across runs, because runs come in ascending tile order and so do the chunks.
  // Example with chunks of 10922 tiles: the run 10900..10950 draws 10900..10922 from chunk 0, then
  // 10922..10950 from chunk 1, and breaks there without advancing, so the next run can go on in
  // chunk 1.
  auto drawRun = [&](uint64_t from, uint64_t to) {
    for (; from < to && chunkAt < t.chunks.size(); ++chunkAt) {
      const IndexChunk& chunk = t.chunks[chunkAt];
      const uint64_t first = chunk.firstTriangle / 2, end = first + chunk.triangles / 2;  // tiles
      if (from >= end) continue;
      const uint64_t a = std::max(from, first), b = std::min(to, end);
      if (&chunk != indicesSet) d.SetIndices(chunk.buffer.get()), indicesSet = &chunk;
      const uint32_t firstVertex = chunk.firstTriangle * 2;  // four vertices per two triangles
      // Base vertex firstVertex, vertex count triangles * 2 (four vertices per two triangles),
      // start index six per tile skipped, and two primitives per tile.
      if (d.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, int32_t(firstVertex), 0, chunk.triangles * 2,
                                 uint32_t(a - first) * 6, uint32_t(b - a) * 2) == D3D_OK &&
          core)
        core->drawCalls += 1;
      from = b;
      if (b < end) break;  // the run ended inside this chunk: the next may go on in it
    }
  };
  uint64_t runFrom = 0, runTo = 0;
  // Adjacent visible blocks merge into one run, even across rows. With tilesX = 40, row 0's last
  // block ends at tile 40 and row 1's first block starts there. The first drawRun(0, 0) draws
  // nothing.
  for (size_t k = 0; k < visible.size(); ++k) {
    if (!visible[k]) continue;
    const uint64_t row = k / size_t(perRow), i0 = (k % size_t(perRow)) * kCullBlockTiles;
    const uint64_t from = row * uint64_t(t.tilesX) + i0;
    const uint64_t to = row * uint64_t(t.tilesX) + std::min<uint64_t>(uint64_t(t.tilesX), i0 + kCullBlockTiles);
    if (from != runTo) {
      drawRun(runFrom, runTo);
      runFrom = from;
    }
    runTo = to;
  }
  drawRun(runFrom, runTo);
  // Triangles are counted as submitted, culled blocks included, as before blocks were culled;
  // draw calls as made, since that count tells what a frame cost.
  for (const IndexChunk& chunk : t.chunks)
    if (core) core->polygonsDrawn += int32_t(chunk.triangles);
  // Sampler, blend and depth states are put back to linear filtering, no blending and depth on for
  // whatever draws next.
  d.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d.SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  d.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  d.SetRenderState(D3DRS_ZWRITEENABLE, 1);
  d.SetRenderState(D3DRS_ZENABLE, 1);
}

}  // namespace

// Pass 0 draws terrains without drawLast and pass 1 those with it. A mirrored pass skips pass 1
// altogether.
void DrawTerrains(int pass) {
  TerrainState& s = State();
  if (!s.device || s.terrains.Count() == 0) return;
  gfx::Device& d = *s.device;
  uint32_t fogColour = 0, ambient = 0;
  // The scene's fog colour and ambient are read before any terrain changes them, so they can be
  // restored at the end.
  d.GetRenderState(gfx::D3DRS_FOGCOLOR, &fogColour);
  d.GetRenderState(gfx::D3DRS_AMBIENT, &ambient);
  const bool mirrored = camera::IsMirroredPass();
  if (pass == 1 && mirrored) return;
  bool fogColourChanged = false;
  s.terrains.ForEach([&](int, TerrainRecord& t) {
    if ((pass == 0 && t.drawLast) || (pass == 1 && !t.drawLast)) return;
    DrawOne(d, t, ambient, mirrored, fogColourChanged);
  });
  d.SetTexture(0, nullptr);
  d.SetRenderState(gfx::D3DRS_FILLMODE, gfx::D3DFILL_SOLID);
  d.SetRenderState(gfx::D3DRS_AMBIENT, ambient);
  if (fogColourChanged) d.SetRenderState(gfx::D3DRS_FOGCOLOR, fogColour);
}

// ---- life ----------------------------------------------------------------------------------

namespace {

bool Constructor() {
  TerrainState& s = State();
  // Without a display device the states are left alone and construction still succeeds.
  s.device = display::GetDisplayDevice();
  if (gfx::Device* d = s.device) {
    // Scene defaults. The light module sets the same states at its start; this module starts
    // later, so its fog end of 50000 stands until a fog command sets the light module's.
    d->SetRenderState(gfx::D3DRS_FOGENABLE, 0);
    d->SetRenderState(gfx::D3DRS_FOGCOLOR, 0);
    d->SetRenderState(gfx::D3DRS_FOGVERTEXMODE, gfx::D3DFOG_LINEAR);
    float start = 0.0f, end = 50000.0f;
    // The fog start and end states take a float's bit pattern as their 32-bit value, hence the
    // memcpy.
    uint32_t bits;
    std::memcpy(&bits, &start, 4);
    d->SetRenderState(gfx::D3DRS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    d->SetRenderState(gfx::D3DRS_FOGEND, bits);
    // This sets directional light 0 and turns it on.
    gfx::Light sun;
    sun.Type = gfx::D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = {1, 1, 1, 0};
    sun.Direction = {0.1f, -0.7f, 0.2f};
    sun.Range = 5000.0f;
    sun.Attenuation0 = 1.0f;
    d->SetLight(0, &sun);
    d->LightEnable(0, 1);
  }
  return true;
}

void Destructor() {
  TerrainState& s = State();
  s.terrains.Clear();
  // The swap frees the scratch storage; clear() would keep its capacity.
  std::vector<bool>().swap(s.visibleBlocks);
  s.device = nullptr;
  s.core = nullptr;
}


void PassCoreData(CoreData* core, int) { State().core = core; }

// Mode 0 drops every terrain together with its device buffers. Mode 1 re-reads the device and sets
// the scene defaults again, then passes the saved core pointer back in. Other modes do nothing.
void RefreshD3D(int mode) {
  if (mode == 0) {
    State().terrains.Clear();
  } else if (mode == 1) {
    CoreData* core = State().core;
    Constructor();
    PassCoreData(core, 0);
  }
}

}  // namespace

// Wires this module's life hooks and the terrain draw into the module table and marks the module
// present.
void Register(ModuleHooks& hooks) {
  ModuleEntry& e = hooks.Module(ModuleId::Terrain);
  e.Constructor = &Constructor;
  e.Destructor = &Destructor;
  e.PassCoreData = &PassCoreData;
  e.RefreshD3D = &RefreshD3D;
  hooks.present[static_cast<int>(ModuleId::Terrain)] = true;
  hooks.DrawTerrains = &DrawTerrains;
}

}  // namespace zarvo::terrain
