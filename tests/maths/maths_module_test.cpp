// The maths module driven without a window: a local CoreData and ErrorRecord, commands by number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "maths/maths_state.h"
#include "maths/module.h"
#include "maths/vector_services.h"
#include "platform/window/window.h"
#include "zarvo/maths.h"

namespace zarvo::maths {
namespace {

// Tolerance for results built from sin, cos or division, where exact float compares could miss by
// rounding.
constexpr float kTol = 1e-5f;

// Runs the maths module without the engine. SetUp starts it with the local core_ and errors_, and
// TearDown stops it and unbinds every hook a test set, so no state reaches the next test.
class MathsModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZARVO_HEADLESS", "1", 1);  // message boxes are recorded, not shown
    // ProjectVector3 uses this display size as its viewport until a viewport source is bound.
    core_.displayWidth = 640;
    core_.displayHeight = 480;
    Start(true);
  }
  void TearDown() override {
    Destructor();
    // These bindings are set through free functions and are not held by the fixture, so each one
    // is cleared here.
    SetCameraMatricesSource(nullptr);
    SetViewportSource(nullptr);
    zarvo::SetErrorHandler(nullptr);
  }

  // Starts the module the way the core does; without core data, missing operands raise no code.
  void Start(bool passCoreData) {
    // The handler is bound before Constructor so that errors raised during start reach errors_.
    zarvo::SetErrorHandler(&errors_);
    ASSERT_TRUE(Constructor());
    if (passCoreData) PassCoreData(&core_, 0);
  }
  void Restart(bool passCoreData) {
    Destructor();
    Start(passCoreData);
  }

  // Runs `command` and checks the code it leaves and the message it shows ("" for none).
  void ExpectFailure(const std::function<void()>& command, int code, const std::string& message) {
    // The code is reset and the box count taken before the command, so only what the command
    // raised counts. A non-empty message needs exactly one new box with that text and the caption
    // Runtime Error; an empty one needs no new box.
    errors_.code = 0;
    const int boxes = window::MessageBoxCount();
    command();
    EXPECT_EQ(errors_.code, code);
    if (message.empty()) {
      EXPECT_EQ(window::MessageBoxCount(), boxes) << "unexpected message " << window::LastMessageBoxText();
    } else {
      EXPECT_EQ(window::MessageBoxCount(), boxes + 1);
      EXPECT_EQ(window::LastMessageBoxText(), message);
      EXPECT_EQ(window::LastMessageBoxCaption(), "Runtime Error");
    }
  }
  void ExpectNoError() { EXPECT_EQ(errors_.code, 0); }

  // Reads a matrix by number through the module's GetMatrix service.
  mathx::Matrix Matrix(int id) {
    mathx::Matrix m;
    GetMatrix(&m, id);
    return m;
  }

  // Both outlive every restart within a test, and the module is given their addresses.
  CoreData core_;
  ErrorRecord errors_;
};

TEST_F(MathsModuleTest, NumberReusedByAnotherKindReplacesTheItem) {
  // All kinds share one number space. Creating a Vector3 as 5 replaces matrix 5 with a zeroed
  // vector, so later matrix commands on 5 meet the wrong kind.
  ASSERT_EQ(CreateMatrix(5), 1);
  SetIdentityMatrix(5);
  ASSERT_EQ(CreateVector3(5), 1);
  EXPECT_EQ(VectorExists(5), 1);
  EXPECT_EQ(GetXVector3(5), 0.0f);
  EXPECT_EQ(GetZVector3(5), 0.0f);
  ExpectNoError();
  // Matrix commands on 5 now meet the wrong kind: 7801, silently, even for a matrix command.
  ExpectFailure([] { EXPECT_EQ(IsIdentityMatrix(5), 0); }, 7801, "");
  ExpectFailure([] { SetIdentityMatrix(5); }, 7801, "");
  EXPECT_EQ(GetXVector3(5), 0.0f);
  // And back again.
  ASSERT_EQ(CreateVector2(5), 1);
  ExpectFailure([] { GetZVector3(5); }, 7801, "");
}

