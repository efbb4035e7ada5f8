// Vectors and matrices by number: two-, three- and four-component vectors and 4x4 matrices
// (row vectors, a point transforms as v * M) sharing one number space, with the usual vector
// and matrix operations. A result number must already hold an item of the right kind and may
// be an input too. Operands of another kind raise 7801; missing operands show
// "<command> - <operand> does not exist" and raise 7801 (vectors) or 7802 (matrices). Angles
// here are radians.
#pragma once

namespace zarvo {

// Create* replace whatever the number held with a zeroed item (a new matrix is all zeros)
// and return 1; Destroy* remove the item of any kind.
int CreateVector2(int id);
int CreateVector3(int id);
int CreateVector4(int id);
int CreateMatrix(int id);
int DestroyVector2(int id);
int DestroyVector3(int id);
int DestroyVector4(int id);
int DestroyMatrix(int id);

void SetVector2(int id, float x, float y);
void SetVector3(int id, float x, float y, float z);
void SetVector4(int id, float x, float y, float z, float w);
// Note the operand order: the two- and three-component copies take the destination first,
// CopyVector4 and CopyMatrix the source first.
void CopyVector2(int destination, int source);
void CopyVector3(int destination, int source);
void CopyVector4(int source, int destination);

void AddVector2(int result, int a, int b);
void AddVector3(int result, int a, int b);
void AddVector4(int result, int a, int b);
void SubtractVector2(int result, int a, int b);
void SubtractVector3(int result, int a, int b);
void SubtractVector4(int result, int a, int b);
void MultiplyVector2(int id, float s);
void MultiplyVector3(int id, float s);
void MultiplyVector4(int id, float s);
// Divide* multiply by 1 / s.
void DivideVector2(int id, float s);
void DivideVector3(int id, float s);
void DivideVector4(int id, float s);

// Vectors compare as floats (0.0 equals -0.0); matrices compare bit for bit.
int IsEqualVector2(int a, int b);
int IsEqualVector3(int a, int b);
int IsEqualVector4(int a, int b);
int IsNotEqualVector2(int a, int b);
int IsNotEqualVector3(int a, int b);
int IsNotEqualVector4(int a, int b);

float GetXVector2(int id);
float GetXVector3(int id);
float GetXVector4(int id);
float GetYVector2(int id);
float GetYVector3(int id);
float GetYVector4(int id);
float GetZVector3(int id);
float GetZVector4(int id);
float GetWVector4(int id);

void GetBaryCentricCoordinatesVector2(int result, int a, int b, int c, float f, float g);
void GetBaryCentricCoordinatesVector3(int result, int a, int b, int c, float f, float g);
void GetBaryCentricCoordinatesVector4(int result, int a, int b, int c, float f, float g);
void CatmullRomVector2(int result, int a, int b, int c, int d, float s);
void CatmullRomVector3(int result, int a, int b, int c, int d, float s);
void CatmullRomVector4(int result, int a, int b, int c, int d, float s);
// Positions a and c with tangents b and d.
void HermiteVector2(int result, int a, int b, int c, int d, float s);
void HermiteVector3(int result, int a, int b, int c, int d, float s);
void HermiteVector4(int result, int a, int b, int c, int d, float s);

float GetCCWVector2(int a, int b);
float DotProductVector2(int a, int b);
float DotProductVector3(int a, int b);
void CrossProductVector3(int result, int a, int b);
float GetLengthVector2(int id);
float GetLengthVector3(int id);
float GetLengthVector4(int id);
float GetLengthSquaredVector2(int id);
float GetLengthSquaredVector3(int id);
float GetLengthSquaredVector4(int id);

void LinearInterpolationVector2(int result, int a, int b, float s);
void LinearInterpolationVector3(int result, int a, int b, float s);
void LinearInterpolationVector4(int result, int a, int b, float s);
void MaximizeVector2(int result, int a, int b);
void MaximizeVector3(int result, int a, int b);
void MaximizeVector4(int result, int a, int b);
void MinimizeVector2(int result, int a, int b);
void MinimizeVector3(int result, int a, int b);
void MinimizeVector4(int result, int a, int b);
void NormalizeVector2(int result, int source);
void NormalizeVector3(int result, int source);
void NormalizeVector4(int result, int source);
void ScaleVector2(int result, int source, float s);
void ScaleVector3(int result, int source, float s);
void ScaleVector4(int result, int source, float s);

// Two and three components: the point transformed and divided by w; four: v * M.
void TransformVectorCoordinates2(int result, int source, int matrix);
void TransformVectorCoordinates3(int result, int source, int matrix);
void TransformVectorCoordinates4(int result, int source, int matrix);
void TransformVectorNormalCoordinates3(int result, int source, int matrix);
// To pixel coordinates of the current viewport through world * view * projection.
void ProjectVector3(int result, int source, int projection, int view, int world);

void CopyMatrix(int source, int destination);
void AddMatrix(int result, int a, int b);
void SubtractMatrix(int result, int a, int b);
void MultiplyMatrix(int result, int a, int b);
void MultiplyMatrix(int id, float s);  // every element times s
void DivideMatrix(int id, float s);
int IsEqualMatrix(int a, int b);
int IsNotEqualMatrix(int a, int b);
void SetIdentityMatrix(int id);
// Returns the determinant; a singular source (determinant 0) leaves the result unchanged.
float InverseMatrix(int result, int source);
int IsIdentityMatrix(int id);

void BuildLookAtRHMatrix(int result, int eye, int at, int up);
void BuildLookAtLHMatrix(int result, int eye, int at, int up);
void BuildOrthoRHMatrix(int id, float width, float height, float zn, float zf);
void BuildOrthoLHMatrix(int id, float width, float height, float zn, float zf);
void BuildPerspectiveRHMatrix(int id, float width, float height, float zn, float zf);
void BuildPerspectiveLHMatrix(int id, float width, float height, float zn, float zf);
void BuildPerspectiveFovRHMatrix(int id, float fovy, float aspect, float zn, float zf);
void BuildPerspectiveFovLHMatrix(int id, float fovy, float aspect, float zn, float zf);
void BuildReflectionMatrix(int id, float a, float b, float c, float d);
void BuildRotationAxisMatrix(int result, int axis, float angle);
// Rotate*, Scale* and Translate* replace the matrix (they do not multiply into it).
void RotateXMatrix(int id, float angle);
void RotateYMatrix(int id, float angle);
void RotateZMatrix(int id, float angle);
void RotateYawPitchRollMatrix(int id, float yaw, float pitch, float roll);
void ScaleMatrix(int id, float x, float y, float z);
void TranslateMatrix(int id, float x, float y, float z);
void TransposeMatrix(int result, int source);

// The identity, and camera 0's view and projection matrices.
void GetWorldMatrix(int id);
void GetViewMatrix(int id);
void GetProjectionMatrix(int id);

}  // namespace zarvo
