// 3DS files through assimp: the node hierarchy, meshes with their materials and texture
// names, bones and the keyframer's tracks, turned left-handed (Direct3D's convention: z into
// the screen, clockwise front faces, v down the picture) into a Scene.
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <memory>
#include <new>

#include "platform/dynload/shared_library.h"
#include "platform/models/model_files.h"

namespace zarvo::models {

namespace {

// assimp's C interface, from the library opened when the first 3DS file is read.
struct Assimp {
  // Each pointer has the type of the assimp function it stands for, so calls through it are
  // checked against assimp's own declarations; all stay null until Library binds them.
  decltype(&::aiImportFileFromMemory) importFromMemory = nullptr;
  decltype(&::aiReleaseImport) releaseImport = nullptr;
  decltype(&::aiGetErrorString) errorString = nullptr;
  decltype(&::aiGetMaterialString) materialString = nullptr;
  decltype(&::aiGetMaterialColor) materialColor = nullptr;
  decltype(&::aiGetMaterialFloatArray) materialFloats = nullptr;
  decltype(&::aiGetMaterialTextureCount) textureCount = nullptr;
  decltype(&::aiGetMaterialTexture) texture = nullptr;
};

// The bound functions, or null with the reason in *why.
const Assimp* Library(std::string* why) {
  // Kept beside api so that the reason for a failed load is still there on every later call,
  // because the lambda below runs only once.
  static std::string failure;
  // A function-local static is initialised on the first call only, so the library is opened and
  // bound at most once per process; a failure is cached too and never retried.
  static const Assimp* const api = []() -> const Assimp* {
    static Assimp a;
    void* library = dynload::Open(ZARVO_ASSIMP_SONAME, &failure);
    // The && chain stops at the first step that fails, leaving that step's reason in failure; api
    // is non-null only when all eight functions were bound.
    const bool ok = library && dynload::Bind(library, "aiImportFileFromMemory", &a.importFromMemory, &failure) &&
                    dynload::Bind(library, "aiReleaseImport", &a.releaseImport, &failure) &&
                    dynload::Bind(library, "aiGetErrorString", &a.errorString, &failure) &&
                    dynload::Bind(library, "aiGetMaterialString", &a.materialString, &failure) &&
                    dynload::Bind(library, "aiGetMaterialColor", &a.materialColor, &failure) &&
                    dynload::Bind(library, "aiGetMaterialFloatArray", &a.materialFloats, &failure) &&
                    dynload::Bind(library, "aiGetMaterialTextureCount", &a.textureCount, &failure) &&
                    dynload::Bind(library, "aiGetMaterialTexture", &a.texture, &failure);
    return ok ? &a : nullptr;
  }();
  // why is written on every failing call, not only the first, from the cached reason.
  if (!api && why) *why = "3DS files need assimp: " + failure;
  return api;
}

// assimp's matrices act on column vectors; ours on row vectors.
Matrix FromAssimp(const aiMatrix4x4& a) {
  Matrix m;
  const float* rows[4] = {a[0], a[1], a[2], a[3]};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[c * 4 + r] = rows[r][c];
  return m;
}

// Uses the stored length instead of stopping at a NUL, so the whole aiString is kept.
std::string Name(const aiString& s) { return std::string(s.C_Str(), s.length); }

// Turns a key time into whole ticks: negatives, zero and NaN (for which t > 0 is false) give 0,
// values from 4294967295 up give the largest uint32_t, and the rest round half away from zero, so
// 2.5 becomes 3.
uint32_t KeyTime(double t) {
  if (!(t > 0)) return 0;
  return t >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(std::lround(t));
}

// Fills only what assimp reports; any property that is missing or fails to read keeps the
// Material's default.
Material ConvertMaterial(const Assimp& ai, const aiMaterial& in) {
  Material m;
  aiString name;
  if (ai.materialString(&in, AI_MATKEY_NAME, &name) == AI_SUCCESS) m.name = Name(name);
  aiColor4D colour;
  if (ai.materialColor(&in, AI_MATKEY_COLOR_DIFFUSE, &colour) == AI_SUCCESS)
    m.diffuse = {colour.r, colour.g, colour.b, colour.a};
  // count is both the room in value and, on return, how many floats were written, so a property
  // holding more than one float is ignored.
  ai_real value = 1;
  unsigned int count = 1;
  // Opacity replaces the alpha taken from the diffuse colour.
  if (ai.materialFloats(&in, AI_MATKEY_OPACITY, &value, &count) == AI_SUCCESS && count == 1) m.diffuse.a = float(value);
  if (ai.materialColor(&in, AI_MATKEY_COLOR_SPECULAR, &colour) == AI_SUCCESS) m.specular = {colour.r, colour.g, colour.b};
  if (ai.materialColor(&in, AI_MATKEY_COLOR_EMISSIVE, &colour) == AI_SUCCESS) m.emissive = {colour.r, colour.g, colour.b};
  // Reset because the opacity call may have changed count.
  count = 1;
  if (ai.materialFloats(&in, AI_MATKEY_SHININESS, &value, &count) == AI_SUCCESS && count == 1) m.power = float(value);
  aiString file;
  // Only the first diffuse texture is kept; the trailing null arguments ask for none of the
  // mapping details.
  if (ai.textureCount(&in, aiTextureType_DIFFUSE) > 0 &&
      ai.texture(&in, aiTextureType_DIFFUSE, 0, &file, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == AI_SUCCESS)
    m.textureFiles.push_back(Name(file));
  return m;
}

// Each vertex stream is copied only when assimp has it, so normals, texCoords and vertexColors are
// either empty or one per position; only the first texture coordinate set and the first colour set
// are read.
Mesh ConvertMesh(const Assimp& ai, const aiMesh& in, const aiScene& scene) {
  Mesh m;
  m.name = Name(in.mName);
  m.positions.reserve(in.mNumVertices);
  for (unsigned v = 0; v < in.mNumVertices; ++v) m.positions.push_back({in.mVertices[v].x, in.mVertices[v].y, in.mVertices[v].z});
  if (in.mNormals)
    for (unsigned v = 0; v < in.mNumVertices; ++v) m.normals.push_back({in.mNormals[v].x, in.mNormals[v].y, in.mNormals[v].z});
  if (in.mTextureCoords[0])
    for (unsigned v = 0; v < in.mNumVertices; ++v) m.texCoords.push_back({in.mTextureCoords[0][v].x, in.mTextureCoords[0][v].y});
  if (in.mColors[0])
    for (unsigned v = 0; v < in.mNumVertices; ++v) {
      const aiColor4D& c = in.mColors[0][v];
      m.vertexColors.push_back({c.r, c.g, c.b, c.a});
    }
  // faceSizes and faceIndices stay in step: faceSizes[i] says how many of the following indices
  // belong to face i.
  for (unsigned f = 0; f < in.mNumFaces; ++f) {
    const aiFace& face = in.mFaces[f];
    if (face.mNumIndices < 3) continue;  // points and lines draw nothing in a triangle list
    m.faceSizes.push_back(face.mNumIndices);
    for (unsigned k = 0; k < face.mNumIndices; ++k) m.faceIndices.push_back(face.mIndices[k]);
  }
  // A material index outside the scene's list, or a null entry, leaves the mesh without a material
  // instead of failing.
  if (in.mMaterialIndex < scene.mNumMaterials && scene.mMaterials[in.mMaterialIndex])
    m.materials.push_back(ConvertMaterial(ai, *scene.mMaterials[in.mMaterialIndex]));
  // Each bone becomes one SkinWeights with parallel vertices and weights lists, in assimp's order.
  for (unsigned b = 0; b < in.mNumBones; ++b) {
    const aiBone& bone = *in.mBones[b];
    SkinWeights w;
    w.boneName = Name(bone.mName);
    w.offset = FromAssimp(bone.mOffsetMatrix);
    for (unsigned i = 0; i < bone.mNumWeights; ++i) {
      w.vertices.push_back(bone.mWeights[i].mVertexId);
      w.weights.push_back(bone.mWeights[i].mWeight);
    }
    m.skinWeights.push_back(std::move(w));
  }
  return m;
}

// Fills out in place and recurses into the children; returns false, with out partly filled, when
// nesting passes 256 levels, a mesh index is out of range or null, or a child is null.
bool ConvertNode(const Assimp& ai, const aiNode& node, const aiScene& scene, Frame& out, int depth) {
  if (depth > 256) return false;
  out.name = Name(node.mName);
  out.transform = FromAssimp(node.mTransformation);
  for (unsigned i = 0; i < node.mNumMeshes; ++i) {
    const unsigned index = node.mMeshes[i];
    if (index >= scene.mNumMeshes || !scene.mMeshes[index]) return false;
    // A mesh used by several nodes is converted again for each of them.
    out.meshes.push_back(ConvertMesh(ai, *scene.mMeshes[index], scene));
  }
  // The children are sized first so that each recursive call writes straight into its own slot.
  out.children.resize(node.mNumChildren);
  for (unsigned i = 0; i < node.mNumChildren; ++i)
    if (!node.mChildren[i] || !ConvertNode(ai, *node.mChildren[i], scene, out.children[i], depth + 1)) return false;
  return true;
}

// One Animation per channel, each carrying the set's name and the name of the node it drives.
AnimationSet ConvertAnimation(const aiAnimation& in) {
  AnimationSet set;
  set.name = Name(in.mName);
  for (unsigned c = 0; c < in.mNumChannels; ++c) {
    const aiNodeAnim& channel = *in.mChannels[c];
    Animation a;
    a.name = set.name;
    a.frameName = Name(channel.mNodeName);
    for (unsigned k = 0; k < channel.mNumPositionKeys; ++k) {
      const aiVectorKey& key = channel.mPositionKeys[k];
      a.positionKeys.push_back({KeyTime(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z}});
    }
    for (unsigned k = 0; k < channel.mNumRotationKeys; ++k) {
      const aiQuatKey& key = channel.mRotationKeys[k];
      // Stored as (w, -x, -y, -z), the conjugate, which for a unit quaternion is the inverse
      // rotation, in step with the transpose that FromAssimp makes of matrices.
      a.rotationKeys.push_back({KeyTime(key.mTime), {key.mValue.w, -key.mValue.x, -key.mValue.y, -key.mValue.z}});
    }
    for (unsigned k = 0; k < channel.mNumScalingKeys; ++k) {
      const aiVectorKey& key = channel.mScalingKeys[k];
      a.scaleKeys.push_back({KeyTime(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z}});
    }
    set.animations.push_back(std::move(a));
  }
  return set;
}

}  // namespace

// out is cleared first, so on any failure the caller gets an empty Scene; the result is built in a
// local Scene and moved in only on success.
ModelResult Read3ds(std::span<const uint8_t> data, Scene& out, std::string* why) {
  out = Scene{};
  if (data.size() > kMaxModelBytes) return ModelResult::TooLarge;
  // A 3DS file starts with its main chunk, 0x4D4D; anything else is not one (assimp would
  // otherwise try every format it knows on the bytes).
  if (data.size() < 6 || data[0] != 0x4D || data[1] != 0x4D) {
    if (why) *why = "not a 3DS file";
    return ModelResult::InvalidData;
  }
  // The library is loaded only after the cheap checks, so files refused early never need assimp.
  const Assimp* ai = Library(why);
  if (!ai) return ModelResult::InvalidData;
  try {
    auto release = [ai](const aiScene* s) { ai->releaseImport(s); };
    // The deleter calls assimp's release on every way out of the try block, a thrown bad_alloc
    // included. The size cast cannot truncate, because data is at most kMaxModelBytes, and "3ds"
    // is the format hint passed to assimp.
    std::unique_ptr<const aiScene, decltype(release)> owned(
        ai->importFromMemory(reinterpret_cast<const char*>(data.data()), unsigned(data.size()),
                             aiProcess_ConvertToLeftHanded | aiProcess_Triangulate, "3ds"),
        release);
    const aiScene* scene = owned.get();
    // A scene that assimp flags as incomplete is refused, just like a missing scene or one with no
    // root node.
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
      if (why) *why = std::string("3DS file not read: ") + ai->errorString();
      return ModelResult::InvalidData;
    }
    Scene s;
    // assimp's root node becomes the only child of the Scene's root.
    s.root.children.resize(1);
    if (!ConvertNode(*ai, *scene->mRootNode, *scene, s.root.children[0], 0)) {
      if (why) *why = "3DS node hierarchy damaged";
      return ModelResult::InvalidData;
    }
    for (unsigned a = 0; a < scene->mNumAnimations; ++a) {
      if (!scene->mAnimations[a]) continue;
      s.animationSets.push_back(ConvertAnimation(*scene->mAnimations[a]));
      const double ticks = scene->mAnimations[a]->mTicksPerSecond;
      // ticksPerSecond comes from the first animation whose rate is above 0 and below 1e9; later
      // rates are ignored, and when no rate qualifies the Scene's default stays.
      if (!s.ticksPerSecond && ticks > 0 && ticks < 1e9) s.ticksPerSecond = uint32_t(std::lround(ticks));
    }
    out = std::move(s);
    return ModelResult::Ok;
  } catch (const std::bad_alloc&) {
    if (why) *why = "3DS file too large to read";
    return ModelResult::TooLarge;
  }
}

}  // namespace zarvo::models
