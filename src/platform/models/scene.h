// A model file as read, before any engine object is made of it: the frame tree with each
// frame's own matrix, meshes in the file's vertex order and handedness, materials naming their
// texture files, skin weights, key-frame animation sets, and per-frame vertex animation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo::models {

struct Vec2 {
  float x = 0, y = 0;
  bool operator==(const Vec2&) const = default;
};
struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};
// Stored as the files store them: w first.
// A rotation key as the engine turns it into a matrix for row vectors (v' = v * M). X files and
// assimp hold the conjugate (the quaternion of the same turn for column vectors): their
// readers and writers convert.
struct Quaternion {
  float w = 1, x = 0, y = 0, z = 0;
  bool operator==(const Quaternion&) const = default;
};
struct ColorRGBA {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const ColorRGBA&) const = default;
};
// Row-major, for row vectors (translation in m[12..14]), as the files hold it.
struct Matrix {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool operator==(const Matrix&) const = default;
};

struct Material {
  std::string name;
  ColorRGBA diffuse;  // the X file's face colour
  float power = 0;
  Vec3 specular;
  Vec3 emissive;
  std::vector<std::string> textureFiles;  // as stored, in file order
  bool operator==(const Material&) const = default;
};

// One bone's influences on a mesh.
struct SkinWeights {
  std::string boneName;  // the frame that moves these vertices
  std::vector<uint32_t> vertices;
  std::vector<float> weights;
  Matrix offset;  // mesh space to bone space
  bool operator==(const SkinWeights&) const = default;
};

// One raw vertex-declaration element (type, method, usage, usage index) of a mesh that
// carried its own vertex data.
struct VertexElement {
  uint32_t type = 0, method = 0, usage = 0, usageIndex = 0;
  bool operator==(const VertexElement&) const = default;
};

// Positions (and normals, when the format has them) of every vertex in one animation frame.
struct MorphFrame {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  bool operator==(const MorphFrame&) const = default;
};

// Faces are polygons of any size as the file stores them: faceSizes[f] corners, whose
// position indices follow one another in faceIndices. Normals and texture coordinates are
// either per position (their index list empty) or indexed per corner like faceIndices.
struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<uint32_t> faceSizes;
  std::vector<uint32_t> faceIndices;

  std::vector<Vec3> normals;
  std::vector<uint32_t> normalIndices;  // per corner, or empty: one normal per position
  std::vector<Vec2> texCoords;
  std::vector<uint32_t> texCoordIndices;  // per corner, or empty: one per position
  std::vector<ColorRGBA> vertexColors;    // one per position, or empty

  std::vector<Material> materials;
  std::vector<uint32_t> faceMaterials;  // one per face, or empty: material 0 everywhere
  std::vector<SkinWeights> skinWeights;

  // Vertex data given by declaration (kept whole, also when normals or texture coordinates
  // were taken from it): elements, then that many dwords per position.
  std::vector<VertexElement> declaration;
  std::vector<uint32_t> declarationData;

  std::vector<MorphFrame> morphFrames;  // every animation frame of a vertex-animated model

  size_t FaceCount() const { return faceSizes.size(); }
  bool operator==(const Mesh&) const = default;
};

struct Frame {
  std::string name;
  Matrix transform;  // relative to the parent frame
  std::vector<Mesh> meshes;
  std::vector<Frame> children;
  bool operator==(const Frame&) const = default;
};

template <typename T>
struct TimedKey {
  uint32_t time = 0;
  T value;
  bool operator==(const TimedKey&) const = default;
};

// The keys of one frame in one animation set.
struct Animation {
  std::string name;
  std::string frameName;
  std::vector<TimedKey<Quaternion>> rotationKeys;
  std::vector<TimedKey<Vec3>> scaleKeys;
  std::vector<TimedKey<Vec3>> positionKeys;
  std::vector<TimedKey<Matrix>> matrixKeys;
  bool closed = true;  // the animation loops
  bool splinePositions = false;
  bool operator==(const Animation&) const = default;
};

struct AnimationSet {
  std::string name;
  std::vector<Animation> animations;
  bool operator==(const AnimationSet&) const = default;
};

// A tag (attachment point) of an MD3 model in one frame.
struct Tag {
  std::string name;
  Vec3 origin;
  Vec3 axis[3];
  bool operator==(const Tag&) const = default;
};

// An 8-bit palettised picture (an MDL skin): one palette index per pixel, rows top first.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  bool operator==(const IndexedImage&) const = default;
};

struct Scene {
  // The unnamed root: frames and meshes at the top of the file are its children and meshes.
  Frame root;
  std::vector<AnimationSet> animationSets;
  uint32_t ticksPerSecond = 0;  // 0: the file does not say
  // Vertex-animated formats: frame rate (0 when unknown), tags per frame, embedded skins.
  float framesPerSecond = 0;
  std::vector<std::vector<Tag>> tagFrames;
  std::vector<IndexedImage> embeddedSkins;
  bool operator==(const Scene&) const = default;
};

// Totals over the whole frame tree, for callers that size their own arrays.
struct SceneCounts {
  size_t frames = 0;  // not counting the root
  size_t meshes = 0;
  size_t vertices = 0;
  size_t faces = 0;
  size_t bones = 0;  // skin-weight sets over all meshes
  size_t morphFrames = 0;
  size_t animations = 0;
};
SceneCounts CountScene(const Scene& scene);

}  // namespace zarvo::models
