// Hand-worked results for the vector, matrix, plane and quaternion functions.
#include "platform/mathx/mathx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace zarvo::mathx {
namespace {

// Single-precision pi; the quarter and half turns below are fractions of it, so rotated points
// land within kTol of the exact values rather than on them.
constexpr float kPi = 3.14159265358979f;
// Default absolute tolerance for every ExpectNear overload; checks with more rounding pass their
// own.
constexpr float kTol = 1e-5f;

// Fills a Matrix from values in reading order through data(), so the fifth value lands in m[1][0]
// and a translation sits in the last four; pass exactly 16 values.
Matrix Rows(std::initializer_list<float> values) {
  Matrix m;
  int i = 0;
  for (float v : values) m.data()[i++] = v;
  return m;
}

// Compares all 16 elements with an absolute tolerance and names the row and column, so one bad
// matrix reports each wrong element.
void ExpectNear(const Matrix& actual, const Matrix& expected, float tol = kTol) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tol) << "element " << r << "," << c;
}
void ExpectNear(const Vector2& a, const Vector2& e, float tol = kTol) {
  EXPECT_NEAR(a.x, e.x, tol);
  EXPECT_NEAR(a.y, e.y, tol);
}
void ExpectNear(const Vector3& a, const Vector3& e, float tol = kTol) {
  EXPECT_NEAR(a.x, e.x, tol);
  EXPECT_NEAR(a.y, e.y, tol);
  EXPECT_NEAR(a.z, e.z, tol);
}
void ExpectNear(const Vector4& a, const Vector4& e, float tol = kTol) {
  EXPECT_NEAR(a.x, e.x, tol);
  EXPECT_NEAR(a.y, e.y, tol);
  EXPECT_NEAR(a.z, e.z, tol);
  EXPECT_NEAR(a.w, e.w, tol);
}
// Compares component by component, so q and −q fail to match even though they are the same
// rotation; an expected quaternion must carry the sign the code produces.
void ExpectNear(const Quaternion& a, const Quaternion& e, float tol = kTol) {
  EXPECT_NEAR(a.x, e.x, tol);
  EXPECT_NEAR(a.y, e.y, tol);
  EXPECT_NEAR(a.z, e.z, tol);
  EXPECT_NEAR(a.w, e.w, tol);
}

