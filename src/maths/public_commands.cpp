/*
 * Exposes the maths commands in namespace zarvo as one-line forwards to the same-named functions
 * in maths. Each forward passes its arguments in the order it received them and returns whatever
 * the maths function returns. Nothing here checks, converts or stores anything, so operand errors,
 * messages and failure values all come from the maths side. The parameter order differs between
 * command families, and each forward keeps the order of the function it calls.
 */
#include "maths/commands.h"
#include "zarvo/maths.h"

namespace zarvo {

// The int that the maths create function returns is handed back unchanged.
int CreateVector2(int id) { return maths::CreateVector2(id); }
int CreateVector3(int id) { return maths::CreateVector3(id); }
int CreateVector4(int id) { return maths::CreateVector4(id); }
int CreateMatrix(int id) { return maths::CreateMatrix(id); }
// The destroy commands also pass the maths function's int straight back.
int DestroyVector2(int id) { return maths::DestroyVector2(id); }
int DestroyVector3(int id) { return maths::DestroyVector3(id); }
int DestroyVector4(int id) { return maths::DestroyVector4(id); }
int DestroyMatrix(int id) { return maths::DestroyMatrix(id); }
// Components are passed in x, y, z, w order, one float each.
void SetVector2(int id, float x, float y) { maths::SetVector2(id, x, y); }
void SetVector3(int id, float x, float y, float z) { maths::SetVector3(id, x, y, z); }
void SetVector4(int id, float x, float y, float z, float w) { maths::SetVector4(id, x, y, z, w); }
// CopyVector2 and CopyVector3 take the destination first and the source second.
void CopyVector2(int destination, int source) { maths::CopyVector2(destination, source); }
void CopyVector3(int destination, int source) { maths::CopyVector3(destination, source); }
// CopyVector4 takes the source first, like CopyMatrix, so swapping the arguments at a call site
// copies in the opposite direction.
void CopyVector4(int source, int destination) { maths::CopyVector4(source, destination); }
// Binary vector commands take the result id first, then operands a and b.
void AddVector2(int result, int a, int b) { maths::AddVector2(result, a, b); }
void AddVector3(int result, int a, int b) { maths::AddVector3(result, a, b); }
void AddVector4(int result, int a, int b) { maths::AddVector4(result, a, b); }
void SubtractVector2(int result, int a, int b) { maths::SubtractVector2(result, a, b); }
void SubtractVector3(int result, int a, int b) { maths::SubtractVector3(result, a, b); }
void SubtractVector4(int result, int a, int b) { maths::SubtractVector4(result, a, b); }
// Multiply and Divide take a single id and a scalar; there is no separate result id.
void MultiplyVector2(int id, float s) { maths::MultiplyVector2(id, s); }
void MultiplyVector3(int id, float s) { maths::MultiplyVector3(id, s); }
void MultiplyVector4(int id, float s) { maths::MultiplyVector4(id, s); }
void DivideVector2(int id, float s) { maths::DivideVector2(id, s); }
void DivideVector3(int id, float s) { maths::DivideVector3(id, s); }
void DivideVector4(int id, float s) { maths::DivideVector4(id, s); }
// The equality commands return an int, which is passed back unchanged.
int IsEqualVector2(int a, int b) { return maths::IsEqualVector2(a, b); }
int IsEqualVector3(int a, int b) { return maths::IsEqualVector3(a, b); }
int IsEqualVector4(int a, int b) { return maths::IsEqualVector4(a, b); }
int IsNotEqualVector2(int a, int b) { return maths::IsNotEqualVector2(a, b); }
int IsNotEqualVector3(int a, int b) { return maths::IsNotEqualVector3(a, b); }
int IsNotEqualVector4(int a, int b) { return maths::IsNotEqualVector4(a, b); }
// The getters follow each size's components: Vector2 has X and Y, Vector3 adds Z, and only Vector4
// has W.
float GetXVector2(int id) { return maths::GetXVector2(id); }
float GetXVector3(int id) { return maths::GetXVector3(id); }
float GetXVector4(int id) { return maths::GetXVector4(id); }
float GetYVector2(int id) { return maths::GetYVector2(id); }
float GetYVector3(int id) { return maths::GetYVector3(id); }
float GetYVector4(int id) { return maths::GetYVector4(id); }
float GetZVector3(int id) { return maths::GetZVector3(id); }
float GetZVector4(int id) { return maths::GetZVector4(id); }
float GetWVector4(int id) { return maths::GetWVector4(id); }
// Three point ids a, b and c come before the two float weights f and g.
void GetBaryCentricCoordinatesVector2(int result, int a, int b, int c, float f, float g) {
  maths::GetBaryCentricCoordinatesVector2(result, a, b, c, f, g);
}
void GetBaryCentricCoordinatesVector3(int result, int a, int b, int c, float f, float g) {
  maths::GetBaryCentricCoordinatesVector3(result, a, b, c, f, g);
}
void GetBaryCentricCoordinatesVector4(int result, int a, int b, int c, float f, float g) {
  maths::GetBaryCentricCoordinatesVector4(result, a, b, c, f, g);
}
// Four point ids a to d, then the parameter s.
void CatmullRomVector2(int result, int a, int b, int c, int d, float s) {
  maths::CatmullRomVector2(result, a, b, c, d, s);
}
void CatmullRomVector3(int result, int a, int b, int c, int d, float s) {
  maths::CatmullRomVector3(result, a, b, c, d, s);
}
void CatmullRomVector4(int result, int a, int b, int c, int d, float s) {
  maths::CatmullRomVector4(result, a, b, c, d, s);
}
// Same argument shape as CatmullRom: result, four ids, then s.
void HermiteVector2(int result, int a, int b, int c, int d, float s) { maths::HermiteVector2(result, a, b, c, d, s); }
void HermiteVector3(int result, int a, int b, int c, int d, float s) { maths::HermiteVector3(result, a, b, c, d, s); }
void HermiteVector4(int result, int a, int b, int c, int d, float s) { maths::HermiteVector4(result, a, b, c, d, s); }
// Takes two ids with no result id and returns a float.
float GetCCWVector2(int a, int b) { return maths::GetCCWVector2(a, b); }
float DotProductVector2(int a, int b) { return maths::DotProductVector2(a, b); }
float DotProductVector3(int a, int b) { return maths::DotProductVector3(a, b); }
// The cross product exists only for Vector3 and writes into result.
void CrossProductVector3(int result, int a, int b) { maths::CrossProductVector3(result, a, b); }
// The length getters take one id and return a float; the LengthSquared forms below keep the same
// shape.
float GetLengthVector2(int id) { return maths::GetLengthVector2(id); }
float GetLengthVector3(int id) { return maths::GetLengthVector3(id); }
float GetLengthVector4(int id) { return maths::GetLengthVector4(id); }
float GetLengthSquaredVector2(int id) { return maths::GetLengthSquaredVector2(id); }
float GetLengthSquaredVector3(int id) { return maths::GetLengthSquaredVector3(id); }
float GetLengthSquaredVector4(int id) { return maths::GetLengthSquaredVector4(id); }
// The result comes first, then ends a and b, then the parameter s.
void LinearInterpolationVector2(int result, int a, int b, float s) {
  maths::LinearInterpolationVector2(result, a, b, s);
}
void LinearInterpolationVector3(int result, int a, int b, float s) {
  maths::LinearInterpolationVector3(result, a, b, s);
}
void LinearInterpolationVector4(int result, int a, int b, float s) {
  maths::LinearInterpolationVector4(result, a, b, s);
}
// Maximize and Minimize take the same result, a, b order as Add.
void MaximizeVector2(int result, int a, int b) { maths::MaximizeVector2(result, a, b); }
void MaximizeVector3(int result, int a, int b) { maths::MaximizeVector3(result, a, b); }
void MaximizeVector4(int result, int a, int b) { maths::MaximizeVector4(result, a, b); }
void MinimizeVector2(int result, int a, int b) { maths::MinimizeVector2(result, a, b); }
void MinimizeVector3(int result, int a, int b) { maths::MinimizeVector3(result, a, b); }
void MinimizeVector4(int result, int a, int b) { maths::MinimizeVector4(result, a, b); }
// Normalize writes into result from a separate source id.
void NormalizeVector2(int result, int source) { maths::NormalizeVector2(result, source); }
void NormalizeVector3(int result, int source) { maths::NormalizeVector3(result, source); }
void NormalizeVector4(int result, int source) { maths::NormalizeVector4(result, source); }
// Unlike MultiplyVector, Scale writes into a result id and leaves the source as a separate
// operand.
void ScaleVector2(int result, int source, float s) { maths::ScaleVector2(result, source, s); }
void ScaleVector3(int result, int source, float s) { maths::ScaleVector3(result, source, s); }
void ScaleVector4(int result, int source, float s) { maths::ScaleVector4(result, source, s); }
// The result comes first, then the source vector id, then the matrix id.
void TransformVectorCoordinates2(int result, int source, int matrix) {
  maths::TransformVectorCoordinates2(result, source, matrix);
}
void TransformVectorCoordinates3(int result, int source, int matrix) {
  maths::TransformVectorCoordinates3(result, source, matrix);
}
void TransformVectorCoordinates4(int result, int source, int matrix) {
  maths::TransformVectorCoordinates4(result, source, matrix);
}
// The normal transform is offered only for Vector3.
void TransformVectorNormalCoordinates3(int result, int source, int matrix) {
  maths::TransformVectorNormalCoordinates3(result, source, matrix);
}
// The matrices follow the source in projection, view, world order; passing them as world, view,
// projection swaps their roles.
void ProjectVector3(int result, int source, int projection, int view, int world) {
  maths::ProjectVector3(result, source, projection, view, world);
}
// Source first, then destination, the same order as CopyVector4.
void CopyMatrix(int source, int destination) { maths::CopyMatrix(source, destination); }
void AddMatrix(int result, int a, int b) { maths::AddMatrix(result, a, b); }
void SubtractMatrix(int result, int a, int b) { maths::SubtractMatrix(result, a, b); }
// Two overloads: three ids form a product into result, while an id and a float scale in place.
void MultiplyMatrix(int result, int a, int b) { maths::MultiplyMatrix(result, a, b); }
void MultiplyMatrix(int id, float s) { maths::MultiplyMatrix(id, s); }
void DivideMatrix(int id, float s) { maths::DivideMatrix(id, s); }
int IsEqualMatrix(int a, int b) { return maths::IsEqualMatrix(a, b); }
int IsNotEqualMatrix(int a, int b) { return maths::IsNotEqualMatrix(a, b); }
void SetIdentityMatrix(int id) { maths::SetIdentityMatrix(id); }
// Returns the float from the maths inverse, not an int success flag.
float InverseMatrix(int result, int source) { return maths::InverseMatrix(result, source); }
int IsIdentityMatrix(int id) { return maths::IsIdentityMatrix(id); }
// The result id comes first, then the eye, at and up vector ids.
void BuildLookAtRHMatrix(int result, int eye, int at, int up) { maths::BuildLookAtRHMatrix(result, eye, at, up); }
void BuildLookAtLHMatrix(int result, int eye, int at, int up) { maths::BuildLookAtLHMatrix(result, eye, at, up); }
// The Build, Rotate, Scale and Translate commands that follow take the target matrix id first,
// then their floats.
void BuildOrthoRHMatrix(int id, float width, float height, float zn, float zf) {
  maths::BuildOrthoRHMatrix(id, width, height, zn, zf);
}
void BuildOrthoLHMatrix(int id, float width, float height, float zn, float zf) {
  maths::BuildOrthoLHMatrix(id, width, height, zn, zf);
}
void BuildPerspectiveRHMatrix(int id, float width, float height, float zn, float zf) {
  maths::BuildPerspectiveRHMatrix(id, width, height, zn, zf);
}
void BuildPerspectiveLHMatrix(int id, float width, float height, float zn, float zf) {
  maths::BuildPerspectiveLHMatrix(id, width, height, zn, zf);
}
// The field-of-view forms take fovy and aspect where the others take width and height.
void BuildPerspectiveFovRHMatrix(int id, float fovy, float aspect, float zn, float zf) {
  maths::BuildPerspectiveFovRHMatrix(id, fovy, aspect, zn, zf);
}
void BuildPerspectiveFovLHMatrix(int id, float fovy, float aspect, float zn, float zf) {
  maths::BuildPerspectiveFovLHMatrix(id, fovy, aspect, zn, zf);
}
// The four floats a, b, c and d are passed through in order.
void BuildReflectionMatrix(int id, float a, float b, float c, float d) { maths::BuildReflectionMatrix(id, a, b, c, d); }
void BuildRotationAxisMatrix(int result, int axis, float angle) { maths::BuildRotationAxisMatrix(result, axis, angle); }
void RotateXMatrix(int id, float angle) { maths::RotateXMatrix(id, angle); }
void RotateYMatrix(int id, float angle) { maths::RotateYMatrix(id, angle); }
void RotateZMatrix(int id, float angle) { maths::RotateZMatrix(id, angle); }
void RotateYawPitchRollMatrix(int id, float yaw, float pitch, float roll) {
  maths::RotateYawPitchRollMatrix(id, yaw, pitch, roll);
}
void ScaleMatrix(int id, float x, float y, float z) { maths::ScaleMatrix(id, x, y, z); }
void TranslateMatrix(int id, float x, float y, float z) { maths::TranslateMatrix(id, x, y, z); }
// Result first, source second.
void TransposeMatrix(int result, int source) { maths::TransposeMatrix(result, source); }
// Each getter takes only the id of the matrix to fill.
void GetWorldMatrix(int id) { maths::GetWorldMatrix(id); }
void GetViewMatrix(int id) { maths::GetViewMatrix(id); }
void GetProjectionMatrix(int id) { maths::GetProjectionMatrix(id); }

}  // namespace zarvo
