// The ceiling for the 3D benchmark: the same scenes in plain OpenGL 4.5 through SDL2 and epoxy,
// with static buffers made once, one program, one draw per object (per mesh piece for the big
// mesh), per-vertex lighting by one directional light and the texture modulated by it. Skinned
// copies: the model read by assimp, each copy's pose worked out on the CPU from its keys and
// its bone matrices skinned on the GPU.
// Prints "scene N frames seconds fps peak_kB".
#include <SDL.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench3d_common.h"
#include "plain_gl.h"

namespace {

using bench3d::Mat;
using bench3d::Scene;

// The same lighting with up to four bone matrices per vertex (column vectors, as assimp keeps
// them), applied in the model's space before the copy's world transform.
const char* kSkinnedVertexSource = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec4 boneIndex;
layout(location = 4) in vec4 boneWeight;
uniform mat4 worldViewProj;
uniform mat3 world;
uniform vec3 toLight;
uniform float ambient;
uniform mat4 bones[64];
out vec4 colour;
out vec2 texCoord;
void main() {
  mat4 skin = bones[int(boneIndex.x)] * boneWeight.x + bones[int(boneIndex.y)] * boneWeight.y +
              bones[int(boneIndex.z)] * boneWeight.z + bones[int(boneIndex.w)] * boneWeight.w;
  gl_Position = worldViewProj * (skin * vec4(position, 1.0));
  float d = max(dot(normalize(world * (mat3(skin) * normal)), toLight), 0.0);
  colour = vec4(clamp(vec3(ambient + d), 0.0, 1.0), 1.0);
  texCoord = uv;
}
)";

// One mesh's GL buffer names, index count and index type; names stay 0 until Upload sets them.
struct Buffers {
  GLuint vertices = 0, indices = 0;
  GLsizei count = 0;
  GLenum type = GL_UNSIGNED_SHORT;
};

// Makes immutable storage with flags 0, so the data is fixed once uploaded; wide picks 32-bit
// indices, otherwise 16-bit, so 36 indices take 72 bytes narrow or 144 wide.
Buffers Upload(const void* vertices, size_t vertexBytes, const void* indices, size_t indexCount, bool wide) {
  Buffers b;
  glCreateBuffers(1, &b.vertices);
  glCreateBuffers(1, &b.indices);
  glNamedBufferStorage(b.vertices, GLsizeiptr(vertexBytes), vertices, 0);
  glNamedBufferStorage(b.indices, GLsizeiptr(indexCount * (wide ? 4 : 2)), indices, 0);
  b.count = GLsizei(indexCount);
  b.type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  return b;
}

// The same grid, heights and normals as the zarvo terrain, built as one vertex per grid point.
Buffers MakeTerrain(int tiles) {
  std::vector<bench3d::Vertex> v;
  std::vector<uint32_t> idx;
  for (int z = 0; z <= tiles; ++z)
    for (int x = 0; x <= tiles; ++x) {
      const float sx = (bench3d::TerrainHeight(x + 1, z) - bench3d::TerrainHeight(x - 1, z)) / (2 * bench3d::kTileSize);
      const float sz = (bench3d::TerrainHeight(x, z + 1) - bench3d::TerrainHeight(x, z - 1)) / (2 * bench3d::kTileSize);
      const float len = std::sqrt(sx * sx + 1 + sz * sz);
      // The texture coordinates are the grid coordinates, so the texture spans one tile and
      // repeats once per tile under GL's default repeat wrap.
      v.push_back({float(x) * bench3d::kTileSize, bench3d::TerrainHeight(x, z), float(z) * bench3d::kTileSize,
                   -sx / len, 1 / len, -sz / len, float(x), float(z)});
    }
  // Vertices are stored z-major, tiles + 1 per row.
  const uint32_t row = uint32_t(tiles + 1);
  for (int z = 0; z < tiles; ++z)
    for (int x = 0; x < tiles; ++x) {
      // a and b are a cell's corners at x and x + 1, while c and d are the same two corners one
      // row on in z: tiles 2 gives row 3, and cell (1, 0) gives a 1, b 2, c 4, d 5.
      const uint32_t a = uint32_t(z) * row + uint32_t(x), b = a + 1, c = a + row, d = c + 1;
      // Clockwise seen from above (left-handed, Y up): a c b, b c d.
      for (uint32_t i : {a, c, b, b, c, d}) idx.push_back(i);
    }
  // Always 32-bit indices, because (tiles + 1) squared passes 65,535 once tiles exceeds 255.
  return Upload(v.data(), v.size() * sizeof(bench3d::Vertex), idx.data(), idx.size(), true);
}

