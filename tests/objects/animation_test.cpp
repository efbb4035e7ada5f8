// Keyframe animation, blending, skinning and the frame commands. Expected values
// come from the key formulas worked out by hand.
#include <cmath>
#include <cstring>

#include "object_fixture.h"
#include "objects/object_file.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

using objects::FrameRecord;
using objects::MeshRecord;
using objects::ObjectRecord;

class AnimationTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    UseOrthographicView();
  }
  // A box whose frame 1 (a copy of the box) moves from x 0 at frame 0 to x 10 at frame 10.
  void MakeSlider(int id) {
    CreateBoxObject(id, 1, 1, 1);
    if (!MeshExists(1)) MakeMeshFromObject(1, id);
    AddFrameWithMesh(id, -1, 1);
    AddFramePositionKey(id, 1, 0, 0, 0, 0);
    AddFramePositionKey(id, 1, 10, 10, 0, 0);
  }
  // Runs n drawn frames and returns the current animation frame after each.
  std::vector<float> Run(int id, int n) {
    std::vector<float> frames;
    for (int i = 0; i < n; ++i) {
      DrawObjects();
      frames.push_back(GetObjectFrame(id));
    }
    return frames;
  }
};

TEST_F(AnimationTest, LoopingRunsToTheEndAndJumpsBack) {
  MakeSlider(1);
  EXPECT_EQ(GetObjectTotalFrames(1), 10);
  LoopObject(1);
  EXPECT_EQ(GetObjectFrame(1), 0.0f);
  EXPECT_EQ(Run(1, 12), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}));
  EXPECT_EQ(GetObjectLooping(1), 1);

  LoopObjectRange(1, 3, 6);
  EXPECT_EQ(Run(1, 5), (std::vector<float>{4, 5, 3, 4, 5}));
}

TEST_F(AnimationTest, PlayingStopsAtTheEndFrame) {
  MakeSlider(1);
  PlayObjectRange(1, 7, 9);
  EXPECT_EQ(Run(1, 4), (std::vector<float>{8, 9, 9, 9}));
  EXPECT_EQ(GetObjectPlaying(1), 0);
  // The frame's position follows the keys: x = frame.
  EXPECT_NEAR(GetFramePositionX(1, 1), 9.0f, 1e-4f);
  PlayObjectFrom(1, 2);
  SetObjectSpeed(1, 50);
  EXPECT_EQ(Run(1, 2), (std::vector<float>{2.5f, 3}));
  EXPECT_EQ(GetObjectSpeed(1), 50.0f);
  StopObject(1);
  EXPECT_EQ(Run(1, 1), (std::vector<float>{3}));
}

TEST_F(AnimationTest, NegativeSpeedWrapsToTheEndWhenLooping) {
  MakeSlider(1);
  LoopObjectRange(1, 2, 8);
  SetObjectSpeed(1, -100);
  EXPECT_EQ(Run(1, 3), (std::vector<float>{8, 7, 6}));
  PlayObjectRange(1, 2, 8);
  SetObjectSpeed(1, -100);
  Run(1, 1);
  EXPECT_EQ(GetObjectPlaying(1), 0);  // below the start without looping: stopped
}

TEST_F(AnimationTest, HalfSpeedBlendLandsOnTheTargetInTwoFrames) {
  MakeSlider(1);
  SetObjectFrame(1, 0);
  Run(1, 1);
  SetObjectInterpolation(1, 50);
  SetObjectFrame(1, 10);
  EXPECT_EQ(GetObjectFrame(1), 0.0f);
  Run(1, 1);
  EXPECT_NEAR(GetFramePositionX(1, 1), 5.0f, 1e-4f);  // half way from x 0 to x 10
  Run(1, 1);
  EXPECT_EQ(GetObjectFrame(1), 10.0f);
  EXPECT_EQ(GetFramePositionX(1, 1), 10.0f);
  EXPECT_EQ(object(1)->animationState.blending, 0);
}

