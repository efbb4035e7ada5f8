// Vectors and matrices: the corners of a cube, kept as numbered 3D vectors, turned by a
// rotation matrix built each frame, and projected to the window by a perspective matrix; the
// edges are drawn with the 2D line command. The matrices follow Direct3D: row vectors, a point
// transforms as v * M, left-handed, angles in radians. Escape ends it.
#include "zarvo/zarvo.h"

namespace {

// Vectors and matrices share one number space.
constexpr int kCorner = 1;          // 1 to 8: the cube's corners
constexpr int kTurned = 20;         // 20 to 27: the corners after turning and projection
constexpr int kSpin = 40, kMove = 41, kProjection = 42, kWorld = 43, kAll = 44;

constexpr int kEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                               {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Vectors and matrices");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);

  for (int i = 0; i < 8; ++i) {
    zarvo::CreateVector3(kCorner + i);
    zarvo::SetVector3(kCorner + i, i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    zarvo::CreateVector3(kTurned + i);
  }
  for (int m : {kSpin, kMove, kProjection, kWorld, kAll}) zarvo::CreateMatrix(m);
  // 60 degrees of view, the window's shape, and a depth range of 0.1 to 100.
  zarvo::BuildPerspectiveFovLHMatrix(kProjection, 1.0472f, 640.0f / 480.0f, 0.1f, 100.0f);
  zarvo::TranslateMatrix(kMove, 0, 0, 5);  // five units in front of the eye

  int frame = 0;
  while (zarvo::ShouldContinue()) {
    const float t = float(frame) * 0.02f;
    zarvo::RotateYawPitchRollMatrix(kSpin, t, t * 0.7f, 0);
    zarvo::MultiplyMatrix(kWorld, kSpin, kMove);      // turn first, then move away
    zarvo::MultiplyMatrix(kAll, kWorld, kProjection);

    zarvo::ClearSurface(zarvo::MakeColor(10, 10, 25));
    for (int i = 0; i < 8; ++i) {
      // Divides by w: x and y come out from -1 to 1 across the view.
      zarvo::TransformVectorCoordinates3(kTurned + i, kCorner + i, kAll);
    }
    auto screenX = [](int v) { return int(320 + 320 * zarvo::GetXVector3(v)); };
    auto screenY = [](int v) { return int(240 - 240 * zarvo::GetYVector3(v)); };
    zarvo::SetInk(zarvo::MakeColor(120, 255, 180), 0);
    for (const auto& edge : kEdges) {
      const int a = kTurned + edge[0], b = kTurned + edge[1];
      zarvo::DrawLine(screenX(a), screenY(a), screenX(b), screenY(b));
    }
    zarvo::DrawTextAt(20, 20, "A cube of eight vectors through two matrices");
    zarvo::RenderFrame();
    ++frame;
  }
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