TEST_F(MathsModuleTest, NewItemsAreAllZeros) {
  // A new matrix is all zeros, not the identity.
  CreateMatrix(1);
  EXPECT_EQ(IsIdentityMatrix(1), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(Matrix(1).data()[i], 0.0f);
  SetIdentityMatrix(1);
  EXPECT_EQ(IsIdentityMatrix(1), 1);
  CreateVector4(2);
  EXPECT_EQ(GetLengthSquaredVector4(2), 0.0f);
  // Creating again zeroes the item.
  SetVector4(2, 1, 2, 3, 4);
  CreateVector4(2);
  EXPECT_EQ(GetWVector4(2), 0.0f);
  ExpectNoError();
}

TEST_F(MathsModuleTest, ResultMayBeAnOperand) {
  CreateVector2(1);
  CreateVector2(2);
  SetVector2(1, 1, 2);
  SetVector2(2, 10, 20);
  // Results may alias operands. AddVector2(1, 1, 2) puts (1 + 10, 2 + 20) = (11, 22) in vector 1;
  // adding vector 1 to itself then doubles 22 to 44. The cross product of X and Y, (0, 0, 1),
  // overwrites its first operand.
  AddVector2(1, 1, 2);
  EXPECT_EQ(GetXVector2(1), 11.0f);
  EXPECT_EQ(GetYVector2(1), 22.0f);
  AddVector2(1, 1, 1);
  EXPECT_EQ(GetYVector2(1), 44.0f);

  CreateVector3(3);
  CreateVector3(4);
  SetVector3(3, 1, 0, 0);
  SetVector3(4, 0, 1, 0);
  CrossProductVector3(3, 3, 4);
  EXPECT_EQ(GetZVector3(3), 1.0f);
  EXPECT_EQ(GetXVector3(3), 0.0f);

  // Matrix product into one of its own factors: every element must use the old values.
  CreateMatrix(10);
  CreateMatrix(11);
  TranslateMatrix(10, 1, 2, 3);
  RotateZMatrix(11, 1.5707963f);
  MultiplyMatrix(10, 10, 11);
  // The expected value is computed fresh as translation × rotation, so any element written early
  // and then read again would show up as a mismatch.
  const mathx::Matrix expected =
      mathx::MatrixMultiply(mathx::MatrixTranslation(1, 2, 3), mathx::MatrixRotationZ(1.5707963f));
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(Matrix(10).data()[i], expected.data()[i], kTol);
  // Transposed in place, the rotation's -1 at m[1][0] moves to m[0][1].
  TransposeMatrix(11, 11);
  EXPECT_NEAR(Matrix(11).m[0][1], -1.0f, kTol);
  ExpectNoError();
}

TEST_F(MathsModuleTest, CopyOperandOrders) {
  struct Case {
    const char* name;
    int (*create)(int);
    std::function<void()> set1, set2, copy12;
    std::function<float(int)> first;
    bool intoFirst;  // copy(1, 2) writes item 1
  };
  // The copy commands disagree on operand order: CopyVector2 and CopyVector3 write their first
  // argument, while CopyVector4 and CopyMatrix write their second. After the copy, both items must
  // hold the source's value: 2 when the first item is written, 1 otherwise.
  const Case cases[] = {
      {"CopyVector2", CreateVector2, [] { SetVector2(1, 1, 0); }, [] { SetVector2(2, 2, 0); },
       [] { CopyVector2(1, 2); }, GetXVector2, true},
      {"CopyVector3", CreateVector3, [] { SetVector3(1, 1, 0, 0); }, [] { SetVector3(2, 2, 0, 0); },
       [] { CopyVector3(1, 2); }, GetXVector3, true},
      {"CopyVector4", CreateVector4, [] { SetVector4(1, 1, 0, 0, 0); }, [] { SetVector4(2, 2, 0, 0, 0); },
       [] { CopyVector4(1, 2); }, GetXVector4, false},
      {"CopyMatrix", CreateMatrix, [] { TranslateMatrix(1, 0, 0, 1); }, [] { TranslateMatrix(2, 0, 0, 2); },
       [] { CopyMatrix(1, 2); },
       [](int id) {
         mathx::Matrix m;
         GetMatrix(&m, id);
         // TranslateMatrix stores its z in m[3][2].
         return m.m[3][2];
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.create(1);
    c.create(2);
    c.set1();
    c.set2();
    c.copy12();
    EXPECT_EQ(c.first(1), c.intoFirst ? 2.0f : 1.0f);
    EXPECT_EQ(c.first(2), c.intoFirst ? 2.0f : 1.0f);
    ExpectNoError();
  }
}

// A missing operand: the message every time, the code only once PassCoreData has run.
TEST_F(MathsModuleTest, MissingOperandMessagesAndCodes) {
  // A number never created in either pass.
  constexpr int kNone = 99;
  struct Case {
    std::function<void()> command;
    int code;
    const char* message;
  };
  // Items: vectors 2 (1, 2), 3 (3, 4, 5), 4 (6, 7, 8, 9), matrices 10, 11.
  const Case cases[] = {
      {[] { EXPECT_EQ(GetXVector2(kNone), 0.0f); }, 7801, "GetXVector2 - vector does not exist"},
      {[] { EXPECT_EQ(GetLengthVector3(kNone), 0.0f); }, 7801, "GetLengthVector3 - vector does not exist"},
      {[] { MultiplyVector4(kNone, 2); }, 7801, "MultiplyVector4 - vector does not exist"},
      {[] { AddVector2(1, kNone, 2); }, 7801, "AddVector2 - vector a does not exist"},
      {[] { AddVector2(kNone, kNone, kNone); }, 7801, "AddVector2 - result vector does not exist"},
      {[] { SubtractVector3(3, 4, kNone); }, 7801, "SubtractVector3 - vector b does not exist"},
      {[] { SetVector3(kNone, 1, 2, 3); }, 7801, "SetVector3 - matrix does not exist"},
      {[] { SetVector2(kNone, 1, 2); }, 7801, "SetVector2 - matrix does not exist"},
      {[] { CopyVector3(kNone, kNone + 1); }, 7801, "CopyVector3 - source vector does not exist"},
      {[] { CopyVector3(kNone, 3); }, 7801, "CopyVector3 - destination vector does not exist"},
      {[] { CopyVector4(kNone, 6); }, 7801, "CopyVector4 - source vector does not exist"},
      {[] { EXPECT_EQ(IsEqualVector2(1, kNone), 0); }, 7801, "IsEqualVector2 - vector b does not exist"},
      {[] { EXPECT_EQ(IsNotEqualVector2(1, kNone), 0); }, 7801, "IsNotEqualVector2 - vector b does not exist"},
      {[] { GetBaryCentricCoordinatesVector3(3, 3, 4, kNone, 1, 1); }, 7801,
       "GetBaryCentricCoordinatesVector3 - vector c does not exist"},
      {[] { HermiteVector4(6, 7, 8, 9, kNone, 0.5f); }, 7801, "HermiteVector4 - vector d does not exist"},
      {[] { NormalizeVector2(1, kNone); }, 7801, "NormalizeVector2 - source vector does not exist"},
      {[] { TransformVectorCoordinates3(3, 4, kNone); }, 7801, "TransformVectorCoordinates3 - matrix does not exist"},
      {[] { ProjectVector3(3, 4, 10, kNone, 11); }, 7801, "ProjectVector3 - view matrix does not exist"},
      {[] { ProjectVector3(3, 4, kNone, kNone, 11); }, 7801, "ProjectVector3 - projection matrix does not exist"},
      {[] { EXPECT_EQ(InverseMatrix(10, kNone), 0.0f); }, 7802, "InverseMatrix - source matrix does not exist"},
      {[] { TransposeMatrix(kNone, 10); }, 7802, "TransposeMatrix - result matrix does not exist"},
      {[] { CopyMatrix(kNone, 10); }, 7802, "CopyMatrix - source matrix does not exist"},
      {[] { CopyMatrix(10, kNone); }, 7802, "CopyMatrix - destination matrix does not exist"},
      {[] { MultiplyMatrix(10, 11, kNone); }, 7802, "MultiplyMatrix - matrix b does not exist"},
      {[] { MultiplyMatrix(kNone, 2.0f); }, 7802, "MultiplyMatrix - matrix does not exist"},
      {[] { EXPECT_EQ(IsEqualMatrix(kNone, 10), 0); }, 7802, "IsEqualMatrix - matrix a does not exist"},
      {[] { RotateXMatrix(kNone, 1); }, 7802, "RotateXMatrix - matrix does not exist"},
      {[] { BuildLookAtLHMatrix(10, kNone, 4, 5); }, 7801, "BuildLookAtLHMatrix - eye vector does not exist"},
      {[] { BuildLookAtRHMatrix(10, 3, kNone, 5); }, 7801, "BuildLookAtRHMatrix - at vector does not exist"},
      {[] { BuildLookAtRHMatrix(10, 3, 4, kNone); }, 7801, "BuildLookAtRHMatrix - up vector does not exist"},
      {[] { BuildLookAtLHMatrix(kNone, 3, 4, 5); }, 7802, "BuildLookAtLHMatrix - result matrix does not exist"},
      {[] { BuildRotationAxisMatrix(10, kNone, 1); }, 7801,
       "BuildRotationAxisMatrix - rotation axis vector does not exist"},
      {[] { GetWorldMatrix(kNone); }, 7801, "GetWorldMatrix - matrix does not exist"},
      {[] { GetViewMatrix(kNone); }, 7801, "GetViewMatrix - matrix does not exist"},
      {[] { GetProjectionMatrix(kNone); }, 7801, "GetProjectionMatrix - matrix does not exist"},
      {[] {
         mathx::Matrix m;
         GetMatrix(&m, kNone);
       },
       7801, "GetMatrix - vector does not exist"},
      {[] {
         mathx::Vector3 v{1, 2, 3};
         GetVector3(&v, kNone);
         EXPECT_EQ(v.x, 0.0f);
       },
       7801, "GetVector3 - vector does not exist"},
  };
  // Each pass restarts the module and builds the same items. The message shows in both passes, but
  // the code is set only in the pass that ran PassCoreData.
  for (bool passed : {true, false}) {
    Restart(passed);
    for (int id : {1, 2}) CreateVector2(id);
    for (int id : {3, 4, 5}) CreateVector3(id);
    for (int id : {6, 7, 8, 9}) CreateVector4(id);
    for (int id : {10, 11}) CreateMatrix(id);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.message) + (passed ? " (after PassCoreData)" : " (before PassCoreData)"));
      ExpectFailure(c.command, passed ? c.code : 0, c.message);
    }
  }
}

