// The 3D benchmark on Irrlicht 1.8 (OpenGL driver), written as its users would: meshes in the
// scene manager's mesh cache with the static hardware-mapping hint, one mesh scene node per
// box, one node for the big mesh, Irrlicht's own terrain node from a height map for the terrain
// (with its level of detail, or at full detail when asked),
// an animated mesh scene node per skinned copy (Irrlicht skins the shared mesh on the CPU for
// each node it animates and draws),
// a directional light scene node, a camera scene node moved every frame.
// Prints "scene N frames seconds fps peak_kB".
#include <irrlicht.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench3d_common.h"

namespace {

using namespace irr;
using bench3d::Scene;

scene::SMeshBuffer* MakeBuffer(const bench3d::MeshData& m) {
  auto* b = new scene::SMeshBuffer();  // reference counted: the mesh takes it, then we drop it
  b->Vertices.reallocate(u32(m.vertices.size()));
  for (const bench3d::Vertex& v : m.vertices)
    b->Vertices.push_back(video::S3DVertex(v.x, v.y, v.z, v.nx, v.ny, v.nz, video::SColor(255, 255, 255, 255), v.u, v.v));
  b->Indices.reallocate(u32(m.indices.size()));
  for (uint16_t i : m.indices) b->Indices.push_back(i);
  b->recalculateBoundingBox();
  return b;
}

// Builds a static mesh from pieces and puts it in the mesh cache under the name.
scene::IMesh* CacheMesh(scene::ISceneManager* smgr, const char* name, const std::vector<bench3d::MeshData>& pieces) {
  auto* mesh = new scene::SMesh();
  for (const bench3d::MeshData& p : pieces) {
    scene::SMeshBuffer* b = MakeBuffer(p);
    mesh->addMeshBuffer(b);
    b->drop();
  }
  mesh->recalculateBoundingBox();
  mesh->setHardwareMappingHint(scene::EHM_STATIC);
  auto* animated = new scene::SAnimatedMesh(mesh);
  mesh->drop();
  smgr->getMeshCache()->addMesh(name, animated);
  animated->drop();
  return smgr->getMesh(name)->getMesh(0);
}

// Irrlicht 1.8's X loader appends the keys of every animation set in a file to the same joints.
// The model's sets are a run, a walk and a one-key bind pose; with the bind pose last, every
// joint's last key is at 0, the mesh reports no frames and never leaves its rest pose. Its users
// load such a model with only the animation they play: this copy keeps the first set (the run
// the other programs loop) and drops the sets after it.
bool WriteFirstAnimationSet(const char* from, const std::string& to) {
  std::ifstream in(from);
  std::stringstream text;
  text << in.rdbuf();
  std::string model = text.str();
  const size_t first = model.find("\nAnimationSet ");
  if (!in || first == std::string::npos) return false;
  const size_t second = model.find("\nAnimationSet ", first + 1);
  if (second != std::string::npos) model.resize(second + 1);
  std::ofstream out(to);
  out << model;
  return bool(out.flush());
}

void Textured(scene::ISceneNode* node, video::ITexture* texture) {
  node->setMaterialTexture(0, texture);
  node->setMaterialFlag(video::EMF_LIGHTING, true);
}

}  // namespace