// One skinned model: its vertex and index buffers, the nodes it animates and its bones.
class SkinnedModel {
 public:
  // Fails unless the scene has a mesh and an animation; only the first mesh and the first
  // animation are used.
  bool Load(const char* file) {
    scene_ = importer_.ReadFile(file, aiProcess_ConvertToLeftHanded | aiProcess_Triangulate |
                                          aiProcess_JoinIdenticalVertices | aiProcess_LimitBoneWeights);
    if (!scene_ || scene_->mNumMeshes == 0 || scene_->mNumAnimations == 0) return false;
    const aiMesh& mesh = *scene_->mMeshes[0];
    // 64 is the length of the shader's bones array, so every bone index must fit it.
    if (mesh.mNumBones > 64 || !mesh.HasNormals() || !mesh.HasTextureCoords(0)) return false;
    struct SkinVertex {
      float x, y, z, nx, ny, nz, u, v, bone[4], weight[4];
    };
    std::vector<SkinVertex> vertices(mesh.mNumVertices);
    for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
      const aiVector3D& p = mesh.mVertices[i];
      const aiVector3D& n = mesh.mNormals[i];
      const aiVector3D& t = mesh.mTextureCoords[0][i];
      // Bone slots and weights start at zero, so unused slots add bone 0 with weight 0.
      vertices[i] = {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y, {}, {}};
    }
    // used[v] counts the slots filled for vertex v; weights beyond the fourth, or for out-of-range
    // vertex ids, are skipped.
    std::vector<int> used(mesh.mNumVertices, 0);
    for (unsigned b = 0; b < mesh.mNumBones; ++b) {
      const aiBone& bone = *mesh.mBones[b];
      // Bone b keeps the same index in bones_, in palette_ and in the indices stored in the
      // vertices.
      bones_.push_back({FindNode(scene_->mRootNode, bone.mName), bone.mOffsetMatrix});
      for (unsigned w = 0; w < bone.mNumWeights; ++w) {
        const unsigned v = bone.mWeights[w].mVertexId;
        if (v >= mesh.mNumVertices || used[v] == 4) continue;
        // Stored as float because attribute 3 is read as float and cast to int in the shader.
        vertices[v].bone[used[v]] = float(b);
        vertices[v].weight[used[v]++] = bone.mWeights[w].mWeight;
      }
    }
    std::vector<uint32_t> indices;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
      for (unsigned k = 0; k < mesh.mFaces[f].mNumIndices; ++k) indices.push_back(mesh.mFaces[f].mIndices[k]);
    buffers_ = Upload(vertices.data(), vertices.size() * sizeof(SkinVertex), indices.data(), indices.size(), true);
    stride_ = sizeof(SkinVertex);
    const aiAnimation& animation = *scene_->mAnimations[0];
    for (unsigned c = 0; c < animation.mNumChannels; ++c)
      channels_[FindNode(scene_->mRootNode, animation.mChannels[c]->mNodeName)] = animation.mChannels[c];
    // Inverted once here, so every Pose can remove the root's own transform.
    rootInverse_ = scene_->mRootNode->mTransformation;
    rootInverse_.Inverse();
    palette_.resize(bones_.size());
    return true;
  }

  const Buffers& buffers() const { return buffers_; }
  GLsizei stride() const { return stride_; }

  // The bone matrices at a time (in ticks) of the first animation.
  const std::vector<aiMatrix4x4>& Pose(double ticks) {
    globals_.clear();
    Walk(scene_->mRootNode, aiMatrix4x4(), ticks);
    // The offset takes a vertex from mesh space into the bone's space, the global puts it back
    // posed, and the root inverse cancels the root node's transform.
    for (size_t b = 0; b < bones_.size(); ++b) palette_[b] = rootInverse_ * globals_[bones_[b].node] * bones_[b].offset;
    return palette_;
  }

 private:
  struct Bone {
    const aiNode* node;
    aiMatrix4x4 offset;
  };

  // Depth-first by name; returns nullptr when no node matches.
  static const aiNode* FindNode(const aiNode* n, const aiString& name) {
    if (n->mName == name) return n;
    for (unsigned i = 0; i < n->mNumChildren; ++i)
      if (const aiNode* found = FindNode(n->mChildren[i], name)) return found;
    return nullptr;
  }

  template <typename Key>
  static size_t KeyBefore(const Key* keys, unsigned count, double t) {
    const Key* after = std::upper_bound(keys, keys + count, t, [](double v, const Key& k) { return v < k.mTime; });
    return after == keys ? 0 : size_t(after - keys - 1);
  }
  template <typename Key>
  static float Fraction(const Key* keys, unsigned count, size_t i, double t) {
    // Zero at the last key, so nothing past it is read; keys at 10 and 20 with t 15 give 0.5, and
    // a t before the first key gives a negative result, which callers treat as no blend.
    if (i + 1 >= count) return 0.0f;
    const double span = keys[i + 1].mTime - keys[i].mTime;
    return span > 0 ? float((t - keys[i].mTime) / span) : 0.0f;
  }
  // Returns the fallback when the channel has no keys of this kind.
  static aiVector3D Sample(const aiVectorKey* keys, unsigned count, double t, aiVector3D fallback) {
    if (count == 0) return fallback;
    const size_t i = KeyBefore(keys, count, t);
    const float f = Fraction(keys, count, i, t);
    return f > 0 ? keys[i].mValue + (keys[i + 1].mValue - keys[i].mValue) * f : keys[i].mValue;
  }

  // Nodes without a channel keep their static transform; a channel without rotation keys keeps the
  // identity rotation.
  aiMatrix4x4 Local(const aiNode* node, double t) const {
    const auto it = channels_.find(node);
    if (it == channels_.end()) return node->mTransformation;
    const aiNodeAnim& c = *it->second;
    aiQuaternion rotation;
    if (c.mNumRotationKeys > 0) {
      const size_t i = KeyBefore(c.mRotationKeys, c.mNumRotationKeys, t);
      const float f = Fraction(c.mRotationKeys, c.mNumRotationKeys, i, t);
      rotation = c.mRotationKeys[i].mValue;
      if (f > 0) aiQuaternion::Interpolate(rotation, c.mRotationKeys[i].mValue, c.mRotationKeys[i + 1].mValue, f);
    }
    const aiVector3D scale = Sample(c.mScalingKeys, c.mNumScalingKeys, t, aiVector3D(1, 1, 1));
    const aiVector3D position = Sample(c.mPositionKeys, c.mNumPositionKeys, t, aiVector3D());
    // Scaling each column gives rotation times scale, and the translation goes in the fourth
    // column, as assimp's column vectors need.
    aiMatrix4x4 m(aiMatrix4x4(rotation.GetMatrix()));
    for (int r = 0; r < 3; ++r) {
      m[r][0] *= scale.x, m[r][1] *= scale.y, m[r][2] *= scale.z;
    }
    m.a4 = position.x, m.b4 = position.y, m.c4 = position.z;
    return m;
  }

  // Parents are visited before children, so each node's global transform is ready before its
  // children's are built.
  void Walk(const aiNode* node, const aiMatrix4x4& parent, double t) {
    const aiMatrix4x4 global = parent * Local(node, t);
    globals_[node] = global;
    for (unsigned i = 0; i < node->mNumChildren; ++i) Walk(node->mChildren[i], global, t);
  }

  // Owns the imported scene: scene_ and every node and channel pointer stay valid only as long as
  // this importer exists.
  Assimp::Importer importer_;
  const aiScene* scene_ = nullptr;
  Buffers buffers_;
  GLsizei stride_ = 0;
  std::vector<Bone> bones_;
  std::map<const aiNode*, const aiNodeAnim*> channels_;
  std::map<const aiNode*, aiMatrix4x4> globals_;
  std::vector<aiMatrix4x4> palette_;
  aiMatrix4x4 rootInverse_;
};

}  // namespace

