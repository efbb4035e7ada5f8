// The 3D benchmark on Ogre 1.12 with the GL3+ render system and its run-time shader generator,
// written as its users would: meshes made with ManualObject and converted to meshes, one entity
// and scene node per box, one entity for the big mesh and one for the terrain grid, a
// directional light and a camera on scene nodes.
// Ogre is right-handed: every position, direction and rotation of the shared (left-handed)
// scene is mirrored in Z. The picture stays the same, so the faces still turn clockwise on the
// screen; Ogre wants them anticlockwise, so each triangle is given in the other order.
// The skinned scene is left out: Debian's Ogre 1.12 has no loader for X (or any outside model)
// files, only its own .mesh format, and no converter for it is packaged.
// Prints "scene N frames seconds fps peak_kB".
#include <Bites/OgreSGTechniqueResolverListener.h>
#include <Bites/OgreWindowEventUtilities.h>
#include <Ogre.h>
#include <OgreRTShaderSystem.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench3d_common.h"

namespace {

using bench3d::Scene;

void AddMesh(Ogre::ManualObject* mo, const bench3d::MeshData& m) {
  mo->begin("bench3d", Ogre::RenderOperation::OT_TRIANGLE_LIST);
  for (const bench3d::Vertex& v : m.vertices) {
    mo->position(v.x, v.y, -v.z);
    mo->normal(v.nx, v.ny, -v.nz);
    mo->textureCoord(v.u, v.v);
  }
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) mo->triangle(m.indices[t], m.indices[t + 2], m.indices[t + 1]);
  mo->end();
}

Ogre::MeshPtr MakeTerrainMesh(Ogre::SceneManager* scene, int tiles) {
  Ogre::ManualObject* mo = scene->createManualObject();
  mo->begin("bench3d", Ogre::RenderOperation::OT_TRIANGLE_LIST);
  for (int z = 0; z <= tiles; ++z)
    for (int x = 0; x <= tiles; ++x) {
      const float sx = (bench3d::TerrainHeight(x + 1, z) - bench3d::TerrainHeight(x - 1, z)) / (2 * bench3d::kTileSize);
      const float sz = (bench3d::TerrainHeight(x, z + 1) - bench3d::TerrainHeight(x, z - 1)) / (2 * bench3d::kTileSize);
      const float len = std::sqrt(sx * sx + 1 + sz * sz);
      mo->position(float(x) * bench3d::kTileSize, bench3d::TerrainHeight(x, z), -float(z) * bench3d::kTileSize);
      mo->normal(-sx / len, 1 / len, sz / len);
      mo->textureCoord(float(x), float(z));
    }
  const uint32_t row = uint32_t(tiles + 1);
  for (int z = 0; z < tiles; ++z)
    for (int x = 0; x < tiles; ++x) {
      const uint32_t a = uint32_t(z) * row + uint32_t(x), b = a + 1, c = a + row, d = c + 1;
      mo->triangle(a, b, c);
      mo->triangle(b, d, c);
    }
  mo->end();
  Ogre::MeshPtr mesh = mo->convertToMesh("terrain");
  scene->destroyManualObject(mo);
  return mesh;
}

// The left-handed rotation X, Y, Z mirrored in Z, as Ogre's (column-vector) orientation.
Ogre::Quaternion Orientation(float ax, float ay, float az) {
  const bench3d::Mat m = bench3d::RotateTranslate(ax, ay, az, 0, 0, 0);
  Ogre::Matrix3 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const float sign = (i == 2) != (j == 2) ? -1.0f : 1.0f;
      r[i][j] = sign * m.m[j * 4 + i];
    }
  return Ogre::Quaternion(r);
}

}  // namespace

