// Camera commands against a started engine: defaults, the stated angles, checks and errors.
#include <gtest/gtest.h>

#include <SDL.h>

#include <climits>
#include <cmath>

#include "camera/camera_services.h"
#include "camera/camera_state.h"
#include "camera/module.h"
#include "core/engine.h"
#include "maths/vector_services.h"
#include "support/engine_fixture.h"
#include "zarvo/camera.h"
#include "zarvo/core.h"
#include "zarvo/maths.h"

namespace zarvo::test {
namespace {

// Every test starts the engine with first argument 0 at 640 x 480, so the display size the camera
// defaults are checked against is always 640 x 480.
class CameraTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // An assertion here stops the test when the engine fails to start, so no check runs against a
    // camera record that was never made.
    ASSERT_EQ(StartEngine(0, 640, 480), 0);
  }
};

TEST_F(CameraTest, CameraZeroStartsWithTheDefaultLensAndNoBackdrop) {
  camera::CameraRecord* r = camera::GetCameraRecord(0);
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->fieldOfView, 61.962135f);
  EXPECT_FLOAT_EQ(r->nearRange, 1.0f);
  EXPECT_FLOAT_EQ(r->farRange, 3000.0f);
  // 640 / 480 in floats, not 1 as integer division gives.
  EXPECT_FLOAT_EQ(r->aspect, 640.0f / 480.0f);
  EXPECT_EQ(r->backdropOn, 0);
  EXPECT_EQ(r->backdropColor, 0xFF000080u);
  EXPECT_EQ(r->viewport.Width, 640u);
  EXPECT_EQ(r->viewport.Height, 480u);
  // The projection is the left-handed perspective of those numbers: yScale = cot(fov / 2).
  const float yScale = 1.0f / std::tan(61.962135f * 0.017453292f / 2.0f);
  EXPECT_NEAR(r->projection.m[1][1], yScale, 1e-5f);
  // The horizontal scale is yScale divided by the aspect, so at 640 / 480 it is three quarters of
  // yScale.
  EXPECT_NEAR(r->projection.m[0][0], yScale / (640.0f / 480.0f), 1e-5f);
  // Depth scale far / (far - near) with near 1 and far 3000 gives 3000 / 2999.
  EXPECT_NEAR(r->projection.m[2][2], 3000.0f / 2999.0f, 1e-6f);
  // The depth offset is -near * far / (far - near); because near is 1 it equals minus the depth
  // scale, -3000 / 2999.
  EXPECT_NEAR(r->projection.m[3][2], -3000.0f / 2999.0f, 1e-6f);
  EXPECT_FLOAT_EQ(r->projection.m[2][3], 1.0f);
}

// A camera made with CreateCamera differs from camera 0 only in the backdrop: it starts switched
// on and with its own colour, while the lens and viewport match camera 0.
TEST_F(CameraTest, ANewCameraHasTheFullDisplayAGreenBackdropAndBecomesTheCoreCurrentCamera) {
  CreateCamera(5);
  EXPECT_EQ(errorCode(), 0);
  const camera::CameraRecord* r = camera::GetCameraRecord(5);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->backdropOn, 1);
  EXPECT_EQ(r->backdropColor, 0xFF008000u);
  EXPECT_EQ(r->viewport.Width, 640u);
  EXPECT_EQ(r->viewport.Height, 480u);
  EXPECT_FLOAT_EQ(r->fieldOfView, 61.962135f);
  // Two current cameras are kept apart: the core's is moved to the new camera, while
  // GetCurrentCamera still reports 0.
  EXPECT_EQ(core().currentCamera, 5);
  EXPECT_EQ(GetCurrentCamera(), 0);  // the module's own current camera is not changed
  EXPECT_FLOAT_EQ(GetCameraPositionX(5), 0.0f);
}

