// Vertices and texture coordinates of a sprite's quad.
#include <cmath>
#include <cstdint>
#include <utility>

#include "sprites/sprite_state.h"

namespace zarvo::sprites {

namespace {

// Drops the fraction; saturates so that absurd sizes and scales cannot overflow.
int64_t Trunc(float v) {
  // NaN is the only value unequal to itself, so it truncates to 0. The ±1e12 bounds keep the cast
  // inside the int64_t range.
  if (!(v == v)) return 0;
  if (v > 1.0e12f) return int64_t(1000000000000);
  if (v < -1.0e12f) return -int64_t(1000000000000);
  return static_cast<int64_t>(v);
}

void Rotation(const SpriteState& s, float angle, float& c, float& sn) {
  // Whole angles from 0 to 359 read the tables, indexed by degree. Anything else, such as 45.5 or
  // -90, is computed in double precision.
  if (angle >= 0.0f && angle <= 359.0f && angle == std::floor(angle)) {
    const int i = static_cast<int>(angle);
    c = s.cosTable[i];
    sn = s.sinTable[i];
    return;
  }
  const double r = static_cast<double>(angle) * kDegreesToRadians;
  c = static_cast<float>(std::cos(r));
  sn = static_cast<float>(std::sin(r));
}

}  // namespace

void ComputeVertices(SpriteEntry& e, int x, int y) {
  const bool rotated = e.angle != 0.0f;
  // A rotated quad is built around the origin, so it turns about the sprite's anchor point. The
  // real x and y are added only after the rotation.
  const int64_t px = rotated ? 0 : x;
  const int64_t py = rotated ? 0 : y;
  float left, right, top, bottom;
  if (e.sizeX != 0) {
    // With a fixed size (sizeX nonzero), size and offset are used unscaled. Every edge is shifted
    // half a pixel left or up.
    left = static_cast<float>(px - e.offsetX) - 0.5f;
    right = static_cast<float>(px - e.offsetX + e.sizeX) - 0.5f;
    top = static_cast<float>(py - e.offsetY) - 0.5f;
    bottom = static_cast<float>(py - e.offsetY + e.sizeY) - 0.5f;
  } else {
    // Scaled case, for example: width 64 with xScale 1.5 gives sw 96, and offset 10 gives ox 15.
    // At x 100 that is left 84.5 and right 180.5.
    const int64_t sw = Trunc(static_cast<float>(e.width) * e.xScale);
    const int64_t sh = Trunc(static_cast<float>(e.height) * e.yScale);
    const int64_t ox = Trunc(static_cast<float>(e.offsetX) * e.xScale);
    const int64_t oy = Trunc(static_cast<float>(e.offsetY) * e.yScale);
    left = static_cast<float>(px - ox) - 0.5f;
    right = static_cast<float>(px - ox + sw) - 0.5f;
    top = static_cast<float>(py - oy) - 0.5f;
    bottom = static_cast<float>(py - oy + sh) - 0.5f;
  }
  auto& v = e.vertices;
  v[kTopLeft].x = left, v[kTopLeft].y = top;
  v[kTopRight].x = right, v[kTopRight].y = top;
  v[kBottomLeft].x = left, v[kBottomLeft].y = bottom;
  v[kBottomRight].x = right, v[kBottomRight].y = bottom;
  if (!rotated) return;
  float cs, sn;
  Rotation(State(), e.angle, cs, sn);
  for (SpriteCorner& c : v) {
    // This is a standard 2D rotation. At 90 degrees (cos 0, sin 1) the corner (10, 0) becomes (0,
    // 10), and then the sprite position is added.
    const float rx = c.x * cs - c.y * sn;
    const float ry = c.x * sn + c.y * cs;
    c.x = rx + static_cast<float>(x);
    c.y = ry + static_cast<float>(y);
  }
}

void ComputeVerticesAtPosition(SpriteEntry& e) {
  ComputeVertices(e, static_cast<int>(e.x), static_cast<int>(e.y));
}

void ComputeTextureCoordinates(SpriteEntry& e) {
  float left, right, top, bottom;
  const SpriteAnimation& a = *e.animation;
  // For a sheet of 4 across and 2 down, frame 5 lies in column 1, row 1. Each cell spans uScale/4
  // by vScale/2.
  if (e.animated && a.across > 0 && a.down > 0) {
    const float fu = e.uScale / static_cast<float>(a.across);
    const float fv = e.vScale / static_cast<float>(a.down);
    const int column = a.currentFrame % a.across;
    const int row = a.currentFrame / a.across;
    left = static_cast<float>(column) * fu;
    right = left + fu;
    // Rows are counted from the top of the sheet. With down 2, row 1 gets bottom = vScale and top
    // = vScale - fv, while row 0 ends at vScale - fv.
    bottom = e.vScale - static_cast<float>(a.down - row - 1) * fv;
    top = bottom - fv;
  } else {
    left = 0.0f, right = e.uScale, top = 0.0f, bottom = e.vScale;
  }
  // Mirroring and flipping swap the texture edges and leave the vertex positions unchanged.
  if (e.mirror) std::swap(left, right);
  if (e.flip) std::swap(top, bottom);
  auto& v = e.vertices;
  v[kTopLeft].u = left, v[kTopLeft].v = top;
  v[kTopRight].u = right, v[kTopRight].v = top;
  v[kBottomLeft].u = left, v[kBottomLeft].v = bottom;
  v[kBottomRight].u = right, v[kBottomRight].v = bottom;
}

void SetVertexColours(SpriteEntry& e) {
  // Packs ARGB at 8 bits per channel. The setters reject values outside 0..255, so no channel
  // spills into its neighbour.
  e.diffuse = (static_cast<uint32_t>(e.alpha) << 24) | (static_cast<uint32_t>(e.red) << 16) |
              (static_cast<uint32_t>(e.green) << 8) | static_cast<uint32_t>(e.blue);
}

}  // namespace zarvo::sprites