TEST_F(MathsModuleTest, KindErrorComesFirstAndShowsNothing) {
  CreateVector2(1);
  CreateVector3(2);
  SetVector3(2, 5, 6, 7);
  // A wrong kind always sets 7801 and shows no message.
  ExpectFailure([] { EXPECT_EQ(GetXVector3(1), 0.0f); }, 7801, "");
  // A kind error anywhere wins over a missing operand earlier in the list.
  ExpectFailure([] { AddVector3(99, 2, 1); }, 7801, "");
  ExpectFailure([] { BuildRotationAxisMatrix(99, 1, 0.5f); }, 7801, "");
  // Always raised, even before PassCoreData, and nothing changes.
  Restart(false);
  CreateVector2(1);
  CreateVector3(2);
  SetVector3(2, 5, 6, 7);
  ExpectFailure([] { AddVector3(2, 2, 1); }, 7801, "");
  // The failed add leaves vector 2 at 5, and the wrong-kind read zeroes the whole output.
  EXPECT_EQ(GetXVector3(2), 5.0f);
  mathx::Vector3 out{9, 9, 9};
  ExpectFailure([&out] { GetVector3(&out, 1); }, 7801, "");
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.z, 0.0f);
}

TEST_F(MathsModuleTest, FailedCommandChangesNothing) {
  CreateVector2(1);
  CreateVector2(2);
  SetVector2(1, 3, 4);
  // A missing operand leaves the result as it was, even when the result is also an operand.
  ExpectFailure([] { AddVector2(1, 2, 99); }, 7801, "AddVector2 - vector b does not exist");
  EXPECT_EQ(GetXVector2(1), 3.0f);
  CreateMatrix(10);
  TranslateMatrix(10, 1, 2, 3);
  ExpectFailure([] { MultiplyMatrix(10, 10, 99); }, 7802, "MultiplyMatrix - matrix b does not exist");
  EXPECT_EQ(Matrix(10).m[3][2], 3.0f);
}