TEST(MathxVectors, ArithmeticAndProducts) {
  const Vector3 a{1, 2, 3}, b{4, -5, 6};
  ExpectNear(Add(a, b), {5, -3, 9});
  ExpectNear(Subtract(a, b), {-3, 7, -3});
  ExpectNear(Scale(a, -2), {-2, -4, -6});
  EXPECT_FLOAT_EQ(Dot(a, b), 4 - 10 + 18);
  // Each component is the 2×2 cross of the other two, giving (27, 6, −13).
  ExpectNear(Cross(a, b), {2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4});
  // x cross y = z in either handedness.
  ExpectNear(Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
  // 1 + 4 + 9.
  EXPECT_FLOAT_EQ(LengthSq(a), 14);
  EXPECT_FLOAT_EQ(Length(Vector2{3, 4}), 5);
  EXPECT_FLOAT_EQ(Length(Vector4{1, 1, 1, 1}), 2);
  EXPECT_FLOAT_EQ(Dot(Vector2{1, 2}, Vector2{3, 4}), 11);
  EXPECT_FLOAT_EQ(Dot(Vector4{1, 2, 3, 4}, Vector4{1, 1, 1, 1}), 10);
  // CCW is x1·y2 − y1·x2, the z of the 3D cross, positive when the second vector turns
  // counter-clockwise from the first; the last case gives 14 − 15 = −1.
  EXPECT_FLOAT_EQ(CCW({1, 0}, {0, 1}), 1);
  EXPECT_FLOAT_EQ(CCW({0, 1}, {1, 0}), -1);
  EXPECT_FLOAT_EQ(CCW({2, 3}, {5, 7}), 2 * 7 - 3 * 5);
}

// Zero-length inputs come back as zero rather than being divided by a zero length.
TEST(MathxVectors, NormalizeKeepsZeroVectorsZero) {
  ExpectNear(Normalize(Vector2{3, 4}), {0.6f, 0.8f});
  ExpectNear(Normalize(Vector3{0, 0, -7}), {0, 0, -1});
  // Length 4, so each component halves.
  ExpectNear(Normalize(Vector4{2, 2, 2, 2}), {0.5f, 0.5f, 0.5f, 0.5f});
  ExpectNear(Normalize(Vector2{}), {});
  ExpectNear(Normalize(Vector3{}), {});
  ExpectNear(Normalize(Vector4{}), {});
  ExpectNear(QuaternionNormalize({}), {});
  // (0, 0, 3, 4) has length 5.
  ExpectNear(QuaternionNormalize({0, 0, 3, 4}), {0, 0, 0.6f, 0.8f});
}

TEST(MathxVectors, InterpolationAndComponentwise) {
  const Vector4 a{0, 10, -4, 1}, b{10, 20, 4, 1}, c{0, 30, 0, 5};
  ExpectNear(Lerp(a, b, 0.25f), {2.5f, 12.5f, -2, 1});
  // t past 1 extrapolates: 0 + 1.5·(2 − 0) = 3.
  ExpectNear(Lerp(Vector2{0, 0}, Vector2{2, -2}, 1.5f), {3, -3});
  ExpectNear(Minimize(a, b), {0, 10, -4, 1});
  ExpectNear(Maximize(a, c), {0, 30, 0, 5});
  ExpectNear(Minimize(Vector3{1, -1, 0}, Vector3{0, 0, 0}), {0, -1, 0});
  ExpectNear(Maximize(Vector2{1, -1}, Vector2{0, 0}), {1, 0});
  // a + f(b - a) + g(c - a)
  ExpectNear(BaryCentric(a, b, c, 0.5f, 0.25f), {5, 10 + 5 + 5, -4 + 4 + 1, 1 + 0 + 1});
  // f = 0, g = 1 lands on the third point; f = 1, g = 0 (next line) lands on the second.
  ExpectNear(BaryCentric(Vector2{1, 1}, Vector2{3, 1}, Vector2{1, 5}, 0, 1), {1, 5});
  ExpectNear(BaryCentric(Vector3{1, 1, 1}, Vector3{3, 1, 1}, Vector3{1, 5, 1}, 1, 0), {3, 1, 1});
}

TEST(MathxVectors, SplinesMatchWorkedValues) {
  // Catmull-Rom through 0, 0, 1, 0 at s = 0.5: 0.5 * (0.5 + 4 * 0.25 - 3 * 0.125) = 0.5625.
  const Vector3 v0{0, 0, 0}, v1{0, 1, 0}, v2{1, 2, 0}, v3{0, 3, 0};
  // The y values 0, 1, 2, 3 are evenly spaced, so y follows the straight line to 1.5.
  ExpectNear(CatmullRom(v0, v1, v2, v3, 0.5f), {0.5625f, 1.5f, 0});
  // At s = 0 and s = 1 the curve passes through the inner points v1 and v2.
  ExpectNear(CatmullRom(v0, v1, v2, v3, 0.0f), v1);
  ExpectNear(CatmullRom(v0, v1, v2, v3, 1.0f), v2);
  ExpectNear(CatmullRom(Vector2{0, 0}, Vector2{1, 1}, Vector2{2, 2}, Vector2{3, 3}, 0.5f), {1.5f, 1.5f});
  // Every component has the 0, 0, 1, 0 pattern, so each takes the worked 0.5625.
  ExpectNear(CatmullRom(Vector4{}, Vector4{}, Vector4{1, 1, 1, 1}, Vector4{}, 0.5f),
             {0.5625f, 0.5625f, 0.5625f, 0.5625f});

  // Hermite at s = 0.5: weights 0.5, 0.125, 0.5, -0.125 for p1, t1, p2, t2.
  ExpectNear(Hermite(Vector3{0, 0, 0}, Vector3{0, 1, 0}, Vector3{1, 0, 0}, Vector3{0, 0, 1}, 0.5f),
             {0.5f, 0.125f, -0.125f});
  // At s = 0 and s = 1 the tangent weights vanish, so the large (9, 9) tangents have no effect.
  ExpectNear(Hermite(Vector2{2, 4}, Vector2{9, 9}, Vector2{6, 8}, Vector2{9, 9}, 0), {2, 4});
  ExpectNear(Hermite(Vector2{2, 4}, Vector2{9, 9}, Vector2{6, 8}, Vector2{9, 9}, 1), {6, 8});
  // With zero tangents only the point weights 0.5 and 0.5 remain: (1 + 3) / 2 = 2.
  ExpectNear(Hermite(Vector4{1, 1, 1, 1}, Vector4{}, Vector4{3, 3, 3, 3}, Vector4{}, 0.5f), {2, 2, 2, 2});
}

TEST(MathxTransforms, PointsCoordinatesAndNormals) {
  Matrix m = MatrixTranslation(10, 20, 30);
  // Vector3 gets w = 1 and the result is not divided by w, so the whole translation is added.
  ExpectNear(Transform(Vector3{1, 2, 3}, m), {11, 22, 33, 1});
  // Vector2 gets z = 0 and w = 1, so z is only the translation's 30.
  ExpectNear(Transform(Vector2{1, 2}, m), {11, 22, 30, 1});
  // w = 0 cancels the translation row.
  ExpectNear(Transform(Vector4{1, 2, 3, 0}, m), {1, 2, 3, 0});
  // TransformNormal skips the translation row.
  ExpectNear(TransformNormal(Vector3{1, 2, 3}, m), {1, 2, 3});
  // Row-vector convention for a +90° turn: x' = x·cos − y·sin = −2 and y' = x·sin + y·cos = 1.
  ExpectNear(TransformNormal(Vector2{1, 2}, MatrixRotationZ(kPi / 2)), {-2, 1});
  m.m[3][3] = 2;  // w = 2 halves every coordinate
  // TransformCoord divides by w: (11, 22, 33) / 2.
  ExpectNear(TransformCoord(Vector3{1, 2, 3}, m), {5.5f, 11, 16.5f});
  ExpectNear(TransformCoord(Vector2{1, 2}, m), {5.5f, 11});
  // A full matrix, worked by hand: row vector (1, 2, 3, 1) times these rows.
  const Matrix full = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  // x = 1·1 + 2·5 + 3·9 + 1·13 = 51; the other three columns follow the same way.
  ExpectNear(Transform(Vector3{1, 2, 3}, full), {51, 58, 65, 72});
}

TEST(MathxMatrices, RotationDirectionsAreLeftHanded) {
  // Each case maps one point through its matrix with TransformCoord; the scaling entry reuses the
  // same check.
  struct Case {
    const char* name;
    Matrix matrix;
    Vector3 in, out;
  };
  const float q = kPi / 2;
  const Case cases[] = {
      {"X turns +y to +z", MatrixRotationX(q), {0, 1, 0}, {0, 0, 1}},
      {"Y turns +z to +x", MatrixRotationY(q), {0, 0, 1}, {1, 0, 0}},
      {"Z turns +x to +y", MatrixRotationZ(q), {1, 0, 0}, {0, 1, 0}},
      {"axis +z (unnormalised) like Z", MatrixRotationAxis({0, 0, 5}, q), {1, 0, 0}, {0, 1, 0}},
      {"axis -x reverses X", MatrixRotationAxis({-2, 0, 0}, q), {0, 1, 0}, {0, 0, -1}},
      {"axis (1,1,1) by 120 degrees cycles x, y, z", MatrixRotationAxis({1, 1, 1}, 2 * kPi / 3), {1, 0, 0}, {0, 1, 0}},
      {"yaw alone is Y", MatrixRotationYawPitchRoll(q, 0, 0), {0, 0, 1}, {1, 0, 0}},
      {"pitch alone is X", MatrixRotationYawPitchRoll(0, q, 0), {0, 1, 0}, {0, 0, 1}},
      {"roll alone is Z", MatrixRotationYawPitchRoll(0, 0, q), {1, 0, 0}, {0, 1, 0}},
      {"quaternion about y", MatrixRotationQuaternion(QuaternionRotationAxis({0, 3, 0}, q)), {0, 0, 1}, {1, 0, 0}},
      {"scaling", MatrixScaling(2, 3, -4), {1, 1, 1}, {2, 3, -4}},
  };
  for (const Case& c : cases) {
    // Labels a failure with the case name, since every case reports from the same line.
    SCOPED_TRACE(c.name);
    ExpectNear(TransformCoord(c.in, c.matrix), c.out);
  }
  // Exact element placement of the elementary rotations.
  const float s = std::sin(0.3f), co = std::cos(0.3f);
  // Row-vector layout: row 1 of X is (0, cos, sin, 0), so +y gains a positive z, which agrees with
  // the quarter-turn cases above.
  ExpectNear(MatrixRotationX(0.3f), Rows({1, 0, 0, 0, 0, co, s, 0, 0, -s, co, 0, 0, 0, 0, 1}));
  ExpectNear(MatrixRotationY(0.3f), Rows({co, 0, -s, 0, 0, 1, 0, 0, s, 0, co, 0, 0, 0, 0, 1}));
  ExpectNear(MatrixRotationZ(0.3f), Rows({co, s, 0, 0, -s, co, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(MathxMatrices, YawPitchRollIsRollThenPitchThenYaw) {
  const float yaw = 0.7f, pitch = -0.4f, roll = 1.1f;
  // Row vectors meet the leftmost factor first, so this product applies roll, then pitch, then
  // yaw.
  const Matrix expected =
      MatrixMultiply(MatrixMultiply(MatrixRotationZ(roll), MatrixRotationX(pitch)), MatrixRotationY(yaw));
  ExpectNear(MatrixRotationYawPitchRoll(yaw, pitch, roll), expected);
}

TEST(MathxMatrices, MultiplyTransposeIdentity) {
  const Matrix a = Rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  const Matrix b = MatrixTranslation(1, 2, 3);
  // a * translation adds (row's w) * t to each row.
  ExpectNear(MatrixMultiply(a, b), Rows({5, 10, 15, 4, 13, 22, 31, 8, 21, 34, 47, 12, 29, 46, 63, 16}));
  // Translate then rotate: the translation row is rotated too.
  ExpectNear(MatrixMultiply(MatrixTranslation(1, 0, 0), MatrixRotationZ(kPi / 2)),
             Rows({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}));
  // Transpose swaps m[r][c] with m[c][r], so the first row becomes the first column.
  ExpectNear(MatrixTranspose(a), Rows({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
  EXPECT_TRUE(MatrixIsIdentity(MatrixIdentity()));
  // The all-zero default matrix is not the identity.
  EXPECT_FALSE(MatrixIsIdentity(Matrix{}));
  // An offset of 1e-7 fails, so the identity check allows no tolerance.
  EXPECT_FALSE(MatrixIsIdentity(MatrixTranslation(0, 0, 1e-7f)));
  Matrix negativeZero = MatrixIdentity();
  negativeZero.m[0][1] = -0.0f;  // a float compare takes -0.0 for 0.0
  EXPECT_TRUE(MatrixIsIdentity(negativeZero));
  ExpectNear(MatrixScaling(2, 3, 4), Rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}));
  // The translation sits in the fourth row, as every translation in these tests assumes.
  ExpectNear(MatrixTranslation(2, 3, 4), Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}));
}

TEST(MathxMatrices, InverseAndDeterminant) {
  const Matrix m =
      MatrixMultiply(MatrixMultiply(MatrixScaling(2, 4, 0.5f), MatrixRotationYawPitchRoll(0.3f, 0.2f, 0.1f)),
                     MatrixTranslation(5, -6, 7));
  Matrix inv;
  float det = 0;
  ASSERT_TRUE(MatrixInverse(inv, &det, m));
  // Rotation and translation have determinant 1, so det is the scale product 2·4·0.5 = 4.
  EXPECT_NEAR(det, 4.0f, 1e-5f);
  // Both orders must give the identity.
  ExpectNear(MatrixMultiply(m, inv), MatrixIdentity());
  ExpectNear(MatrixMultiply(inv, m), MatrixIdentity());

  // Worked by hand: the inverse of a scaled translation.
  ASSERT_TRUE(MatrixInverse(inv, &det, Rows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 2, 4, 8, 1})));
  // det = 2·4·8 = 64; the inverse scales by 1/2, 1/4 and 1/8 and moves by −t/s = −1 on each axis.
  EXPECT_FLOAT_EQ(det, 64);
  ExpectNear(inv, Rows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -1, -1, -1, 1}));
  // Swapping the x and y rows gives determinant −1.
  EXPECT_FLOAT_EQ(MatrixDeterminant(Rows({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})), -1);

  // In place.
  Matrix same = MatrixScaling(2, 2, 2);
  // Output and input are the same object, and a null determinant pointer is accepted.
  ASSERT_TRUE(MatrixInverse(same, nullptr, same));
  ExpectNear(same, MatrixScaling(0.5f, 0.5f, 0.5f));

  // Singular: false, determinant 0, the output untouched.
  const Matrix sentinel = MatrixTranslation(9, 9, 9);
  // The zero matrix, a zero y scale, and a matrix whose second row is twice its first.
  for (const Matrix& singular :
       {Matrix{}, MatrixScaling(1, 0, 1), Rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1})}) {
    // The preset output and determinant expose any write made on failure.
    Matrix out = sentinel;
    det = 123;
    EXPECT_FALSE(MatrixInverse(out, &det, singular));
    EXPECT_EQ(det, 0.0f);
    // Tolerance 0 means the output must be exactly unchanged.
    ExpectNear(out, sentinel, 0);
  }
}

