// Matrix commands.
#include <cstring>

#include "core/errors.h"
#include "maths/maths_state.h"
#include "zarvo/maths.h"

namespace zarvo::maths {

namespace {

using mathx::Matrix;

// The single matrix operand of the in-place commands.
float* One(const char* command, int id, Family family = Family::Matrix) {
  // The family only matters once PassCoreData has run: it picks kMatrixNotFound or kVectorNotFound
  // for a missing id.
  float* d[1];
  if (!Resolve(command, family, {{id, Kind::Matrix, "matrix"}}, d)) return nullptr;
  return d[0];
}

// Replaces the matrix with a freshly built one.
void Replace(const char* command, int id, const Matrix& m) {
  // If the id is missing or holds another kind, m is still built but is discarded, and nothing is
  // written.
  if (float* p = One(command, id)) Store(p, m);
}

// result = fn(a, b) element by element
template <typename Fn>
void Elementwise(const char* command, int result, int a, int b, Fn fn) {
  float* d[3];
  if (!Resolve(command, Family::Matrix,
               {{result, Kind::Matrix, "result matrix"}, {a, Kind::Matrix, "matrix a"}, {b, Kind::Matrix, "matrix b"}},
               d))
    return;
  // The result goes into a local buffer and is copied in one step, so result may share an id with
  // a or b: AddMatrix(1, 1, 1) doubles matrix 1.
  float out[16];
  for (int i = 0; i < 16; ++i) out[i] = fn(d[1][i], d[2][i]);
  std::memcpy(d[0], out, sizeof out);
}

// Bit patterns, so that 0.0 and -0.0 differ (and a NaN equals itself).
int SameBits(const char* command, int a, int b, bool wantEqual) {
  float* d[2];
  // A failed lookup returns 0 from both IsEqualMatrix and IsNotEqualMatrix, so neither answer can
  // be trusted to mean equal or unequal.
  if (!Resolve(command, Family::Matrix, {{a, Kind::Matrix, "matrix a"}, {b, Kind::Matrix, "matrix b"}}, d)) return 0;
  // Compares all 16 floats as 64 raw bytes.
  const bool equal = std::memcmp(d[0], d[1], 16 * sizeof(float)) == 0;
  return equal == wantEqual ? 1 : 0;
}

void ScaleInPlace(const char* command, int id, float s) {
  // Scales all 16 entries, including the translation and w terms: a factor of 2 doubles a
  // translation of (1, 0, 0) to (2, 0, 0).
  if (float* p = One(command, id))
    for (int i = 0; i < 16; ++i) p[i] *= s;
}

template <typename Fn>
void FromSource(const char* command, int result, int source, Fn fn) {
  float* d[2];
  if (!Resolve(command, Family::Matrix,
               {{result, Kind::Matrix, "result matrix"}, {source, Kind::Matrix, "source matrix"}}, d))
    return;
  // The source is copied into a local Matrix before fn writes the result, so TransposeMatrix(3, 3)
  // transposes matrix 3 in place.
  fn(d[0], Load<Matrix>(d[1]));
}

template <typename Fn>
void LookAt(const char* command, int result, int eye, int at, int up, Fn fn) {
  float* d[4];
  if (!Resolve(command, Family::Matrix,
               {{result, Kind::Matrix, "result matrix"},
                {eye, Kind::Vector3, "eye vector"},
                {at, Kind::Vector3, "at vector"},
                {up, Kind::Vector3, "up vector"}},
               d))
    return;
  // All three vectors are loaded before the store, so an eye, at or up id never overlaps the
  // result, because the kind checks keep the result a matrix.
  Store(d[0], fn(Load<mathx::Vector3>(d[1]), Load<mathx::Vector3>(d[2]), Load<mathx::Vector3>(d[3])));
}

// Camera 0's view or projection, or the identity while no camera module is bound.
void FromCamera(const char* command, int id, bool projection) {
  // Family::Vector: a missing target raises kVectorNotFound, the same code GetWorldMatrix uses.
  float* p = One(command, id, Family::Vector);
  if (!p) return;
  Matrix view = mathx::MatrixIdentity(), proj = mathx::MatrixIdentity();
  if (CameraMatricesFn source = CameraMatricesSource()) {
    // When the camera source reports failure, both matrices are reset, so a partly written view or
    // projection is never stored.
    if (!source(0, &view, &proj)) view = proj = mathx::MatrixIdentity();
  }
  Store(p, projection ? proj : view);
}

}  // namespace

}  // namespace zarvo::maths