int main(int argc, char** argv) {
  const bench3d::Options o = bench3d::ParseOptions(argc, argv);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  // Set before the window and context exist, so the context is created with them.
  bench::gl::SetCoreContextAttributes();
  SDL_Window* window = SDL_CreateWindow("bench3d gl", 0, 0, bench3d::kWidth, bench3d::kHeight, SDL_WINDOW_OPENGL);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  // Swap interval 0 turns vsync off, so buffer swaps do not wait for the display.
  SDL_GL_SetSwapInterval(0);

  // Only the skinned scene uses the bone shader; the other scenes use the plain lit one.
  const GLuint program = bench::gl::LinkTextured(o.scene == Scene::kSkinned ? kSkinnedVertexSource : bench::gl::kLitVertexSource);
  if (!program) {
    std::fprintf(stderr, "shader link failed\n");
    return 1;
  }
  glUseProgram(program);
  const GLint wvpAt = glGetUniformLocation(program, "worldViewProj");
  const GLint worldAt = glGetUniformLocation(program, "world");
  // In the non-skinned program this location is -1, and it is used only in the skinned branch.
  const GLint bonesAt = glGetUniformLocation(program, "bones");
  // toLight is the light direction reversed and made unit length, so the shader's dot with the
  // normal is the diffuse term.
  const float ll = std::sqrt(bench3d::kLightX * bench3d::kLightX + bench3d::kLightY * bench3d::kLightY +
                             bench3d::kLightZ * bench3d::kLightZ);
  glUniform3f(glGetUniformLocation(program, "toLight"), -bench3d::kLightX / ll, -bench3d::kLightY / ll,
              -bench3d::kLightZ / ll);
  glUniform1f(glGetUniformLocation(program, "ambient"), bench3d::kAmbient);

  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  // Seven mip levels are allocated here and filled by glGenerateTextureMipmap below.
  glTextureStorage2D(texture, 7, GL_RGBA8, bench3d::kTextureSize, bench3d::kTextureSize);
  const std::vector<uint8_t> texels = bench3d::MakeTexture();
  glTextureSubImage2D(texture, 0, 0, 0, bench3d::kTextureSize, bench3d::kTextureSize, GL_RGBA, GL_UNSIGNED_BYTE,
                      texels.data());
  glGenerateTextureMipmap(texture);
  glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTextureUnit(0, texture);

  const GLuint vao = bench::gl::MakeVertexArray();
  // Replaced by SkinVertex's size in the skinned scene.
  GLsizei stride = sizeof(bench3d::Vertex);

  std::vector<Buffers> meshes;
  SkinnedModel model;
  if (o.scene == Scene::kBoxes) {
    const bench3d::MeshData box = bench3d::MakeBox();
    meshes.push_back(Upload(box.vertices.data(), box.vertices.size() * sizeof(bench3d::Vertex), box.indices.data(),
                            box.indices.size(), false));
  } else if (o.scene == Scene::kMesh) {
    const int pieces = bench3d::PieceCount(o.count);
    for (int p = 0; p < pieces; ++p) {
      const bench3d::MeshData m = bench3d::MakePiece(p, pieces);
      meshes.push_back(Upload(m.vertices.data(), m.vertices.size() * sizeof(bench3d::Vertex), m.indices.data(),
                              m.indices.size(), false));
    }
  } else if (o.scene == Scene::kSkinned) {
    if (!model.Load(bench3d::kSkinnedModel)) {
      std::fprintf(stderr, "assimp: %s not loaded as a skinned model\n", bench3d::kSkinnedModel);
      return 1;
    }
    meshes.push_back(model.buffers());
    stride = model.stride();
    // Attributes 3 and 4 read bone indices and weights at bytes 32 and 48 of SkinVertex, after its
    // eight position, normal and UV floats, from the same binding 0.
    for (GLuint a = 3; a < 5; ++a) {
      glEnableVertexArrayAttrib(vao, a);
      glVertexArrayAttribBinding(vao, a, 0);
      glVertexArrayAttribFormat(vao, a, 4, GL_FLOAT, GL_FALSE, 32 + (a - 3) * 16);
    }
  } else {
    meshes.push_back(MakeTerrain(o.count));
  }

  // Direct3D's conventions: depth 0..1 and clockwise front faces (both APIs put clip-space Y up,
  // so the left-handed matrices draw the same picture).
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  // Depth testing and clockwise front-face culling, set up once for every frame.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glClearColor(16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f);
  glViewport(0, 0, bench3d::kWidth, bench3d::kHeight);
  // Same field of view, near plane and far plane as the zarvo program.
  const Mat proj = bench3d::Perspective(bench3d::kFieldOfView, float(bench3d::kWidth) / float(bench3d::kHeight), 1.0f,
                                  o.scene == Scene::kTerrain ? bench3d::kTerrainFar : 1000.0f);

  auto frameAt = [&](int frame) {
    float eye[3], at[3];
    if (o.scene == Scene::kBoxes) bench3d::BoxCamera(o.count, frame, eye, at);
    else if (o.scene == Scene::kMesh) bench3d::MeshCamera(frame, eye, at);
    else if (o.scene == Scene::kSkinned) bench3d::SkinnedCamera(o.count, frame, eye, at);
    else bench3d::TerrainCamera(o.count, frame, eye, at);
    // Matrices multiply left to right as world, view, projection, the order draw also uses.
    const Mat viewProj = bench3d::Multiply(bench3d::LookAt(eye, at), proj);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto draw = [&](const Buffers& b, const Mat& world) {
      const Mat wvp = bench3d::Multiply(world, viewProj);
      glUniformMatrix4fv(wvpAt, 1, GL_FALSE, wvp.m);
      // The upper-left 3 x 3 of world, skipping the fourth element of each of the first three
      // rows.
      const float w3[9] = {world.m[0], world.m[1], world.m[2], world.m[4], world.m[5],
                           world.m[6], world.m[8], world.m[9], world.m[10]};
      glUniformMatrix3fv(worldAt, 1, GL_FALSE, w3);
      // Each draw rebinds its own buffers to binding 0, so mesh pieces and copies can share one
      // VAO.
      glVertexArrayVertexBuffer(vao, 0, b.vertices, 0, stride);
      glVertexArrayElementBuffer(vao, b.indices);
      glDrawElements(GL_TRIANGLES, b.count, b.type, nullptr);
    };
    if (o.scene == Scene::kBoxes) {
      for (int i = 0; i < o.count; ++i) {
        float x, y, z, ax, ay, az;
        bench3d::BoxPosition(i, o.count, &x, &y, &z);
        bench3d::BoxAngles(i, frame, &ax, &ay, &az);
        draw(meshes[0], bench3d::RotateTranslate(ax, ay, az, x, y, z));
      }
    } else if (o.scene == Scene::kSkinned) {
      for (int i = 0; i < o.count; ++i) {
        float x, y, z;
        bench3d::SkinnedPosition(i, o.count, &x, &y, &z);
        const std::vector<aiMatrix4x4>& pose = model.Pose(bench3d::SkinnedTicks(i, frame));
        // Transposed on upload, since aiMatrix4x4 keeps its translation in a4, b4 and c4; pose has
        // one matrix per bone, at most 64.
        glUniformMatrix4fv(bonesAt, GLsizei(pose.size()), GL_TRUE, &pose[0].a1);
        draw(meshes[0], bench3d::RotateTranslate(0, 0, 0, x, y, z));
      }
    } else {
      // The mesh and the terrain use the identity world; the mesh draws once per piece.
      for (const Buffers& b : meshes) draw(b, bench3d::Identity());
    }
    SDL_GL_SwapWindow(window);
    // Events are drained so the window stays serviced; none of them stops the run.
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
  };

  int frame = 0;
  for (; frame < o.warmup; ++frame) frameAt(frame);
  // Finishing before the clock starts keeps warm-up GPU work out of the timing, and finishing
  // after the loop counts the work still queued.
  glFinish();
  const auto start = bench3d::Clock::now();
  for (int done = 0; done < o.frames; ++done, ++frame) frameAt(frame);
  glFinish();
  const auto end = bench3d::Clock::now();
  // No loop here can end early, so the frame count passed to Report is always o.frames.
  bench3d::Report(o, o.frames, start, end);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
