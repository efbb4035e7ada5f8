// Vector commands and the services built on them.
#include <cmath>

#include "core/coredata.h"
#include "core/errors.h"
#include "maths/maths_state.h"
#include "zarvo/maths.h"

namespace zarvo::maths {

namespace {

// Maps a component count to its mathx vector type and its store Kind; only 2, 3 and 4 are
// specialised, so any other N fails to compile.
template <int N>
struct Sized;
template <>
struct Sized<2> {
  using Type = mathx::Vector2;
  static constexpr Kind kind = Kind::Vector2;
};
template <>
struct Sized<3> {
  using Type = mathx::Vector3;
  static constexpr Kind kind = Kind::Vector3;
};
template <>
struct Sized<4> {
  using Type = mathx::Vector4;
  static constexpr Kind kind = Kind::Vector4;
};

template <int N>
using Vec = typename Sized<N>::Type;
template <int N>
constexpr Kind kVec = Sized<N>::kind;

// Returns 1 when the store made the item, which replaces whatever the number held before, even a
// matrix or a vector of another size. On failure it raises kVectorNotFound only once core data has
// been passed, then writes the failure message, and returns 0.
template <int N>
int Create(int id) {
  if (State().store.Create(id, kVec<N>)) return 1;
  if (State().coreDataPassed) RaiseRuntimeError(kVectorNotFound);
  RuntimeErrorMessage("Failed to create vector");
  return 0;
}

// Remove clears the number whatever kind it holds, so DestroyVector2 on a number holding a matrix
// removes the matrix too. It returns 1 even when the number was empty.
int Destroy(int id) {
  State().store.Remove(id);
  return 1;
}

template <int N>
void Set(const char* command, int id, const Vec<N>& value) {
  float* d[1];
  // Resolve fills d with one float pointer per list entry, in list order, and returns false when
  // an entry cannot be used; nothing is written then.
  if (!Resolve(command, Family::Vector, {{id, kVec<N>, "matrix"}}, d)) return;
  Store(d[0], value);
}

template <int N>
void Copy(const char* command, int destination, int source) {
  float* d[2];
  // Source is listed first, so d[0] is the source and d[1] the destination; the order of d follows
  // this list, not the order of the parameters.
  if (!Resolve(command, Family::Vector,
               {{source, kVec<N>, "source vector"}, {destination, kVec<N>, "destination vector"}}, d))
    return;
  Store(d[1], Load<Vec<N>>(d[0]));
}

// result = fn(a, b)
template <int N, typename Fn>
void Binary(const char* command, int result, int a, int b, Fn fn) {
  float* d[3];
  if (!Resolve(command, Family::Vector,
               {{result, kVec<N>, "result vector"}, {a, kVec<N>, "vector a"}, {b, kVec<N>, "vector b"}}, d))
    return;
  // fn builds its whole result before Store writes it, so result may be the same number as a or b.
  // For example, AddVector3(5, 5, 5) doubles vector 5.
  Store(d[0], fn(Load<Vec<N>>(d[1]), Load<Vec<N>>(d[2])));
}

// result = fn(source)
template <int N, typename Fn>
void Unary(const char* command, int result, int source, Fn fn) {
  float* d[2];
  if (!Resolve(command, Family::Vector, {{result, kVec<N>, "result vector"}, {source, kVec<N>, "source vector"}}, d))
    return;
  // As in Binary, result may be the source number, so NormalizeVector3(4, 4) normalises vector 4
  // in place.
  Store(d[0], fn(Load<Vec<N>>(d[1])));
}

// vector = vector * s, in place
template <int N>
void ScaleInPlace(const char* command, int id, float s) {
  float* d[1];
  if (!Resolve(command, Family::Vector, {{id, kVec<N>, "vector"}}, d)) return;
  // Reads and writes through the same pointer, d[0], so the vector is replaced by its scaled copy.
  Store(d[0], mathx::Scale(Load<Vec<N>>(d[0]), s));
}

// Float comparison, so 0.0 equals -0.0 and NaN equals nothing. Errors give 0.
template <int N>
int Equal(const char* command, int a, int b, bool wantEqual) {
  float* d[2];
  if (!Resolve(command, Family::Vector, {{a, kVec<N>, "vector a"}, {b, kVec<N>, "vector b"}}, d)) return 0;
  bool equal = true;
  // The raw floats are compared directly. Once one pair differs, equal stays false for the rest of
  // the loop. Example: (1, NaN) against (1, NaN) gives equal = false, so IsNotEqualVector2 returns
  // 1 while IsEqualVector2 returns 0.
  for (int i = 0; i < N; ++i) equal = equal && d[0][i] == d[1][i];
  return equal == wantEqual ? 1 : 0;
}

template <int N>
float Component(const char* command, int id, int index) {
  float* d[1];
  if (!Resolve(command, Family::Vector, {{id, kVec<N>, "vector"}}, d)) return 0.0f;
  // The index is not checked here. The callers below pass fixed indices below N: Z is offered only
  // for 3 and 4 components, and W only for 4.
  return d[0][index];
}

// fn(vector) as a float query
template <int N, typename Fn>
float Measure(const char* command, int id, Fn fn) {
  float* d[1];
  // A failed lookup returns 0.0f, which cannot be told apart from the length of a zero vector.
  if (!Resolve(command, Family::Vector, {{id, kVec<N>, "vector"}}, d)) return 0.0f;
  return fn(Load<Vec<N>>(d[0]));
}

template <int N, typename Fn>
float Product(const char* command, int a, int b, Fn fn) {
  float* d[2];
  // As in Measure, a failed lookup gives 0.0f, the same as a real zero product.
  if (!Resolve(command, Family::Vector, {{a, kVec<N>, "vector a"}, {b, kVec<N>, "vector b"}}, d)) return 0.0f;
  return fn(Load<Vec<N>>(d[0]), Load<Vec<N>>(d[1]));
}

template <int N>
void Bary(const char* command, int result, int a, int b, int c, float f, float g) {
  float* d[4];
  if (!Resolve(command, Family::Vector,
               {{result, kVec<N>, "result vector"},
                {a, kVec<N>, "vector a"},
                {b, kVec<N>, "vector b"},
                {c, kVec<N>, "vector c"}},
               d))
    return;
  // d[0] is the result and d[1..3] are a, b and c. The weights f and g are passed to
  // mathx::BaryCentric unchanged.
  Store(d[0], mathx::BaryCentric(Load<Vec<N>>(d[1]), Load<Vec<N>>(d[2]), Load<Vec<N>>(d[3]), f, g));
}

// result = fn(a, b, c, d) for the splines
template <int N, typename Fn>
void Spline(const char* command, int result, int a, int b, int c, int dd, Fn fn) {
  // The fourth operand is named dd because d is taken by the pointer array. The pointers are
  // ordered result, a, b, c, dd, so d[1..4] feed fn.
  float* d[5];
  if (!Resolve(command, Family::Vector,
               {{result, kVec<N>, "result vector"},
                {a, kVec<N>, "vector a"},
                {b, kVec<N>, "vector b"},
                {c, kVec<N>, "vector c"},
                {dd, kVec<N>, "vector d"}},
               d))
    return;
  Store(d[0], fn(Load<Vec<N>>(d[1]), Load<Vec<N>>(d[2]), Load<Vec<N>>(d[3]), Load<Vec<N>>(d[4])));
}

// result = fn(source, matrix)
template <int N, typename Fn>
void ByMatrix(const char* command, int result, int source, int matrix, Fn fn) {
  float* d[3];
  if (!Resolve(
          command, Family::Vector,
          {{result, kVec<N>, "result vector"}, {source, kVec<N>, "source vector"}, {matrix, Kind::Matrix, "matrix"}},
          d))
    return;
  // The third entry asks for Kind::Matrix, so d[2] points at 16 floats, which are loaded as a
  // mathx::Matrix. The vectors and matrices share one number space.
  Store(d[0], fn(Load<Vec<N>>(d[1]), Load<mathx::Matrix>(d[2])));
}

template <int N>
void Get(const char* command, Vec<N>* out, int id) {
  // A null out returns at once, without looking up or reporting anything.
  if (!out) return;
  *out = {};
  float* d[1];
  // out was zeroed first, so a missing number or a wrong kind leaves a zero vector behind.
  if (!Resolve(command, Family::Vector, {{id, kVec<N>, "vector"}}, d)) return;
  *out = Load<Vec<N>>(d[0]);
}

// These are generic lambdas, so a single object serves the 2-, 3- and 4-component instantiations.
const auto kAdd = [](const auto& a, const auto& b) { return mathx::Add(a, b); };
const auto kSubtract = [](const auto& a, const auto& b) { return mathx::Subtract(a, b); };
const auto kMaximize = [](const auto& a, const auto& b) { return mathx::Maximize(a, b); };
const auto kMinimize = [](const auto& a, const auto& b) { return mathx::Minimize(a, b); };
const auto kNormalize = [](const auto& v) { return mathx::Normalize(v); };
const auto kLength = [](const auto& v) { return mathx::Length(v); };
const auto kLengthSq = [](const auto& v) { return mathx::LengthSq(v); };
// The factories take the spline, lerp or scale parameter s and return a lambda that captures it by
// value. That lambda is the fn the Spline, Binary and Unary templates call.
const auto kCatmullRom = [](float s) {
  return [s](const auto& a, const auto& b, const auto& c, const auto& d) { return mathx::CatmullRom(a, b, c, d, s); };
};
const auto kHermite = [](float s) {
  return [s](const auto& a, const auto& b, const auto& c, const auto& d) { return mathx::Hermite(a, b, c, d, s); };
};
const auto kLerp = [](float s) { return [s](const auto& a, const auto& b) { return mathx::Lerp(a, b, s); }; };
const auto kScale = [](float s) { return [s](const auto& v) { return mathx::Scale(v, s); }; };

}  // namespace

}  // namespace zarvo::maths

