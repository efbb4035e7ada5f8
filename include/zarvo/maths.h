/// @file
/// Vectors and matrices by number: two-, three- and four-component vectors and 4 x 4 matrices
/// sharing one number space, with the usual vector and matrix operations (Direct3D's: row
/// vectors, a point transforms as v * M).
///
/// A result number must already hold an item of the right kind and may be an input too. An
/// operand of another kind stores error 7801; a missing operand shows
/// `"<command> - <operand> does not exist"` and stores 7801 (vectors) or 7802 (matrices); the
/// command then does nothing. Angles here are radians.
#pragma once

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Makes item `id` a 2-component vector of zeros, replacing whatever the number held; returns 1 (0
/// with error 7801 when it cannot be made).
int CreateVector2(int id);
/// Makes item `id` a 3-component vector of zeros, replacing whatever the number held; returns 1 (0
/// with error 7801 when it cannot be made).
int CreateVector3(int id);
/// Makes item `id` a 4-component vector of zeros, replacing whatever the number held; returns 1 (0
/// with error 7801 when it cannot be made).
int CreateVector4(int id);
/// Makes item `id` a 4 x 4 matrix of zeros, replacing whatever the number held; returns 1 (0 with
/// error 7802 when it cannot be made).
int CreateMatrix(int id);
/// Removes item `id` of any kind (nothing when there is none); returns 1.
int DestroyVector2(int id);
/// Removes item `id` of any kind (nothing when there is none); returns 1.
int DestroyVector3(int id);
/// Removes item `id` of any kind (nothing when there is none); returns 1.
int DestroyVector4(int id);
/// Removes item `id` of any kind (nothing when there is none); returns 1.
int DestroyMatrix(int id);

/// Sets the components of 2-component vector `id`. Errors: 7801 a vector missing or of another
/// kind.
void SetVector2(int id, float x, float y);
/// Sets the components of 3-component vector `id`. Errors: 7801 a vector missing or of another
/// kind.
void SetVector3(int id, float x, float y, float z);
/// Sets the components of 4-component vector `id`. Errors: 7801 a vector missing or of another
/// kind.
void SetVector4(int id, float x, float y, float z, float w);
/// Copies vector `source` into vector `destination` (destination first). Errors: 7801 a vector
/// missing or of another kind.
void CopyVector2(int destination, int source);
/// Copies vector `source` into vector `destination` (destination first). Errors: 7801 a vector
/// missing or of another kind.
void CopyVector3(int destination, int source);
/// Copies vector `source` into vector `destination` (source first). Errors: 7801 a vector missing
/// or of another kind.
void CopyVector4(int source, int destination);

/// `result` = `a` + `b`. Errors: 7801 a vector missing or of another kind.
void AddVector2(int result, int a, int b);
/// `result` = `a` + `b`. Errors: 7801 a vector missing or of another kind.
void AddVector3(int result, int a, int b);
/// `result` = `a` + `b`. Errors: 7801 a vector missing or of another kind.
void AddVector4(int result, int a, int b);
/// `result` = `a` - `b`. Errors: 7801 a vector missing or of another kind.
void SubtractVector2(int result, int a, int b);
/// `result` = `a` - `b`. Errors: 7801 a vector missing or of another kind.
void SubtractVector3(int result, int a, int b);
/// `result` = `a` - `b`. Errors: 7801 a vector missing or of another kind.
void SubtractVector4(int result, int a, int b);
/// Multiplies every component of vector `id` by `s`. Errors: 7801 a vector missing or of another
/// kind.
void MultiplyVector2(int id, float s);
/// Multiplies every component of vector `id` by `s`. Errors: 7801 a vector missing or of another
/// kind.
void MultiplyVector3(int id, float s);
/// Multiplies every component of vector `id` by `s`. Errors: 7801 a vector missing or of another
/// kind.
void MultiplyVector4(int id, float s);
/// Multiplies every component of vector `id` by 1 / `s`. Errors: 7801 a vector missing or of
/// another kind.
void DivideVector2(int id, float s);
/// Multiplies every component of vector `id` by 1 / `s`. Errors: 7801 a vector missing or of
/// another kind.
void DivideVector3(int id, float s);
/// Multiplies every component of vector `id` by 1 / `s`. Errors: 7801 a vector missing or of
/// another kind.
void DivideVector4(int id, float s);

/// 1 when every component is equal (as floats: 0.0 equals -0.0), else 0. Errors: 7801 a vector
/// missing or of another kind.
int IsEqualVector2(int a, int b);
/// 1 when every component is equal (as floats: 0.0 equals -0.0), else 0. Errors: 7801 a vector
/// missing or of another kind.
int IsEqualVector3(int a, int b);
/// 1 when every component is equal (as floats: 0.0 equals -0.0), else 0. Errors: 7801 a vector
/// missing or of another kind.
int IsEqualVector4(int a, int b);
/// 1 when any component differs, else 0. Errors: 7801 a vector missing or of another kind.
int IsNotEqualVector2(int a, int b);
/// 1 when any component differs, else 0. Errors: 7801 a vector missing or of another kind.
int IsNotEqualVector3(int a, int b);
/// 1 when any component differs, else 0. Errors: 7801 a vector missing or of another kind.
int IsNotEqualVector4(int a, int b);

/// The x component (0 after an error). Errors: 7801 a vector missing or of another kind.
float GetXVector2(int id);
/// The x component (0 after an error). Errors: 7801 a vector missing or of another kind.
float GetXVector3(int id);
/// The x component (0 after an error). Errors: 7801 a vector missing or of another kind.
float GetXVector4(int id);
/// The y component (0 after an error). Errors: 7801 a vector missing or of another kind.
float GetYVector2(int id);
/// The y component (0 after an error). Errors: 7801 a vector missing or of another kind.
float GetYVector3(int id);
/// The y component (0 after an error). Errors: 7801 a vector missing or of another kind.
float GetYVector4(int id);
/// The z component (0 after an error). Errors: 7801 a vector missing or of another kind.
float GetZVector3(int id);
/// The z component (0 after an error). Errors: 7801 a vector missing or of another kind.
float GetZVector4(int id);
/// The w component (0 after an error). Errors: 7801 a vector missing or of another kind.
float GetWVector4(int id);

/// `result` = `a` + `f` (`b` - `a`) + `g` (`c` - `a`): the point with barycentric weights `f` and
/// `g` in the triangle a, b, c. Errors: 7801 a vector missing or of another kind.
void GetBaryCentricCoordinatesVector2(int result, int a, int b, int c, float f, float g);
/// `result` = `a` + `f` (`b` - `a`) + `g` (`c` - `a`): the point with barycentric weights `f` and
/// `g` in the triangle a, b, c. Errors: 7801 a vector missing or of another kind.
void GetBaryCentricCoordinatesVector3(int result, int a, int b, int c, float f, float g);
/// `result` = `a` + `f` (`b` - `a`) + `g` (`c` - `a`): the point with barycentric weights `f` and
/// `g` in the triangle a, b, c. Errors: 7801 a vector missing or of another kind.
void GetBaryCentricCoordinatesVector4(int result, int a, int b, int c, float f, float g);
/// `result` = the Catmull-Rom spline through `b` and `c` (with `a` and `d` around them) at `s` from
/// 0 (`b`) to 1 (`c`). Errors: 7801 a vector missing or of another kind.
void CatmullRomVector2(int result, int a, int b, int c, int d, float s);
/// `result` = the Catmull-Rom spline through `b` and `c` (with `a` and `d` around them) at `s` from
/// 0 (`b`) to 1 (`c`). Errors: 7801 a vector missing or of another kind.
void CatmullRomVector3(int result, int a, int b, int c, int d, float s);
/// `result` = the Catmull-Rom spline through `b` and `c` (with `a` and `d` around them) at `s` from
/// 0 (`b`) to 1 (`c`). Errors: 7801 a vector missing or of another kind.
void CatmullRomVector4(int result, int a, int b, int c, int d, float s);
/// `result` = the Hermite spline from position `a` with tangent `b` to position `c` with tangent
/// `d`, at `s` from 0 to 1. Errors: 7801 a vector missing or of another kind.
void HermiteVector2(int result, int a, int b, int c, int d, float s);
/// `result` = the Hermite spline from position `a` with tangent `b` to position `c` with tangent
/// `d`, at `s` from 0 to 1. Errors: 7801 a vector missing or of another kind.
void HermiteVector3(int result, int a, int b, int c, int d, float s);
/// `result` = the Hermite spline from position `a` with tangent `b` to position `c` with tangent
/// `d`, at `s` from 0 to 1. Errors: 7801 a vector missing or of another kind.
void HermiteVector4(int result, int a, int b, int c, int d, float s);

/// The z of the cross product of two 2D vectors: above 0 when `b` turns counter-clockwise from `a`.
/// Errors: 7801 a vector missing or of another kind.
float GetCCWVector2(int a, int b);
/// The dot product of `a` and `b`. Errors: 7801 a vector missing or of another kind.
float DotProductVector2(int a, int b);
/// The dot product of `a` and `b`. Errors: 7801 a vector missing or of another kind.
float DotProductVector3(int a, int b);
/// `result` = `a` x `b`. Errors: 7801 a vector missing or of another kind.
void CrossProductVector3(int result, int a, int b);
/// The vector's length. Errors: 7801 a vector missing or of another kind.
float GetLengthVector2(int id);
/// The vector's length. Errors: 7801 a vector missing or of another kind.
float GetLengthVector3(int id);
/// The vector's length. Errors: 7801 a vector missing or of another kind.
float GetLengthVector4(int id);
/// The vector's length squared. Errors: 7801 a vector missing or of another kind.
float GetLengthSquaredVector2(int id);
/// The vector's length squared. Errors: 7801 a vector missing or of another kind.
float GetLengthSquaredVector3(int id);
/// The vector's length squared. Errors: 7801 a vector missing or of another kind.
float GetLengthSquaredVector4(int id);

/// `result` = `a` + `s` (`b` - `a`). Errors: 7801 a vector missing or of another kind.
void LinearInterpolationVector2(int result, int a, int b, float s);
/// `result` = `a` + `s` (`b` - `a`). Errors: 7801 a vector missing or of another kind.
void LinearInterpolationVector3(int result, int a, int b, float s);
/// `result` = `a` + `s` (`b` - `a`). Errors: 7801 a vector missing or of another kind.
void LinearInterpolationVector4(int result, int a, int b, float s);
/// `result` = the larger of `a` and `b` in each component. Errors: 7801 a vector missing or of
/// another kind.
void MaximizeVector2(int result, int a, int b);
/// `result` = the larger of `a` and `b` in each component. Errors: 7801 a vector missing or of
/// another kind.
void MaximizeVector3(int result, int a, int b);
/// `result` = the larger of `a` and `b` in each component. Errors: 7801 a vector missing or of
/// another kind.
void MaximizeVector4(int result, int a, int b);
/// `result` = the smaller of `a` and `b` in each component. Errors: 7801 a vector missing or of
/// another kind.
void MinimizeVector2(int result, int a, int b);
/// `result` = the smaller of `a` and `b` in each component. Errors: 7801 a vector missing or of
/// another kind.
void MinimizeVector3(int result, int a, int b);
/// `result` = the smaller of `a` and `b` in each component. Errors: 7801 a vector missing or of
/// another kind.
void MinimizeVector4(int result, int a, int b);
/// `result` = `source` scaled to length 1 (zero stays zero). Errors: 7801 a vector missing or of
/// another kind.
void NormalizeVector2(int result, int source);
/// `result` = `source` scaled to length 1 (zero stays zero). Errors: 7801 a vector missing or of
/// another kind.
void NormalizeVector3(int result, int source);
/// `result` = `source` scaled to length 1 (zero stays zero). Errors: 7801 a vector missing or of
/// another kind.
void NormalizeVector4(int result, int source);
/// `result` = `source` times `s`. Errors: 7801 a vector missing or of another kind.
void ScaleVector2(int result, int source, float s);
/// `result` = `source` times `s`. Errors: 7801 a vector missing or of another kind.
void ScaleVector3(int result, int source, float s);
/// `result` = `source` times `s`. Errors: 7801 a vector missing or of another kind.
void ScaleVector4(int result, int source, float s);

/// `result` = the point (x, y, 0, 1) of `source` times matrix `matrix`, divided by w. Errors: 7802
/// a matrix missing; 7801 an item of another kind.
void TransformVectorCoordinates2(int result, int source, int matrix);
/// `result` = the point (x, y, z, 1) of `source` times matrix `matrix`, divided by w. Errors: 7802
/// a matrix missing; 7801 an item of another kind.
void TransformVectorCoordinates3(int result, int source, int matrix);
/// `result` = `source` times matrix `matrix` (row vector, v * M). Errors: 7802 a matrix missing;
/// 7801 an item of another kind.
void TransformVectorCoordinates4(int result, int source, int matrix);
/// `result` = the direction `source` times the matrix's upper 3 x 3 part (no translation). Errors:
/// 7802 a matrix missing; 7801 an item of another kind.
void TransformVectorNormalCoordinates3(int result, int source, int matrix);
/// `result` = the point `source` through `world` * `view` * `projection` into pixel coordinates of
/// the current viewport (z 0 to 1 in depth). Errors: 7802 a matrix missing; 7801 an item of another
/// kind.
void ProjectVector3(int result, int source, int projection, int view, int world);

/// Copies matrix `source` into matrix `destination` (source first). Errors: 7802 a matrix missing;
/// 7801 an item of another kind.
void CopyMatrix(int source, int destination);
/// `result` = `a` + `b`, element by element. Errors: 7802 a matrix missing; 7801 an item of another
/// kind.
void AddMatrix(int result, int a, int b);
/// `result` = `a` - `b`, element by element. Errors: 7802 a matrix missing; 7801 an item of another
/// kind.
void SubtractMatrix(int result, int a, int b);
/// `result` = `a` * `b` (transform by `a`, then by `b`). Errors: 7802 a matrix missing; 7801 an
/// item of another kind.
void MultiplyMatrix(int result, int a, int b);
/// Multiplies every element of matrix `id` by `s`. Errors: 7802 a matrix missing; 7801 an item of
/// another kind.
void MultiplyMatrix(int id, float s);  // every element times s
/// Multiplies every element of matrix `id` by 1 / `s`. Errors: 7802 a matrix missing; 7801 an item
/// of another kind.
void DivideMatrix(int id, float s);
/// 1 when the two matrices are equal bit for bit, else 0. Errors: 7802 a matrix missing; 7801 an
/// item of another kind.
int IsEqualMatrix(int a, int b);
/// 1 when the two matrices differ, else 0. Errors: 7802 a matrix missing; 7801 an item of another
/// kind.
int IsNotEqualMatrix(int a, int b);
/// Makes matrix `id` the identity. Errors: 7802 a matrix missing; 7801 an item of another kind.
void SetIdentityMatrix(int id);
/// `result` = the inverse of `source`; returns the determinant. A singular source (determinant 0)
/// leaves `result` unchanged. Errors: 7802 a matrix missing; 7801 an item of another kind.
float InverseMatrix(int result, int source);
/// 1 when matrix `id` is the identity, else 0. Errors: 7802 a matrix missing; 7801 an item of
/// another kind.
int IsIdentityMatrix(int id);

/// `result` = a right-handed view matrix from the eye position `eye` looking at `at`, with `up` as
/// the up direction (vectors). Errors: 7802 a matrix missing; 7801 an item of another kind.
void BuildLookAtRHMatrix(int result, int eye, int at, int up);
/// `result` = a left-handed view matrix from the eye position `eye` looking at `at`, with `up` as
/// the up direction (vectors). Errors: 7802 a matrix missing; 7801 an item of another kind.
void BuildLookAtLHMatrix(int result, int eye, int at, int up);
/// Matrix `id` = a right-handed orthographic projection of a `width` x `height` view, depth `zn` to
/// `zf`. Errors: 7802 a matrix missing; 7801 an item of another kind.
void BuildOrthoRHMatrix(int id, float width, float height, float zn, float zf);
/// Matrix `id` = a left-handed orthographic projection of a `width` x `height` view, depth `zn` to
/// `zf`. Errors: 7802 a matrix missing; 7801 an item of another kind.
void BuildOrthoLHMatrix(int id, float width, float height, float zn, float zf);
/// Matrix `id` = a right-handed perspective projection whose near plane is `width` x `height`,
/// depth `zn` to `zf`. Errors: 7802 a matrix missing; 7801 an item of another kind.
void BuildPerspectiveRHMatrix(int id, float width, float height, float zn, float zf);
/// Matrix `id` = a left-handed perspective projection whose near plane is `width` x `height`, depth
/// `zn` to `zf`. Errors: 7802 a matrix missing; 7801 an item of another kind.
void BuildPerspectiveLHMatrix(int id, float width, float height, float zn, float zf);
/// Matrix `id` = a right-handed perspective projection with a vertical field of view of `fovy`
/// radians and `aspect` width / height, depth `zn` to `zf`. Errors: 7802 a matrix missing; 7801 an
/// item of another kind.
void BuildPerspectiveFovRHMatrix(int id, float fovy, float aspect, float zn, float zf);
/// Matrix `id` = a left-handed perspective projection with a vertical field of view of `fovy`
/// radians and `aspect` width / height, depth `zn` to `zf`. Errors: 7802 a matrix missing; 7801 an
/// item of another kind.
void BuildPerspectiveFovLHMatrix(int id, float fovy, float aspect, float zn, float zf);
/// Matrix `id` = a reflection in the plane a x + b y + c z + d = 0. Errors: 7802 a matrix missing;
/// 7801 an item of another kind.
void BuildReflectionMatrix(int id, float a, float b, float c, float d);
/// `result` = a rotation of `angle` radians about the direction of vector `axis`. Errors: 7802 a
/// matrix missing; 7801 an item of another kind.
void BuildRotationAxisMatrix(int result, int axis, float angle);
/// Replaces matrix `id` with a rotation of `angle` radians about x. Errors: 7802 a matrix missing;
/// 7801 an item of another kind.
void RotateXMatrix(int id, float angle);
/// Replaces matrix `id` with a rotation of `angle` radians about y. Errors: 7802 a matrix missing;
/// 7801 an item of another kind.
void RotateYMatrix(int id, float angle);
/// Replaces matrix `id` with a rotation of `angle` radians about z. Errors: 7802 a matrix missing;
/// 7801 an item of another kind.
void RotateZMatrix(int id, float angle);
/// Replaces matrix `id` with a rotation by `roll` about z, then `pitch` about x, then `yaw` about y
/// (radians). Errors: 7802 a matrix missing; 7801 an item of another kind.
void RotateYawPitchRollMatrix(int id, float yaw, float pitch, float roll);
/// Replaces matrix `id` with a scaling by `x`, `y` and `z`. Errors: 7802 a matrix missing; 7801 an
/// item of another kind.
void ScaleMatrix(int id, float x, float y, float z);
/// Replaces matrix `id` with a translation by (`x`, `y`, `z`). Errors: 7802 a matrix missing; 7801
/// an item of another kind.
void TranslateMatrix(int id, float x, float y, float z);
/// `result` = `source` with rows and columns swapped. Errors: 7802 a matrix missing; 7801 an item
/// of another kind.
void TransposeMatrix(int result, int source);

/// Matrix `id` = the identity (the world transform of the scene). Errors: 7802 a matrix missing;
/// 7801 an item of another kind.
void GetWorldMatrix(int id);
/// Matrix `id` = camera 0's view matrix. Errors: 7802 a matrix missing; 7801 an item of another
/// kind.
void GetViewMatrix(int id);
/// Matrix `id` = camera 0's projection matrix. Errors: 7802 a matrix missing; 7801 an item of
/// another kind.
void GetProjectionMatrix(int id);

}  // namespace zarvo
#pragma GCC visibility pop
