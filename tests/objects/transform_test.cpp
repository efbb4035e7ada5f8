// Placing, turning, pivots and gluing objects to frames, with expected values
// worked out from the rotation formulas.
#include <cmath>

#include "object_fixture.h"
#include "zarvo/camera.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

constexpr float kTolerance = 1e-3f;

struct Xyz {
  float x, y, z;
};

Xyz Position(int id) { return {GetObjectPositionX(id), GetObjectPositionY(id), GetObjectPositionZ(id)}; }

::testing::AssertionResult Near(const Xyz& a, const Xyz& e, float tolerance = kTolerance) {
  if (std::fabs(a.x - e.x) <= tolerance && std::fabs(a.y - e.y) <= tolerance && std::fabs(a.z - e.z) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << a.x << ", " << a.y << ", " << a.z << "), expected (" << e.x << ", "
                                       << e.y << ", " << e.z << ")";
}

// Where one unit forward takes an object at the origin: its look direction.
Xyz Look(int id) {
  const Xyz before = Position(id);
  MoveObjectForward(id, 1);
  const Xyz after = Position(id);
  MoveObjectBackward(id, 1);
  return {after.x - before.x, after.y - before.y, after.z - before.z};
}

// An object with a second frame (frame 1, a sibling of the root) for gluing and frame tests.
void MakeTwoFrameObject(int id, int mesh) {
  CreateBoxObject(id, 1, 1, 1);
  if (!MeshExists(mesh)) MakeMeshFromObject(mesh, id);
  AddFrameWithMesh(id, 1, mesh);
}

TEST_F(ObjectTest, PointingGivesTheAnglesOfThePart) {
  struct Case {
    Xyz target;
    float angleX, angleY;
  } cases[] = {
      {{0, 0, 10}, 0, 0},      {{10, 0, 0}, 0, 90},    {{-10, 0, 0}, 0, 270},
      {{0, 0, -10}, 0, 180},   {{0, 10, 10}, 315, 0},  {{0, -10, 10}, 45, 0},
  };
  CreateBoxObject(1, 1, 1, 1);
  for (const Case& c : cases) {
    SetObjectRotation(1, 11, 22, 33);
    PointObjectAt(1, c.target.x, c.target.y, c.target.z);
    EXPECT_NEAR(GetObjectAngleX(1), c.angleX, kTolerance) << c.target.x << ", " << c.target.y << ", " << c.target.z;
    EXPECT_NEAR(GetObjectAngleY(1), c.angleY, kTolerance) << c.target.x << ", " << c.target.y << ", " << c.target.z;
    EXPECT_EQ(GetObjectAngleZ(1), 0.0f);
  }
  // From anywhere, moving forward by the distance reaches the point.
  SetObjectPosition(1, 1, 2, 3);
  PointObjectAt(1, 4, -2, 15);
  MoveObjectForward(1, 13.0f);  // |(3, -4, 12)| = 13
  EXPECT_TRUE(Near(Position(1), {4, -2, 15}));
}

TEST_F(ObjectTest, TurningReportsTheAnglesFromBeforeTheTurn) {
  CreateBoxObject(1, 1, 1, 1);
  TurnObjectRight(1, 90);
  EXPECT_NEAR(GetObjectAngleY(1), 0.0f, kTolerance);
  EXPECT_TRUE(Near(Look(1), {1, 0, 0}));
  TurnObjectRight(1, 90);
  EXPECT_NEAR(GetObjectAngleY(1), 90.0f, kTolerance);
  EXPECT_TRUE(Near(Look(1), {0, 0, -1}));

  struct Case {
    void (*turn)(int, float);
    Xyz look;
  } cases[] = {{TurnObjectLeft, {-1, 0, 0}}, {PitchObjectUp, {0, 1, 0}}, {PitchObjectDown, {0, -1, 0}}};
  for (const Case& c : cases) {
    SetObjectRotation(1, 0, 0, 0);
    c.turn(1, 90);
    EXPECT_TRUE(Near(Look(1), c.look));
  }
  // Rolling turns about the look direction: after rolling left, up points to -x.
  SetObjectRotation(1, 0, 0, 0);
  RollObjectLeft(1, 90);
  MoveObjectUp(1, 1);
  EXPECT_TRUE(Near(Position(1), {-1, 0, 0}));
  MoveObjectDown(1, 1);
  MoveObjectRight(1, 2);
  EXPECT_TRUE(Near(Position(1), {0, 2, 0}));
  MoveObjectLeft(1, 2);
  EXPECT_TRUE(Near(Position(1), {0, 0, 0}));
}

TEST_F(ObjectTest, RotationOrderChangesTheTurn) {
  CreateBoxObject(1, 1, 1, 1);
  SetObjectRotation(1, 90, 90, 0);
  EXPECT_TRUE(Near(Look(1), {0, -1, 0}));  // (0, 0, 1) Rx(90) Ry(90)
  SetRotationOrderZYX(1);
  SetObjectRotation(1, 90, 90, 0);
  EXPECT_TRUE(Near(Look(1), {1, 0, 0}));  // (0, 0, 1) Ry(90) Rx(90)
  SetRotationOrderXYZ(1);
  SetObjectAngleY(1, 0);
  EXPECT_TRUE(Near(Look(1), {0, -1, 0}));
}

TEST_F(ObjectTest, PivotKeepsTheOrientationAsRest) {
  CreateBoxObject(1, 1, 1, 1);
  SetObjectRotation(1, 0, 90, 0);
  FixObjectPivot(1);
  EXPECT_EQ(GetObjectAngleY(1), 0.0f);
  EXPECT_TRUE(Near(Look(1), {1, 0, 0}));
  SetObjectRotation(1, 0, 90, 0);
  EXPECT_TRUE(Near(Look(1), {0, 0, -1}));

  CreateBoxObject(2, 1, 1, 1);
  CopyObjectRotation(2, 1, -1, 1);
  EXPECT_TRUE(Near(Look(2), {0, 0, -1}));
  CopyObjectRotation(2, 1, -1, 0);
  EXPECT_TRUE(Near(Look(2), {0, 0, -1}));
}

TEST_F(ObjectTest, GluedObjectsFollowTheirHostFrame) {
  MakeTwoFrameObject(1, 1);
  SetFrameOffset(1, 1, 0, 3, 0);
  SetFrameRotation(1, 1, 0, 90, 0);
  SetObjectPosition(1, 10, 0, 0);
  // Frame 1 in the world: Ry(90) then (0, 3, 0), then the host at (10, 0, 0).
  struct Case {
    int mode;
    Xyz expected;
  } cases[] = {
      {0, {15, 3, 0}},  // (0, 0, 5) turned by Ry(90) is (5, 0, 0)
      {1, {10, 3, 5}},  // the frame's position only
      {2, {10, 3, 0}},  // the object's own position reset
  };
  int id = 10;
  for (const Case& c : cases) {
    CreateBoxObject(id, 1, 1, 1);
    SetObjectPosition(id, 0, 0, 5);
    GlueObjectToFrame(id, 1, 1, c.mode);
    EXPECT_TRUE(Near(Position(id), c.expected)) << "mode " << c.mode;
    ++id;
  }
  // Moving and turning the host carries them along: the frame's own turn stays out of mode 1,
  // the host object's turn does not.
  SetObjectPosition(1, 0, 0, 0);
  SetObjectRotation(1, 0, 180, 0);
  EXPECT_TRUE(Near(Position(10), {-5, 3, 0}));
  EXPECT_TRUE(Near(Position(11), {0, 3, -5}));

  // Unglued, it stays where the glue had put it.
  UnglueObject(10);
  EXPECT_TRUE(Near(Position(10), {-5, 3, 0}));
  SetObjectRotation(1, 0, 0, 0);
  EXPECT_TRUE(Near(Position(10), {-5, 3, 0}));
}

TEST_F(ObjectTest, GlueRefusesItselfAndCycles) {
  CreateBoxObject(1, 1, 1, 1);
  CreateBoxObject(2, 1, 1, 1);
  SetObjectPosition(1, 4, 0, 0);
  GlueObjectToFrame(1, 1, 0, 0);
  EXPECT_EQ(object(1)->transform.glued, 0);
  EXPECT_TRUE(Near(Position(1), {4, 0, 0}));
  GlueObjectToFrame(2, 1, 0, 0);
  GlueObjectToFrame(1, 2, 0, 0);
  EXPECT_EQ(object(1)->transform.glued, 0);
  EXPECT_TRUE(Near(Position(2), {4, 0, 0}));
  // Frame checks on the host.
  clearError();
  GlueObjectToFrame(2, 1, 5, 0);
  EXPECT_EQ(errorCode(), 7023);
}

TEST_F(ObjectTest, GlueToAnInstanceUsesItsSourceFramesAndItsPlace) {
  MakeTwoFrameObject(1, 1);
  SetFrameOffset(1, 1, 0, 2, 0);
  InstanceObject(2, 1);
  SetObjectPosition(2, 0, 0, 7);
  CreateBoxObject(3, 1, 1, 1);
  GlueObjectToFrame(3, 2, 1, 0);
  EXPECT_TRUE(Near(Position(3), {0, 2, 7}));
  // When the host goes, the glue goes too and nothing dangles.
  DeleteObject3D(2);
  UseOrthographicView();
  DrawObjects();
  EXPECT_EQ(object(3)->transform.glued, 0);
  EXPECT_TRUE(std::isfinite(GetObjectPositionX(3)));
}

TEST_F(ObjectTest, CameraRotationIsCopied) {
  CreateBoxObject(1, 1, 1, 1);
  SetCameraAngles(0, 0, 90, 0);
  CopyCameraRotation(1);
  EXPECT_NEAR(GetObjectAngleY(1), 90.0f, kTolerance);
  EXPECT_TRUE(Near(Look(1), {1, 0, 0}));
  SetCameraAngles(0, 0, 0, 0);
  YawCameraLeft(0, 90);
  CopyCameraRotation(1);
  EXPECT_TRUE(Near(Look(1), {-1, 0, 0}));
}

TEST_F(ObjectTest, CentredPositionPutsTheBoundsCentreThere) {
  CreateTriangleObject(1, 0, 0, 0, 4, 0, 0, 0, 2, 0);
  SetObjectCentredPosition(1, 10, 10, 10);
  EXPECT_TRUE(Near(Position(1), {8, 9, 10}));
}

}  // namespace
}  // namespace zarvo::test