namespace zarvo {
using namespace maths;

int CreateMatrix(int id) {
  // A failed Create raises kMatrixNotFound only once PassCoreData has run; the message appears
  // either way, and the call returns 0.
  if (State().store.Create(id, Kind::Matrix)) return 1;
  if (State().coreDataPassed) RaiseRuntimeError(kMatrixNotFound);
  RuntimeErrorMessage("Failed to create matrix");
  return 0;
}

// Operands the other way round from the vector copies: source first.
void CopyMatrix(int source, int destination) {
  float* d[2];
  if (!Resolve("CopyMatrix", Family::Matrix,
               {{source, Kind::Matrix, "source matrix"}, {destination, Kind::Matrix, "destination matrix"}}, d))
    return;
  // memmove, because source and destination may be the same id.
  std::memmove(d[1], d[0], 16 * sizeof(float));
}

void AddMatrix(int result, int a, int b) {
  Elementwise("AddMatrix", result, a, b, [](float x, float y) { return x + y; });
}
void SubtractMatrix(int result, int a, int b) {
  Elementwise("SubtractMatrix", result, a, b, [](float x, float y) { return x - y; });
}

void MultiplyMatrix(int result, int a, int b) {
  float* d[3];
  if (!Resolve("MultiplyMatrix", Family::Matrix,
               {{result, Kind::Matrix, "result matrix"}, {a, Kind::Matrix, "matrix a"}, {b, Kind::Matrix, "matrix b"}},
               d))
    return;
  // Both operands are loaded into locals first, so the result may alias a or b, as in
  // MultiplyMatrix(1, 1, 2).
  Store(d[0], mathx::MatrixMultiply(Load<Matrix>(d[1]), Load<Matrix>(d[2])));
}

// This float overload scales the one matrix in place; the three-int overload writes a product into
// a separate result.
void MultiplyMatrix(int id, float s) { ScaleInPlace("MultiplyMatrix", id, s); }
// Multiplies by the single-precision reciprocal; s = 0 gives infinities and NaNs.
void DivideMatrix(int id, float s) { ScaleInPlace("DivideMatrix", id, 1.0f / s); }

int IsEqualMatrix(int a, int b) { return SameBits("IsEqualMatrix", a, b, true); }
int IsNotEqualMatrix(int a, int b) { return SameBits("IsNotEqualMatrix", a, b, false); }

void SetIdentityMatrix(int id) { Replace("SetIdentityMatrix", id, mathx::MatrixIdentity()); }

int IsIdentityMatrix(int id) {
  const float* p = One("IsIdentityMatrix", id);
  // A missing or wrong-kind id also yields 0, the same answer as a matrix that is not the
  // identity.
  return p && mathx::MatrixIsIdentity(Load<Matrix>(p)) ? 1 : 0;
}

// A singular source leaves the result as it was and returns its determinant, 0.
float InverseMatrix(int result, int source) {
  // Stays 0 when the operands fail to resolve, so a failed lookup returns the same 0 as a singular
  // source.
  float determinant = 0.0f;
  FromSource("InverseMatrix", result, source, [&determinant](float* out, const Matrix& m) {
    Matrix inverse;
    if (mathx::MatrixInverse(inverse, &determinant, m)) Store(out, inverse);
  });
  return determinant;
}

void TransposeMatrix(int result, int source) {
  FromSource("TransposeMatrix", result, source,
             [](float* out, const Matrix& m) { Store(out, mathx::MatrixTranspose(m)); });
}

void BuildLookAtRHMatrix(int result, int eye, int at, int up) {
  LookAt("BuildLookAtRHMatrix", result, eye, at, up, mathx::MatrixLookAtRH);
}
void BuildLookAtLHMatrix(int result, int eye, int at, int up) {
  LookAt("BuildLookAtLHMatrix", result, eye, at, up, mathx::MatrixLookAtLH);
}

void BuildOrthoRHMatrix(int id, float width, float height, float zn, float zf) {
  Replace("BuildOrthoRHMatrix", id, mathx::MatrixOrthoRH(width, height, zn, zf));
}
void BuildOrthoLHMatrix(int id, float width, float height, float zn, float zf) {
  Replace("BuildOrthoLHMatrix", id, mathx::MatrixOrthoLH(width, height, zn, zf));
}
void BuildPerspectiveRHMatrix(int id, float width, float height, float zn, float zf) {
  Replace("BuildPerspectiveRHMatrix", id, mathx::MatrixPerspectiveRH(width, height, zn, zf));
}
void BuildPerspectiveLHMatrix(int id, float width, float height, float zn, float zf) {
  Replace("BuildPerspectiveLHMatrix", id, mathx::MatrixPerspectiveLH(width, height, zn, zf));
}
void BuildPerspectiveFovRHMatrix(int id, float fovy, float aspect, float zn, float zf) {
  Replace("BuildPerspectiveFovRHMatrix", id, mathx::MatrixPerspectiveFovRH(fovy, aspect, zn, zf));
}
void BuildPerspectiveFovLHMatrix(int id, float fovy, float aspect, float zn, float zf) {
  Replace("BuildPerspectiveFovLHMatrix", id, mathx::MatrixPerspectiveFovLH(fovy, aspect, zn, zf));
}
void BuildReflectionMatrix(int id, float a, float b, float c, float d) {
  // The four coefficients are passed together as one plane value.
  Replace("BuildReflectionMatrix", id, mathx::MatrixReflect({a, b, c, d}));
}

void BuildRotationAxisMatrix(int result, int axis, float angle) {
  float* d[2];
  if (!Resolve("BuildRotationAxisMatrix", Family::Matrix,
               {{result, Kind::Matrix, "result matrix"}, {axis, Kind::Vector3, "rotation axis vector"}}, d))
    return;
  Store(d[0], mathx::MatrixRotationAxis(Load<mathx::Vector3>(d[1]), angle));
}

// Rotate, Scale and Translate overwrite the matrix instead of combining with it: RotateXMatrix on
// a translated matrix loses the translation.
void RotateXMatrix(int id, float angle) { Replace("RotateXMatrix", id, mathx::MatrixRotationX(angle)); }
void RotateYMatrix(int id, float angle) { Replace("RotateYMatrix", id, mathx::MatrixRotationY(angle)); }
void RotateZMatrix(int id, float angle) { Replace("RotateZMatrix", id, mathx::MatrixRotationZ(angle)); }
void RotateYawPitchRollMatrix(int id, float yaw, float pitch, float roll) {
  Replace("RotateYawPitchRollMatrix", id, mathx::MatrixRotationYawPitchRoll(yaw, pitch, roll));
}
void ScaleMatrix(int id, float x, float y, float z) { Replace("ScaleMatrix", id, mathx::MatrixScaling(x, y, z)); }
void TranslateMatrix(int id, float x, float y, float z) {
  Replace("TranslateMatrix", id, mathx::MatrixTranslation(x, y, z));
}

void GetWorldMatrix(int id) {
  // Always the identity; no world source is consulted.
  if (float* p = One("GetWorldMatrix", id, Family::Vector)) Store(p, mathx::MatrixIdentity());
}
void GetViewMatrix(int id) { FromCamera("GetViewMatrix", id, false); }
void GetProjectionMatrix(int id) { FromCamera("GetProjectionMatrix", id, true); }

}  // namespace zarvo