int main(int argc, char** argv) {
  const bench3d::Options o = bench3d::ParseOptions(argc, argv);
  SIrrlichtCreationParameters params;
  params.DriverType = video::EDT_OPENGL;
  params.WindowSize = core::dimension2d<u32>(bench3d::kWidth, bench3d::kHeight);
  params.Bits = 24;
  params.ZBufferBits = 24;
  params.Vsync = false;
  IrrlichtDevice* device = createDeviceEx(params);
  if (!device) {
    std::fprintf(stderr, "Irrlicht: no device\n");
    return 1;
  }
  device->getLogger()->setLogLevel(ELL_ERROR);
  video::IVideoDriver* driver = device->getVideoDriver();
  scene::ISceneManager* smgr = device->getSceneManager();

  const std::string stem = "/tmp/irrlicht_bench3d_" + std::to_string(getpid());
  const std::string textureFile = stem + ".png";
  bench3d::WritePng(textureFile, bench3d::kTextureSize, bench3d::kTextureSize, 4, bench3d::MakeTexture());
  video::ITexture* texture = driver->getTexture(textureFile.c_str());
  unlink(textureFile.c_str());
  if (!texture) {
    std::fprintf(stderr, "Irrlicht: texture not loaded\n");
    return 1;
  }

  std::vector<scene::ISceneNode*> boxes;
  std::vector<scene::IAnimatedMeshSceneNode*> copies;
  if (o.scene == Scene::kBoxes) {
    scene::IMesh* box = CacheMesh(smgr, "box", {bench3d::MakeBox()});
    for (int i = 0; i < o.count; ++i) {
      float x, y, z;
      bench3d::BoxPosition(i, o.count, &x, &y, &z);
      scene::IMeshSceneNode* node = smgr->addMeshSceneNode(box, nullptr, -1, core::vector3df(x, y, z));
      Textured(node, texture);
      boxes.push_back(node);
    }
  } else if (o.scene == Scene::kMesh) {
    std::vector<bench3d::MeshData> pieces;
    const int count = bench3d::PieceCount(o.count);
    for (int p = 0; p < count; ++p) pieces.push_back(bench3d::MakePiece(p, count));
    Textured(smgr->addMeshSceneNode(CacheMesh(smgr, "sheet", pieces)), texture);
  } else if (o.scene == Scene::kSkinned) {
    const std::string modelFile = stem + ".x";
    scene::IAnimatedMesh* model =
        WriteFirstAnimationSet(bench3d::kSkinnedModel, modelFile) ? smgr->getMesh(modelFile.c_str()) : nullptr;
    unlink(modelFile.c_str());
    if (!model || model->getFrameCount() < u32(bench3d::kSkinnedLoopTicks)) {
      std::fprintf(stderr, "Irrlicht: %s not loaded with its animation\n", bench3d::kSkinnedModel);
      return 1;
    }
    for (int i = 0; i < o.count; ++i) {
      float x, y, z;
      bench3d::SkinnedPosition(i, o.count, &x, &y, &z);
      scene::IAnimatedMeshSceneNode* node = smgr->addAnimatedMeshSceneNode(model, nullptr, -1, core::vector3df(x, y, z));
      Textured(node, texture);
      // Each step sets the frame itself, by frames drawn as the other programs, not by the clock.
      node->setAnimationSpeed(0.0f);
      copies.push_back(node);
    }
  } else {
    // The height map as a grey image, one pixel per grid point.
    const int side = o.count + 1;
    std::vector<uint8_t> grey(size_t(side) * size_t(side));
    for (int z = 0; z < side; ++z)
      for (int x = 0; x < side; ++x)
        grey[size_t(z) * size_t(side) + size_t(x)] =
            uint8_t(std::lround(bench3d::TerrainHeight(x, z) / bench3d::kTerrainMaxHeight * 255.0f));
    const std::string heightFile = stem + "_height.png";
    bench3d::WritePng(heightFile, side, side, 1, grey);
    // By default the node draws far patches with fewer triangles (its level of detail, up to 5
    // levels). BENCH_TERRAIN_FULL_DETAIL=1 keeps one level, full detail: every tile in view is
    // drawn, the same triangles the other programs draw.
    const char* full = std::getenv("BENCH_TERRAIN_FULL_DETAIL");
    const s32 levels = full && std::strcmp(full, "1") == 0 ? 1 : 5;
    scene::ITerrainSceneNode* terrain = smgr->addTerrainSceneNode(
        heightFile.c_str(), nullptr, -1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0),
        core::vector3df(bench3d::kTileSize, bench3d::kTerrainMaxHeight / 255.0f, bench3d::kTileSize),
        video::SColor(255, 255, 255, 255), levels);
    unlink(heightFile.c_str());
    if (!terrain) {
      std::fprintf(stderr, "Irrlicht: terrain not made\n");
      return 1;
    }
    Textured(terrain, texture);
    terrain->scaleTexture(float(o.count));  // the texture once per tile
  }

  scene::ILightSceneNode* light = smgr->addLightSceneNode();
  light->setLightType(video::ELT_DIRECTIONAL);
  light->setRotation(core::vector3df(bench3d::kLightX, bench3d::kLightY, bench3d::kLightZ).getHorizontalAngle());
  light->getLightData().DiffuseColor = video::SColorf(1, 1, 1);
  smgr->setAmbientLight(video::SColorf(bench3d::kAmbient, bench3d::kAmbient, bench3d::kAmbient));

  scene::ICameraSceneNode* camera = smgr->addCameraSceneNode();
  camera->setFOV(bench3d::kFieldOfView * core::DEGTORAD);
  camera->setAspectRatio(float(bench3d::kWidth) / float(bench3d::kHeight));
  camera->setNearValue(1.0f);
  camera->setFarValue(o.scene == Scene::kTerrain ? bench3d::kTerrainFar : 1000.0f);

  auto step = [&](int frame) {
    float eye[3], at[3];
    if (o.scene == Scene::kBoxes) {
      for (int i = 0; i < o.count; ++i) {
        float ax, ay, az;
        bench3d::BoxAngles(i, frame, &ax, &ay, &az);
        boxes[size_t(i)]->setRotation(core::vector3df(ax, ay, az));
      }
      bench3d::BoxCamera(o.count, frame, eye, at);
    } else if (o.scene == Scene::kMesh) {
      bench3d::MeshCamera(frame, eye, at);
    } else if (o.scene == Scene::kSkinned) {
      for (int i = 0; i < o.count; ++i) copies[size_t(i)]->setCurrentFrame(bench3d::SkinnedTicks(i, frame));
      bench3d::SkinnedCamera(o.count, frame, eye, at);
    } else {
      bench3d::TerrainCamera(o.count, frame, eye, at);
    }
    camera->setPosition(core::vector3df(eye[0], eye[1], eye[2]));
    camera->setTarget(core::vector3df(at[0], at[1], at[2]));
    driver->beginScene(true, true, video::SColor(255, 16, 32, 48));
    smgr->drawAll();
    driver->endScene();
  };

  int frame = 0;
  for (; frame < o.warmup && device->run(); ++frame) step(frame);
  const auto start = bench3d::Clock::now();
  int done = 0;
  for (; done < o.frames && device->run(); ++done, ++frame) step(frame);
  const auto end = bench3d::Clock::now();
  std::fprintf(stderr, "irrlicht: %u triangles per frame\n", driver->getPrimitiveCountDrawn());
  bench3d::Report(o, done, start, end);
  device->drop();
  return 0;
}