TEST_F(MathsModuleTest, MatrixEqualityIsBitwiseVectorEqualityIsNot) {
  CreateMatrix(1);
  CreateMatrix(2);
  // Matrix equality compares bits, so a zeroed matrix and one scaled by -1 differ at every -0.0.
  // IsIdentityMatrix and the vector compares use float equality, so -0.0 equals 0.0 but 1e-30 does
  // not.
  MultiplyMatrix(2, -1.0f);  // 0 * -1 = -0.0 everywhere
  EXPECT_TRUE(std::signbit(Matrix(2).m[1][2]));
  EXPECT_EQ(IsEqualMatrix(1, 2), 0);
  EXPECT_EQ(IsNotEqualMatrix(1, 2), 1);
  EXPECT_EQ(IsEqualMatrix(1, 1), 1);
  EXPECT_EQ(IsNotEqualMatrix(2, 2), 0);
  // A rotation by 0 holds -sin(0) = -0.0: the identity to a float compare, not bit for bit.
  SetIdentityMatrix(1);
  RotateXMatrix(2, 0.0f);
  EXPECT_TRUE(std::signbit(Matrix(2).m[2][1]));
  EXPECT_EQ(IsIdentityMatrix(2), 1);
  EXPECT_EQ(IsEqualMatrix(1, 2), 0);

  CreateVector3(3);
  CreateVector3(4);
  SetVector3(4, -0.0f, 0.0f, -0.0f);
  EXPECT_EQ(IsEqualVector3(3, 4), 1);
  EXPECT_EQ(IsNotEqualVector3(3, 4), 0);
  SetVector3(4, 0.0f, 0.0f, 1e-30f);
  EXPECT_EQ(IsEqualVector3(3, 4), 0);
  EXPECT_EQ(IsNotEqualVector3(3, 4), 1);
  ExpectNoError();
}

