// Shared by every 3D benchmark program: the arguments, the meshes, the texture, the camera path,
// the motion rule and the result line, so that each program does exactly the same work.
//
// Coordinates are left-handed with Y up (as our engine and Irrlicht use); a right-handed peer
// mirrors Z. Angles are degrees unless a name says otherwise.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_result.h"

namespace bench3d {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr float kFieldOfView = 60.0f;  // vertical
constexpr int kTextureSize = 64;
// The one directional light (direction it shines along, normalised by the users) and the
// ambient level every program uses.
constexpr float kLightX = 0.4f, kLightY = -0.7f, kLightZ = 0.6f;
constexpr float kAmbient = 0.25f;

enum class Scene { kBoxes, kMesh, kTerrain, kSkinned };

struct Options {
  Scene scene = Scene::kBoxes;
  int count = 1000;  // boxes, triangles of the mesh, tiles along a terrain side, or skinned copies
  int frames = 200;
  int warmup = 20;
};

inline const char* SceneName(Scene s) {
  return s == Scene::kBoxes ? "boxes" : s == Scene::kMesh ? "mesh" : s == Scene::kTerrain ? "terrain" : "skinned";
}

// Arguments: scene (boxes | mesh | terrain | skinned), N, timed frames, warm-up frames.
inline Options ParseOptions(int argc, char** argv) {
  Options o;
  auto usage = [&] {
    std::fprintf(stderr, "usage: %s boxes|mesh|terrain|skinned N [frames] [warmup]\n", argv[0]);
    std::exit(2);
  };
  if (argc < 3) usage();
  if (std::strcmp(argv[1], "boxes") == 0) o.scene = Scene::kBoxes;
  else if (std::strcmp(argv[1], "mesh") == 0) o.scene = Scene::kMesh;
  else if (std::strcmp(argv[1], "terrain") == 0) o.scene = Scene::kTerrain;
  else if (std::strcmp(argv[1], "skinned") == 0) o.scene = Scene::kSkinned;
  else usage();
  int* fields[] = {&o.count, &o.frames, &o.warmup};
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long v = std::strtol(argv[i], &end, 10);
    if (i - 2 >= 3 || end == argv[i] || *end != '\0' || v < (i == 4 ? 0 : 1) || v > 10000000) usage();
    *fields[i - 2] = int(v);
  }
  if (o.scene == Scene::kTerrain && o.count > 1024) usage();
  return o;
}

// ---- boxes ------------------------------------------------------------------------------------

constexpr float kBoxSize = 1.0f;
constexpr float kBoxSpacing = 1.6f;

inline int BoxGridSide(int n) { return std::max(1, int(std::ceil(std::sqrt(double(n))))); }

// Centre of box i in a square grid in the plane z = 0, centred on the origin.
inline void BoxPosition(int i, int n, float* x, float* y, float* z) {
  const int side = BoxGridSide(n);
  const float half = float(side - 1) * kBoxSpacing / 2;
  *x = float(i % side) * kBoxSpacing - half;
  *y = half - float(i / side) * kBoxSpacing;
  *z = 0.0f;
}

// Every box turns every frame: angles about X, then Y, then Z.
inline void BoxAngles(int i, int frame, float* ax, float* ay, float* az) {
  *ax = float((i * 7 + frame * 2) % 360);
  *ay = float((i * 11 + frame * 3) % 360);
  *az = 0.0f;
}

struct Vertex {
  float x, y, z, nx, ny, nz, u, v;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;  // clockwise front faces seen from outside (left-handed)
};