TEST(MathxMatrices, LookAtBothHands) {
  // The eye is five units behind the origin on −z, looking at it with +y up.
  const Vector3 eye{0, 0, -5}, at{0, 0, 0}, up{0, 1, 0};
  // LH: the camera looks down +z, so the view is a plain translation by 5.
  ExpectNear(MatrixLookAtLH(eye, at, up), MatrixTranslation(0, 0, 5));
  // RH: looking down +z world means view -z; x flips and the origin lands 5 in front (z = -5).
  ExpectNear(MatrixLookAtRH(eye, at, up), Rows({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, -5, 1}));
  // An off-axis eye: the target always ends on the view axis at its distance.
  const Vector3 eye2{3, 4, 0}, at2{0, 0, 0};
  // eye2 is √(3² + 4²) = 5 from the target, so the target lands at view z 5 for LH and −5 for RH.
  ExpectNear(TransformCoord(at2, MatrixLookAtLH(eye2, at2, {0, 0, 1})), {0, 0, 5});
  ExpectNear(TransformCoord(at2, MatrixLookAtRH(eye2, at2, {0, 0, 1})), {0, 0, -5});
  // Up is kept on +y of the view.
  ExpectNear(TransformNormal(Vector3{0, 0, 1}, MatrixLookAtLH(eye2, at2, {0, 0, 1})), {0, 1, 0});
}

