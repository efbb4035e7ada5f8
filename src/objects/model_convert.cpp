// Scenes read from model files turned into object records: frame trees, triangle-list meshes
// with their materials, texture names, material groups and bones, and animation sets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "objects/model_loading.h"
#include "objects/module.h"

namespace zarvo::objects {

namespace {

constexpr uint32_t kFvfLit = 0x112;       // position, normal, one texture set
constexpr uint32_t kFvfCoulored = 0x152;  // the same with a diffuse colour
// Marks "no normal" or "no coordinate" in a vertex key.
constexpr uint32_t kNone = 0xFFFFFFFFu;

Matrix ToMatrix(const models::Matrix& m) {
  Matrix out;
  std::memcpy(out.data(), m.m, sizeof m.m);
  return out;
}

// Each channel is clamped to 0..1 and rounded, so 0.5 becomes 128; the result is packed as ARGB.
uint32_t PackColour(const models::ColorRGBA& c) {
  auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Ambient is copied from diffuse; specular and emissive take an alpha of 1.
gfx::Material ToMaterial(const models::Material& m) {
  gfx::Material out;
  out.Diffuse = {m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a};
  out.Ambient = out.Diffuse;
  out.Specular = {m.specular.x, m.specular.y, m.specular.z, 1.0f};
  out.Emissive = {m.emissive.x, m.emissive.y, m.emissive.z, 1.0f};
  out.Power = m.power;
  return out;
}

// Always returns false, so callers can write return Fail(...); with the comma operator, it also
// yields nullptr in functions that return pointers.
bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Checks every index a mesh holds against the arrays it points into.
bool MeshIsConsistent(const models::Mesh& m, std::string* why) {
  // The face sizes must add up to the index count: faces of 3 and 4 corners need 7 indices.
  size_t corners = 0;
  for (uint32_t size : m.faceSizes) corners += size;
  if (corners != m.faceIndices.size()) return Fail(why, "face corners do not match the face sizes");
  for (uint32_t p : m.faceIndices)
    if (p >= m.positions.size()) return Fail(why, "face index beyond the vertices");
  // Index lists are optional. When present, each must have one entry per corner, and every entry
  // must lie within its value array.
  auto perCorner = [&](const std::vector<uint32_t>& indices, size_t available, const char* what) {
    if (indices.empty()) return true;
    if (indices.size() != corners) return Fail(why, std::string(what) + " indices do not match the faces");
    for (uint32_t i : indices)
      if (i >= available) return Fail(why, std::string(what) + " index out of range");
    return true;
  };
  return perCorner(m.normalIndices, m.normals.size(), "normal") &&
         perCorner(m.texCoordIndices, m.texCoords.size(), "texture coordinate");
}

}  // namespace

// The same conversion without recording the source position of each vertex.
std::unique_ptr<MeshRecord> ConvertMesh(const models::Mesh& m, std::string* why) {
  return ConvertMeshTracked(m, why, nullptr);
}

// As ConvertMesh; `from` receives, per vertex made, the position it was made from.
std::unique_ptr<MeshRecord> ConvertMeshTracked(const models::Mesh& m, std::string* why, std::vector<uint32_t>* from) {
  if (!MeshIsConsistent(m, why)) return nullptr;
  const size_t positions = m.positions.size();
  // Per-position data only counts when there is one entry for every position.
  const bool normalsIndexed = !m.normalIndices.empty();
  // Without indices, normals count only when there is at least one per position; fewer means they
  // are treated as absent and computed.
  const bool hasNormals = normalsIndexed || (!m.normals.empty() && m.normals.size() >= positions);
  const bool texIndexed = !m.texCoordIndices.empty();
  const bool hasTex = texIndexed || (!m.texCoords.empty() && m.texCoords.size() >= positions);
  const bool hasColours = !m.vertexColors.empty() && m.vertexColors.size() >= positions;

  // Vertices: each position keeps its own place in file order; a corner that pairs it with
  // another normal or texture coordinate gets a vertex of its own after them.
  using Key = std::tuple<uint32_t, uint32_t, uint32_t>;
  // Keys are (position, normal, coordinate). The first positions.size() vertices stand for the
  // positions, so vertex p comes from position p.
  std::vector<Key> vertices(positions, Key{kNone, kNone, kNone});
  for (size_t p = 0; p < positions; ++p) vertices[p] = {uint32_t(p), kNone, kNone};
  std::vector<bool> placed(positions, false);
  std::map<Key, uint32_t> extra;
  std::vector<uint32_t> cornerVertex(m.faceIndices.size());
  for (size_t c = 0; c < m.faceIndices.size(); ++c) {
    const uint32_t p = m.faceIndices[c];
    const Key key{p, hasNormals ? (normalsIndexed ? m.normalIndices[c] : p) : kNone,
                  hasTex ? (texIndexed ? m.texCoordIndices[c] : p) : kNone};
    // The first corner that uses p claims vertex p; later corners with the same key reuse it. A
    // differing key gets an extra vertex, shared through the map by every corner with that key.
    // With 8 positions, corners pairing position 0 with normals 3 and then 5 use vertices 0 and 8.
    if (!placed[p]) {
      placed[p] = true;
      vertices[p] = key;
      cornerVertex[c] = p;
    } else if (vertices[p] == key) {
      cornerVertex[c] = p;
    } else {
      auto [it, added] = extra.emplace(key, uint32_t(vertices.size()));
      if (added) vertices.push_back(key);
      cornerVertex[c] = it->second;
    }
  }
  // Unused positions keep the normal and texture coordinate of their own index when the file
  // gives them per position.
  for (size_t p = 0; p < positions; ++p)
    if (!placed[p]) vertices[p] = {uint32_t(p), hasNormals && !normalsIndexed ? uint32_t(p) : kNone,
                                   hasTex && !texIndexed ? uint32_t(p) : kNone};
  // Indices are 16 bits wide, which caps the vertices at 65,535.
  if (vertices.size() > 65535) return Fail(why, "mesh has more than 65,535 vertices"), nullptr;

  // Triangles, fanned from each face's first corner, ordered by material (stable).
  const size_t materialCount = std::max<size_t>(m.materials.size(), 1);
  std::vector<std::vector<uint16_t>> byMaterial(materialCount);
  size_t corner = 0;
  for (size_t f = 0; f < m.faceSizes.size(); ++f) {
    const uint32_t size = m.faceSizes[f];
    uint32_t material = f < m.faceMaterials.size() ? m.faceMaterials[f] : 0;
    if (material >= materialCount) material = 0;
    // A face with 4 corners c to c+3 gives (c,c+1,c+2) and (c,c+2,c+3); a face with fewer than 3
    // corners gives none.
    for (uint32_t k = 1; k + 1 < size; ++k)
      for (uint32_t c : {corner, corner + k, corner + k + 1}) byMaterial[material].push_back(uint16_t(cornerVertex[c]));
    corner += size;
  }
  size_t indexCount = 0;
  for (const auto& list : byMaterial) indexCount += list.size();
  if (indexCount > size_t(kMaxIndices)) return Fail(why, "mesh has more than 65,535 indices"), nullptr;

  auto mesh = std::make_unique<MeshRecord>();
  if (!AllocateMesh(*mesh, hasColours ? kFvfCoulored : kFvfLit, int(vertices.size()), int(indexCount)))
    return Fail(why, "mesh allocation failed"), nullptr;

  // Normals the file does not give: area-weighted over the faces at each position.
  std::vector<models::Vec3> madeNormals;
  // The normals are summed per position, so vertices split from the same position share one
  // normal. The cross product's length is twice the triangle's area, which weights each face.
  if (!hasNormals) {
    madeNormals.assign(positions, {});
    for (const auto& list : byMaterial)
      for (size_t t = 0; t + 2 < list.size(); t += 3) {
        const uint32_t a = std::get<0>(vertices[list[t]]), b = std::get<0>(vertices[list[t + 1]]),
                       c = std::get<0>(vertices[list[t + 2]]);
        const models::Vec3 &pa = m.positions[a], &pb = m.positions[b], &pc = m.positions[c];
        const float ux = pb.x - pa.x, uy = pb.y - pa.y, uz = pb.z - pa.z;
        const float vx = pc.x - pa.x, vy = pc.y - pa.y, vz = pc.z - pa.z;
        // Clockwise front faces in a left-handed system: u x v points out of the face.
        const models::Vec3 n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
        for (uint32_t p : {a, b, c}) {
          madeNormals[p].x += n.x;
          madeNormals[p].y += n.y;
          madeNormals[p].z += n.z;
        }
      }
    for (models::Vec3& n : madeNormals) {
      const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      // A position that no triangle touches keeps a zero normal.
      if (length > 0) n = {n.x / length, n.y / length, n.z / length};
    }
  }
  for (size_t v = 0; v < vertices.size(); ++v) {
    const auto [p, n, t] = vertices[v];
    const models::Vec3& pos = m.positions[p];
    const models::Vec3 normal = hasNormals ? (n != kNone ? m.normals[n] : models::Vec3{}) : madeNormals[p];
    const models::Vec2 uv = t != kNone ? m.texCoords[t] : models::Vec2{};
    // Vertices are white when the file gives no colours.
    const uint32_t colour = hasColours ? PackColour(m.vertexColors[p]) : 0xFFFFFFFFu;
    WriteVertex(*mesh, int(v), pos.x, pos.y, pos.z, normal.x, normal.y, normal.z, colour, uv.x, uv.y);
  }
  size_t at = 0;
  // Index lists are laid out one material after another. Groups are made only for more than one
  // material: if material 0 has 36 indices, material 1's group starts at 36.
  for (size_t g = 0; g < byMaterial.size(); ++g) {
    std::copy(byMaterial[g].begin(), byMaterial[g].end(), mesh->indexData.begin() + ptrdiff_t(at));
    if (m.materials.size() > 1) {
      MaterialGroup group;
      const models::Material& source = m.materials[g];
      group.name = source.textureFiles.empty() ? std::string() : source.textureFiles.front();
      group.material = ToMaterial(source);
      group.firstIndex = int32_t(at);
      group.indexCount = int32_t(byMaterial[g].size());
      group.primitiveCount = group.indexCount / 3;
      mesh->materialGroups.push_back(std::move(group));
    }
    at += byMaterial[g].size();
  }
  mesh->useMaterialGroups = mesh->materialGroups.empty() ? 0 : 1;
  // The mesh always gets one texture slot, named from the first material's first texture file when
  // there is one.
  mesh->textures.emplace_back();
  if (!m.materials.empty()) {
    const models::Material& first = m.materials.front();
    mesh->material = ToMaterial(first);
    mesh->useMaterial = 1;
    if (!first.textureFiles.empty()) mesh->textures.front().imageName = first.textureFiles.front();
  }
  // Type 4: a triangle list.
  mesh->primitiveType = 4;
  mesh->drawVertexCount = mesh->vertexCount;
  mesh->drawPrimitiveCount = (indexCount ? int(indexCount) : mesh->vertexCount) / 3;

  // Bones: a position's weight moves every vertex made from it.
  if (!m.skinWeights.empty()) {
    // Every vertex made from a weighted position gets its weight: if position 2 made vertices 2
    // and 9, a weight of 0.5 goes to both.
    std::vector<std::vector<uint32_t>> madeFrom(positions);
    for (size_t v = 0; v < vertices.size(); ++v) madeFrom[std::get<0>(vertices[v])].push_back(uint32_t(v));
    for (const models::SkinWeights& skin : m.skinWeights) {
      BoneRecord bone;
      // Names of kNameLength characters or more are dropped to empty, as KeptName does.
      bone.frameName = skin.boneName.size() < kNameLength ? skin.boneName : std::string();
      bone.offset = ToMatrix(skin.offset);
      // Pairs are read up to the shorter list; positions out of range are skipped.
      const size_t n = std::min(skin.vertices.size(), skin.weights.size());
      for (size_t i = 0; i < n; ++i) {
        if (skin.vertices[i] >= positions) continue;
        for (uint32_t v : madeFrom[skin.vertices[i]]) {
          bone.vertices.push_back(int32_t(v));
          bone.weights.push_back(skin.weights[i]);
        }
      }
      mesh->bones.push_back(std::move(bone));
    }
  }
  if (from) {
    from->resize(vertices.size());
    for (size_t v = 0; v < vertices.size(); ++v) (*from)[v] = std::get<0>(vertices[v]);
  }
  // Bounds are computed last, once every vertex has been written.
  ComputeMeshBounds(*mesh);
  return mesh;
}

namespace {

std::string KeptName(const std::string& name) { return name.size() < kNameLength ? name : std::string(); }

// The vertex-animation frames of a mesh: for every frame, a frame record whose mesh holds the
// converted vertices with that frame's positions and normals.
std::vector<std::unique_ptr<FrameRecord>> MorphFrames(const models::Mesh& source, const MeshRecord& mesh,
                                                     const std::vector<uint32_t>& from) {
  // Each frame copies the whole converted vertex block and then overwrites positions and normals
  // through from. Vertices whose source position lies past the frame's arrays keep the base
  // values.
  std::vector<std::unique_ptr<FrameRecord>> frames;
  if (source.morphFrames.empty()) return frames;
  int t[48];
  VertexComponents(mesh.fvf, t);
  for (const models::MorphFrame& morph : source.morphFrames) {
    auto frame = std::make_unique<FrameRecord>();
    frame->name = KeptName(morph.name);
    auto copy = std::make_unique<MeshRecord>();
    copy->fvf = mesh.fvf;
    copy->vertexSize = mesh.vertexSize;
    copy->vertexCount = mesh.vertexCount;
    copy->vertexData = mesh.vertexData;
    for (size_t v = 0; v < from.size(); ++v) {
      uint8_t* base = copy->vertexData.data() + v * mesh.vertexSize;
      if (from[v] < morph.positions.size()) std::memcpy(base + size_t(t[3]) * 4, &morph.positions[from[v]], 12);
      if (t[10] >= 0 && from[v] < morph.normals.size())
        std::memcpy(base + size_t(t[10]) * 4, &morph.normals[from[v]], 12);
    }
    copy->drawVertexCount = copy->vertexCount;
    frame->mesh = std::move(copy);
    frames.push_back(std::move(frame));
  }
  return frames;
}

// Converts a scene frame (and, as child frames, its meshes after the first).
std::unique_ptr<FrameRecord> ConvertFrame(const models::Frame& source, FrameRecord* parent, std::string* why,
                                          int depth) {
  // Deeper nesting is refused, which bounds the recursion.
  if (depth > 256) return Fail(why, "frames nested too deeply"), nullptr;
  auto frame = std::make_unique<FrameRecord>();
  frame->name = KeptName(source.name);
  frame->parent = parent;
  // Both base and local start from the file's transform.
  frame->base = frame->local = ToMatrix(source.transform);
  std::vector<std::unique_ptr<FrameRecord>> children;
  for (size_t i = 0; i < source.meshes.size(); ++i) {
    std::vector<uint32_t> from;
    auto mesh = ConvertMeshTracked(source.meshes[i], why, &from);
    // Any mesh that fails abandons the whole frame, and the caller gets null with the reason in
    // why.
    if (!mesh) return nullptr;
    auto morphs = MorphFrames(source.meshes[i], *mesh, from);
    StoreVertexAnimation(*mesh, std::move(morphs));
    // The first mesh stays on the frame. Each later mesh goes into a child frame named after that
    // mesh, or after the frame when the mesh has no name.
    if (i == 0) {
      frame->mesh = std::move(mesh);
      continue;
    }
    auto holder = std::make_unique<FrameRecord>();
    holder->name = KeptName(source.meshes[i].name.empty() ? source.name : source.meshes[i].name);
    holder->parent = frame.get();
    holder->mesh = std::move(mesh);
    children.push_back(std::move(holder));
  }
  for (const models::Frame& child : source.children) {
    auto made = ConvertFrame(child, frame.get(), why, depth + 1);
    if (!made) return nullptr;
    children.push_back(std::move(made));
  }
  // Children are chained from the back: with three children, c1 takes c2 as its sibling, c0 takes
  // c1, and the frame's child becomes c0. Mesh holders come before the file's child frames.
  for (size_t i = children.size(); i-- > 1;) children[i - 1]->sibling = std::move(children[i]);
  if (!children.empty()) frame->child = std::move(children.front());
  return frame;
}

}  // namespace

std::unique_ptr<ObjectRecord> ConvertScene(const models::Scene& scene, std::string* why) {
  auto object = std::make_unique<ObjectRecord>();
  // A file of frames only: its top frames are the root and its siblings. Meshes at the top of
  // the file sit in an unnamed root frame above them.
  std::vector<std::unique_ptr<FrameRecord>> tops;
  // With meshes at the top, the root frame itself is converted; otherwise each top frame becomes a
  // root-level sibling.
  if (scene.root.meshes.empty()) {
    for (const models::Frame& top : scene.root.children) {
      auto made = ConvertFrame(top, nullptr, why, 0);
      if (!made) return nullptr;
      tops.push_back(std::move(made));
    }
  } else {
    auto made = ConvertFrame(scene.root, nullptr, why, 0);
    if (!made) return nullptr;
    tops.push_back(std::move(made));
  }
  if (tops.empty()) return Fail(why, "the file holds no frames"), nullptr;
  for (size_t i = tops.size(); i-- > 1;) tops[i - 1]->sibling = std::move(tops[i]);
  object->root = std::move(tops.front());

  // Sets are chained through next in file order, with last as the tail.
  AnimationSet* last = nullptr;
  for (const models::AnimationSet& set : scene.animationSets) {
    auto made = std::make_unique<AnimationSet>();
    made->name = KeptName(set.name);
    for (const models::Animation& animation : set.animations) {
      auto track = std::make_unique<AnimationTrack>();
      track->frameName = KeptName(animation.frameName);
      // A set's length is the longest of its tracks' key spans.
      made->length = std::max(made->length, FillTrackKeys(*track, animation));
      made->tracks.push_back(std::move(track));
    }
    AnimationSet* raw = made.get();
    if (last)
      last->next = std::move(made);
    else
      object->animation = std::move(made);
    last = raw;
  }
  return object;
}

}  // namespace zarvo::objects