// A cube of side kBoxSize: 24 vertices (own normals per face), 12 triangles.
inline MeshData MakeBox() {
  MeshData m;
  const float h = kBoxSize / 2;
  // Each face: normal, and the two in-plane axes (right, up) as seen from outside.
  struct Face {
    float n[3], r[3], u[3];
  };
  const Face faces[6] = {
      {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
  };
  for (const Face& f : faces) {
    const auto base = uint16_t(m.vertices.size());
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};  // top-left, clockwise
    for (const auto& c : corners) {
      Vertex v{};
      v.x = h * (f.n[0] + c[0] * f.r[0] + c[1] * f.u[0]);
      v.y = h * (f.n[1] + c[0] * f.r[1] + c[1] * f.u[1]);
      v.z = h * (f.n[2] + c[0] * f.r[2] + c[1] * f.u[2]);
      v.nx = f.n[0];
      v.ny = f.n[1];
      v.nz = f.n[2];
      v.u = (c[0] + 1) / 2;
      v.v = (1 - c[1]) / 2;
      m.vertices.push_back(v);
    }
    for (int k : {0, 1, 2, 0, 2, 3}) m.indices.push_back(uint16_t(base + k));
  }
  return m;
}

// Camera for the boxes: in front of the grid (negative Z), far enough to see all of it,
// swaying a little from side to side.
inline void BoxCamera(int n, int frame, float eye[3], float at[3]) {
  const float extent = float(BoxGridSide(n)) * kBoxSpacing;
  const float distance = extent / 2 / std::tan(kFieldOfView * 0.0087266f) * 1.1f + 2.0f;
  eye[0] = 0.1f * extent * std::sin(float(frame) * 0.02f);
  eye[1] = 0.05f * extent;
  eye[2] = -distance;
  at[0] = at[1] = at[2] = 0.0f;
}

// ---- one static mesh of M triangles ------------------------------------------------------------
// Pieces of kPieceQuads x kPieceQuads quads (20,000 triangles: 16-bit indices, the most our
// engine's meshes take), tiled into a wavy sheet of kSheetSize facing the camera.

constexpr int kPieceQuads = 100;
constexpr int kPieceTriangles = kPieceQuads * kPieceQuads * 2;
constexpr float kSheetSize = 10.0f;

inline int PieceCount(int triangles) { return std::max(1, (triangles + kPieceTriangles - 1) / kPieceTriangles); }
inline int PieceGridSide(int pieces) { return std::max(1, int(std::ceil(std::sqrt(double(pieces))))); }

inline float SheetDepth(float x, float y) { return 0.3f * std::sin(x * 3.0f) * std::cos(y * 2.0f); }

// Piece p of the sheet in world coordinates.
inline MeshData MakePiece(int p, int pieces) {
  MeshData m;
  const int side = PieceGridSide(pieces);
  const float size = kSheetSize / float(side);
  const float left = -kSheetSize / 2 + float(p % side) * size, top = kSheetSize / 2 - float(p / side) * size;
  const int n = kPieceQuads;
  for (int r = 0; r <= n; ++r)
    for (int c = 0; c <= n; ++c) {
      const float x = left + size * float(c) / float(n), y = top - size * float(r) / float(n);
      const float z = SheetDepth(x, y);
      // Normal of z = f(x, y) facing the camera (-Z): (df/dx, df/dy, -1) normalised.
      const float dx = 0.9f * std::cos(x * 3.0f) * std::cos(y * 2.0f);
      const float dy = -0.6f * std::sin(x * 3.0f) * std::sin(y * 2.0f);
      const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
      m.vertices.push_back({x, y, z, dx / len, dy / len, -1.0f / len, float(c) / float(n), float(r) / float(n)});
    }
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const auto a = uint16_t(r * (n + 1) + c), b = uint16_t(a + 1), d = uint16_t(a + n + 1), e = uint16_t(d + 1);
      for (uint16_t i : {a, b, d, d, b, e}) m.indices.push_back(i);  // clockwise from -Z
    }
  return m;
}

inline void MeshCamera(int frame, float eye[3], float at[3]) {
  eye[0] = 1.5f * std::sin(float(frame) * 0.02f);
  eye[1] = 1.0f;
  eye[2] = -kSheetSize / 2 / std::tan(kFieldOfView * 0.0087266f) - 0.5f;
  at[0] = at[1] = at[2] = 0.0f;
}