TEST_F(AnimationTest, KeysAreSampledInsideTheirRange) {
  MakeSlider(1);
  // Keys at 4 (x 0), 10 (x 10) and 16 (x 0) on frame 1 of object 2.
  CreateBoxObject(2, 1, 1, 1);
  AddFrameWithMesh(2, -1, 1);
  AddFramePositionKey(2, 1, 4, 0, 0, 0);
  AddFramePositionKey(2, 1, 10, 10, 0, 0);
  AddFramePositionKey(2, 1, 16, 0, 0, 0);
  struct Case {
    float frame;
    bool spline;
    float x;
  } cases[] = {
      {0, false, 0},  {2, true, 0},      // before the first key: the first key
      {7, false, 5},  {13, false, 5},    // linear: key + delta x (t - key time)
      {20, false, 0}, {20, true, 0},     // past the last key: the last key
      {10, true, 10},                    // at a key: its value
      // Catmull-Rom on the first span with its outer key clamped: P0 = P1 = 0, P2 = 10, P3 = 0,
      // s = 0.5: 0.5 (2 P1 + (P2 - P0) s + (2 P0 - 5 P1 + 4 P2 - P3) s^2 + (-P0 + 3 P1 - 3 P2 + P3) s^3)
      // = 0.5 (5 + 10 - 3.75) = 5.625.
      {7, true, 5.625f},
  };
  for (const Case& c : cases) {
    SetFrameKeyInterpolation(2, 1, c.spline ? 2 : 1);
    SetObjectFrame(2, c.frame);
    DrawObjects();
    EXPECT_NEAR(GetFramePositionX(2, 1), c.x, 1e-4f) << "frame " << c.frame << (c.spline ? " spline" : " linear");
  }
}

TEST_F(AnimationTest, RotationsTurnOnTheShorterArc) {
  // Frame 1 turns; frame 2 hangs one unit in front of it and shows where it faces.
  MakeSlider(1);
  AddFrameWithMesh(1, -1, 1);
  LinkFrame(1, 1, 2);
  SetFrameOffset(1, 2, 0, 0, 1);
  AddFrameRotationKey(1, 1, 0, 0, 0, 0);
  AddFrameRotationKey(1, 1, 10, 0, 90, 0);
  SetObjectFrame(1, 5);
  DrawObjects();
  // Half way: 45 degrees about Y: (0, 0, 1) turns to (sin 45, 0, cos 45).
  EXPECT_NEAR(GetFramePositionX(1, 2), 0.70710677f + 5.0f, 1e-4f);
  EXPECT_NEAR(GetFramePositionZ(1, 2), 0.70710677f, 1e-4f);

  // Blending from 170 to -170 degrees passes 180, not 0.
  AddFrameRotationKey(1, 1, 0, 0, 170, 0);
  AddFrameRotationKey(1, 1, 10, 0, -170, 0);
  SetObjectFrame(1, 0);
  DrawObjects();
  SetObjectInterpolation(1, 50);
  SetObjectFrame(1, 10);
  DrawObjects();
  EXPECT_NEAR(GetFramePositionZ(1, 2), -1.0f, 1e-4f);
  EXPECT_NEAR(GetFramePositionX(1, 2), 5.0f, 1e-4f);
}

// A frame's keys scale, then turn, then move it, after the frame's own matrix. Frame 1 has keys
// scale (2, 3, 4), 90 degrees about Y and position (1, 2, 3); frame 2 hangs from it at (1, 1, 1).
// By hand (row vectors; 90 degrees about Y takes (x, y, z) to (z, y, -x)):
//   own matrix the identity:  (1, 1, 1) S = (2, 3, 4), turned (4, 3, -2), moved (5, 5, 1)
//   own scale 50%:            (0.5, 0.5, 0.5) S = (1, 1.5, 2), turned (2, 1.5, -1), moved (3, 3.5, 2)
TEST_F(AnimationTest, KeysScaleTurnAndMoveAfterTheFramesOwnMatrix) {
  CreateBoxObject(1, 1, 1, 1);
  MakeMeshFromObject(1, 1);
  AddFrameWithMesh(1, -1, 1);
  AddFrameWithMesh(1, -1, 1);
  LinkFrame(1, 1, 2);
  SetFrameOffset(1, 2, 1, 1, 1);
  for (int time : {0, 10}) {
    AddFrameScaleKey(1, 1, time, 200, 300, 400);
    AddFrameRotationKey(1, 1, time, 0, 90, 0);
    AddFramePositionKey(1, 1, time, 1, 2, 3);
  }
  struct Case {
    float ownScale, x, y, z;
  } cases[] = {{100, 5, 5, 1}, {50, 3, 3.5f, 2}};
  for (const Case& c : cases) {
    SetFrameScale(1, 1, c.ownScale, c.ownScale, c.ownScale);
    SetObjectFrame(1, 5);
    DrawObjects();
    EXPECT_NEAR(GetFramePositionX(1, 2), c.x, 1e-4f) << "own scale " << c.ownScale;
    EXPECT_NEAR(GetFramePositionY(1, 2), c.y, 1e-4f) << "own scale " << c.ownScale;
    EXPECT_NEAR(GetFramePositionZ(1, 2), c.z, 1e-4f) << "own scale " << c.ownScale;
  }
}