TEST(MathxMatrices, ProjectionsBothHands) {
  struct Case {
    const char* name;
    Matrix actual, expected;
  };
  // With zn = 1 and zf = 11, zf/(zf − zn) = 1.1 and −zn·zf/(zf − zn) = −1.1. Width 2 and height 4
  // give 2zn/w = 1 and 2zn/h = 0.5. A π/2 field of view gives a y scale of cot(π/4) = 1 and an x
  // scale of 1/aspect = 0.5. Off-centre l = 0, r = 2 puts (l + r)/(l − r) = −1 in row 3 for LH and
  // +1 for RH. Ortho 4×2 over depth 1..5 gives 0.5, 1, 1/(5 − 1) = 0.25 and −1/4.
  const float zn = 1, zf = 11;
  const Case cases[] = {
      {"PerspectiveLH", MatrixPerspectiveLH(2, 4, zn, zf),
       Rows({1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0})},
      {"PerspectiveRH", MatrixPerspectiveRH(2, 4, zn, zf),
       Rows({1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -1.1f, -1, 0, 0, -1.1f, 0})},
      {"PerspectiveFovLH", MatrixPerspectiveFovLH(kPi / 2, 2, zn, zf),
       Rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0})},
      {"PerspectiveFovRH", MatrixPerspectiveFovRH(kPi / 2, 2, zn, zf),
       Rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.1f, -1, 0, 0, -1.1f, 0})},
      {"PerspectiveOffCenterLH", MatrixPerspectiveOffCenterLH(0, 2, 0, 4, zn, zf),
       Rows({1, 0, 0, 0, 0, 0.5f, 0, 0, -1, -1, 1.1f, 1, 0, 0, -1.1f, 0})},
      {"PerspectiveOffCenterRH", MatrixPerspectiveOffCenterRH(0, 2, 0, 4, zn, zf),
       Rows({1, 0, 0, 0, 0, 0.5f, 0, 0, 1, 1, -1.1f, -1, 0, 0, -1.1f, 0})},
      {"OrthoLH", MatrixOrthoLH(4, 2, 1, 5), Rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, 0, 0, -0.25f, 1})},
      {"OrthoRH", MatrixOrthoRH(4, 2, 1, 5), Rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.25f, 0, 0, 0, -0.25f, 1})},
      {"OrthoOffCenterLH", MatrixOrthoOffCenterLH(0, 4, 0, 2, 1, 5),
       Rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.25f, 0, -1, -1, -0.25f, 1})},
      {"OrthoOffCenterRH", MatrixOrthoOffCenterRH(0, 4, 0, 2, 1, 5),
       Rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.25f, 0, -1, -1, -0.25f, 1})},
      {"symmetric off-centre is plain", MatrixPerspectiveOffCenterLH(-1, 1, -2, 2, zn, zf),
       MatrixPerspectiveLH(2, 4, zn, zf)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectNear(c.actual, c.expected);
  }
  // Depth runs 0 at the near plane to 1 at the far plane, in front of the camera for each hand.
  struct Depth {
    const char* name;
    Matrix m;
    float nearZ, farZ;
  };
  // RH cameras look down −z, so their near and far points have negative z.
  const Depth depths[] = {
      {"PerspectiveFovLH", MatrixPerspectiveFovLH(1, 1, 1, 11), 1, 11},
      {"PerspectiveFovRH", MatrixPerspectiveFovRH(1, 1, 1, 11), -1, -11},
      {"OrthoLH", MatrixOrthoLH(1, 1, 1, 5), 1, 5},
      {"OrthoRH", MatrixOrthoRH(1, 1, 1, 5), -1, -5},
      {"OrthoOffCenterRH", MatrixOrthoOffCenterRH(0, 1, 0, 1, 2, 3), -2, -3},
      {"PerspectiveOffCenterRH", MatrixPerspectiveOffCenterRH(0, 1, 0, 1, 2, 3), -2, -3},
  };
  for (const Depth& d : depths) {
    SCOPED_TRACE(d.name);
    // TransformCoord divides by w, so perspective depth reaches exactly 0 and 1 only after the
    // divide.
    EXPECT_NEAR(TransformCoord(Vector3{0, 0, d.nearZ}, d.m).z, 0, kTol);
    EXPECT_NEAR(TransformCoord(Vector3{0, 0, d.farZ}, d.m).z, 1, kTol);
  }
  // Off-centre corners of the near plane go to the clip corners.
  ExpectNear(TransformCoord(Vector3{2, 4, 1}, MatrixPerspectiveOffCenterLH(0, 2, 0, 4, 1, 11)), {1, 1, 0});
  // The near-plane corner (2, 4, ±1) maps to clip (1, 1) at depth 0; for LH, x = 1·2 − 1·1 = 1 and
  // w = 1.
  ExpectNear(TransformCoord(Vector3{2, 4, -1}, MatrixPerspectiveOffCenterRH(0, 2, 0, 4, 1, 11)), {1, 1, 0});
  // Ortho: x = 0·0.5 − 1 = −1, y = 0·1 − 1 = −1, z = 1·0.25 − 0.25 = 0.
  ExpectNear(TransformCoord(Vector3{0, 0, 1}, MatrixOrthoOffCenterLH(0, 4, 0, 2, 1, 5)), {-1, -1, 0});
}