// ---- terrain -----------------------------------------------------------------------------------

constexpr float kTileSize = 10.0f;

inline float TerrainHeight(int x, int z) {
  const float fx = float(x), fz = float(z);
  return 40.0f + 25.0f * std::sin(fx * 0.11f) * std::cos(fz * 0.09f) + 12.0f * std::sin((fx + fz) * 0.05f);
}
// Highest value TerrainHeight can take, for height maps stored as bytes.
constexpr float kTerrainMaxHeight = 80.0f;

// Flying forward along Z over the middle of the grid, above the hills, looking ahead and down.
inline void TerrainCamera(int tiles, int frame, float eye[3], float at[3]) {
  const float size = float(tiles) * kTileSize;
  const float travel = size * 0.6f;
  const float z = size * 0.1f + std::fmod(float(frame) * 2.0f, travel);
  eye[0] = size / 2 + size * 0.1f * std::sin(float(frame) * 0.01f);
  eye[1] = kTerrainMaxHeight + 20.0f;
  eye[2] = z;
  at[0] = eye[0];
  at[1] = eye[1] - 60.0f;
  at[2] = z + 200.0f;
}
constexpr float kTerrainFar = 1500.0f;

// ---- skinned, animated copies of one model -----------------------------------------------------
// Debian's assimp-testmodels: one mesh of 3,732 triangles on 37 bones, three animation sets.
// Every copy loops its animation from its own starting point; each program uses its library's
// own model loader and skinning.

constexpr const char* kSkinnedModel = "/usr/share/assimp/models/X/Testwuson.X";
// The model stands on y = 0 facing the camera (-Z): about 0.92 wide (X), 1.52 tall (Y) and
// 3.24 long (Z).
constexpr float kSkinnedSpacingX = 1.4f, kSkinnedSpacingY = 1.8f, kSkinnedHeight = 1.52f;

// Where copy i stands in a square grid in the plane z = 0, centred on the origin.
inline void SkinnedPosition(int i, int n, float* x, float* y, float* z) {
  const int side = BoxGridSide(n);
  *x = float(i % side) * kSkinnedSpacingX - float(side - 1) * kSkinnedSpacingX / 2;
  *y = float(side - 1) * kSkinnedSpacingY / 2 - float(i / side) * kSkinnedSpacingY - kSkinnedHeight / 2;
  *z = 0.0f;
}

// Every program loops the file's first animation set, Wuson_Run: keys from 0 to 4,640 ticks of
// 1/4800 s (the file also holds a walk of 17,280 ticks and a one-key bind pose), 80 ticks a
// drawn frame, about the model's own pace at 60 frames per second.
constexpr float kSkinnedLoopTicks = 4640.0f;
constexpr float kSkinnedTicksPerFrame = 80.0f;

// Copy i starts this far into its animation (0 to 1 of the loop).
inline float SkinnedPhase(int i) { return float((i * 37) % 100) / 100.0f; }

// Where in the loop copy i is at a frame, in ticks.
inline float SkinnedTicks(int i, int frame) {
  return std::fmod(kSkinnedLoopTicks * SkinnedPhase(i) + float(frame) * kSkinnedTicksPerFrame, kSkinnedLoopTicks);
}

inline void SkinnedCamera(int n, int frame, float eye[3], float at[3]) {
  const float extent = float(BoxGridSide(n)) * kSkinnedSpacingY;
  const float distance = extent / 2 / std::tan(kFieldOfView * 0.0087266f) * 1.1f + 3.0f;
  eye[0] = 0.1f * extent * std::sin(float(frame) * 0.02f);
  eye[1] = 0.05f * extent;
  eye[2] = -distance;
  at[0] = at[1] = at[2] = 0.0f;
}

// ---- texture -----------------------------------------------------------------------------------