// Two bones: bone "a" is moved up by 2, bone "b" turned 90 degrees about Z with an offset
// matrix moving vertices by -1 in x first. Worked by hand (row vectors):
//   vertex 0 (1, 0, 0), a 1.0:         (1, 2, 0)
//   vertex 1 (1, 0, 0), a 0.5, b 0.5:  0.5 (1, 2, 0) + 0.5 ((0, 0, 0) Rz90) = (0.5, 1, 0)
//   vertex 2 (2, 0, 0), b 1.0:         (1, 0, 0) Rz90 = (0, 1, 0)
//   vertex 3 (5, 5, 5), no bone:       unchanged
// Normals (1, 0, 0) turn only: vertex 1: 0.5 (1, 0, 0) + 0.5 (0, 1, 0) = (0.5, 0.5, 0).
TEST_F(AnimationTest, TwoBoneSkinningMovesPositionsAndNormalsOnly) {
  for (uint32_t fvf : {0x112u, 0x152u, 0x142u}) {
    SCOPED_TRACE(fvf);
    auto record = std::make_unique<ObjectRecord>();
    record->root = std::make_unique<FrameRecord>();
    record->root->name = "root";
    record->root->mesh = std::make_unique<MeshRecord>();
    MeshRecord& mesh = *record->root->mesh;
    ASSERT_TRUE(objects::AllocateMesh(mesh, fvf, 4, 0));
    const float in[4][3] = {{1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 5, 5}};
    for (int v = 0; v < 4; ++v)
      objects::WriteVertex(mesh, v, in[v][0], in[v][1], in[v][2], 1, 0, 0, 0xFF112233u, 0.25f * float(v), 0.75f);
    mesh.primitiveType = 1;
    mesh.drawVertexCount = 4;
    mesh.drawPrimitiveCount = 4;
    objects::BoneRecord a, b;
    a.frameName = "a", a.vertices = {0, 1}, a.weights = {1.0f, 0.5f};
    b.frameName = "b", b.vertices = {1, 2}, b.weights = {0.5f, 1.0f};
    b.offset = mathx::MatrixTranslation(-1, 0, 0);
    mesh.bones = {a, b};
    record->root->child = std::make_unique<FrameRecord>();
    FrameRecord& fa = *record->root->child;
    fa.parent = record->root.get(), fa.name = "a", fa.base = mathx::MatrixTranslation(0, 2, 0);
    fa.sibling = std::make_unique<FrameRecord>();
    fa.sibling->parent = record->root.get(), fa.sibling->name = "b";
    fa.sibling->base = mathx::MatrixRotationZ(1.5707964f);
    const std::vector<uint8_t> original = mesh.vertexData;
    objects::RebuildObjectLists(*record);
    ObjectRecord* o = objects::AddObjectRecord(1, std::move(record));
    ASSERT_TRUE(objects::FinaliseObject(1, *o, -1));
    DrawObjects();

    int t[48];
    objects::MeshVertexComponents(firstMesh(1), t);
    const MeshRecord& m = firstMesh(1);
    objects::EnsureSkinned(m);  // the device skins what it draws; the vertices follow when read
    auto at = [&](int v, int column) {
      float f;
      std::memcpy(&f, m.vertexData.data() + size_t(v) * m.vertexSize + size_t(column) * 4, 4);
      return f;
    };
    const float out[4][3] = {{1, 2, 0}, {0.5f, 1, 0}, {0, 1, 0}, {5, 5, 5}};
    for (int v = 0; v < 4; ++v)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(at(v, t[3 + c]), out[v][c], 1e-5f) << "vertex " << v << " axis " << c;
    if (t[10] >= 0) {
      EXPECT_NEAR(at(1, t[10]), 0.5f, 1e-5f);
      EXPECT_NEAR(at(1, t[11]), 0.5f, 1e-5f);
      EXPECT_NEAR(at(2, t[11]), 1.0f, 1e-5f);
    }
    // Everything but positions and normals is as it was.
    for (int v = 0; v < 4; ++v) {
      for (int column = 0; column < t[0]; ++column) {
        const bool moved = (column >= t[3] && column <= t[5]) || (t[10] >= 0 && column >= t[10] && column <= t[12]);
        if (moved) continue;
        EXPECT_EQ(std::memcmp(m.vertexData.data() + size_t(v) * m.vertexSize + size_t(column) * 4,
                              original.data() + size_t(v) * m.vertexSize + size_t(column) * 4, 4),
                  0)
            << "vertex " << v << " column " << column;
      }
    }
    // The rest pose is what a file keeps.
    std::vector<uint8_t> stream;
    ASSERT_TRUE(objects::SerialiseObject(*o, stream));
    auto parsed = objects::ParseObjectStream(stream.data(), stream.size());
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->root->mesh->vertexData, original);
    DeleteObject3D(1);
  }
}