TEST_F(CameraTest, ViewportCornersAtTheIntegerLimitsGiveNoNegativeSize) {
  // Each case gives the corners passed to SetCameraViewport and the X, Y, width and height the
  // record must hold afterwards.
  struct Case {
    int left, top, right, bottom;
    uint32_t x, y, width, height;
  } cases[] = {
      {10, 20, INT_MIN, INT_MIN, 10, 20, 0, 0},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, uint32_t(INT_MAX), uint32_t(INT_MAX)},
      {INT_MAX, INT_MAX, INT_MIN, 5, uint32_t(INT_MAX), uint32_t(INT_MAX), 0, 0},
      {5, 6, 105, 56, 5, 6, 100, 50},
  };
  // A right or bottom below the left or top gives size 0, not a wrapped value. A negative corner
  // is held at 0, and the size is then measured from that 0. So INT_MIN..INT_MAX gives INT_MAX
  // rather than the overflowing INT_MAX - INT_MIN. The plain case gives 105 - 5 = 100 by 56 - 6 =
  // 50.
  for (const Case& c : cases) {
    SetCameraViewport(0, c.left, c.top, c.right, c.bottom);
    const camera::CameraRecord* r = camera::GetCameraRecord(0);
    EXPECT_EQ(r->viewport.X, c.x);
    EXPECT_EQ(r->viewport.Y, c.y);
    EXPECT_EQ(r->viewport.Width, c.width);
    EXPECT_EQ(r->viewport.Height, c.height);
  }
  // The pass cuts such a viewport to the target; drawing with it draws.
  RenderFrame();
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(CameraTest, AimCameraAtGivesTheStatedAngles) {
  struct Case {
    float from[3], to[3];
    float ax, ay;
  };
  // Seen from (0, 0.5, -3), the origin lies atan(0.5 / 3) = 9.4623 degrees below the look axis.
  // Looking straight up along +Y reads as 270, not -90. Looking along +X is a yaw of 90 with no
  // pitch.
  const Case cases[] = {
      {{0, 0.5f, -3}, {0, 0, 0}, 9.462321f, 0.0f},
      {{0, 0, 0}, {0, 10, 0}, 269.99997f, 0.0f},
      {{0, 0, 0}, {10, 0, 0}, 0.0f, 89.99999f},
  };
  for (const Case& c : cases) {
    SetCameraPosition(0, c.from[0], c.from[1], c.from[2]);
    AimCameraAt(0, c.to[0], c.to[1], c.to[2]);
    EXPECT_NEAR(GetCameraAngleX(0), c.ax, 2e-4f);
    EXPECT_NEAR(GetCameraAngleY(0), c.ay, 2e-4f);
    // AimCameraAt never sets a roll, whatever the direction.
    EXPECT_FLOAT_EQ(GetCameraAngleZ(0), 0.0f);
  }
}

TEST_F(CameraTest, WrapAngleFollowsItsHundredIterations) {
  const std::pair<float, float> cases[] = {{-30, 330}, {725, 5}, {35999, 359}, {36001, 0}, {0, 0}, {360, 0}};
  // 35999 is 99 turns plus 359 and wraps to 359. 36001 needs more than a hundred turns and comes
  // back as 0, not 1.
  for (auto [in, out] : cases) EXPECT_FLOAT_EQ(camera::WrapAngleWithinHundredTurns(in), out) << in;
}

// Cameras 10 and 2 are made out of order, so the pass order can only come from the camera numbers.
TEST_F(CameraTest, CamerasArePassedInAscendingOrder) {
  CreateCamera(10);
  CreateCamera(2);
  std::vector<int> order;
  // The loop records the camera of each pass: NextCameraPass returns 0 while it has moved to
  // another camera and nonzero once none is left.
  camera::BeginCameraPasses(0);
  order.push_back(camera::GetRenderCameraIndex());
  while (camera::NextCameraPass(1) == 0) order.push_back(camera::GetRenderCameraIndex());
  EXPECT_EQ(order, (std::vector<int>{0, 2, 10}));
  // Once the passes have ended, both the module's render index and the core's camera value are -1.
  EXPECT_EQ(camera::GetRenderCameraIndex(), -1);
  EXPECT_EQ(core().cameraValue, -1);
}