// 64 x 64 RGBA (R, G, B, A bytes): an 8 x 8 checker of two colours with a light gradient.
inline std::vector<uint8_t> MakeTexture() {
  std::vector<uint8_t> px(size_t(kTextureSize) * kTextureSize * 4);
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) {
      uint8_t* p = &px[(size_t(y) * kTextureSize + x) * 4];
      const bool light = ((x / 8 + y / 8) & 1) != 0;
      p[0] = uint8_t(light ? 224 : 64 + x);
      p[1] = uint8_t(light ? 192 : 96 + y);
      p[2] = uint8_t(light ? 128 : 160);
      p[3] = 255;
    }
  return px;
}

using bench::WritePng;

// ---- matrices (row vectors, row-major, left-handed, as Direct3D) -------------------------------

struct Mat {
  float m[16];
};

inline Mat Identity() {
  Mat r{};
  r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
  return r;
}

inline Mat Multiply(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i * 4 + j] =
          a.m[i * 4] * b.m[j] + a.m[i * 4 + 1] * b.m[4 + j] + a.m[i * 4 + 2] * b.m[8 + j] + a.m[i * 4 + 3] * b.m[12 + j];
  return r;
}

// Rotation about X, then Y, then Z (degrees), then the translation.
inline Mat RotateTranslate(float ax, float ay, float az, float tx, float ty, float tz) {
  const float d = 0.017453292f;
  const float cx = std::cos(ax * d), sx = std::sin(ax * d), cy = std::cos(ay * d), sy = std::sin(ay * d);
  const float cz = std::cos(az * d), sz = std::sin(az * d);
  Mat x = Identity(), y = Identity(), z = Identity();
  x.m[5] = cx, x.m[6] = sx, x.m[9] = -sx, x.m[10] = cx;
  y.m[0] = cy, y.m[2] = -sy, y.m[8] = sy, y.m[10] = cy;
  z.m[0] = cz, z.m[1] = sz, z.m[4] = -sz, z.m[5] = cz;
  Mat r = Multiply(Multiply(x, y), z);
  r.m[12] = tx, r.m[13] = ty, r.m[14] = tz;
  return r;
}

inline Mat LookAt(const float eye[3], const float at[3]) {
  float z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
  float l = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  for (float& c : z) c /= l;
  float x[3] = {z[2], 0.0f, -z[0]};  // up (0, 1, 0) x z
  l = std::sqrt(x[0] * x[0] + x[2] * x[2]);
  x[0] /= l, x[2] /= l;
  const float y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  Mat r = Identity();
  for (int i = 0; i < 3; ++i) {
    r.m[i * 4 + 0] = x[i];
    r.m[i * 4 + 1] = y[i];
    r.m[i * 4 + 2] = z[i];
  }
  r.m[12] = -(x[0] * eye[0] + x[1] * eye[1] + x[2] * eye[2]);
  r.m[13] = -(y[0] * eye[0] + y[1] * eye[1] + y[2] * eye[2]);
  r.m[14] = -(z[0] * eye[0] + z[1] * eye[1] + z[2] * eye[2]);
  return r;
}

// Depth 0..1 as D3DXMatrixPerspectiveFovLH.
inline Mat Perspective(float fovYDegrees, float aspect, float zn, float zf) {
  Mat r{};
  const float y = 1.0f / std::tan(fovYDegrees * 0.0087266f), x = y / aspect;
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = zf / (zf - zn);
  r.m[11] = 1.0f;
  r.m[14] = -zn * zf / (zf - zn);
  return r;
}

// ---- result -------------------------------------------------------------------------------------

using bench::Clock;

// The result line: scene N frames seconds fps peak_kb.
inline void Report(const Options& o, int framesDone, Clock::time_point start, Clock::time_point end) {
  std::printf("%s %d ", SceneName(o.scene), o.count);
  bench::FinishResultLine(framesDone, bench::Seconds(start, end));
}

}  // namespace bench3d