TEST_F(AnimationTest, PerFrameBoundsFollowTheAnimation) {
  MakeSlider(1);
  SetObjectFrame(1, 0, 2);
  ASSERT_NE(object(1)->animation->bounds, nullptr);
  ASSERT_EQ(object(1)->animation->bounds->radius.size(), 11u);
  SetObjectFrame(1, 6);
  DrawObjects();
  // The root box spans x -0.5..0.5, frame 1's box is at x 6: together -0.5..6.5.
  EXPECT_NEAR(object(1)->collision.min.x, -0.5f, 1e-5f);
  EXPECT_NEAR(object(1)->collision.max.x, 6.5f, 1e-5f);
  EXPECT_NEAR(object(1)->collision.centre.x, 3.0f, 1e-5f);
}

TEST_F(AnimationTest, FrameCommandsCheckTheirFrames) {
  MakeSlider(1);
  struct Case {
    void (*command)();
    int error;
  } cases[] = {
      {[] { RemoveFrame(1, 0); }, 7021},       {[] { RemoveFrame(1, 9); }, 7023},
      {[] { LinkFrame(1, 1, 1); }, 7021},      {[] { LinkFrame(1, 1, 0); }, 7021},
      {[] { AddFrameWithMesh(1, 5, 1); }, 7026}, {[] { AddFrameWithMesh(1, -1, 77); }, 7003},
      {[] { SetFrameOffset(1, -1, 0, 0, 0); }, 7021}, {[] { HideFrame(1, 2); }, 7023},
  };
  for (const Case& c : cases) {
    clearError();
    c.command();
    EXPECT_EQ(errorCode(), c.error);
  }
  // Linking a frame below its own child would make a loop.
  AddFrameWithMesh(1, 2, 1);
  LinkFrame(1, 1, 2);
  clearError();
  LinkFrame(1, 2, 1);
  EXPECT_EQ(errorCode(), 7023);
  EXPECT_EQ(GetFrameCount(1), 3);
}

TEST_F(AnimationTest, RemovingAnAnimatedFrameLeavesNoTrackBehind) {
  MakeSlider(1);
  InstanceObject(2, 1);
  LoopObject(1);
  RemoveFrame(1, 1);
  EXPECT_EQ(GetFrameCount(1), 1);
  EXPECT_EQ(object(1)->animation->tracks[0]->target, nullptr);
  EXPECT_EQ(object(2)->limbVisibility.size(), 1u);
  Run(1, 3);  // plays on without the frame
  // A new frame of the track's name is bound by that name.
  AddFrameWithMesh(1, 1, 1);
  EXPECT_EQ(object(1)->animation->tracks[0]->frameName, "new limb");
  EXPECT_EQ(object(1)->animation->tracks[0]->target, object(1)->frameList[1]);
}

TEST_F(AnimationTest, InstancesHideTheirOwnFrames) {
  MakeSlider(1);
  InstanceObject(2, 1);
  HideFrame(2, 1);
  EXPECT_EQ(object(2)->limbVisibility[1], 0);
  EXPECT_EQ(firstMesh(1).visible, 1);
  ShowFrame(2, 1);
  EXPECT_EQ(object(2)->limbVisibility[1], 255);
  HideFrame(1, 1);
  EXPECT_EQ(object(1)->frameList[1]->mesh->visible, 0);
}