TEST_F(MathsModuleTest, DestroyRemovesAnyKind) {
  CreateMatrix(3);
  // Any destroy command removes a number whatever its kind, and destroying a missing number still
  // returns 1 without an error.
  EXPECT_EQ(DestroyVector2(3), 1);
  EXPECT_EQ(VectorExists(3), 0);
  CreateVector2(4);
  EXPECT_EQ(DestroyMatrix(4), 1);
  EXPECT_EQ(VectorExists(4), 0);
  EXPECT_EQ(DestroyVector3(4), 1);  // nothing there: no error
  EXPECT_EQ(DestroyVector4(-7), 1);
  ExpectNoError();
  // Any 32-bit number is a valid item number.
  for (int id : {0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    EXPECT_EQ(CreateVector2(id), 1);
    // id % 7 keeps the stored value small enough to be exact as a float.
    SetVector2(id, float(id % 7), 1);
    EXPECT_EQ(GetXVector2(id), float(id % 7));
  }
  ExpectNoError();
}

TEST_F(MathsModuleTest, CreationFailure) {
  struct Case {
    int (*create)(int);
    int code;
    const char* message;
  };
  for (const Case& c :
       {Case{CreateVector3, 7801, "Failed to create vector"}, Case{CreateMatrix, 7802, "Failed to create matrix"}}) {
    for (bool passed : {true, false}) {
      Restart(passed);
      CreateVector2(4);
      SetVector2(4, 8, 9);
      // Makes the next create fail. The failed create returns 0, shows the message in both passes,
      // sets 7801 or 7802 only after PassCoreData, and leaves the Vector2 at 4 in place. The
      // following create succeeds, so the failure applies once.
      State().store.FailNextCreateForTesting();
      ExpectFailure([&c] { EXPECT_EQ(c.create(4), 0); }, passed ? c.code : 0, c.message);
      // The number keeps what it had.
      EXPECT_EQ(GetYVector2(4), 9.0f);
      EXPECT_EQ(c.create(4), 1);
    }
  }
}

TEST_F(MathsModuleTest, VectorCommandsComputeWithTheirOperandOrder) {
  for (int id = 1; id <= 5; ++id) CreateVector3(id);
  SetVector3(1, 1, 2, 3);
  SetVector3(2, 5, 7, 11);
  SetVector3(3, 0, 0, 10);
  SetVector3(4, -1, 0, 0);
  // Traced with v1 = (1, 2, 3), v2 = (5, 7, 11) and v3 = (0, 0, 10). 1 - 5 = -4; lerp Y is 2 + 0.5
  // × (7 - 2) = 4.5; barycentric f = 1 gives v2's Z of 11, and g = 1 gives v3's Z of 10.
  SubtractVector3(5, 1, 2);  // a - b
  EXPECT_EQ(GetXVector3(5), -4.0f);
  LinearInterpolationVector3(5, 1, 2, 0.5f);
  EXPECT_EQ(GetYVector3(5), 4.5f);
  GetBaryCentricCoordinatesVector3(5, 1, 2, 3, 1, 0);
  EXPECT_EQ(GetZVector3(5), 11.0f);
  GetBaryCentricCoordinatesVector3(5, 1, 2, 3, 0, 1);
  EXPECT_EQ(GetZVector3(5), 10.0f);
  HermiteVector3(5, 1, 4, 2, 4, 1.0f);  // ends at the second position
  EXPECT_EQ(GetXVector3(5), 5.0f);
  CatmullRomVector3(5, 4, 1, 2, 3, 0.0f);  // starts at the second point
  EXPECT_EQ(GetYVector3(5), 2.0f);
  // Max and min of X values 1 and -1 pick 1 and -1. The dot product is 1 × 5 + 2 × 7 + 3 × 11.
  MaximizeVector3(5, 1, 4);
  EXPECT_EQ(GetXVector3(5), 1.0f);
  MinimizeVector3(5, 1, 4);
  EXPECT_EQ(GetXVector3(5), -1.0f);
  EXPECT_EQ(DotProductVector3(1, 2), 5 + 14 + 33);
  // Normalising (0, 0, 10) gives Z 1. Scaling v1 by -2 gives Z -6, and dividing that by 4 gives
  // -1.5.
  NormalizeVector3(5, 3);
  EXPECT_EQ(GetZVector3(5), 1.0f);
  ScaleVector3(5, 1, -2);
  EXPECT_EQ(GetZVector3(5), -6.0f);
  DivideVector3(5, 4);  // times 0.25
  EXPECT_EQ(GetZVector3(5), -1.5f);
  EXPECT_EQ(GetLengthSquaredVector3(1), 14.0f);

  CreateVector2(6);
  CreateVector2(7);
  SetVector2(6, 3, 4);
  SetVector2(7, 0, 1);
  EXPECT_EQ(GetLengthVector2(6), 5.0f);
  // (3, 4) has length 5. CCW is x1·y2 - y1·x2, so 3 × 1 - 4 × 0 = 3, and swapping the operands
  // flips the sign.
  EXPECT_EQ(GetCCWVector2(6, 7), 3.0f);
  EXPECT_EQ(GetCCWVector2(7, 6), -3.0f);
  EXPECT_EQ(DotProductVector2(6, 7), 4.0f);
  DivideVector2(6, 0);  // not guarded
  EXPECT_TRUE(std::isinf(GetXVector2(6)));

  CreateVector4(8);
  CreateMatrix(9);
  SetVector4(8, 1, 2, 3, 1);
  TranslateMatrix(9, 10, 20, 30);
  // Translation (10, 20, 30) moves (1, 2, 3, 1) to Z 33 and keeps W 1. The 3D form gives Y 2 + 20
  // = 22, the normal form ignores translation and keeps 2, and (0, 1) in 2D becomes Y 21.
  TransformVectorCoordinates4(8, 8, 9);
  EXPECT_EQ(GetZVector4(8), 33.0f);
  EXPECT_EQ(GetWVector4(8), 1.0f);
  TransformVectorCoordinates3(5, 1, 9);
  EXPECT_EQ(GetYVector3(5), 22.0f);
  TransformVectorNormalCoordinates3(5, 1, 9);
  EXPECT_EQ(GetYVector3(5), 2.0f);
  CreateVector2(10);
  TransformVectorCoordinates2(10, 7, 9);
  EXPECT_EQ(GetYVector2(10), 21.0f);
  ExpectNoError();
}

TEST_F(MathsModuleTest, MatrixCommands) {
  for (int id = 1; id <= 4; ++id) CreateMatrix(id);
  ScaleMatrix(1, 2, 4, 8);
  // Scale (2, 4, 8) has determinant 2 × 4 × 8 = 64, which InverseMatrix returns, and its inverse
  // holds 1 / 4 at m[1][1]. Multiplying the scale by its inverse gives the identity.
  EXPECT_EQ(InverseMatrix(2, 1), 64.0f);
  EXPECT_EQ(Matrix(2).m[1][1], 0.25f);
  MultiplyMatrix(3, 1, 2);
  EXPECT_EQ(IsIdentityMatrix(3), 1);
  // Singular: the result keeps its value and the determinant is 0.
  TranslateMatrix(4, 1, 1, 1);
  // Re-creating matrix 1 zeroes it, making it the singular source that is inverted into matrix 4
  // next.
  CreateMatrix(1);
  EXPECT_EQ(InverseMatrix(4, 1), 0.0f);
  EXPECT_EQ(Matrix(4).m[3][0], 1.0f);
  // Element-wise and scalar forms.
  SetIdentityMatrix(1);
  // Identity plus translation (1, 1, 1) gives 2 on the diagonal and 1 at m[3][1]. Subtracting
  // instead gives -1 there, then × 3 gives -3 and / 2 gives -1.5.
  AddMatrix(3, 1, 4);
  EXPECT_EQ(Matrix(3).m[0][0], 2.0f);
  EXPECT_EQ(Matrix(3).m[3][1], 1.0f);
  SubtractMatrix(3, 1, 4);
  EXPECT_EQ(Matrix(3).m[3][1], -1.0f);
  MultiplyMatrix(3, 3.0f);
  EXPECT_EQ(Matrix(3).m[3][1], -3.0f);
  DivideMatrix(3, 2.0f);
  EXPECT_EQ(Matrix(3).m[3][1], -1.5f);
  // The rotation commands replace the matrix rather than multiply into it.
  RotateXMatrix(4, 0);
  EXPECT_EQ(IsIdentityMatrix(4), 1);
  RotateYawPitchRollMatrix(4, 0.1f, 0.2f, 0.3f);
  EXPECT_NEAR(Matrix(4).m[2][1], -std::sin(0.2f), kTol);
  // The plane (0, 2, 0, 0) is the Y = 0 plane with a scaled normal, so Y flips to -1.
  BuildReflectionMatrix(4, 0, 2, 0, 0);
  EXPECT_EQ(Matrix(4).m[1][1], -1.0f);
  // A 90-degree field of view gives a Y scale of 1 and, at aspect 2, an X scale of 0.5. The RH
  // form flips m[2][3] to -1.
  BuildPerspectiveFovLHMatrix(4, 1.5707963f, 2, 1, 11);
  EXPECT_NEAR(Matrix(4).m[0][0], 0.5f, kTol);
  EXPECT_EQ(Matrix(4).m[2][3], 1.0f);
  BuildPerspectiveFovRHMatrix(4, 1.5707963f, 2, 1, 11);
  EXPECT_EQ(Matrix(4).m[2][3], -1.0f);
  // Depth from 1 to 5 gives ortho m[2][2] = 1 / 4. The perspective form with depth 1 to 11 gives
  // 11 / 10.
  BuildOrthoLHMatrix(4, 4, 2, 1, 5);
  EXPECT_EQ(Matrix(4).m[2][2], 0.25f);
  BuildOrthoRHMatrix(4, 4, 2, 1, 5);
  EXPECT_EQ(Matrix(4).m[2][2], -0.25f);
  BuildPerspectiveLHMatrix(4, 2, 2, 1, 11);
  EXPECT_NEAR(Matrix(4).m[2][2], 1.1f, kTol);
  BuildPerspectiveRHMatrix(4, 2, 2, 1, 11);
  EXPECT_NEAR(Matrix(4).m[2][2], -1.1f, kTol);

  CreateVector3(5);
  CreateVector3(6);
  CreateVector3(7);
  SetVector3(5, 0, 0, -5);
  SetVector3(7, 0, 1, 0);
  // Looking from (0, 0, -5) at the origin puts 5 in the LH translation. The RH form reverses both
  // the Z axis, giving -5, and the X axis, so m[0][0] is -1.
  BuildLookAtLHMatrix(4, 5, 6, 7);
  EXPECT_EQ(Matrix(4).m[3][2], 5.0f);
  BuildLookAtRHMatrix(4, 5, 6, 7);
  EXPECT_EQ(Matrix(4).m[3][2], -5.0f);
  EXPECT_EQ(Matrix(4).m[0][0], -1.0f);
  SetVector3(5, 0, 0, 3);
  // The axis (0, 0, 3) need not be unit length: a quarter turn about it puts sin 90° = 1 at
  // m[0][1].
  BuildRotationAxisMatrix(4, 5, 1.5707963f);
  EXPECT_NEAR(Matrix(4).m[0][1], 1.0f, kTol);
  ExpectNoError();
}

TEST_F(MathsModuleTest, WorldViewProjectionAndProject) {
  CreateMatrix(1);
  CreateMatrix(2);
  CreateMatrix(3);
  // GetWorldMatrix reads as the identity here.
  GetWorldMatrix(1);
  EXPECT_EQ(IsIdentityMatrix(1), 1);
  // No camera module yet: the identity.
  GetViewMatrix(2);
  GetProjectionMatrix(3);
  EXPECT_EQ(IsIdentityMatrix(2), 1);
  EXPECT_EQ(IsIdentityMatrix(3), 1);

  // With one bound, camera 0's matrices whatever else is current.
  SetCameraMatricesSource([](int camera, mathx::Matrix* view, mathx::Matrix* projection) {
    if (camera != 0) return false;
    *view = mathx::MatrixTranslation(0, 0, 5);
    *projection = mathx::MatrixPerspectiveFovLH(1.5707963f, 4.0f / 3.0f, 1, 100);
    return true;
  });
  // The source answers only for camera 0, and setting currentCamera to 3 does not change which
  // matrices are read.
  core_.currentCamera = 3;
  GetViewMatrix(2);
  GetProjectionMatrix(3);
  EXPECT_EQ(Matrix(2).m[3][2], 5.0f);
  EXPECT_NEAR(Matrix(3).m[0][0], 0.75f, kTol);

  // Projection through the default viewport: the display size from CoreData.
  CreateVector3(4);
  CreateVector3(5);
  SetVector3(4, 1, 1, -4);
  // Traced: the view moves (1, 1, -4) to Z 1, and the 4:3 projection scales X by 0.75 and gives
  // depth 0 at the near plane 1. Over 640 x 480, X = (0.75 + 1) / 2 × 640 = 560 and Y = (1 - 1) /
  // 2 × 480 = 0.
  ProjectVector3(5, 4, 3, 2, 1);
  EXPECT_NEAR(GetXVector3(5), 560.0f, 1e-3f);
  EXPECT_NEAR(GetYVector3(5), 0.0f, 1e-3f);
  EXPECT_NEAR(GetZVector3(5), 0.0f, 1e-5f);
  // Through the device's viewport once one is bound.
  SetViewportSource([](mathx::Viewport* out) {
    *out = {100, 50, 320, 240, 0.5f, 1};
    return true;
  });
  // The bound viewport sits at (100, 50), is 320 wide and spans depth 0.5 to 1. It gives X = 100 +
  // 1.75 / 2 × 320 and Z = 0.5 + 0 × 0.5.
  ProjectVector3(5, 4, 3, 2, 1);
  EXPECT_NEAR(GetXVector3(5), 100 + 280.0f, 1e-3f);
  EXPECT_NEAR(GetYVector3(5), 50.0f, 1e-3f);
  EXPECT_NEAR(GetZVector3(5), 0.5f, 1e-5f);
  ExpectNoError();
}

TEST_F(MathsModuleTest, ServicesForCamerasAndLights) {
  CreateVector2(1);
  CreateVector3(2);
  CreateMatrix(3);
  // VectorExists answers for any kind, including the matrix at 3.
  EXPECT_EQ(VectorExists(1), 1);
  EXPECT_EQ(VectorExists(2), 1);
  EXPECT_EQ(VectorExists(3), 1);
  EXPECT_EQ(VectorExists(4), 0);
  ExpectNoError();
  SetVector3(2, 1, 2, 3);
  mathx::Vector3 v;
  GetVector3(&v, 2);
  EXPECT_EQ(v.z, 3.0f);
  mathx::Vector2 v2{5, 5};
  GetVector2(&v2, 1);
  EXPECT_EQ(v2.x, 0.0f);
  mathx::Vector4 v4{5, 5, 5, 5};
  // A read of the wrong kind sets 7801 without a message and zeroes the output.
  ExpectFailure([&v4] { GetVector4(&v4, 2); }, 7801, "");
  EXPECT_EQ(v4.w, 0.0f);
  ExpectFailure([&v] { GetVector3(&v, 3); }, 7801, "");
  EXPECT_EQ(v.z, 0.0f);
  mathx::Matrix m;
  ExpectFailure([&m] { GetMatrix(&m, 2); }, 7801, "");
}

TEST_F(MathsModuleTest, ItemsSurviveDeviceResetsButNotShutdown) {
  CreateVector3(1);
  SetVector3(1, 4, 5, 6);
  // A device reset, 0 then 1, keeps every item.
  RefreshD3D(0);
  RefreshD3D(1);
  EXPECT_EQ(GetYVector3(1), 5.0f);
  // Still gated on: a missing operand raises its code after the reset.
  ExpectFailure([] { GetYVector3(2); }, 7801, "GetYVector3 - vector does not exist");
  // Stopping and starting the module clears the items.
  Restart(true);
  EXPECT_EQ(VectorExists(1), 0);
}

TEST_F(MathsModuleTest, EntryPointsAreAllSet) {
  ModuleHooks hooks;
  // Register fills the maths entry with every hook except Update.
  Register(hooks);
  EXPECT_TRUE(hooks.present[static_cast<int>(ModuleId::Maths)]);
  const ModuleEntry entry = hooks.Module(ModuleId::Maths);
  EXPECT_NE(entry.Constructor, nullptr);
  EXPECT_NE(entry.Destructor, nullptr);
  EXPECT_NE(entry.SetErrorHandler, nullptr);
  EXPECT_NE(entry.PassCoreData, nullptr);
  EXPECT_NE(entry.RefreshD3D, nullptr);
  EXPECT_EQ(entry.Update, nullptr);
}

TEST_F(MathsModuleTest, PublicCommandLayerForwards) {
  // The zarvo:: commands forward to the module. CopyVector4 takes the source first, and inverting
  // the identity in place returns its determinant, 1.
  EXPECT_EQ(zarvo::CreateVector4(1), 1);
  EXPECT_EQ(zarvo::CreateVector4(2), 1);
  zarvo::SetVector4(1, 1, 2, 3, 4);
  zarvo::CopyVector4(1, 2);  // source first
  EXPECT_EQ(zarvo::GetWVector4(2), 4.0f);
  EXPECT_EQ(zarvo::CreateMatrix(3), 1);
  zarvo::SetIdentityMatrix(3);
  zarvo::MultiplyMatrix(3, 2.0f);
  EXPECT_EQ(zarvo::IsIdentityMatrix(3), 0);
  zarvo::DivideMatrix(3, 2.0f);
  EXPECT_EQ(zarvo::IsIdentityMatrix(3), 1);
  EXPECT_EQ(zarvo::InverseMatrix(3, 3), 1.0f);
  // Items 1 and 2 are Vector4s, so the Vector2 add reports a kind error. With all three numbers
  // missing, the result is the operand reported first.
  ExpectFailure([] { zarvo::AddVector2(1, 2, 3); }, 7801, "");
  ExpectFailure([] { zarvo::AddVector2(7, 8, 9); }, 7801, "AddVector2 - result vector does not exist");
}

}  // namespace
}  // namespace zarvo::maths