namespace zarvo {
using namespace maths;

// Public commands: each passes its own name as the command string used in error reports, and picks
// N by its suffix.
int CreateVector2(int id) { return Create<2>(id); }
int CreateVector3(int id) { return Create<3>(id); }
int CreateVector4(int id) { return Create<4>(id); }
// Each of these removes whatever the number holds, not only the kind its name says.
int DestroyVector2(int id) { return Destroy(id); }
int DestroyVector3(int id) { return Destroy(id); }
int DestroyVector4(int id) { return Destroy(id); }
int DestroyMatrix(int id) { return Destroy(id); }

void SetVector2(int id, float x, float y) { Set<2>("SetVector2", id, {x, y}); }
void SetVector3(int id, float x, float y, float z) { Set<3>("SetVector3", id, {x, y, z}); }
void SetVector4(int id, float x, float y, float z, float w) { Set<4>("SetVector4", id, {x, y, z, w}); }
void CopyVector2(int destination, int source) { Copy<2>("CopyVector2", destination, source); }
void CopyVector3(int destination, int source) { Copy<3>("CopyVector3", destination, source); }
// The four-component copy takes its operands the other way round.
void CopyVector4(int source, int destination) { Copy<4>("CopyVector4", destination, source); }

void AddVector2(int result, int a, int b) { Binary<2>("AddVector2", result, a, b, kAdd); }
void AddVector3(int result, int a, int b) { Binary<3>("AddVector3", result, a, b, kAdd); }
void AddVector4(int result, int a, int b) { Binary<4>("AddVector4", result, a, b, kAdd); }
void SubtractVector2(int result, int a, int b) { Binary<2>("SubtractVector2", result, a, b, kSubtract); }
void SubtractVector3(int result, int a, int b) { Binary<3>("SubtractVector3", result, a, b, kSubtract); }
void SubtractVector4(int result, int a, int b) { Binary<4>("SubtractVector4", result, a, b, kSubtract); }
// Multiply and Divide change the vector in place; ScaleVectorN further down writes the scaled copy
// to a separate result number.
void MultiplyVector2(int id, float s) { ScaleInPlace<2>("MultiplyVector2", id, s); }
void MultiplyVector3(int id, float s) { ScaleInPlace<3>("MultiplyVector3", id, s); }
void MultiplyVector4(int id, float s) { ScaleInPlace<4>("MultiplyVector4", id, s); }
// Multiplies by the single-precision reciprocal; s = 0 gives infinities and NaNs.
void DivideVector2(int id, float s) { ScaleInPlace<2>("DivideVector2", id, 1.0f / s); }
void DivideVector3(int id, float s) { ScaleInPlace<3>("DivideVector3", id, 1.0f / s); }
void DivideVector4(int id, float s) { ScaleInPlace<4>("DivideVector4", id, 1.0f / s); }

int IsEqualVector2(int a, int b) { return Equal<2>("IsEqualVector2", a, b, true); }
int IsEqualVector3(int a, int b) { return Equal<3>("IsEqualVector3", a, b, true); }
int IsEqualVector4(int a, int b) { return Equal<4>("IsEqualVector4", a, b, true); }
int IsNotEqualVector2(int a, int b) { return Equal<2>("IsNotEqualVector2", a, b, false); }
int IsNotEqualVector3(int a, int b) { return Equal<3>("IsNotEqualVector3", a, b, false); }
int IsNotEqualVector4(int a, int b) { return Equal<4>("IsNotEqualVector4", a, b, false); }

// The components are read at fixed offsets: X = 0, Y = 1, Z = 2, W = 3.
float GetXVector2(int id) { return Component<2>("GetXVector2", id, 0); }
float GetXVector3(int id) { return Component<3>("GetXVector3", id, 0); }
float GetXVector4(int id) { return Component<4>("GetXVector4", id, 0); }
float GetYVector2(int id) { return Component<2>("GetYVector2", id, 1); }
float GetYVector3(int id) { return Component<3>("GetYVector3", id, 1); }
float GetYVector4(int id) { return Component<4>("GetYVector4", id, 1); }
float GetZVector3(int id) { return Component<3>("GetZVector3", id, 2); }
float GetZVector4(int id) { return Component<4>("GetZVector4", id, 2); }
float GetWVector4(int id) { return Component<4>("GetWVector4", id, 3); }

void GetBaryCentricCoordinatesVector2(int result, int a, int b, int c, float f, float g) {
  Bary<2>("GetBaryCentricCoordinatesVector2", result, a, b, c, f, g);
}
void GetBaryCentricCoordinatesVector3(int result, int a, int b, int c, float f, float g) {
  Bary<3>("GetBaryCentricCoordinatesVector3", result, a, b, c, f, g);
}
void GetBaryCentricCoordinatesVector4(int result, int a, int b, int c, float f, float g) {
  Bary<4>("GetBaryCentricCoordinatesVector4", result, a, b, c, f, g);
}
// kCatmullRom(s) is built afresh on each call, capturing that call's s.
void CatmullRomVector2(int result, int a, int b, int c, int d, float s) {
  Spline<2>("CatmullRomVector2", result, a, b, c, d, kCatmullRom(s));
}
void CatmullRomVector3(int result, int a, int b, int c, int d, float s) {
  Spline<3>("CatmullRomVector3", result, a, b, c, d, kCatmullRom(s));
}
void CatmullRomVector4(int result, int a, int b, int c, int d, float s) {
  Spline<4>("CatmullRomVector4", result, a, b, c, d, kCatmullRom(s));
}
void HermiteVector2(int result, int a, int b, int c, int d, float s) {
  Spline<2>("HermiteVector2", result, a, b, c, d, kHermite(s));
}
void HermiteVector3(int result, int a, int b, int c, int d, float s) {
  Spline<3>("HermiteVector3", result, a, b, c, d, kHermite(s));
}
void HermiteVector4(int result, int a, int b, int c, int d, float s) {
  Spline<4>("HermiteVector4", result, a, b, c, d, kHermite(s));
}

// The CCW value exists only for two components; like the dot products, it returns 0.0f when either
// vector cannot be resolved.
float GetCCWVector2(int a, int b) {
  return Product<2>("GetCCWVector2", a, b, [](const auto& u, const auto& v) { return mathx::CCW(u, v); });
}
float DotProductVector2(int a, int b) {
  return Product<2>("DotProductVector2", a, b, [](const auto& u, const auto& v) { return mathx::Dot(u, v); });
}
float DotProductVector3(int a, int b) {
  return Product<3>("DotProductVector3", a, b, [](const auto& u, const auto& v) { return mathx::Dot(u, v); });
}
// The cross product uses Binary<3>, so the result may share a number with a or b.
void CrossProductVector3(int result, int a, int b) {
  Binary<3>("CrossProductVector3", result, a, b, [](const auto& u, const auto& v) { return mathx::Cross(u, v); });
}
float GetLengthVector2(int id) { return Measure<2>("GetLengthVector2", id, kLength); }
float GetLengthVector3(int id) { return Measure<3>("GetLengthVector3", id, kLength); }
float GetLengthVector4(int id) { return Measure<4>("GetLengthVector4", id, kLength); }
float GetLengthSquaredVector2(int id) { return Measure<2>("GetLengthSquaredVector2", id, kLengthSq); }
float GetLengthSquaredVector3(int id) { return Measure<3>("GetLengthSquaredVector3", id, kLengthSq); }
float GetLengthSquaredVector4(int id) { return Measure<4>("GetLengthSquaredVector4", id, kLengthSq); }

// kLerp(s) binds s into a two-operand lambda so that Binary can run it.
void LinearInterpolationVector2(int result, int a, int b, float s) {
  Binary<2>("LinearInterpolationVector2", result, a, b, kLerp(s));
}
void LinearInterpolationVector3(int result, int a, int b, float s) {
  Binary<3>("LinearInterpolationVector3", result, a, b, kLerp(s));
}
void LinearInterpolationVector4(int result, int a, int b, float s) {
  Binary<4>("LinearInterpolationVector4", result, a, b, kLerp(s));
}
void MaximizeVector2(int result, int a, int b) { Binary<2>("MaximizeVector2", result, a, b, kMaximize); }
void MaximizeVector3(int result, int a, int b) { Binary<3>("MaximizeVector3", result, a, b, kMaximize); }
void MaximizeVector4(int result, int a, int b) { Binary<4>("MaximizeVector4", result, a, b, kMaximize); }
void MinimizeVector2(int result, int a, int b) { Binary<2>("MinimizeVector2", result, a, b, kMinimize); }
void MinimizeVector3(int result, int a, int b) { Binary<3>("MinimizeVector3", result, a, b, kMinimize); }
void MinimizeVector4(int result, int a, int b) { Binary<4>("MinimizeVector4", result, a, b, kMinimize); }
void NormalizeVector2(int result, int source) { Unary<2>("NormalizeVector2", result, source, kNormalize); }
void NormalizeVector3(int result, int source) { Unary<3>("NormalizeVector3", result, source, kNormalize); }
void NormalizeVector4(int result, int source) { Unary<4>("NormalizeVector4", result, source, kNormalize); }
void ScaleVector2(int result, int source, float s) { Unary<2>("ScaleVector2", result, source, kScale(s)); }
void ScaleVector3(int result, int source, float s) { Unary<3>("ScaleVector3", result, source, kScale(s)); }
void ScaleVector4(int result, int source, float s) { Unary<4>("ScaleVector4", result, source, kScale(s)); }

// The 2- and 3-component forms use mathx::TransformCoord, while the 4-component form uses
// mathx::Transform.
void TransformVectorCoordinates2(int result, int source, int matrix) {
  ByMatrix<2>("TransformVectorCoordinates2", result, source, matrix,
              [](const mathx::Vector2& v, const mathx::Matrix& m) { return mathx::TransformCoord(v, m); });
}
void TransformVectorCoordinates3(int result, int source, int matrix) {
  ByMatrix<3>("TransformVectorCoordinates3", result, source, matrix,
              [](const mathx::Vector3& v, const mathx::Matrix& m) { return mathx::TransformCoord(v, m); });
}
void TransformVectorCoordinates4(int result, int source, int matrix) {
  ByMatrix<4>("TransformVectorCoordinates4", result, source, matrix,
              [](const mathx::Vector4& v, const mathx::Matrix& m) { return mathx::Transform(v, m); });
}
// Uses mathx::TransformNormal in place of TransformCoord, on the same three-entry layout.
void TransformVectorNormalCoordinates3(int result, int source, int matrix) {
  ByMatrix<3>("TransformVectorNormalCoordinates3", result, source, matrix,
              [](const mathx::Vector3& v, const mathx::Matrix& m) { return mathx::TransformNormal(v, m); });
}

// Resolves five entries in one call: d[0] is the result, d[1] the source, and d[2..4] the
// projection, view and world matrices. The viewport is taken from CurrentViewport at the time of
// the call.
void ProjectVector3(int result, int source, int projection, int view, int world) {
  float* d[5];
  if (!Resolve("ProjectVector3", Family::Vector,
               {{result, Kind::Vector3, "result vector"},
                {source, Kind::Vector3, "source vector"},
                {projection, Kind::Matrix, "projection matrix"},
                {view, Kind::Matrix, "view matrix"},
                {world, Kind::Matrix, "world matrix"}},
               d))
    return;
  // The matrices are copied into locals because mathx::Project takes them by pointer.
  const mathx::Matrix p = Load<mathx::Matrix>(d[2]), v = Load<mathx::Matrix>(d[3]), w = Load<mathx::Matrix>(d[4]);
  Store(d[0], mathx::Project(Load<mathx::Vector3>(d[1]), CurrentViewport(), &p, &v, &w));
}

}  // namespace zarvo

namespace zarvo::maths {

// ---- services ---------------------------------------------------------------------------

int VectorExists(int id) { return State().store.Exists(id) ? 1 : 0; }
// Thin wrappers: they zero out, then copy the vector when the number holds the matching kind.
void GetVector2(mathx::Vector2* out, int id) { Get<2>("GetVector2", out, id); }
void GetVector3(mathx::Vector3* out, int id) { Get<3>("GetVector3", out, id); }
void GetVector4(mathx::Vector4* out, int id) { Get<4>("GetVector4", out, id); }

void GetMatrix(mathx::Matrix* out, int id) {
  if (!out) return;
  *out = {};
  float* d[1];
  // Matrices are looked up in the same Vector family with Kind::Matrix, since they share the
  // vector number space.
  if (!Resolve("GetMatrix", Family::Vector, {{id, Kind::Matrix, "vector"}}, d)) return;
  *out = Load<mathx::Matrix>(d[0]);
}

}  // namespace zarvo::maths