TEST_F(CameraTest, ErrorsOfTheCameraNumber) {
  struct Case {
    void (*run)();
    int code;
  };
  const Case cases[] = {
      {[] { CreateCamera(0); }, 7205},
      {[] { DestroyCamera(0); }, 7205},
      {[] { DestroyCamera(3); }, 7203},
      {[] { CreateCamera(-1); }, 7201},
      {[] { CreateCamera(22000001); }, 7201},
      {[] { SetCameraPosition(-1, 0, 0, 0); }, 7201},
      {[] { SetCameraPosition(7, 0, 0, 0); }, 7203},
      {[] { SelectCamera(9); }, 7203},
      {[] { RenderCameraToImage(0, 0, 16, 16); }, 501},
      {[] { StoreCameraPositionInVector(40, 0); }, 7801},
      {[] { UnsupportedCameraCommand(); }, 116},
  };
  // The error is cleared before each case, so the code checked belongs to that one call. Camera 0
  // can be neither created nor destroyed. A number outside the allowed range (-1, 22000001) gets
  // its own code, even where that camera is also missing. A missing camera in range gets another
  // code.
  for (const Case& c : cases) {
    clearError();
    c.run();
    EXPECT_EQ(errorCode(), c.code);
  }
  clearError();
  // A second CreateCamera of a number that already exists is an error of its own.
  CreateCamera(4);
  CreateCamera(4);
  EXPECT_EQ(errorCode(), 7202);
  // Reading the position of a missing camera gives 0.
  EXPECT_FLOAT_EQ(GetCameraPositionX(99), 0.0f);
}

TEST_F(CameraTest, AutoCameraPlacesTheCurrentCameraInFrontOfANewModel) {
  EXPECT_EQ(camera::GetCameraRecord(0)->backdropOn, 0);
  // The first model turns the backdrop on. It places the current camera at (0, 0.5, -3) aimed at
  // the model, the same pitch as the first AimCameraAt case.
  camera::NotifyModelCreated(0, 0, 0, 1);
  EXPECT_EQ(camera::GetCameraRecord(0)->backdropOn, 1);
  EXPECT_FLOAT_EQ(GetCameraPositionY(), 0.5f);
  EXPECT_FLOAT_EQ(GetCameraPositionZ(), -3.0f);
  EXPECT_NEAR(GetCameraAngleX(), 9.462321f, 2e-4f);
  camera::NotifyModelCreated(0, 0, 10, 1);
  EXPECT_FLOAT_EQ(GetCameraPositionZ(), -2.0f);  // 7 is clamped to -2
  DisableAutoCamera();
  // With auto camera off, a new model leaves the camera where the last one put it.
  camera::NotifyModelCreated(0, 0, 50, 1);
  EXPECT_FLOAT_EQ(GetCameraPositionZ(), -2.0f);
}

TEST_F(CameraTest, HidingTheBackdropFirstKeepsTheFirstModelFromShowingIt) {
  HideCameraBackdrop();
  camera::NotifyModelCreated(0, 0, 0, 1);
  // The auto camera turns the backdrop on only when it has not been hidden before.
  EXPECT_EQ(camera::GetCameraRecord(0)->backdropOn, 0);
}

