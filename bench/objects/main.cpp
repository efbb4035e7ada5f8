// 3D throughput on Zarvo, written as a user program with the public commands only:
//   boxes N    N textured boxes under one directional light, each turned every frame
//   mesh M     one static mesh of M triangles (loaded from an X file, 20,000 triangles a piece)
//   terrain T  a T x T terrain grid with one texture, flown over
//   skinned N  N skinned copies of one model, each playing its animation
// Prints "scene N frames seconds fps peak_kB".
#include <cstdio>
#include <string>

#include <unistd.h>

#include "bench3d_common.h"
#include "zarvo/camera.h"
#include "zarvo/core.h"
#include "zarvo/images.h"
#include "zarvo/light.h"
#include "zarvo/objects.h"
#include "zarvo/terrain.h"

namespace {

using bench3d::Scene;

// Filled by main before RunProgram calls Program, so Program, Step and the Build functions read
// the options from here rather than taking them as parameters.
bench3d::Options g_options;
// Becomes main's exit code: every failure path sets it to 1, and nothing sets it back to 0.
int g_status = 0;
// Image number the texture is loaded under; every box, the mesh, the terrain and each skinned copy
// is textured with this same image.
constexpr int kImage = 1;

// Reads the engine's last error code instead of any return value, so one call after a batch of
// commands covers the whole batch; a nonzero code prints the step name with the engine's text and
// sets g_status.
bool Check(const char* what) {
  if (zarvo::GetLastErrorCode() == 0) return true;
  std::fprintf(stderr, "%s failed: %s\n", what, zarvo::RuntimeErrorText(zarvo::GetLastErrorCode()));
  g_status = 1;
  return false;
}

std::string TempName(const char* stem, const char* extension) {
  // The process id keeps runs going at the same time from sharing a file: stem "sheet", extension
  // ".x" and pid 4321 give /tmp/zarvo_bench3d_sheet_4321.x.
  return "/tmp/zarvo_bench3d_" + std::string(stem) + "_" + std::to_string(getpid()) + extension;
}

// The sheet as a text X file: one frame per piece, each holding its mesh.
bool WriteSheet(const std::string& path, int triangles) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "xof 0303txt 0032\n");
  // Each piece from MakePiece becomes its own frame holding one mesh, so the loaded object has as
  // many meshes as PieceCount returns.
  const int pieces = bench3d::PieceCount(triangles);
  for (int p = 0; p < pieces; ++p) {
    const bench3d::MeshData m = bench3d::MakePiece(p, pieces);
    // nf counts triangles: three indices per face.
    const size_t nv = m.vertices.size(), nf = m.indices.size() / 3;
    // An identity frame transform, so each piece stays where MakePiece put its vertices.
    std::fprintf(f, "Frame piece%d {\n FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n Mesh {\n  %zu;\n",
                 p, nv);
    // X arrays separate items with ',' and end the last with ';': with nv of 3 the lines end ',',
    // ',', ';'.
    for (size_t i = 0; i < nv; ++i)
      std::fprintf(f, "  %.5f;%.5f;%.5f;%c\n", double(m.vertices[i].x), double(m.vertices[i].y),
                   double(m.vertices[i].z), i + 1 < nv ? ',' : ';');
    std::fprintf(f, "  %zu;\n", nf);
    for (size_t i = 0; i < nf; ++i)
      std::fprintf(f, "  3;%u,%u,%u;%c\n", m.indices[i * 3], m.indices[i * 3 + 1], m.indices[i * 3 + 2],
                   i + 1 < nf ? ',' : ';');
    // MeshNormals carries its own face list, so the same triangles are written a second time,
    // indexing the normals one for one with the vertices.
    std::fprintf(f, "  MeshNormals {\n   %zu;\n", nv);
    for (size_t i = 0; i < nv; ++i)
      std::fprintf(f, "   %.5f;%.5f;%.5f;%c\n", double(m.vertices[i].nx), double(m.vertices[i].ny),
                   double(m.vertices[i].nz), i + 1 < nv ? ',' : ';');
    std::fprintf(f, "   %zu;\n", nf);
    for (size_t i = 0; i < nf; ++i)
      std::fprintf(f, "   3;%u,%u,%u;%c\n", m.indices[i * 3], m.indices[i * 3 + 1], m.indices[i * 3 + 2],
                   i + 1 < nf ? ',' : ';');
    // One texture coordinate per vertex, in vertex order.
    std::fprintf(f, "  }\n  MeshTextureCoords {\n   %zu;\n", nv);
    for (size_t i = 0; i < nv; ++i)
      std::fprintf(f, "   %.5f;%.5f;%c\n", double(m.vertices[i].u), double(m.vertices[i].v), i + 1 < nv ? ',' : ';');
    std::fprintf(f, "  }\n }\n}\n");
  }
  // The close is checked too, because buffered output can fail only when it is flushed.
  return std::fclose(f) == 0;
}