TEST_F(AnimationTest, FrameQueriesReportTheFrame) {
  MakeSlider(1);
  SetFrameOffset(1, 1, 1, 2, 3);
  SetFrameRotation(1, 1, 0, 90, 0);
  SetFrameScale(1, 1, 50, 100, 200);
  EXPECT_EQ(GetFrameOffsetY(1, 1), 2.0f);
  EXPECT_EQ(GetFrameRotationY(1, 1), 90.0f);
  EXPECT_EQ(GetFrameScaleZ(1, 1), 200.0f);
  EXPECT_EQ(FrameExists(1, 1), 1);
  EXPECT_EQ(FrameExists(1, 2), 0);
  EXPECT_EQ(FrameExists(7, 0), 0);
  EXPECT_EQ(GetFrameCount(1), 2);
  // Frame 1 at animation frame 3: user (scale, turn, offset) then the key (3, 0, 0); the
  // object stands at (0, 0, 10) turned 90 degrees about Y: (4, 2, 3) turns to (3, 2, -4).
  SetObjectPosition(1, 0, 0, 10);
  SetObjectRotation(1, 0, 90, 0);
  SetObjectFrame(1, 3);
  DrawObjects();
  EXPECT_NEAR(GetFramePositionX(1, 1), 3.0f, 1e-4f);
  EXPECT_NEAR(GetFramePositionY(1, 1), 2.0f, 1e-4f);
  EXPECT_NEAR(GetFramePositionZ(1, 1), 6.0f, 1e-4f);
  // Turned 180 degrees about Y in all: as X-then-Y-then-Z angles, (180, 0, 180).
  EXPECT_NEAR(std::fabs(GetFrameAngleX(1, 1)), 180.0f, 1e-3f);
  EXPECT_NEAR(GetFrameAngleY(1, 1), 0.0f, 1e-3f);
  EXPECT_NEAR(std::fabs(GetFrameAngleZ(1, 1)), 180.0f, 1e-3f);
  // Interpolation 100 percent ends a blend on its target.
  SetObjectInterpolation(1, 20);
  SetObjectFrame(1, 8);
  DrawObjects();
  EXPECT_TRUE(object(1)->animationState.blending);
  SetObjectInterpolation(1, 100);
  EXPECT_EQ(GetObjectFrame(1), 8.0f);
  EXPECT_FALSE(object(1)->animationState.blending);
}

TEST_F(AnimationTest, HostileFramesAndLengthsAreHarmless) {
  MakeSlider(1);
  clearError();
  AddFramePositionKey(1, 1, 22000001, 0, 0, 0);
  EXPECT_EQ(errorCode(), 7021);
  clearError();
  AddFramePositionKey(1, 1, 22000000, 0, 0, 0);
  EXPECT_EQ(GetObjectTotalFrames(1), 22000000);
  SetObjectFrame(1, 3, 2);  // far too long to bound frame by frame: left to the current pose
  EXPECT_TRUE(!object(1)->animation->bounds || object(1)->animation->bounds->radius.empty());
  for (float frame : {std::nanf(""), 1e30f, -1e30f, INFINITY}) {
    SetObjectFrame(1, frame);
    DrawObjects();
    EXPECT_EQ(errorCode(), 0);
  }
  EXPECT_EQ(objects::FrameIndex(std::nanf(""), 4), 0u);
  EXPECT_EQ(objects::FrameIndex(2.7f, 4), 2u);
  EXPECT_EQ(objects::FrameIndex(1e30f, 4), 3u);
}

TEST_F(AnimationTest, KeyframedObjectsSurviveTheFile) {
  MakeSlider(1);
  SetFrameKeyInterpolation(1, 1, 2);
  std::vector<uint8_t> stream;
  ASSERT_TRUE(objects::SerialiseObject(*object(1), stream));
  ASSERT_NE(objects::CreateObjectFromStream(2, stream.data(), stream.size()), nullptr);
  EXPECT_EQ(GetObjectTotalFrames(2), 10);
  SetObjectFrame(2, 4);
  DrawObjects();
  // The spline through (0, 0), (10, 10) with clamped ends: P0 = P1 = 0, P2 = P3 = 10, s = 0.4:
  // 0.5 (10 s + 30 s^2 - 20 s^3) = 0.5 (4 + 4.8 - 1.28) = 3.76.
  EXPECT_NEAR(GetFramePositionX(2, 1), 3.76f, 1e-4f);
}

}  // namespace
}  // namespace zarvo::test