TEST_F(CameraTest, ChaseWithSmoothingOneLandsOnTheChasePointAndZeroDoesNotDivideByZero) {
  // A smoothing of 1 closes the whole gap. A smoothing of 0 must give the same result, not a
  // division by zero. Here the chase point is 5 behind the target along Z and 2 above it: (10, 2,
  // 5).
  for (float smoothing : {1.0f, 0.0f}) {
    SetCameraPosition(0, 0, 0, 0);
    ChaseWithCamera(0, 10, 0, 10, 0, 5, 2, smoothing);
    EXPECT_NEAR(GetCameraPositionX(0), 10.0f, 1e-4f);
    EXPECT_NEAR(GetCameraPositionY(0), 2.0f, 1e-4f);
    EXPECT_NEAR(GetCameraPositionZ(0), 5.0f, 1e-4f);
  }
  // Larger smoothing closes that share of the gap: 1/4 of the way from (10, 2, 5) to (0, 4, -5).
  ChaseWithCamera(0, 0, 0, 0, 0, 5, 4, 4);
  // 10 + (0 - 10) / 4 = 7.5, 2 + (4 - 2) / 4 = 2.5 and 5 + (-5 - 5) / 4 = 2.5.
  EXPECT_NEAR(GetCameraPositionX(0), 7.5f, 1e-4f);
  EXPECT_NEAR(GetCameraPositionY(0), 2.5f, 1e-4f);
  EXPECT_NEAR(GetCameraPositionZ(0), 2.5f, 1e-4f);
}

TEST_F(CameraTest, MatrixModeTurnsAboutTheCameraOwnAxes) {
  // The orientation is the inverse rotation, so the look axis is (0, 0, 1) turned by the inverse
  // of RotY(-90 degrees): +X. Pitching that camera by RotX turns about its own right axis (-Z).
  SetCameraAngles(0, 0, 0, 0);
  YawCameraRight(0, 90);
  EXPECT_NEAR(GetCameraLookX(), 1.0f, 1e-6f);
  EXPECT_NEAR(GetCameraLookZ(), 0.0f, 1e-6f);
  EXPECT_NEAR(GetCameraAngleY(), 90.0f, 1e-4f);
  PitchCameraUp(0, 90);
  EXPECT_NEAR(GetCameraLookY(), 1.0f, 1e-6f);
  EXPECT_NEAR(GetCameraLookX(), 0.0f, 1e-6f);
  // AdvanceCamera moves along the current look axis, which after the pitch is +Y, so 2 units
  // forward raise Y by 2.
  AdvanceCamera(0, 2);
  EXPECT_NEAR(GetCameraPositionY(), 2.0f, 1e-5f);
  // Setting angles leaves matrix mode.
  SetCameraAngles(0, 0, 0, 0);
  // Matrix mode is dropped, and the look axis comes back to +Z.
  EXPECT_EQ(camera::GetCameraRecord(0)->matrixMode, 0);
  EXPECT_NEAR(GetCameraLookZ(), 1.0f, 1e-6f);
}

TEST_F(CameraTest, ArrowKeysDriveTheCamera) {
  // A hidden window never gets the focus from the desktop; tell SDL it has it.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  focus.window.windowID = window::WindowId(mainWindow());
  SDL_PushEvent(&focus);
  // Pump hands the focus event to the engine before any key is pushed, so the keys count as
  // focused input.
  Pump();
  PushKey(SDLK_UP, true);
  PushKey(SDLK_RIGHT, true);
  DriveCameraWithArrowKeys(0, 3, 10);
  // The move of 3 runs along +Z, the look axis before this call's yaw of 10 is applied.
  EXPECT_FLOAT_EQ(GetCameraPositionZ(0), 3.0f);  // moved along the old look axis first
  EXPECT_FLOAT_EQ(GetCameraAngleY(0), 10.0f);
  PushKey(SDLK_UP, false);
  PushKey(SDLK_RIGHT, false);
  PushKey(SDLK_LEFT, true);
  SetCameraAngleX(0, 30);
  DriveCameraWithArrowKeys(0, 3, 25);
  // 10 - 25 gives -15, left as it is rather than wrapped to 345.
  EXPECT_FLOAT_EQ(GetCameraAngleY(0), -15.0f);  // not wrapped
  // Driving with the arrow keys resets the pitch set just before to 0.
  EXPECT_FLOAT_EQ(GetCameraAngleX(0), 0.0f);
  // Releasing Left leaves no arrow key held down.
  PushKey(SDLK_LEFT, false);
}

