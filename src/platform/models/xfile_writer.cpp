// Text X files: the standard templates' data objects, without template declarations (readers
// know the standard ones).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/models/model_files.h"

namespace zarvo::models {

namespace {

// Lets unique_ptr close the file on every return path of SaveXText.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Appends the text of a scene to a string the caller owns, so that string must outlive the Writer.
// Each Write method nests its children one level deeper than itself.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  // One space per level: depth 2 with "}" gives "  }\n".
  void Line(int depth, const std::string& text) {
    out_.append(size_t(depth), ' ');
    out_ += text;
    out_ += '\n';
  }
  // The shortest text that reads back as the same float.
  static std::string Num(float f) {
    if (!std::isfinite(f)) f = 0;  // a text X file has no way to spell these
    char buf[32];
    // to_chars with no format gives the shortest form that reads back exactly, so 0.1f becomes
    // "0.1" rather than a long decimal.
    const auto r = std::to_chars(buf, buf + sizeof(buf), f);
    return std::string(buf, r.ptr);
  }
  static std::string Num(uint32_t u) { return std::to_string(u); }

  // An identifier our reader (and others) read back as one name: letters, digits, '_', '-', '.'
  // only, and not something that reads as a number.
  static std::string Ident(const std::string& name) {
    // "left arm" becomes "left_arm", and "1.5" becomes "_1.5", which the lexer would otherwise
    // read as a number. An empty name stays empty, and Open then writes no name at all.
    std::string s = name;
    for (char& c : s) {
      const unsigned char u = static_cast<unsigned char>(c);
      if (!(std::isalnum(u) || c == '_' || c == '-' || c == '.')) c = '_';
    }
    if (!s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-' || s[0] == '.' || s[0] == '+'))
      s.insert(s.begin(), '_');
    return s;
  }
  static std::string Open(const char* type, const std::string& name) {
    return name.empty() ? std::string(type) + " {" : std::string(type) + " " + Ident(name) + " {";
  }
  // The lexer ends a string at the next '"' and knows no escapes, so double quotes inside become
  // single quotes: a"b is written as "a'b".
  static std::string Quote(const std::string& text) {
    std::string s = text;
    std::replace(s.begin(), s.end(), '"', '\'');
    return "\"" + s + "\"";
  }

  // Every item but the last gets a comma, and the last gets `last`: items "1;" and "2;" with ";"
  // give the lines "1;," and "2;;". An empty list writes nothing, so callers add a lone ";" to
  // close it.
  void Values(int depth, const std::vector<std::string>& items, const char* last) {
    for (size_t i = 0; i < items.size(); ++i) Line(depth, items[i] + (i + 1 < items.size() ? "," : last));
  }

  // Sixteen floats on one line, comma-separated, with `end` after the last.
  void MatrixValues(int depth, const Matrix& m, const char* end) {
    std::string s;
    for (int i = 0; i < 16; ++i) s += Num(m.m[i]) + (i < 15 ? "," : end);
    Line(depth, s);
  }

  // Writes the face count, then one entry per face as its size and its indices, such as "3;0,1,2;"
  // for a triangle. Indices are taken in order from a running offset, so indices must hold at
  // least the sum of sizes.
  void FaceList(int depth, const std::vector<uint32_t>& sizes, const std::vector<uint32_t>& indices) {
    Line(depth, Num(uint32_t(sizes.size())) + ";");
    std::vector<std::string> faces;
    size_t at = 0;
    for (uint32_t n : sizes) {
      std::string f = Num(n) + ";";
      for (uint32_t k = 0; k < n; ++k) f += Num(indices[at + k]) + (k + 1 < n ? "," : ";");
      at += n;
      faces.push_back(std::move(f));
    }
    Values(depth, faces, ";");
    if (faces.empty()) Line(depth, ";");
  }

  // Writes diffuse RGBA, power, specular RGB and emissive RGB in that order, each colour group
  // ended by ";;", then one TextureFilename child per texture file.
  void WriteMaterial(int depth, const Material& m) {
    Line(depth, Open("Material", m.name));
    const ColorRGBA& d = m.diffuse;
    Line(depth + 1, Num(d.r) + ";" + Num(d.g) + ";" + Num(d.b) + ";" + Num(d.a) + ";;");
    Line(depth + 1, Num(m.power) + ";");
    Line(depth + 1, Num(m.specular.x) + ";" + Num(m.specular.y) + ";" + Num(m.specular.z) + ";;");
    Line(depth + 1, Num(m.emissive.x) + ";" + Num(m.emissive.y) + ";" + Num(m.emissive.z) + ";;");
    for (const std::string& t : m.textureFiles) {
      Line(depth + 1, "TextureFilename {");
      Line(depth + 2, Quote(t) + ";");
      Line(depth + 1, "}");
    }
    Line(depth, "}");
  }

  // Positions and faces are always written, even when empty. Normals, texture coordinates,
  // colours, materials, skin and declaration follow only when their data is present.
  void WriteMesh(int depth, const Mesh& m) {
    Line(depth, Open("Mesh", m.name));
    const int d = depth + 1;
    const uint32_t nv = uint32_t(m.positions.size());
    Line(d, Num(nv) + ";");
    std::vector<std::string> items;
    for (const Vec3& p : m.positions) items.push_back(Num(p.x) + ";" + Num(p.y) + ";" + Num(p.z) + ";");
    Values(d, items, ";");
    if (items.empty()) Line(d, ";");
    FaceList(d, m.faceSizes, m.faceIndices);

    if (!m.normals.empty()) {
      Line(d, "MeshNormals {");
      Line(d + 1, Num(uint32_t(m.normals.size())) + ";");
      items.clear();
      for (const Vec3& n : m.normals) items.push_back(Num(n.x) + ";" + Num(n.y) + ";" + Num(n.z) + ";");
      Values(d + 1, items, ";");
      // Normal faces share the mesh's face sizes. With no normalIndices the position indices are
      // reused, which fits one normal per position.
      FaceList(d + 1, m.faceSizes, m.normalIndices.empty() ? m.faceIndices : m.normalIndices);
      Line(d, "}");
    }
    if (!m.texCoords.empty()) {
      Line(d, "MeshTextureCoords {");
      Line(d + 1, Num(uint32_t(m.texCoords.size())) + ";");
      items.clear();
      for (const Vec2& t : m.texCoords) items.push_back(Num(t.x) + ";" + Num(t.y) + ";");
      Values(d + 1, items, ";");
      Line(d, "}");
    }
    if (!m.vertexColors.empty()) {
      Line(d, "MeshVertexColors {");
      Line(d + 1, Num(uint32_t(m.vertexColors.size())) + ";");
      items.clear();
      for (size_t i = 0; i < m.vertexColors.size(); ++i) {
        const ColorRGBA& c = m.vertexColors[i];
        // Each colour is written with its own vertex index i in front.
        items.push_back(Num(uint32_t(i)) + ";" + Num(c.r) + ";" + Num(c.g) + ";" + Num(c.b) + ";" + Num(c.a) + ";;");
      }
      Values(d + 1, items, ";");
      Line(d, "}");
    }
    if (!m.materials.empty()) {
      Line(d, "MeshMaterialList {");
      Line(d + 1, Num(uint32_t(m.materials.size())) + ";");
      // The per-face list is padded with material 0, or cut, so that it has exactly one entry per
      // face.
      std::vector<uint32_t> faceMaterials = m.faceMaterials;
      faceMaterials.resize(m.faceSizes.size(), 0);
      Line(d + 1, Num(uint32_t(faceMaterials.size())) + ";");
      items.clear();
      for (uint32_t x : faceMaterials) items.push_back(Num(x));
      Values(d + 1, items, ";");
      if (items.empty()) Line(d + 1, ";");
      for (const Material& mat : m.materials) WriteMaterial(d + 1, mat);
      Line(d, "}");
    }
    if (!m.skinWeights.empty()) {
      // Most bones on one vertex and on one face, as the header wants them.
      std::map<uint32_t, uint32_t> perVertex;
      for (const SkinWeights& s : m.skinWeights) {
        for (uint32_t v : s.vertices) ++perVertex[v];
      }
      uint32_t maxVertex = 0;
      for (const auto& [v, n] : perVertex) maxVertex = std::max(maxVertex, n);
      uint32_t maxFace = 0;
      size_t at = 0;
      // For each face, counts the bones whose vertex list holds any of the face's vertices. The
      // work grows with faces times bones times their vertex counts.
      for (uint32_t n : m.faceSizes) {
        uint32_t bones = 0;
        for (const SkinWeights& s : m.skinWeights) {
          const bool touches = std::any_of(
              m.faceIndices.begin() + long(at), m.faceIndices.begin() + long(at + n),
              [&](uint32_t v) { return std::find(s.vertices.begin(), s.vertices.end(), v) != s.vertices.end(); });
          if (touches) ++bones;
        }
        maxFace = std::max(maxFace, bones);
        at += n;
      }
      Line(d, "XSkinMeshHeader {");
      Line(d + 1, Num(maxVertex) + ";");
      Line(d + 1, Num(maxFace) + ";");
      Line(d + 1, Num(uint32_t(m.skinWeights.size())) + ";");
      Line(d, "}");
      // Each bone writes its name, vertex count, vertex indices, weights and offset matrix; the
      // weights line has no count of its own before it.
      for (const SkinWeights& s : m.skinWeights) {
        Line(d, "SkinWeights {");
        Line(d + 1, Quote(s.boneName) + ";");
        Line(d + 1, Num(uint32_t(s.vertices.size())) + ";");
        items.clear();
        for (uint32_t v : s.vertices) items.push_back(Num(v));
        Values(d + 1, items, ";");
        items.clear();
        for (float w : s.weights) items.push_back(Num(w));
        Values(d + 1, items, ";");
        MatrixValues(d + 1, s.offset, ";;");
        Line(d, "}");
      }
    }
    // Writes the elements as type, method, usage and usage index, then the count and the words of
    // the raw vertex data.
    if (!m.declaration.empty()) {
      Line(d, "DeclData {");
      Line(d + 1, Num(uint32_t(m.declaration.size())) + ";");
      items.clear();
      for (const VertexElement& e : m.declaration)
        items.push_back(Num(e.type) + ";" + Num(e.method) + ";" + Num(e.usage) + ";" + Num(e.usageIndex) + ";");
      Values(d + 1, items, ";");
      Line(d + 1, Num(uint32_t(m.declarationData.size())) + ";");
      items.clear();
      for (uint32_t x : m.declarationData) items.push_back(Num(x));
      Values(d + 1, items, ";");
      if (items.empty()) Line(d + 1, ";");
      Line(d, "}");
    }
    Line(depth, "}");
  }

  // The transform comes first, then meshes, then child frames, each child one level deeper through
  // recursion.
  void WriteFrame(int depth, const Frame& f) {
    Line(depth, Open("Frame", f.name));
    Line(depth + 1, "FrameTransformMatrix {");
    MatrixValues(depth + 2, f.transform, ";;");
    Line(depth + 1, "}");
    for (const Mesh& m : f.meshes) WriteMesh(depth + 1, m);
    for (const Frame& c : f.children) WriteFrame(depth + 1, c);
    Line(depth, "}");
  }

  // Writes nothing when there are no keys. Otherwise it writes the key type, the key count and one
  // "time;count;values;;" line per key, where count is the number of values each key holds.
  template <typename T, typename F>
  void Keys(int depth, uint32_t type, const std::vector<TimedKey<T>>& keys, uint32_t count, F&& values) {
    if (keys.empty()) return;
    Line(depth, "AnimationKey {");
    Line(depth + 1, Num(type) + ";");
    Line(depth + 1, Num(uint32_t(keys.size())) + ";");
    std::vector<std::string> items;
    for (const TimedKey<T>& k : keys) items.push_back(Num(k.time) + ";" + Num(count) + ";" + values(k.value) + ";;");
    Values(depth + 1, items, ";");
    Line(depth, "}");
  }

  void WriteAnimation(int depth, const Animation& a) {
    Line(depth, Open("Animation", a.name));
    // The animated frame is named by reference, in braces.
    if (!a.frameName.empty()) Line(depth + 1, "{ " + Ident(a.frameName) + " }");
    auto v3 = [](const Vec3& v) { return Num(v.x) + "," + Num(v.y) + "," + Num(v.z); };
    Keys(depth + 1, 0, a.rotationKeys, 4,
         [](const Quaternion& q) { return Num(q.w) + "," + Num(-q.x) + "," + Num(-q.y) + "," + Num(-q.z); });
    // The key type codes written here are 0 for rotation, 1 for scale, 2 for position and 4 for
    // matrix.
    Keys(depth + 1, 1, a.scaleKeys, 3, v3);
    Keys(depth + 1, 2, a.positionKeys, 3, v3);
    Keys(depth + 1, 4, a.matrixKeys, 16, [](const Matrix& m) {
      std::string s;
      for (int i = 0; i < 16; ++i) s += Num(m.m[i]) + (i < 15 ? "," : "");
      return s;
    });
    // Options are written only when they differ from closed, linear animation. The first value is
    // 0 for closed and 1 for open.
    if (!a.closed || a.splinePositions) {
      Line(depth + 1, "AnimationOptions {");
      Line(depth + 2, std::string(a.closed ? "0" : "1") + ";");
      Line(depth + 2, std::string(a.splinePositions ? "1" : "0") + ";");
      Line(depth + 1, "}");
    }
    Line(depth, "}");
  }

 private:
  std::string& out_;
};

}  // namespace

// Walks every frame first, without recursion, and refuses a scene whose meshes use texCoordIndices
// before anything is written. out is replaced only on success.
ModelResult WriteXText(const Scene& scene, std::string& out) {
  std::vector<const Frame*> todo{&scene.root};
  while (!todo.empty()) {
    const Frame* f = todo.back();
    todo.pop_back();
    for (const Mesh& m : f->meshes) {
      if (!m.texCoordIndices.empty()) return ModelResult::Unsupported;
    }
    for (const Frame& c : f->children) todo.push_back(&c);
  }
  // The text is built in a local string and moved into out only at the end.
  std::string text = "xof 0303txt 0032\n";
  Writer w(text);
  // A rate of zero leaves the block out.
  if (scene.ticksPerSecond != 0) {
    w.Line(0, "AnimTicksPerSecond {");
    w.Line(1, Writer::Num(scene.ticksPerSecond) + ";");
    w.Line(0, "}");
  }
  // The root's own matrix and name have no place in the file: its meshes and frames stand at
  // the top.
  for (const Mesh& m : scene.root.meshes) w.WriteMesh(0, m);
  for (const Frame& f : scene.root.children) w.WriteFrame(0, f);
  // Animation sets come after all frames, each holding its animations one level in.
  for (const AnimationSet& s : scene.animationSets) {
    w.Line(0, Writer::Open("AnimationSet", s.name));
    for (const Animation& a : s.animations) w.WriteAnimation(1, a);
    w.Line(0, "}");
  }
  out = std::move(text);
  return ModelResult::Ok;
}

ModelResult SaveXText(const std::string& path, const Scene& scene) {
  std::string text;
  const ModelResult r = WriteXText(scene, text);
  if (r != ModelResult::Ok) return r;
  // Opened in binary mode so the "\n" line ends are written unchanged.
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  // Any failure to open is reported as NotFound.
  if (!f) return ModelResult::NotFound;
  if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) return ModelResult::InvalidData;
  // The pointer is released before fclose so the deleter does not close the file a second time. A
  // failed close can mean buffered data was lost, so it reports InvalidData.
  if (std::fclose(f.release()) != 0) return ModelResult::InvalidData;
  return ModelResult::Ok;
}

}  // namespace zarvo::models
