// Single-precision vector, matrix, plane and quaternion maths with the D3DX definitions.
//
// Conventions: row vectors, so a point transforms as v * M; matrices are stored row after
// row (m[row][col]; m[3][0..2] is the translation); the left-handed forms look down +z and
// the right-handed forms down -z. All arithmetic is done in float, like D3DX.
#pragma once

#include <cstdint>

namespace zarvo::mathx {

struct Vector2 {
  float x = 0.0f, y = 0.0f;
};

struct Vector3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Vector4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

struct Quaternion {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// The plane a*x + b*y + c*z + d = 0.
struct Plane {
  float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
};

// Zero-filled when default constructed (not the identity).
struct Matrix {
  float m[4][4] = {};

  float& operator()(int row, int col) { return m[row][col]; }
  float operator()(int row, int col) const { return m[row][col]; }
  float* data() { return &m[0][0]; }
  const float* data() const { return &m[0][0]; }
};

// The area of the render target a projection maps to, in pixels, and its depth range.
struct Viewport {
  uint32_t X = 0, Y = 0, Width = 0, Height = 0;
  float MinZ = 0.0f, MaxZ = 1.0f;
};

// ---- vectors --------------------------------------------------------------------------

Vector2 Add(const Vector2& a, const Vector2& b);
Vector3 Add(const Vector3& a, const Vector3& b);
Vector4 Add(const Vector4& a, const Vector4& b);
Vector2 Subtract(const Vector2& a, const Vector2& b);
Vector3 Subtract(const Vector3& a, const Vector3& b);
Vector4 Subtract(const Vector4& a, const Vector4& b);
Vector2 Scale(const Vector2& v, float s);
Vector3 Scale(const Vector3& v, float s);
Vector4 Scale(const Vector4& v, float s);

float Dot(const Vector2& a, const Vector2& b);
float Dot(const Vector3& a, const Vector3& b);
float Dot(const Vector4& a, const Vector4& b);
// z of the 3D cross product of (a, 0) and (b, 0): positive when b lies counter-clockwise of a.
float CCW(const Vector2& a, const Vector2& b);
Vector3 Cross(const Vector3& a, const Vector3& b);

float Length(const Vector2& v);
float Length(const Vector3& v);
float Length(const Vector4& v);
float LengthSq(const Vector2& v);
float LengthSq(const Vector3& v);
float LengthSq(const Vector4& v);

// v / |v|; a zero vector stays zero.
Vector2 Normalize(const Vector2& v);
Vector3 Normalize(const Vector3& v);
Vector4 Normalize(const Vector4& v);

// a + s(b - a)
Vector2 Lerp(const Vector2& a, const Vector2& b, float s);
Vector3 Lerp(const Vector3& a, const Vector3& b, float s);
Vector4 Lerp(const Vector4& a, const Vector4& b, float s);

Vector2 Minimize(const Vector2& a, const Vector2& b);
Vector3 Minimize(const Vector3& a, const Vector3& b);
Vector4 Minimize(const Vector4& a, const Vector4& b);
Vector2 Maximize(const Vector2& a, const Vector2& b);
Vector3 Maximize(const Vector3& a, const Vector3& b);
Vector4 Maximize(const Vector4& a, const Vector4& b);

// a + f(b - a) + g(c - a)
Vector2 BaryCentric(const Vector2& a, const Vector2& b, const Vector2& c, float f, float g);
Vector3 BaryCentric(const Vector3& a, const Vector3& b, const Vector3& c, float f, float g);
Vector4 BaryCentric(const Vector4& a, const Vector4& b, const Vector4& c, float f, float g);

// The Catmull-Rom spline through v0..v3, between v1 (s = 0) and v2 (s = 1).
Vector2 CatmullRom(const Vector2& v0, const Vector2& v1, const Vector2& v2, const Vector2& v3, float s);
Vector3 CatmullRom(const Vector3& v0, const Vector3& v1, const Vector3& v2, const Vector3& v3, float s);
Vector4 CatmullRom(const Vector4& v0, const Vector4& v1, const Vector4& v2, const Vector4& v3, float s);

// The Hermite spline from position p1 with tangent t1 (s = 0) to p2 with tangent t2 (s = 1).
Vector2 Hermite(const Vector2& p1, const Vector2& t1, const Vector2& p2, const Vector2& t2, float s);
Vector3 Hermite(const Vector3& p1, const Vector3& t1, const Vector3& p2, const Vector3& t2, float s);
Vector4 Hermite(const Vector4& p1, const Vector4& t1, const Vector4& p2, const Vector4& t2, float s);

// (x, y, 0, 1) * M, (x, y, z, 1) * M and v * M.
Vector4 Transform(const Vector2& v, const Matrix& m);
Vector4 Transform(const Vector3& v, const Matrix& m);
Vector4 Transform(const Vector4& v, const Matrix& m);
// The transformed point divided by its w (not guarded: w = 0 gives infinities, as in D3DX).
Vector2 TransformCoord(const Vector2& v, const Matrix& m);
Vector3 TransformCoord(const Vector3& v, const Matrix& m);
// Direction transform: the translation row is ignored.
Vector2 TransformNormal(const Vector2& v, const Matrix& m);
Vector3 TransformNormal(const Vector3& v, const Matrix& m);

// Object space to viewport pixels (x right, y down) and depth in MinZ..MaxZ, through
// world * view * projection. Null matrices are left out of the product.
Vector3 Project(const Vector3& v, const Viewport& viewport, const Matrix* projection, const Matrix* view,
                const Matrix* world);
// A viewport of zero width, height or depth range is not guarded (infinities, as in D3DX).
// The reverse of Project. When the combined matrix is singular the point is returned as it is
// mapped to clip space (no inverse can be applied).
Vector3 Unproject(const Vector3& v, const Viewport& viewport, const Matrix* projection, const Matrix* view,
                  const Matrix* world);

// ---- matrices -------------------------------------------------------------------------

Matrix MatrixIdentity();
// Exact float comparison with the identity.
bool MatrixIsIdentity(const Matrix& m);
// a * b: the transform of a followed by that of b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
float MatrixDeterminant(const Matrix& m);
// Writes the determinant (when `determinant` is not null) and, when it is not 0, the inverse
// into `out` and returns true. A singular matrix returns false and leaves `out` unchanged,
// where D3DX returns a null pointer. `out` may be `m`.
bool MatrixInverse(Matrix& out, float* determinant, const Matrix& m);

Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
// Rotations by `angle` radians, clockwise looking along the axis towards the origin
// (left-handed): RotationY turns +z towards +x.
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// The axis is normalised first.
Matrix MatrixRotationAxis(const Vector3& axis, float angle);
Matrix MatrixRotationQuaternion(const Quaternion& q);
// Roll about z, then pitch about x, then yaw about y.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);

Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix MatrixLookAtRH(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix MatrixPerspectiveLH(float width, float height, float zn, float zf);
Matrix MatrixPerspectiveRH(float width, float height, float zn, float zf);
Matrix MatrixPerspectiveFovLH(float fovy, float aspect, float zn, float zf);
Matrix MatrixPerspectiveFovRH(float fovy, float aspect, float zn, float zf);
Matrix MatrixPerspectiveOffCenterLH(float left, float right, float bottom, float top, float zn, float zf);
Matrix MatrixPerspectiveOffCenterRH(float left, float right, float bottom, float top, float zn, float zf);
Matrix MatrixOrthoLH(float width, float height, float zn, float zf);
Matrix MatrixOrthoRH(float width, float height, float zn, float zf);
Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float zn, float zf);
Matrix MatrixOrthoOffCenterRH(float left, float right, float bottom, float top, float zn, float zf);
// Reflection in the plane, which is normalised first.
Matrix MatrixReflect(const Plane& plane);

// ---- planes ---------------------------------------------------------------------------

Plane PlaneFromPointNormal(const Vector3& point, const Vector3& normal);
// The plane through three points, its normal (b - a) x (c - a) normalised.
Plane PlaneFromPoints(const Vector3& a, const Vector3& b, const Vector3& c);
// Scales the plane so that its normal has unit length; a plane with a zero normal becomes all zeros.
Plane PlaneNormalize(const Plane& p);
float PlaneDot(const Plane& p, const Vector4& v);        // a x + b y + c z + d w
float PlaneDotCoord(const Plane& p, const Vector3& v);   // a x + b y + c z + d
float PlaneDotNormal(const Plane& p, const Vector3& v);  // a x + b y + c z

// ---- quaternions ----------------------------------------------------------------------

Quaternion QuaternionIdentity();
float QuaternionDot(const Quaternion& a, const Quaternion& b);
// The rotation of a followed by that of b (the product b a).
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b);
// A zero quaternion stays zero.
Quaternion QuaternionNormalize(const Quaternion& q);
// The axis is normalised first.
Quaternion QuaternionRotationAxis(const Vector3& axis, float angle);
// Takes the shorter arc; falls back to linear blending when the two are nearly equal.
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);
// The rotation in the upper 3x3 of a pure rotation matrix.
Quaternion QuaternionRotationMatrix(const Matrix& m);

}  // namespace zarvo::mathx