TEST_F(CameraTest, MathsViewAndProjectionQueriesReadCameraZero) {
  SetCameraPosition(0, 1, 2, 3);
  CreateCamera(3);
  // Camera 3 is selected and placed far away, so matching camera 0's numbers shows the queries
  // ignore the selection.
  SelectCamera(3);
  SetCameraPosition(3, 50, 0, 0);
  CreateMatrix(1);
  GetViewMatrix(1);
  mathx::Matrix m;
  maths::GetMatrix(&m, 1);
  // Camera 0 looks along +Z from (1, 2, 3): its view moves the eye to the origin.
  EXPECT_FLOAT_EQ(m.m[3][0], -1.0f);
  EXPECT_FLOAT_EQ(m.m[3][1], -2.0f);
  EXPECT_FLOAT_EQ(m.m[3][2], -3.0f);
  GetProjectionMatrix(1);
  maths::GetMatrix(&m, 1);
  EXPECT_FLOAT_EQ(m.m[2][3], 1.0f);
  // The projection copied into matrix 1 is camera 0's own, element for element.
  EXPECT_FLOAT_EQ(m.m[1][1], camera::GetCameraRecord(0)->projection.m[1][1]);
}

TEST_F(CameraTest, ADeviceResetBringsCameraZeroBackToItsDefaults) {
  CreateCamera(2);
  SelectCamera(2);
  SetCameraPosition(0, 5, 5, 5);
  SetCameraFieldOfView(0, 30);
  ShowCameraBackdrop(0);
  auto& hooks = GetModuleHooks();
  // RefreshD3D is called with 0 and then with 1. The checks show camera 0's position, lens,
  // backdrop and the current camera are restored, but other cameras are kept.
  hooks.Module(ModuleId::Cameras).RefreshD3D(0);
  hooks.Module(ModuleId::Cameras).RefreshD3D(1);
  EXPECT_FLOAT_EQ(GetCameraPositionX(0), 0.0f);
  EXPECT_FLOAT_EQ(camera::GetCameraRecord(0)->fieldOfView, 61.962135f);
  EXPECT_EQ(camera::GetCameraRecord(0)->backdropOn, 0);
  EXPECT_EQ(GetCurrentCamera(), 0);
  EXPECT_EQ(CameraExists(2), 1);
}

TEST_F(CameraTest, GetCameraViewMatrixOfAMissingCameraIsTheIdentity) {
  mathx::Matrix m;
  // A missing camera gives false, and the output is still filled with the identity, so callers get
  // a usable matrix.
  EXPECT_FALSE(camera::GetCameraViewMatrix(&m, 77));
  EXPECT_TRUE(mathx::MatrixIsIdentity(m));
}

TEST_F(CameraTest, FrustumHoldsWhatTheCameraSees) {
  camera::Frustum f;
  ASSERT_TRUE(camera::GetCameraFrustum(&f, 0));
  EXPECT_TRUE(camera::SphereInFrustum(f, {0, 0, 10}, 0.5f));
  // A point 10 behind the camera lies outside, and so does one at z 4000, beyond the far range of
  // 3000.
  EXPECT_FALSE(camera::SphereInFrustum(f, {0, 0, -10}, 0.5f));
  EXPECT_FALSE(camera::SphereInFrustum(f, {0, 0, 4000}, 0.5f));
  // At depth 10 the view reaches about 10 * 0.6 * 4 / 3 = 8 units sideways, so x 100 is far
  // outside.
  EXPECT_FALSE(camera::SphereInFrustum(f, {100, 0, 10}, 0.5f));
  // This sphere spans z -0.1..1.1 and crosses the near plane at 1. Overlapping it is enough to
  // count as inside.
  EXPECT_TRUE(camera::SphereInFrustum(f, {0, 0, 0.5f}, 0.6f));
}

}  // namespace
}  // namespace zarvo::test