int main(int argc, char** argv) {
  const bench3d::Options o = bench3d::ParseOptions(argc, argv);
  if (o.scene == Scene::kSkinned) {
    std::fprintf(stderr, "Ogre: no loader for %s in this Ogre\n", bench3d::kSkinnedModel);
    return 3;
  }
  try {
    // Ogre logs to the standard output by default; the result line must be the last line there.
    Ogre::LogManager logs;
    logs.createLog("", true, std::getenv("BENCH3D_OGRE_LOG") != nullptr, true);
    Ogre::Root root("", "", "");
    root.loadPlugin("/usr/lib/x86_64-linux-gnu/OGRE/RenderSystem_GL3Plus");
    Ogre::RenderSystem* rs = root.getRenderSystemByName("OpenGL 3+ Rendering Subsystem");
    if (!rs) {
      std::fprintf(stderr, "Ogre: no GL3+ render system\n");
      return 1;
    }
    root.setRenderSystem(rs);
    root.initialise(false);
    Ogre::NameValuePairList params;
    params["vsync"] = "false";
    Ogre::RenderWindow* window = root.createRenderWindow("bench3d ogre", bench3d::kWidth, bench3d::kHeight, false, &params);

    auto& groups = Ogre::ResourceGroupManager::getSingleton();
    // The [OgreInternal] part of Debian's resources.cfg that the shader generator needs.
    for (const char* folder : {"ShadowVolume", "RTShaderLib/materials", "RTShaderLib/GLSL"})
      groups.addResourceLocation(std::string("/usr/share/OGRE/Media/") + folder, "FileSystem",
                                 Ogre::ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME);
    if (!Ogre::RTShader::ShaderGenerator::initialize()) {
      std::fprintf(stderr, "Ogre: shader generator failed\n");
      return 1;
    }
    Ogre::RTShader::ShaderGenerator* generator = Ogre::RTShader::ShaderGenerator::getSingletonPtr();
    OgreBites::SGTechniqueResolverListener resolver(generator);
    Ogre::MaterialManager::getSingleton().addListener(&resolver);
    groups.initialiseAllResourceGroups();

    Ogre::SceneManager* scene = root.createSceneManager();
    generator->addSceneManager(scene);

    // The texture and the one material every mesh uses.
    const std::vector<uint8_t> texels = bench3d::MakeTexture();
    Ogre::Image image;
    image.loadDynamicImage(const_cast<uint8_t*>(texels.data()), bench3d::kTextureSize, bench3d::kTextureSize,
                           Ogre::PF_BYTE_RGBA);
    Ogre::TextureManager::getSingleton().loadImage("checker", Ogre::RGN_DEFAULT, image);
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("bench3d", Ogre::RGN_DEFAULT);
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setLightingEnabled(true);
    pass->setAmbient(1, 1, 1);
    pass->setDiffuse(1, 1, 1, 1);
    pass->createTextureUnitState("checker");

    std::vector<Ogre::SceneNode*> boxes;
    Ogre::SceneNode* rootNode = scene->getRootSceneNode();
    if (o.scene == Scene::kBoxes) {
      Ogre::ManualObject* mo = scene->createManualObject();
      AddMesh(mo, bench3d::MakeBox());
      mo->convertToMesh("box");
      scene->destroyManualObject(mo);
      for (int i = 0; i < o.count; ++i) {
        float x, y, z;
        bench3d::BoxPosition(i, o.count, &x, &y, &z);
        Ogre::SceneNode* node = rootNode->createChildSceneNode(Ogre::Vector3(x, y, -z));
        node->attachObject(scene->createEntity("box"));
        boxes.push_back(node);
      }
    } else if (o.scene == Scene::kMesh) {
      Ogre::ManualObject* mo = scene->createManualObject();
      const int count = bench3d::PieceCount(o.count);
      for (int p = 0; p < count; ++p) AddMesh(mo, bench3d::MakePiece(p, count));
      mo->convertToMesh("sheet");
      scene->destroyManualObject(mo);
      rootNode->createChildSceneNode()->attachObject(scene->createEntity("sheet"));
    } else {
      MakeTerrainMesh(scene, o.count);
      rootNode->createChildSceneNode()->attachObject(scene->createEntity("terrain"));
      material->getTechnique(0)->getPass(0)->getTextureUnitState(0)->setTextureAddressingMode(
          Ogre::TextureUnitState::TAM_WRAP);
    }

    scene->setAmbientLight(Ogre::ColourValue(bench3d::kAmbient, bench3d::kAmbient, bench3d::kAmbient));
    Ogre::Light* light = scene->createLight();
    light->setType(Ogre::Light::LT_DIRECTIONAL);
    light->setDiffuseColour(1, 1, 1);
    light->setSpecularColour(0, 0, 0);
    Ogre::SceneNode* lightNode = rootNode->createChildSceneNode();
    lightNode->attachObject(light);
    lightNode->setDirection(Ogre::Vector3(bench3d::kLightX, bench3d::kLightY, -bench3d::kLightZ), Ogre::Node::TS_WORLD);

    Ogre::Camera* camera = scene->createCamera("camera");
    camera->setNearClipDistance(1.0f);
    camera->setFarClipDistance(o.scene == Scene::kTerrain ? bench3d::kTerrainFar : 1000.0f);
    camera->setFOVy(Ogre::Degree(bench3d::kFieldOfView));
    camera->setAspectRatio(float(bench3d::kWidth) / float(bench3d::kHeight));
    Ogre::SceneNode* cameraNode = rootNode->createChildSceneNode();
    cameraNode->attachObject(camera);
    Ogre::Viewport* viewport = window->addViewport(camera);
    viewport->setBackgroundColour(Ogre::ColourValue(16 / 255.0f, 32 / 255.0f, 48 / 255.0f));
    viewport->setMaterialScheme(Ogre::RTShader::ShaderGenerator::DEFAULT_SCHEME_NAME);

    auto step = [&](int frame) {
      float eye[3], at[3];
      if (o.scene == Scene::kBoxes) {
        for (int i = 0; i < o.count; ++i) {
          float ax, ay, az;
          bench3d::BoxAngles(i, frame, &ax, &ay, &az);
          boxes[size_t(i)]->setOrientation(Orientation(ax, ay, az));
        }
        bench3d::BoxCamera(o.count, frame, eye, at);
      } else if (o.scene == Scene::kMesh) {
        bench3d::MeshCamera(frame, eye, at);
      } else {
        bench3d::TerrainCamera(o.count, frame, eye, at);
      }
      cameraNode->setPosition(eye[0], eye[1], -eye[2]);
      cameraNode->lookAt(Ogre::Vector3(at[0], at[1], -at[2]), Ogre::Node::TS_WORLD);
      OgreBites::WindowEventUtilities::messagePump();
      root.renderOneFrame();
    };

    int frame = 0;
    for (; frame < o.warmup && !window->isClosed(); ++frame) step(frame);
    const auto start = bench3d::Clock::now();
    int done = 0;
    for (; done < o.frames && !window->isClosed(); ++done, ++frame) step(frame);
    const auto end = bench3d::Clock::now();
    std::fprintf(stderr, "ogre: %zu triangles, %zu batches per frame\n", window->getStatistics().triangleCount,
                 window->getStatistics().batchCount);
    bench3d::Report(o, done, start, end);
    Ogre::MaterialManager::getSingleton().removeListener(&resolver);
    Ogre::RTShader::ShaderGenerator::destroy();
  } catch (const Ogre::Exception& e) {
    std::fprintf(stderr, "Ogre: %s\n", e.getFullDescription().c_str());
    return 1;
  }
  return 0;
}