TEST(MathxPlanes, BuildNormalizeDotAndReflect) {
  // The normal is (b − a) × (c − a) = (0, 0, 1) and d = −n·a = −2.
  const Plane p = PlaneFromPoints({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
  EXPECT_FLOAT_EQ(p.a, 0);
  EXPECT_FLOAT_EQ(p.b, 0);
  EXPECT_FLOAT_EQ(p.c, 1);
  EXPECT_FLOAT_EQ(p.d, -2);
  // Clockwise winding seen from +z flips the normal.
  EXPECT_FLOAT_EQ(PlaneFromPoints({0, 0, 2}, {0, 1, 2}, {1, 0, 2}).c, -1);
  // The normal is not normalised: b = 2 and d = −(n·p) = −4.
  const Plane q = PlaneFromPointNormal({1, 2, 3}, {0, 2, 0});
  EXPECT_FLOAT_EQ(q.b, 2);
  EXPECT_FLOAT_EQ(q.d, -4);
  // a·x + b·y + c·z + d = 7 − 2 = 5.
  EXPECT_FLOAT_EQ(PlaneDotCoord(p, {5, 5, 7}), 5);
  // PlaneDot weights d by w: 7 + (−2)·0 = 7, then 7 + (−2)·2 = 3.
  EXPECT_FLOAT_EQ(PlaneDot(p, {5, 5, 7, 0}), 7);
  EXPECT_FLOAT_EQ(PlaneDot(p, {5, 5, 7, 2}), 3);
  // d plays no part.
  EXPECT_FLOAT_EQ(PlaneDotNormal(p, {5, 5, 7}), 7);
  // All four values are divided by the normal's length 5, so d = 10/5 = 2.
  const Plane n = PlaneNormalize({0, 3, 4, 10});
  EXPECT_FLOAT_EQ(n.b, 0.6f);
  EXPECT_FLOAT_EQ(n.c, 0.8f);
  EXPECT_FLOAT_EQ(n.d, 2);
  // A zero normal gives d 0 instead of a division by zero.
  const Plane z = PlaneNormalize({0, 0, 0, 5});
  EXPECT_EQ(z.d, 0);

  struct Case {
    Plane plane;
    Vector3 in, out;
  };
  // The first plane's normal has length 2; the reflected point must be the same as for a unit
  // normal.
  const Case cases[] = {
      {{0, 2, 0, 0}, {1, 2, 3}, {1, -2, 3}},   // y = 0, unnormalised
      {{0, 1, 0, -1}, {0, 3, 0}, {0, -1, 0}},  // y = 1
      {{1, 0, 0, 2}, {0, 5, 5}, {-4, 5, 5}},   // x = -2
      {{1, 1, 0, 0}, {1, 0, 0}, {0, -1, 0}},   // the diagonal x = -y
  };
  // In the last case (1, 0, 0) is 1/√2 from x + y = 0 along the normal, so it reflects to (0, −1,
  // 0).
  for (const Case& c : cases) ExpectNear(TransformCoord(c.in, MatrixReflect(c.plane)), c.out);
}

TEST(MathxQuaternions, MultiplyAxisSlerpAndMatrix) {
  // The product of i then j is j i = -k.
  ExpectNear(QuaternionMultiply({1, 0, 0, 0}, {0, 1, 0, 0}), {0, 0, -1, 0});
  // Half-angle form: axis·sin(θ/2) in x, y, z and cos(θ/2) in w; the length-2 y axis is normalised
  // first.
  const Quaternion qx = QuaternionRotationAxis({1, 0, 0}, kPi / 2);
  const Quaternion qy = QuaternionRotationAxis({0, 2, 0}, kPi / 2);
  ExpectNear(qx, {std::sin(kPi / 4), 0, 0, std::cos(kPi / 4)});
  // The quaternion product keeps matrix order: qx·qy rotates by X, then by Y.
  ExpectNear(MatrixRotationQuaternion(QuaternionMultiply(qx, qy)),
             MatrixMultiply(MatrixRotationX(kPi / 2), MatrixRotationY(kPi / 2)));
  ExpectNear(MatrixRotationQuaternion(QuaternionIdentity()), MatrixIdentity());

  const Quaternion qz = QuaternionRotationAxis({0, 0, 1}, kPi / 2);
  // Halfway to a quarter turn is π/4, stored with the half angle π/8.
  const Quaternion half{0, 0, std::sin(kPi / 8), std::cos(kPi / 8)};
  ExpectNear(QuaternionSlerp(QuaternionIdentity(), qz, 0.5f), half);
  ExpectNear(QuaternionSlerp(QuaternionIdentity(), qz, 0), QuaternionIdentity());
  ExpectNear(QuaternionSlerp(QuaternionIdentity(), qz, 1), qz);
  // The negated quaternion is the same rotation: slerp takes the short way.
  ExpectNear(QuaternionSlerp(QuaternionIdentity(), {-qz.x, -qz.y, -qz.z, -qz.w}, 0.5f), half);
  // Nearly equal inputs blend linearly.
  const Quaternion close{0, 0, 0.001f, 1};
  // Within kTol of the plain component-wise midpoint.
  ExpectNear(QuaternionSlerp(QuaternionIdentity(), close, 0.5f), {0, 0, 0.0005f, 1});

  // Matrix to quaternion, through each branch (positive trace; 180 degrees about x, y, z).
  struct Case {
    Vector3 axis;
    float angle;
  };
  // The trace of a rotation's 3×3 part is 1 + 2cos θ. At 0.5 rad it stays positive; at 2.5 rad it
  // goes negative with y largest. π about x, y or z makes that axis's diagonal element the
  // largest, and (1, 1, 0) ties x and y.
  const Case cases[] = {{{1, 2, 3}, 0.5f}, {{0, 1, 0}, 2.5f}, {{1, 0, 0}, kPi},
                        {{0, 1, 0}, kPi},  {{0, 0, 1}, kPi},  {{1, 1, 0}, kPi}};
  for (const Case& c : cases) {
    const Quaternion q = QuaternionRotationMatrix(MatrixRotationAxis(c.axis, c.angle));
    SCOPED_TRACE(c.angle);
    // Compares matrices rather than quaternions, since q and −q give the same matrix; the round
    // trip needs 1e-4.
    ExpectNear(MatrixRotationQuaternion(q), MatrixRotationAxis(c.axis, c.angle), 1e-4f);
  }
  // Here the sign must match qz exactly, with w positive.
  ExpectNear(QuaternionRotationMatrix(MatrixRotationZ(kPi / 2)), qz);
}

TEST(MathxProjection, ProjectAndUnprojectThroughViewport) {
  const Matrix proj = MatrixPerspectiveFovLH(kPi / 2, 4.0f / 3.0f, 1, 100);
  const Matrix view = MatrixTranslation(0, 0, 5);
  const Matrix world = MatrixTranslation(1, 1, 0);
  // Fields run x, y, width, height, then the depth range. A pixel is x + (cx + 1)/2·width, y + (1
  // − cy)/2·height, so clip (0.75, 1) becomes 1.75/2·640 = 560 and 0; clip y is flipped.
  const Viewport vp{0, 0, 640, 480, 0, 1};
  // Straight ahead on the near plane: the centre at depth 0.
  ExpectNear(Project({0, 0, 1}, vp, &proj, nullptr, nullptr), {320, 240, 0});
  // (1, 1, 1) on the near plane: clip (0.75, 1) -> pixel (560, 0).
  ExpectNear(Project({1, 1, 1}, vp, &proj, nullptr, nullptr), {560, 0, 0});
  // World and view move the same point there from (0, 0, -4).
  ExpectNear(Project({0, 0, -4}, vp, &proj, &view, &world), {560, 0, 0}, 1e-3f);
  // Viewport origin and depth range.
  const Viewport offset{10, 20, 640, 480, 0.5f, 1};
  // The origin (10, 20) moves the centre to (330, 260), and depth 0 maps to 0.5, the near end of
  // the range.
  ExpectNear(Project({0, 0, 1}, offset, &proj, nullptr, nullptr), {330, 260, 0.5f});
  // z = 100 is the far plane, depth 1.
  ExpectNear(Project({0, 0, 100}, offset, &proj, nullptr, nullptr), {330, 260, 1});
  // No matrices at all: clip space straight to the viewport.
  ExpectNear(Project({-1, -1, 0.5f}, vp, nullptr, nullptr, nullptr), {0, 480, 0.5f});

  // Round trip through world and view with a looser 1e-3 tolerance.
  for (const Vector3 p : {Vector3{0, 0, -4}, Vector3{3, -2, 7}, Vector3{-1, 0.5f, 20}}) {
    const Vector3 screen = Project(p, offset, &proj, &view, &world);
    ExpectNear(Unproject(screen, offset, &proj, &view, &world), p, 1e-3f);
  }
  // A singular product leaves the point in clip space.
  const Matrix flat = MatrixScaling(1, 1, 0);
  // The pixel centre is clip (0, 0), and depth 0.5 in a 0..1 range stays 0.5.
  ExpectNear(Unproject({320, 240, 0.5f}, vp, &flat, nullptr, nullptr), {0, 0, 0.5f});
}

}  // namespace
}  // namespace zarvo::mathx