bool BuildBoxes(int n) {
  for (int i = 0; i < n; ++i) {
    float x, y, z;
    bench3d::BoxPosition(i, n, &x, &y, &z);
    // Objects are numbered from 1, so box i is object i + 1, the same number Step rotates.
    zarvo::CreateBoxObject(i + 1, bench3d::kBoxSize, bench3d::kBoxSize, bench3d::kBoxSize);
    zarvo::SetObjectPosition(i + 1, x, y, z);
    zarvo::TextureObject(i + 1, kImage);
  }
  // One check after the loop covers all n boxes.
  return Check("boxes");
}

bool BuildMesh(int triangles) {
  const std::string file = TempName("sheet", ".x");
  const bool written = WriteSheet(file, triangles);
  // The object is loaded only from a file that was fully written; the file is unlinked on both
  // paths, after LoadObject returns or after a failed write.
  if (written) zarvo::LoadObject(file.c_str(), 1);
  unlink(file.c_str());
  if (!written) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    g_status = 1;
    return false;
  }
  zarvo::TextureObject(1, kImage);
  return Check("mesh");
}

bool BuildTerrain(int tiles) {
  // Side length is tiles times kTileSize, split into tiles by tiles cells.
  const float size = float(tiles) * bench3d::kTileSize;
  zarvo::CreateTerrain(1, size, size, tiles, tiles);
  zarvo::SetTerrainTexture(1, kImage, 1, 1);
  // Points run 0..tiles inclusive on both axes, so tiles 2 sets 3 x 3 = 9 points.
  for (int z = 0; z <= tiles; ++z)
    for (int x = 0; x <= tiles; ++x) {
      zarvo::SetTerrainPointHeight(1, x, z, bench3d::TerrainHeight(x, z));
      // Central differences: the heights one step either side, divided by two tile widths; at the
      // edges TerrainHeight is asked for x or z of -1 and tiles + 1.
      const float sx = (bench3d::TerrainHeight(x + 1, z) - bench3d::TerrainHeight(x - 1, z)) / (2 * bench3d::kTileSize);
      const float sz = (bench3d::TerrainHeight(x, z + 1) - bench3d::TerrainHeight(x, z - 1)) / (2 * bench3d::kTileSize);
      // The normal is (-sx, 1, -sz) scaled to unit length; a flat point gives (0, 1, 0).
      const float length = std::sqrt(sx * sx + 1 + sz * sz);
      zarvo::SetTerrainPointNormal(1, x, z, -sx / length, 1 / length, -sz / length);
    }
  // Called once, after every height and normal has been set.
  zarvo::RefreshTerrain(1);
  return Check("terrain");
}

// The model loaded once and cloned, as a program puts a crowd on screen: the clones read the
// source's keys (shared animation) but each plays from its own frame and is skinned on its own.
bool BuildSkinned(int n) {
  // The source model is object 1; its load is checked before any clone is made from it.
  zarvo::LoadObject(bench3d::kSkinnedModel, 1);
  if (!Check("LoadObject")) return false;
  for (int i = 0; i < n; ++i) {
    // Copy 0 is the loaded object itself; every later copy is cloned from object 1.
    if (i > 0) zarvo::CloneObject(i + 1, 1, 1);
    float x, y, z;
    bench3d::SkinnedPosition(i, n, &x, &y, &z);
    zarvo::SetObjectPosition(i + 1, x, y, z);
    zarvo::TextureObject(i + 1, kImage);
    zarvo::LoopObjectRange(i + 1, 0.0f, bench3d::kSkinnedLoopTicks);
    // Every copy loops the same tick range but starts at its own frame from SkinnedTicks(i, 0), so
    // the copies do not move in step.
    zarvo::SetObjectFrame(i + 1, bench3d::SkinnedTicks(i, 0));
    zarvo::SetObjectSpeed(i + 1, bench3d::kSkinnedTicksPerFrame * 100.0f);
  }
  return Check("skinned");
}

