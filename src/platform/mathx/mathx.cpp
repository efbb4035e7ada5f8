/*
 * Vector, matrix, plane and quaternion math in the row-vector convention: a point is multiplied on
 * the left of a matrix, so translation lives in row 3 and MatrixMultiply(a, b) applies a first,
 * then b. The vector operations come in 2-, 3- and 4-component overloads built from shared
 * per-component helpers. Transform and its variants carry points and directions through matrices,
 * and Project and Unproject chain world, view and projection to move between object space and a
 * viewport. Rotation, camera and projection builders come in left- and right-handed pairs, and
 * most rely on a new Matrix holding all zeros. Zero-length input to a normalization yields zeros
 * rather than NaNs.
 */
#include "platform/mathx/mathx.h"

#include <cmath>

namespace zarvo::mathx {

// ---- vectors --------------------------------------------------------------------------

Vector2 Add(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
Vector3 Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector4 Add(const Vector4& a, const Vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
Vector2 Subtract(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
Vector3 Subtract(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector4 Subtract(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
Vector2 Scale(const Vector2& v, float s) { return {v.x * s, v.y * s}; }
Vector3 Scale(const Vector3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vector4 Scale(const Vector4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }

float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Z component of the 3D cross product: positive when b turns counterclockwise from a in a y-up
// frame, as (1,0) with (0,1) gives 1, and zero for parallel vectors.
float CCW(const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; }
// Cross((1,0,0), (0,1,0)) gives (0,0,1); the result is perpendicular to both and zero for parallel
// inputs.
Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float LengthSq(const Vector2& v) { return Dot(v, v); }
float LengthSq(const Vector3& v) { return Dot(v, v); }
float LengthSq(const Vector4& v) { return Dot(v, v); }
// Square roots of the squared lengths; comparing lengths only needs LengthSq, without the root.
float Length(const Vector2& v) { return std::sqrt(LengthSq(v)); }
float Length(const Vector3& v) { return std::sqrt(LengthSq(v)); }
float Length(const Vector4& v) { return std::sqrt(LengthSq(v)); }

// A zero-length vector comes back as zeros instead of dividing by zero; (3,4) becomes (0.6,0.8).
Vector2 Normalize(const Vector2& v) {
  const float n = Length(v);
  if (n == 0.0f) return {};
  return {v.x / n, v.y / n};
}
Vector3 Normalize(const Vector3& v) {
  const float n = Length(v);
  if (n == 0.0f) return {};
  return {v.x / n, v.y / n, v.z / n};
}
Vector4 Normalize(const Vector4& v) {
  const float n = Length(v);
  if (n == 0.0f) return {};
  return {v.x / n, v.y / n, v.z / n, v.w / n};
}

namespace {

// Per-component helpers shared by the three vector sizes.
float Lerp1(float a, float b, float s) { return a + s * (b - a); }
// Weights a by 1 - f - g, b by f and c by g: f = g = 0 yields a, and f = 1 with g = 0 yields b.
float Bary1(float a, float b, float c, float f, float g) { return a + f * (b - a) + g * (c - a); }
// Passes through v1 at s = 0 and v2 at s = 1; v0 and v3 only set the tangents, (v2 - v0)/2 at v1
// and (v3 - v1)/2 at v2.
float CatmullRom1(float v0, float v1, float v2, float v3, float s) {
  const float s2 = s * s, s3 = s2 * s;
  return 0.5f * (2.0f * v1 + (v2 - v0) * s + (2.0f * v0 - 5.0f * v1 + 4.0f * v2 - v3) * s2 +
                 (v3 - 3.0f * v2 + 3.0f * v1 - v0) * s3);
}

// Cubic Hermite weights for one s, built once per call and applied to each component: at s = 0
// only h1 is 1, giving p1, and at s = 1 only h3 is 1, giving p2. h1 + h3 is always 1, while h2 and
// h4 weight the tangents.
struct HermiteBasis {
  float h1, h2, h3, h4;
  explicit HermiteBasis(float s) {
    const float s2 = s * s, s3 = s2 * s;
    h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    h2 = s3 - 2.0f * s2 + s;
    h3 = -2.0f * s3 + 3.0f * s2;
    h4 = s3 - s2;
  }
  float operator()(float p1, float t1, float p2, float t2) const { return h1 * p1 + h2 * t1 + h3 * p2 + h4 * t2; }
};

}  // namespace

Vector2 Lerp(const Vector2& a, const Vector2& b, float s) { return {Lerp1(a.x, b.x, s), Lerp1(a.y, b.y, s)}; }
Vector3 Lerp(const Vector3& a, const Vector3& b, float s) {
  return {Lerp1(a.x, b.x, s), Lerp1(a.y, b.y, s), Lerp1(a.z, b.z, s)};
}
Vector4 Lerp(const Vector4& a, const Vector4& b, float s) {
  return {Lerp1(a.x, b.x, s), Lerp1(a.y, b.y, s), Lerp1(a.z, b.z, s), Lerp1(a.w, b.w, s)};
}

// Written as comparisons rather than std::min so that the second operand wins ties and NaNs
// the way D3DX's (a < b ? a : b) does.
namespace {
// Min1(NaN, 1) returns 1, while Min1(1, NaN) returns NaN.
float Min1(float a, float b) { return a < b ? a : b; }
float Max1(float a, float b) { return a > b ? a : b; }
}  // namespace

Vector2 Minimize(const Vector2& a, const Vector2& b) { return {Min1(a.x, b.x), Min1(a.y, b.y)}; }
Vector3 Minimize(const Vector3& a, const Vector3& b) { return {Min1(a.x, b.x), Min1(a.y, b.y), Min1(a.z, b.z)}; }
Vector4 Minimize(const Vector4& a, const Vector4& b) {
  return {Min1(a.x, b.x), Min1(a.y, b.y), Min1(a.z, b.z), Min1(a.w, b.w)};
}
Vector2 Maximize(const Vector2& a, const Vector2& b) { return {Max1(a.x, b.x), Max1(a.y, b.y)}; }
Vector3 Maximize(const Vector3& a, const Vector3& b) { return {Max1(a.x, b.x), Max1(a.y, b.y), Max1(a.z, b.z)}; }
Vector4 Maximize(const Vector4& a, const Vector4& b) {
  return {Max1(a.x, b.x), Max1(a.y, b.y), Max1(a.z, b.z), Max1(a.w, b.w)};
}

Vector2 BaryCentric(const Vector2& a, const Vector2& b, const Vector2& c, float f, float g) {
  return {Bary1(a.x, b.x, c.x, f, g), Bary1(a.y, b.y, c.y, f, g)};
}
Vector3 BaryCentric(const Vector3& a, const Vector3& b, const Vector3& c, float f, float g) {
  return {Bary1(a.x, b.x, c.x, f, g), Bary1(a.y, b.y, c.y, f, g), Bary1(a.z, b.z, c.z, f, g)};
}
Vector4 BaryCentric(const Vector4& a, const Vector4& b, const Vector4& c, float f, float g) {
  return {Bary1(a.x, b.x, c.x, f, g), Bary1(a.y, b.y, c.y, f, g), Bary1(a.z, b.z, c.z, f, g),
          Bary1(a.w, b.w, c.w, f, g)};
}

Vector2 CatmullRom(const Vector2& v0, const Vector2& v1, const Vector2& v2, const Vector2& v3, float s) {
  return {CatmullRom1(v0.x, v1.x, v2.x, v3.x, s), CatmullRom1(v0.y, v1.y, v2.y, v3.y, s)};
}
Vector3 CatmullRom(const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& v3, float s) {
  return {CatmullRom1(v0.x, v1.x, v2.x, v3.x, s), CatmullRom1(v0.y, v1.y, v2.y, v3.y, s),
          CatmullRom1(v0.z, v1.z, v2.z, v3.z, s)};
}
Vector4 CatmullRom(const Vector4& v0, const Vector4& v1, const Vector4& v2, const Vector4& v3, float s) {
  return {CatmullRom1(v0.x, v1.x, v2.x, v3.x, s), CatmullRom1(v0.y, v1.y, v2.y, v3.y, s),
          CatmullRom1(v0.z, v1.z, v2.z, v3.z, s), CatmullRom1(v0.w, v1.w, v2.w, v3.w, s)};
}

Vector2 Hermite(const Vector2& p1, const Vector2& t1, const Vector2& p2, const Vector2& t2, float s) {
  const HermiteBasis h(s);
  return {h(p1.x, t1.x, p2.x, t2.x), h(p1.y, t1.y, p2.y, t2.y)};
}
Vector3 Hermite(const Vector3& p1, const Vector3& t1, const Vector3& p2, const Vector3& t2, float s) {
  const HermiteBasis h(s);
  return {h(p1.x, t1.x, p2.x, t2.x), h(p1.y, t1.y, p2.y, t2.y), h(p1.z, t1.z, p2.z, t2.z)};
}
Vector4 Hermite(const Vector4& p1, const Vector4& t1, const Vector4& p2, const Vector4& t2, float s) {
  const HermiteBasis h(s);
  return {h(p1.x, t1.x, p2.x, t2.x), h(p1.y, t1.y, p2.y, t2.y), h(p1.z, t1.z, p2.z, t2.z), h(p1.w, t1.w, p2.w, t2.w)};
}

// Points get w = 1 so the matrix's translation row applies; a Vector2 also gets z = 0.
Vector4 Transform(const Vector2& v, const Matrix& m) { return Transform(Vector4{v.x, v.y, 0.0f, 1.0f}, m); }
Vector4 Transform(const Vector3& v, const Matrix& m) { return Transform(Vector4{v.x, v.y, v.z, 1.0f}, m); }
// Row vector times matrix, each component the dot of v with one column: with MatrixTranslation(10,
// 0, 0), (1, 2, 3, 1) becomes (11, 2, 3, 1).
Vector4 Transform(const Vector4& v, const Matrix& m) {
  const auto& a = m.m;
  return {v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0] + v.w * a[3][0],
          v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1] + v.w * a[3][1],
          v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2] + v.w * a[3][2],
          v.x * a[0][3] + v.y * a[1][3] + v.z * a[2][3] + v.w * a[3][3]};
}

// Divides by the resulting w to return to 3D after a perspective matrix; for affine matrices w
// stays 1 and the divide changes nothing.
Vector2 TransformCoord(const Vector2& v, const Matrix& m) {
  const Vector4 t = Transform(v, m);
  return {t.x / t.w, t.y / t.w};
}
Vector3 TransformCoord(const Vector3& v, const Matrix& m) {
  const Vector4 t = Transform(v, m);
  return {t.x / t.w, t.y / t.w, t.z / t.w};
}
// Directions skip row 3 and the w column, so translation never moves them: (1, 0) through
// MatrixTranslation(5, 5, 0) stays (1, 0).
Vector2 TransformNormal(const Vector2& v, const Matrix& m) {
  const auto& a = m.m;
  return {v.x * a[0][0] + v.y * a[1][0], v.x * a[0][1] + v.y * a[1][1]};
}
Vector3 TransformNormal(const Vector3& v, const Matrix& m) {
  const auto& a = m.m;
  return {v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0], v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1],
          v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2]};
}

namespace {

// A null stage is left out, and all three null give identity; composing world, then view, then
// projection follows the row-vector order.
Matrix WorldViewProjection(const Matrix* projection, const Matrix* view, const Matrix* world) {
  Matrix m = MatrixIdentity();
  if (world) m = *world;
  if (view) m = MatrixMultiply(m, *view);
  if (projection) m = MatrixMultiply(m, *projection);
  return m;
}

}  // namespace

// Clip x from -1 to 1 spans X to X + Width, y is flipped so clip +1 is the viewport's top row, and
// depth 0..1 maps onto MinZ..MaxZ. With X = 0 and Width = 640, clip x 0 lands on 320.
Vector3 Project(const Vector3& v, const Viewport& viewport, const Matrix* projection, const Matrix* view,
                const Matrix* world) {
  const Vector3 clip = TransformCoord(v, WorldViewProjection(projection, view, world));
  const float width = static_cast<float>(viewport.Width), height = static_cast<float>(viewport.Height);
  return {static_cast<float>(viewport.X) + (1.0f + clip.x) * width / 2.0f,
          static_cast<float>(viewport.Y) + (1.0f - clip.y) * height / 2.0f,
          viewport.MinZ + clip.z * (viewport.MaxZ - viewport.MinZ)};
}

// Undoes Project's viewport mapping, then transforms by the inverse of the combined matrix; when
// it cannot be inverted the clip-space point itself comes back. Screen x 320 in a 640-wide
// viewport at X = 0 gives clip x 0.
Vector3 Unproject(const Vector3& v, const Viewport& viewport, const Matrix* projection, const Matrix* view,
                  const Matrix* world) {
  const float width = static_cast<float>(viewport.Width), height = static_cast<float>(viewport.Height);
  const Vector3 clip{2.0f * (v.x - static_cast<float>(viewport.X)) / width - 1.0f,
                     1.0f - 2.0f * (v.y - static_cast<float>(viewport.Y)) / height,
                     (v.z - viewport.MinZ) / (viewport.MaxZ - viewport.MinZ)};
  Matrix inverse;
  if (!MatrixInverse(inverse, nullptr, WorldViewProjection(projection, view, world))) return clip;
  return TransformCoord(clip, inverse);
}

// ---- matrices -------------------------------------------------------------------------

Matrix MatrixIdentity() {
  // Only the diagonal is written, so the rest relies on Matrix starting out zero.
  Matrix r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

// Exact comparison with no tolerance, so a product that ought to be identity can fail by rounding.
bool MatrixIsIdentity(const Matrix& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

// Row i of a times column j of b; with row vectors the product applies a first and b second, so
// swapping the arguments changes the transform.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

Matrix MatrixTranspose(const Matrix& m) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

namespace {

// Cofactor expansion through the 2x2 minors of the upper and lower row pairs. Returns the
// adjugate (transposed cofactors) and the determinant.
float Adjugate(const Matrix& src, Matrix* adjugate) {
  const auto& m = src.m;
  const float s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  const float s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
  const float s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
  const float s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
  const float s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
  const float s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
  const float c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
  const float c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
  const float c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
  const float c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
  const float c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
  const float c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
  // Each upper minor pairs with the lower minor on the other two columns; for identity only s0 and
  // c5 are nonzero, giving 1.
  const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  if (adjugate) {
    auto& r = adjugate->m;
    r[0][0] = m[1][1] * c5 - m[1][2] * c4 + m[1][3] * c3;
    r[0][1] = -m[0][1] * c5 + m[0][2] * c4 - m[0][3] * c3;
    r[0][2] = m[3][1] * s5 - m[3][2] * s4 + m[3][3] * s3;
    r[0][3] = -m[2][1] * s5 + m[2][2] * s4 - m[2][3] * s3;
    r[1][0] = -m[1][0] * c5 + m[1][2] * c2 - m[1][3] * c1;
    r[1][1] = m[0][0] * c5 - m[0][2] * c2 + m[0][3] * c1;
    r[1][2] = -m[3][0] * s5 + m[3][2] * s2 - m[3][3] * s1;
    r[1][3] = m[2][0] * s5 - m[2][2] * s2 + m[2][3] * s1;
    r[2][0] = m[1][0] * c4 - m[1][1] * c2 + m[1][3] * c0;
    r[2][1] = -m[0][0] * c4 + m[0][1] * c2 - m[0][3] * c0;
    r[2][2] = m[3][0] * s4 - m[3][1] * s2 + m[3][3] * s0;
    r[2][3] = -m[2][0] * s4 + m[2][1] * s2 - m[2][3] * s0;
    r[3][0] = -m[1][0] * c3 + m[1][1] * c1 - m[1][2] * c0;
    r[3][1] = m[0][0] * c3 - m[0][1] * c1 + m[0][2] * c0;
    r[3][2] = -m[3][0] * s3 + m[3][1] * s1 - m[3][2] * s0;
    r[3][3] = m[2][0] * s3 - m[2][1] * s1 + m[2][2] * s0;
  }
  return det;
}

}  // namespace

// Passing no output matrix skips the adjugate and computes only the determinant.
float MatrixDeterminant(const Matrix& m) { return Adjugate(m, nullptr); }

// Only an exactly zero determinant fails, leaving out unchanged while still reporting the
// determinant; nearly singular matrices are inverted regardless. MatrixScaling(2, 2, 2) has
// determinant 8 and inverts to 0.5 on the first three diagonal entries and 1 in the corner.
bool MatrixInverse(Matrix& out, float* determinant, const Matrix& m) {
  Matrix adj;
  const float det = Adjugate(m, &adj);
  if (determinant) *determinant = det;
  if (det == 0.0f) return false;
  const float inv = 1.0f / det;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = adj.m[i][j] * inv;
  return true;
}

// Translation goes in row 3, where a row vector's w = 1 picks it up.
Matrix MatrixTranslation(float x, float y, float z) {
  Matrix r = MatrixIdentity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  return r;
}

// Starts from zeros, so only the diagonal is set; a zero factor makes the matrix singular.
Matrix MatrixScaling(float x, float y, float z) {
  Matrix r;
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  r.m[3][3] = 1.0f;
  return r;
}

// Positive angles turn +y toward +z: (0, 1, 0) at a quarter turn becomes (0, 0, 1).
Matrix MatrixRotationX(float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  Matrix r = MatrixIdentity();
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

// Positive angles turn +z toward +x: (0, 0, 1) at a quarter turn becomes (1, 0, 0).
Matrix MatrixRotationY(float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  Matrix r = MatrixIdentity();
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

// Positive angles turn +x toward +y: (1, 0, 0) at a quarter turn becomes (0, 1, 0).
Matrix MatrixRotationZ(float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  Matrix r = MatrixIdentity();
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

// The axis is normalized first, so its length does not matter. Axis (0, 0, 1) reproduces
// MatrixRotationZ, while a zero axis leaves only cos(angle) on the diagonal.
Matrix MatrixRotationAxis(const Vector3& axis, float angle) {
  const Vector3 n = Normalize(axis);
  const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
  Matrix r = MatrixIdentity();
  r.m[0][0] = t * n.x * n.x + c;
  r.m[0][1] = t * n.x * n.y + s * n.z;
  r.m[0][2] = t * n.x * n.z - s * n.y;
  r.m[1][0] = t * n.x * n.y - s * n.z;
  r.m[1][1] = t * n.y * n.y + c;
  r.m[1][2] = t * n.y * n.z + s * n.x;
  r.m[2][0] = t * n.x * n.z + s * n.y;
  r.m[2][1] = t * n.y * n.z - s * n.x;
  r.m[2][2] = t * n.z * n.z + c;
  return r;
}

// Expects a unit quaternion and does not normalize it; the identity quaternion (0, 0, 0, 1) yields
// the identity matrix.
Matrix MatrixRotationQuaternion(const Quaternion& q) {
  Matrix r = MatrixIdentity();
  r.m[0][0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  r.m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
  r.m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
  r.m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
  r.m[1][1] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  r.m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
  r.m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
  r.m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
  r.m[2][2] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  return r;
}

// Equals MatrixRotationZ(roll) times MatrixRotationX(pitch) times MatrixRotationY(yaw), so roll is
// applied first and yaw last; each angle alone reproduces its single-axis matrix.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
  const float sy = std::sin(yaw), cy = std::cos(yaw);
  const float sp = std::sin(pitch), cp = std::cos(pitch);
  const float sr = std::sin(roll), cr = std::cos(roll);
  Matrix r = MatrixIdentity();
  r.m[0][0] = sr * sp * sy + cr * cy;
  r.m[0][1] = sr * cp;
  r.m[0][2] = sr * sp * cy - cr * sy;
  r.m[1][0] = cr * sp * sy - sr * cy;
  r.m[1][1] = cr * cp;
  r.m[1][2] = cr * sp * cy + sr * sy;
  r.m[2][0] = cp * sy;
  r.m[2][1] = -sp;
  r.m[2][2] = cp * cy;
  return r;
}

namespace {

// The view matrix whose rows hold the camera axes in its columns; `forward` is the direction
// the view's +z axis takes in the world.
Matrix LookAlong(const Vector3& eye, const Vector3& forward, const Vector3& up) {
  // Up and forward must not be parallel, or their cross product is zero and Normalize leaves the x
  // axis all zeros. With eye (0, 0, -5), forward (0, 0, 1) and up (0, 1, 0) the axes are the
  // world's and row 3 is (0, 0, 5), so the world origin lies 5 units ahead.
  const Vector3 zaxis = Normalize(forward);
  const Vector3 xaxis = Normalize(Cross(up, zaxis));
  const Vector3 yaxis = Cross(zaxis, xaxis);
  Matrix r;
  r.m[0][0] = xaxis.x;
  r.m[1][0] = xaxis.y;
  r.m[2][0] = xaxis.z;
  r.m[0][1] = yaxis.x;
  r.m[1][1] = yaxis.y;
  r.m[2][1] = yaxis.z;
  r.m[0][2] = zaxis.x;
  r.m[1][2] = zaxis.y;
  r.m[2][2] = zaxis.z;
  r.m[3][0] = -Dot(xaxis, eye);
  r.m[3][1] = -Dot(yaxis, eye);
  r.m[3][2] = -Dot(zaxis, eye);
  r.m[3][3] = 1.0f;
  return r;
}

}  // namespace

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
  return LookAlong(eye, Subtract(at, eye), up);
}

// Forward is reversed, so the camera looks down its own -z and +z points back toward the eye.
Matrix MatrixLookAtRH(const Vector3& eye, const Vector3& at, const Vector3& up) {
  return LookAlong(eye, Subtract(eye, at), up);
}

// Width and height size the view volume at the near plane. w takes the view z, and after the
// divide z = zn maps to 0 and z = zf to 1: with zn = 1 and zf = 100, the depth offset is -100/99.
Matrix MatrixPerspectiveLH(float width, float height, float zn, float zf) {
  Matrix r;
  r.m[0][0] = 2.0f * zn / width;
  r.m[1][1] = 2.0f * zn / height;
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1.0f;
  r.m[3][2] = zn * zf / (zn - zf);
  return r;
}

// Right-handed: w takes -z, so visible points have negative z, and z = -zn maps to 0 and z = -zf
// to 1.
Matrix MatrixPerspectiveRH(float width, float height, float zn, float zf) {
  Matrix r;
  r.m[0][0] = 2.0f * zn / width;
  r.m[1][1] = 2.0f * zn / height;
  r.m[2][2] = zf / (zn - zf);
  r.m[2][3] = -1.0f;
  r.m[3][2] = zn * zf / (zn - zf);
  return r;
}

// yscale is the cotangent of half the vertical field of view, so a quarter-turn fovy gives 1; x is
// narrowed by aspect, width over height. The depth offset equals MatrixPerspectiveLH's, written
// with the divisor reversed.
Matrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf) {
  const float yscale = 1.0f / std::tan(fovy / 2.0f);
  Matrix r;
  r.m[0][0] = yscale / aspect;
  r.m[1][1] = yscale;
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1.0f;
  r.m[3][2] = -zn * zf / (zf - zn);
  return r;
}

Matrix MatrixPerspectiveFovRH(float fovy, float aspect, float zn, float zf) {
  const float yscale = 1.0f / std::tan(fovy / 2.0f);
  Matrix r;
  r.m[0][0] = yscale / aspect;
  r.m[1][1] = yscale;
  r.m[2][2] = zf / (zn - zf);
  r.m[2][3] = -1.0f;
  r.m[3][2] = zn * zf / (zn - zf);
  return r;
}

// Row 2 shifts x and y by the window's centre; when left = -right and bottom = -top those entries
// vanish and the matrix equals MatrixPerspectiveLH with width right - left.
Matrix MatrixPerspectiveOffCenterLH(float left, float right, float bottom, float top, float zn, float zf) {
  Matrix r;
  r.m[0][0] = 2.0f * zn / (right - left);
  r.m[1][1] = 2.0f * zn / (top - bottom);
  r.m[2][0] = (left + right) / (left - right);
  r.m[2][1] = (top + bottom) / (bottom - top);
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1.0f;
  r.m[3][2] = zn * zf / (zn - zf);
  return r;
}

// The centring terms change sign because w is -z here.
Matrix MatrixPerspectiveOffCenterRH(float left, float right, float bottom, float top, float zn, float zf) {
  Matrix r;
  r.m[0][0] = 2.0f * zn / (right - left);
  r.m[1][1] = 2.0f * zn / (top - bottom);
  r.m[2][0] = (left + right) / (right - left);
  r.m[2][1] = (top + bottom) / (top - bottom);
  r.m[2][2] = zf / (zn - zf);
  r.m[2][3] = -1.0f;
  r.m[3][2] = zn * zf / (zn - zf);
  return r;
}

// w stays 1, so depth is linear: z = zn gives 0 and z = zf gives 1.
Matrix MatrixOrthoLH(float width, float height, float zn, float zf) {
  Matrix r;
  r.m[0][0] = 2.0f / width;
  r.m[1][1] = 2.0f / height;
  r.m[2][2] = 1.0f / (zf - zn);
  r.m[3][2] = zn / (zn - zf);
  r.m[3][3] = 1.0f;
  return r;
}

// Depth runs the other way: z = -zn gives 0 and z = -zf gives 1.
Matrix MatrixOrthoRH(float width, float height, float zn, float zf) {
  Matrix r;
  r.m[0][0] = 2.0f / width;
  r.m[1][1] = 2.0f / height;
  r.m[2][2] = 1.0f / (zn - zf);
  r.m[3][2] = zn / (zn - zf);
  r.m[3][3] = 1.0f;
  return r;
}

// x = left maps to -1 and x = right to +1: with left 0 and right 640, x = 0 gives 0 plus 640/(0 -
// 640), which is -1.
Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zn, float zf) {
  Matrix r;
  r.m[0][0] = 2.0f / (right - left);
  r.m[1][1] = 2.0f / (top - bottom);
  r.m[2][2] = 1.0f / (zf - zn);
  r.m[3][0] = (left + right) / (left - right);
  r.m[3][1] = (top + bottom) / (bottom - top);
  r.m[3][2] = zn / (zn - zf);
  r.m[3][3] = 1.0f;
  return r;
}

// Only the depth scale differs from the LH form; the depth offset zn/(zn - zf) is already shared.
Matrix MatrixOrthoOffCenterRH(float left, float right, float bottom, float top, float zn, float zf) {
  Matrix r = MatrixOrthoOffCenterLH(left, right, bottom, top, zn, zf);
  r.m[2][2] = 1.0f / (zn - zf);
  return r;
}

// Normalizes the plane so a point p goes to p - 2(n·p + d)n: the plane (0, 1, 0, 0) sends (1, 2,
// 3) to (1, -2, 3). A plane with a zero normal normalizes to all zeros and yields identity.
Matrix MatrixReflect(const Plane& plane) {
  const Plane p = PlaneNormalize(plane);
  Matrix r = MatrixIdentity();
  r.m[0][0] = 1.0f - 2.0f * p.a * p.a;
  r.m[0][1] = -2.0f * p.a * p.b;
  r.m[0][2] = -2.0f * p.a * p.c;
  r.m[1][0] = -2.0f * p.a * p.b;
  r.m[1][1] = 1.0f - 2.0f * p.b * p.b;
  r.m[1][2] = -2.0f * p.b * p.c;
  r.m[2][0] = -2.0f * p.a * p.c;
  r.m[2][1] = -2.0f * p.b * p.c;
  r.m[2][2] = 1.0f - 2.0f * p.c * p.c;
  r.m[3][0] = -2.0f * p.a * p.d;
  r.m[3][1] = -2.0f * p.b * p.d;
  r.m[3][2] = -2.0f * p.c * p.d;
  return r;
}

// ---- planes ---------------------------------------------------------------------------

Plane PlaneFromPointNormal(const Vector3& point, const Vector3& normal) {
  // The normal is used as given, not normalized; d is chosen so PlaneDotCoord of the point is 0.
  return {normal.x, normal.y, normal.z, -Dot(point, normal)};
}

// The normal follows (b - a) × (c - a), so swapping two points flips it; collinear points give a
// zero normal and an all-zero plane.
Plane PlaneFromPoints(const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 normal = Normalize(Cross(Subtract(b, a), Subtract(c, a)));
  return PlaneFromPointNormal(a, normal);
}

// d is scaled with the normal, so PlaneDotCoord afterwards gives signed distance; a zero normal
// gives an all-zero plane.
Plane PlaneNormalize(const Plane& p) {
  const float n = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  if (n == 0.0f) return {};
  return {p.a / n, p.b / n, p.c / n, p.d / n};
}

// PlaneDot uses v.w, PlaneDotCoord treats the vector as a point with w = 1, and PlaneDotNormal as
// a direction with w = 0.
float PlaneDot(const Plane& p, const Vector4& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d * v.w; }
float PlaneDotCoord(const Plane& p, const Vector3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }
float PlaneDotNormal(const Plane& p, const Vector3& v) { return p.a * v.x + p.b * v.y + p.c * v.z; }

// ---- quaternions ----------------------------------------------------------------------

Quaternion QuaternionIdentity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

float QuaternionDot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// The Hamilton product b × a, with b on the left; swapping the arguments generally changes the
// result.
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b) {
  return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
          b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Quaternion QuaternionNormalize(const Quaternion& q) {
  const float n = std::sqrt(QuaternionDot(q, q));
  if (n == 0.0f) return {};
  return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// Uses half the angle: a half turn about (0, 0, 1) gives (0, 0, 1, cos(pi/2)), about (0, 0, 1, 0).
Quaternion QuaternionRotationAxis(const Vector3& axis, float angle) {
  const Vector3 n = Normalize(axis);
  const float s = std::sin(angle / 2.0f);
  return {n.x * s, n.y * s, n.z * s, std::cos(angle / 2.0f)};
}

// A negative dot puts b on the far side; negating its weight takes the shorter arc, since b and -b
// are the same rotation. t = 0 yields a and t = 1 yields ±b. From identity to (0, 0, 1, 0) at t =
// 0.5, theta is pi/2 and both weights are about 0.707, a quarter turn about z. The result is not
// renormalized.
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t) {
  float dot = QuaternionDot(a, b);
  float sign = 1.0f;
  if (dot < 0.0f) {
    sign = -1.0f;
    dot = -dot;
  }
  float wa = 1.0f - t, wb = t;
  // Near-equal rotations: sin(theta) would vanish, and linear blending is as good.
  if (1.0f - dot > 0.001f) {
    const float theta = std::acos(dot);
    const float s = std::sin(theta);
    wa = std::sin(theta * wa) / s;
    wb = std::sin(theta * wb) / s;
  }
  wb *= sign;
  return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// Inverse of MatrixRotationQuaternion for rotation matrices, returning q or -q. A trace term above
// 1 means the diagonal sums above 0, and then s is 4w: identity gives trace 4, s = 4 and (0, 0, 0,
// 1).
Quaternion QuaternionRotationMatrix(const Matrix& matrix) {
  const auto& m = matrix.m;
  const float trace = m[0][0] + m[1][1] + m[2][2] + 1.0f;
  if (trace > 1.0f) {
    const float s = 2.0f * std::sqrt(trace);
    return {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, 0.25f * s};
  }
  // Take the largest diagonal element for the most precise square root.
  int i = 0;
  if (m[1][1] > m[i][i]) i = 1;
  if (m[2][2] > m[i][i]) i = 2;
  // In each branch s is four times the component chosen, and the other three come from sums and
  // differences of the off-diagonal pairs.
  if (i == 0) {
    const float s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
    return {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s};
  }
  if (i == 1) {
    const float s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
    return {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s};
  }
  const float s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
  return {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[0][1] - m[1][0]) / s};
}

}  // namespace zarvo::mathx