// Frame numbers keep counting from warm-up into the timed run, so rotations and camera paths carry
// on without restarting when timing begins.
void Step(int frame) {
  const bench3d::Options& o = g_options;
  // Zeroed so eye and at hold defined values before the switch fills them.
  float eye[3] = {}, at[3] = {};
  switch (o.scene) {
    case Scene::kBoxes:
      for (int i = 0; i < o.count; ++i) {
        float ax, ay, az;
        bench3d::BoxAngles(i, frame, &ax, &ay, &az);
        zarvo::SetObjectRotation(i + 1, ax, ay, az);
      }
      bench3d::BoxCamera(o.count, frame, eye, at);
      break;
    case Scene::kMesh:
      bench3d::MeshCamera(frame, eye, at);
      break;
    case Scene::kTerrain:
      bench3d::TerrainCamera(o.count, frame, eye, at);
      break;
    case Scene::kSkinned:
      bench3d::SkinnedCamera(o.count, frame, eye, at);
      break;
  }
  // Camera 0 is placed after the switch, so all four scenes share this one path to the camera.
  zarvo::SetCameraPosition(0, eye[0], eye[1], eye[2]);
  zarvo::AimCameraAt(0, at[0], at[1], at[2]);
  zarvo::RenderFrame();
}

void Program() {
  const bench3d::Options& o = g_options;
  const std::string texture = TempName("texture", ".png");
  if (!bench3d::WritePng(texture, bench3d::kTextureSize, bench3d::kTextureSize, 4, bench3d::MakeTexture())) {
    std::fprintf(stderr, "cannot write %s\n", texture.c_str());
    g_status = 1;
    return;
  }
  zarvo::LoadImage(texture.c_str(), kImage);
  unlink(texture.c_str());
  if (!Check("LoadImage")) return;
  // After this only Step moves camera 0, and frames are drawn through Step's RenderFrame calls
  // with a frame-rate limit of 0.
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(0);
  zarvo::DisableAutoCamera();

  // Any scene other than boxes, mesh or terrain takes the skinned branch; o.count is boxes,
  // triangles, tiles per side or copies depending on the scene.
  const bool built = o.scene == Scene::kBoxes     ? BuildBoxes(o.count)
                     : o.scene == Scene::kMesh    ? BuildMesh(o.count)
                     : o.scene == Scene::kTerrain ? BuildTerrain(o.count)
                                                  : BuildSkinned(o.count);
  if (!built) return;
  zarvo::MakeLightDirectional(0, bench3d::kLightX, bench3d::kLightY, bench3d::kLightZ);
  zarvo::SetLightColorRGB(0, 255, 255, 255);
  zarvo::SetAmbientLevel(int(bench3d::kAmbient * 100));
  zarvo::SetCameraFieldOfView(0, bench3d::kFieldOfView);
  // Only the terrain needs a far plane past 1000 units.
  zarvo::SetCameraDepthRange(0, 1.0f, o.scene == Scene::kTerrain ? bench3d::kTerrainFar : 1000.0f);
  // The same colour the GL program clears to (16, 32, 48).
  zarvo::SetCameraBackdropColor(0, 0xFF102030u);
  zarvo::ShowCameraBackdrop(0);
  if (!Check("scene")) return;

  int frame = 0;
  // Warm-up frames are not timed; both loops stop early when ShouldContinue is false, and done
  // counts only timed frames, so Report gets the number actually drawn.
  for (; frame < o.warmup && zarvo::ShouldContinue(); ++frame) Step(frame);
  const auto start = bench3d::Clock::now();
  int done = 0;
  for (; done < o.frames && zarvo::ShouldContinue(); ++done, ++frame) Step(frame);
  const auto end = bench3d::Clock::now();
  // Checked after the clock stops, so the check itself is not part of the timing.
  if (!Check("render")) return;
  std::fprintf(stderr, "zarvo: %d triangles in %d draw calls per frame\n", zarvo::GetPolygonsDrawn(),
               zarvo::GetDrawCallCount());
  bench3d::Report(o, done, start, end);
}

}  // namespace

int main(int argc, char** argv) {
  // Options are parsed before RunProgram, which then runs Program.
  g_options = bench3d::ParseOptions(argc, argv);
  zarvo::RunProgram(argc, argv, Program);
  return g_status;
}
