// X files: the body is parsed into a generic tree of data objects (templates are skipped;
// references kept in place), then the data objects we know are read from that tree. Values of
// every object are kept as one flat list of numbers plus its strings, which is how the text and
// binary encodings agree.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <set>

#include "platform/models/model_files.h"
#include "platform/models/xfile_tokens.h"

namespace zarvo::models {

namespace {

using xfile::Lexer;
using xfile::Tok;
using xfile::Token;

// Nesting deeper than this is refused (it would only serve to exhaust the stack).
constexpr int kMaxDepth = 128;

struct XError {
  std::string why;
};
[[noreturn]] void Fail(std::string why) { throw XError{std::move(why)}; }

// The numbers of one data object at four bytes apiece (a mesh's numbers are most of a file):
// whole numbers that fit a dword are kept exactly, as counts and indices need them; every other
// value is only ever read as a float, so it is kept as one.
class Numbers {
 public:
  void Add(double v) {
    const bool whole = v >= 0 && v <= 4294967295.0 && v == std::floor(v);
    uint32_t word;
    if (whole) {
      word = uint32_t(v);
    } else {
      const float f = float(v);
      std::memcpy(&word, &f, 4);
    }
    words_.push_back(word);
    whole_.push_back(whole);
  }
  // Gives back what growing by doubling left unused.
  void Trim() {
    words_.shrink_to_fit();
    whole_.shrink_to_fit();
  }
  void Release() {
    words_ = {};
    whole_ = {};
  }
  size_t size() const { return words_.size(); }
  bool Whole(size_t i) const { return whole_[i]; }
  uint32_t Word(size_t i) const { return words_[i]; }
  float Float(size_t i) const {
    if (whole_[i]) return float(words_[i]);
    float f;
    std::memcpy(&f, &words_[i], 4);
    return f;
  }

 private:
  std::vector<uint32_t> words_;
  std::vector<bool> whole_;
};

struct Node {
  std::string type;
  std::string name;
  bool reference = false;
  Numbers numbers;
  std::vector<std::string> strings;
  std::vector<Node> children;
};

bool SameName(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  }
  return true;
}

class Parser {
 public:
  explicit Parser(Lexer& lexer) : lexer_(lexer) {}

  void ParseFile(std::vector<Node>& top) {
    for (;;) {
      Token t = Take();
      switch (t.kind) {
        case Tok::End:
          return;
        case Tok::Template:
          SkipTemplate();
          break;
        case Tok::Separator:
          break;
        case Tok::Name: {
          Node n;
          n.type = std::move(t.text);
          ParseObject(n, 0);
          top.push_back(std::move(n));
          break;
        }
        case Tok::OBrace: {
          Node ignored;
          ParseReference(ignored);
          break;
        }
        default:
          Fail("unexpected token outside a data object");
      }
    }
  }

 private:
  Token Take() {
    Token t;
    if (ahead_) {
      t = std::move(*ahead_);
      ahead_.reset();
    } else {
      t = lexer_.Next();
    }
    if (t.kind == Tok::Error) Fail(lexer_.error());
    return t;
  }

  void SkipTemplate() {
    // A template's body has no nested braces: name, then { ... }.
    bool open = false;
    for (;;) {
      const Token t = Take();
      if (t.kind == Tok::End) Fail("unterminated template");
      if (t.kind == Tok::OBrace) {
        if (open) Fail("brace inside a template");
        open = true;
      } else if (t.kind == Tok::CBrace) {
        if (!open) Fail("template without a body");
        return;
      }
    }
  }

  // After the opening brace of a reference: a name and/or a GUID, then the closing brace.
  void ParseReference(Node& ref) {
    ref.reference = true;
    Token t = Take();
    if (t.kind == Tok::Name) {
      ref.name = std::move(t.text);
      t = Take();
    }
    if (t.kind == Tok::Guid) t = Take();
    if (t.kind != Tok::CBrace) Fail("bad reference");
  }

  // After the type name: an optional object name, then the body in braces.
  void ParseObject(Node& node, int depth) {
    if (depth > kMaxDepth) Fail("data objects nested too deeply");
    Token t = Take();
    if (t.kind == Tok::Name) {
      node.name = std::move(t.text);
      t = Take();
    }
    if (t.kind != Tok::OBrace) Fail("expected { after " + node.type);
    for (;;) {
      t = Take();
      switch (t.kind) {
        case Tok::CBrace:
          node.numbers.Trim();
          return;
        case Tok::End:
          Fail("file ends inside " + node.type);
        case Tok::Guid:
        case Tok::Separator:
          break;
        case Tok::Number:
          node.numbers.Add(t.number);
          break;
        case Tok::String:
          node.strings.push_back(std::move(t.text));
          break;
        case Tok::OBrace: {
          Node ref;
          ParseReference(ref);
          node.children.push_back(std::move(ref));
          break;
        }
        case Tok::Name: {
          Node child;
          child.type = std::move(t.text);
          ParseObject(child, depth + 1);
          node.children.push_back(std::move(child));
          break;
        }
        default:
          Fail("unexpected token in " + node.type);
      }
    }
  }

  Lexer& lexer_;
  std::optional<Token> ahead_;
};

// Reads an object's numbers in order, checking each count against what is left.
class Values {
 public:
  explicit Values(const Node& n) : node_(n), v_(n.numbers) {}

  float F() {
    Need();
    return v_.Float(i_++);
  }
  uint32_t U() {
    Need();
    if (!v_.Whole(i_)) Fail(node_.type + " has a bad count or index");
    return v_.Word(i_++);
  }
  size_t Left() const { return v_.size() - i_; }
  // A count of items that take at least `each` values apiece.
  uint32_t Count(size_t each) {
    const uint32_t c = U();
    if (uint64_t(c) * each > v_.size() - i_) Fail(node_.type + " count exceeds its data");
    return c;
  }
  uint32_t Index(size_t limit) {
    const uint32_t x = U();
    if (x >= limit) Fail(node_.type + " index out of range");
    return x;
  }
  Vec3 V3() {
    Vec3 r;
    r.x = F();
    r.y = F();
    r.z = F();
    return r;
  }
  Matrix M() {
    Matrix m;
    for (float& f : m.m) f = F();
    return m;
  }

 private:
  void Need() const {
    if (i_ >= v_.size()) Fail(node_.type + " has too few values");
  }

  const Node& node_;
  const Numbers& v_;
  size_t i_ = 0;
};

struct Names {
  std::map<std::string, const Node*> materials;
  std::map<std::string, const Node*> meshes;
  // Names that references use: the objects so named may be read more than once.
  std::set<std::string> referenced;
  // Numbers taken into meshes so far: a small file that references one large mesh from many
  // frames must not multiply it without end.
  mutable size_t budget = kMaxModelBytes / 4;
};

void CollectNames(const Node& n, Names& names) {
  if (n.reference && !n.name.empty()) names.referenced.insert(n.name);
  if (!n.reference && !n.name.empty()) {
    if (SameName(n.type, "Material")) names.materials.emplace(n.name, &n);
    if (SameName(n.type, "Mesh")) names.meshes.emplace(n.name, &n);
  }
  for (const Node& c : n.children) CollectNames(c, names);
}

Material ReadMaterial(const Node& n) {
  Material m;
  m.name = n.name;
  Values v(n);
  m.diffuse = ColorRGBA{v.F(), v.F(), v.F(), v.F()};
  m.power = v.F();
  m.specular = v.V3();
  m.emissive = v.V3();
  for (const Node& c : n.children) {
    if (!c.reference && SameName(c.type, "TextureFilename")) {
      if (c.strings.empty()) Fail("TextureFilename without a name");
      m.textureFiles.push_back(c.strings[0]);
    }
  }
  return m;
}

// Dwords per vertex-declaration element type; 0 for types we do not know.
uint32_t DeclTypeDwords(uint32_t type) {
  static constexpr uint8_t kDwords[] = {1, 2, 3, 4, 1, 1, 1, 2, 1, 1, 2, 1, 2, 1, 1, 1, 2};
  return type < sizeof(kDwords) ? kDwords[type] : 0;
}

float DwordFloat(uint32_t d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

void ReadDeclData(const Node& n, Mesh& mesh) {
  Values v(n);
  const uint32_t ne = v.Count(4);
  uint32_t stride = 0;
  mesh.declaration.clear();
  for (uint32_t i = 0; i < ne; ++i) {
    VertexElement e{v.U(), v.U(), v.U(), v.U()};
    const uint32_t d = DeclTypeDwords(e.type);
    if (d == 0) Fail("DeclData element of unknown type");
    stride += d;
    mesh.declaration.push_back(e);
  }
  const uint32_t nd = v.Count(1);
  const size_t nv = mesh.positions.size();
  if (uint64_t(stride) * nv != nd) Fail("DeclData size does not match the vertices");
  mesh.declarationData.resize(nd);
  for (uint32_t& d : mesh.declarationData) d = v.U();
  // Take the common elements into the mesh's own arrays where the file gave none otherwise.
  uint32_t offset = 0;
  for (const VertexElement& e : mesh.declaration) {
    const uint32_t* at = mesh.declarationData.data() + offset;
    if (e.usage == 3 && e.type == 2 && mesh.normals.empty()) {  // NORMAL, FLOAT3
      mesh.normals.resize(nv);
      for (size_t i = 0; i < nv; ++i) {
        const uint32_t* p = at + i * stride;
        mesh.normals[i] = Vec3{DwordFloat(p[0]), DwordFloat(p[1]), DwordFloat(p[2])};
      }
      mesh.normalIndices.clear();
    } else if (e.usage == 5 && e.usageIndex == 0 && e.type == 1 && mesh.texCoords.empty()) {  // TEXCOORD0, FLOAT2
      mesh.texCoords.resize(nv);
      for (size_t i = 0; i < nv; ++i) {
        const uint32_t* p = at + i * stride;
        mesh.texCoords[i] = Vec2{DwordFloat(p[0]), DwordFloat(p[1])};
      }
    } else if (e.usage == 10 && e.usageIndex == 0 && e.type == 4 && mesh.vertexColors.empty()) {  // COLOR0
      mesh.vertexColors.resize(nv);
      for (size_t i = 0; i < nv; ++i) {
        const uint32_t c = at[i * stride];
        mesh.vertexColors[i] = ColorRGBA{float((c >> 16) & 255) / 255.f, float((c >> 8) & 255) / 255.f,
                                         float(c & 255) / 255.f, float(c >> 24) / 255.f};
      }
    }
    offset += DeclTypeDwords(e.type);
  }
}

Mesh ReadMesh(const Node& n, const Names& names) {
  if (n.numbers.size() > names.budget) Fail("meshes too large");
  names.budget -= n.numbers.size();
  Mesh mesh;
  mesh.name = n.name;
  Values v(n);
  const uint32_t nv = v.Count(3);
  mesh.positions.resize(nv);
  for (Vec3& p : mesh.positions) p = v.V3();
  const uint32_t nf = v.Count(1);
  mesh.faceSizes.resize(nf);
  // Room for triangles; other polygons grow it.
  const size_t triangleCorners = std::min(size_t(nf) * 3, v.Left());
  mesh.faceIndices.reserve(triangleCorners);
  for (uint32_t f = 0; f < nf; ++f) {
    const uint32_t c = v.Count(1);
    mesh.faceSizes[f] = c;
    for (uint32_t k = 0; k < c; ++k) mesh.faceIndices.push_back(v.Index(nv));
  }
  for (const Node& c : n.children) {
    if (c.reference) continue;
    Values cv(c);
    if (SameName(c.type, "MeshNormals")) {
      const uint32_t nn = cv.Count(3);
      mesh.normals.resize(nn);
      for (Vec3& p : mesh.normals) p = cv.V3();
      const uint32_t nfn = cv.Count(1);
      mesh.normalIndices = {};
      if (nfn == 0 && nn == nv) continue;  // one normal per position
      if (nfn != nf) Fail("MeshNormals face count differs from the mesh's");
      mesh.normalIndices.reserve(mesh.faceIndices.size());
      for (uint32_t f = 0; f < nf; ++f) {
        if (cv.Count(1) != mesh.faceSizes[f]) Fail("MeshNormals face differs in size from the mesh's");
        for (uint32_t k = 0; k < mesh.faceSizes[f]; ++k) mesh.normalIndices.push_back(cv.Index(nn));
      }
      if (nn == nv && mesh.normalIndices == mesh.faceIndices) mesh.normalIndices = {};
    } else if (SameName(c.type, "MeshTextureCoords")) {
      const uint32_t nt = cv.Count(2);
      if (nt != nv) Fail("MeshTextureCoords count differs from the vertex count");
      mesh.texCoords.resize(nt);
      for (Vec2& t : mesh.texCoords) t = Vec2{cv.F(), cv.F()};
    } else if (SameName(c.type, "MeshVertexColors")) {
      const uint32_t nc = cv.Count(5);
      mesh.vertexColors.assign(nv, ColorRGBA{});
      for (uint32_t i = 0; i < nc; ++i) {
        const uint32_t at = cv.Index(nv);
        mesh.vertexColors[at] = ColorRGBA{cv.F(), cv.F(), cv.F(), cv.F()};
      }
    } else if (SameName(c.type, "MeshMaterialList")) {
      const uint32_t nm = cv.U();
      const uint32_t ni = cv.Count(1);
      mesh.faceMaterials.clear();
      for (uint32_t i = 0; i < ni; ++i) mesh.faceMaterials.push_back(cv.Index(std::max<uint32_t>(nm, 1)));
      // Fewer indices than faces: the last one holds for the rest.
      if (nf > 0) mesh.faceMaterials.resize(nf, mesh.faceMaterials.empty() ? 0 : mesh.faceMaterials.back());
      mesh.materials.clear();
      for (const Node& m : c.children) {
        if (m.reference) {
          const auto it = names.materials.find(m.name);
          if (it == names.materials.end()) Fail("MeshMaterialList names an unknown material \"" + m.name + "\"");
          mesh.materials.push_back(ReadMaterial(*it->second));
        } else if (SameName(m.type, "Material")) {
          mesh.materials.push_back(ReadMaterial(m));
        }
      }
      // Materials declared but not listed are padded only as far as a face uses them: the
      // declared count alone is the file's word and may be absurd.
      uint32_t used = 0;
      for (uint32_t m : mesh.faceMaterials) used = std::max(used, m + 1);
      if (mesh.materials.size() < std::min(nm, used)) mesh.materials.resize(std::min(nm, used));
    } else if (SameName(c.type, "SkinWeights")) {
      SkinWeights s;
      if (c.strings.empty()) Fail("SkinWeights without a bone name");
      s.boneName = c.strings[0];
      const uint32_t nw = cv.Count(2);
      s.vertices.resize(nw);
      for (uint32_t& x : s.vertices) x = cv.Index(nv);
      s.weights.resize(nw);
      for (float& w : s.weights) w = cv.F();
      s.offset = cv.M();
      mesh.skinWeights.push_back(std::move(s));
    } else if (SameName(c.type, "DeclData")) {
      ReadDeclData(c, mesh);
    }
  }
  return mesh;
}

// A mesh read in place, whose numbers are then given back unless a reference may read it
// again: the file's numbers and the meshes made of them are not held whole at the same time.
Mesh ReadMeshOnce(Node& n, const Names& names) {
  Mesh mesh = ReadMesh(n, names);
  if (!n.name.empty() && names.referenced.count(n.name)) return mesh;
  n.numbers.Release();
  // Its data objects are read through the mesh alone; a material may be named from elsewhere.
  for (Node& c : n.children)
    if (!c.reference && !SameName(c.type, "Material")) c.numbers.Release();
  return mesh;
}

void ReadFrame(Node& n, const Names& names, Frame& frame) {
  frame.name = n.name;
  for (Node& c : n.children) {
    if (c.reference) {
      const auto it = names.meshes.find(c.name);
      if (it != names.meshes.end()) frame.meshes.push_back(ReadMesh(*it->second, names));
    } else if (SameName(c.type, "FrameTransformMatrix")) {
      Values v(c);
      frame.transform = v.M();
    } else if (SameName(c.type, "Mesh")) {
      frame.meshes.push_back(ReadMeshOnce(c, names));
    } else if (SameName(c.type, "Frame")) {
      frame.children.emplace_back();
      ReadFrame(c, names, frame.children.back());
    }
  }
}

Animation ReadAnimation(const Node& n) {
  Animation a;
  a.name = n.name;
  for (const Node& c : n.children) {
    if (c.reference) {
      if (a.frameName.empty()) a.frameName = c.name;
      continue;
    }
    Values v(c);
    if (SameName(c.type, "AnimationOptions")) {
      a.closed = v.U() == 0;
      a.splinePositions = v.U() == 1;
    } else if (SameName(c.type, "AnimationKey")) {
      const uint32_t type = v.U();
      const uint32_t nk = v.Count(2);
      const uint32_t want = type == 0 ? 4 : type == 1 || type == 2 ? 3 : type == 3 || type == 4 ? 16 : 0;
      if (want == 0) Fail("AnimationKey of unknown type");
      for (uint32_t k = 0; k < nk; ++k) {
        const uint32_t time = v.U();
        if (v.U() != want) Fail("AnimationKey value count does not fit its type");
        switch (type) {
          case 0: {
            const float w = v.F(), x = v.F(), y = v.F(), z = v.F();
            a.rotationKeys.push_back({time, Quaternion{w, -x, -y, -z}});
            break;
          }
          case 1:
            a.scaleKeys.push_back({time, v.V3()});
            break;
          case 2:
            a.positionKeys.push_back({time, v.V3()});
            break;
          default:
            a.matrixKeys.push_back({time, v.M()});
            break;
        }
      }
    }
  }
  return a;
}

void ReadScene(std::vector<Node>& top, Scene& scene) {
  Names names;
  for (const Node& n : top) CollectNames(n, names);
  AnimationSet loose;
  for (Node& n : top) {
    if (n.reference) continue;
    if (SameName(n.type, "Frame")) {
      scene.root.children.emplace_back();
      ReadFrame(n, names, scene.root.children.back());
    } else if (SameName(n.type, "Mesh")) {
      scene.root.meshes.push_back(ReadMeshOnce(n, names));
    } else if (SameName(n.type, "AnimationSet")) {
      AnimationSet set;
      set.name = n.name;
      for (const Node& c : n.children) {
        if (!c.reference && SameName(c.type, "Animation")) set.animations.push_back(ReadAnimation(c));
      }
      scene.animationSets.push_back(std::move(set));
    } else if (SameName(n.type, "Animation")) {
      loose.animations.push_back(ReadAnimation(n));
    } else if (SameName(n.type, "AnimTicksPerSecond")) {
      Values v(n);
      scene.ticksPerSecond = v.U();
    }
  }
  if (!loose.animations.empty()) scene.animationSets.push_back(std::move(loose));
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// MSZIP: after the header, the whole file's size (dword), then blocks of: uncompressed size
// (word), compressed size (word, counting the "CK" that follows), "CK", raw deflate data that
// may refer back into the previous block's output.
void Inflate(std::span<const uint8_t> data, std::vector<uint8_t>& out) {
  if (data.size() < 4) Fail("compressed X file without a size");
  size_t pos = 4;
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) Fail("zlib failed to start");
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};
  while (pos < data.size()) {
    if (data.size() - pos < 4) Fail("truncated compressed block");
    const uint32_t plain = Le16(&data[pos]);
    const uint32_t packed = Le16(&data[pos + 2]);
    pos += 4;
    if (packed < 2 || data.size() - pos < packed) Fail("truncated compressed block");
    if (data[pos] != 'C' || data[pos + 1] != 'K') Fail("compressed block without its signature");
    if (out.size() + plain > kMaxModelBytes) Fail("decompressed X file too large");
    const size_t start = out.size();
    if (inflateReset(&z) != Z_OK) Fail("zlib reset failed");
    if (start > 0) {
      const size_t dict = std::min<size_t>(start, 32768);
      if (inflateSetDictionary(&z, out.data() + start - dict, uInt(dict)) != Z_OK) Fail("zlib dictionary refused");
    }
    out.resize(start + plain);
    z.next_in = const_cast<Bytef*>(&data[pos + 2]);
    z.avail_in = packed - 2;
    z.next_out = out.data() + start;
    z.avail_out = plain;
    const int r = inflate(&z, Z_FINISH);
    if (r != Z_STREAM_END || z.avail_out != 0) Fail("damaged compressed block");
    pos += packed;
  }
}

// `owner`, when given, holds `data` and is emptied once the body is parsed. `text`, when given,
// reads the body of a text file that `data` holds the header of.
ModelResult ReadX(std::span<const uint8_t> data, std::vector<uint8_t>* owner, xfile::TextReader* text, Scene& out,
                  std::string* why) {
  auto refuse = [why](ModelResult r, std::string text) {
    if (why) *why = std::move(text);
    return r;
  };
  if (data.size() < 16 || std::memcmp(data.data(), "xof ", 4) != 0)
    return refuse(ModelResult::InvalidData, "not an X file");
  const std::string format(reinterpret_cast<const char*>(&data[8]), 4);
  const std::string floats(reinterpret_cast<const char*>(&data[12]), 4);
  int floatBytes;
  if (floats == "0032") {
    floatBytes = 4;
  } else if (floats == "0064") {
    floatBytes = 8;
  } else {
    return refuse(ModelResult::InvalidData, "bad float size in the X file header");
  }
  bool binary;
  bool compressed = false;
  if (format == "txt ") {
    binary = false;
  } else if (format == "bin ") {
    binary = true;
  } else if (format == "tzip" || format == "bzip") {
    binary = format == "bzip";
    compressed = true;
  } else {
    return refuse(ModelResult::Unsupported, "unknown X file encoding \"" + format + "\"");
  }
  if (text && format != "txt ") return refuse(ModelResult::InvalidData, "not a text X file");
  try {
    std::vector<uint8_t> plain;
    std::span<const uint8_t> body = data.subspan(16);
    if (compressed) {
      Inflate(body, plain);
      body = plain;
    }
    Lexer lexer = text ? Lexer(std::move(*text)) : Lexer(body, binary, floatBytes);
    std::vector<Node> top;
    Parser(lexer).ParseFile(top);
    plain = {};
    if (owner) *owner = {};
    Scene scene;
    ReadScene(top, scene);
    out = std::move(scene);
    return ModelResult::Ok;
  } catch (const XError& e) {
    return refuse(ModelResult::InvalidData, e.why);
  } catch (const std::bad_alloc&) {
    return refuse(ModelResult::TooLarge, "out of memory");
  }
}

}  // namespace

ModelResult ReadXFile(std::span<const uint8_t> data, Scene& out, std::string* why) {
  return ReadX(data, nullptr, nullptr, out, why);
}

ModelResult ReadXFileTaking(std::vector<uint8_t>&& data, Scene& out, std::string* why) {
  return ReadX(data, &data, nullptr, out, why);
}

ModelResult LoadXFile(const std::string& path, Scene& out, std::string* why) {
  ModelFileStream file;
  ModelResult r = file.Open(path);
  std::vector<uint8_t> bytes(std::min<size_t>(file.size(), 16));
  if (r == ModelResult::Ok && file.Read(bytes.data(), bytes.size()) != bytes.size()) r = ModelResult::InvalidData;
  if (r != ModelResult::Ok) {
    if (why) *why = ModelResultText(r);
    return r;
  }
  // Text, the usual encoding of large files, is parsed as it is read.
  if (bytes.size() == 16 && std::memcmp(bytes.data() + 8, "txt ", 4) == 0) {
    xfile::TextReader text = [&file](uint8_t* to, size_t max) { return file.Read(to, max); };
    return ReadX(bytes, nullptr, &text, out, why);
  }
  const size_t head = bytes.size();
  bytes.resize(file.size());
  if (file.Read(bytes.data() + head, bytes.size() - head) != bytes.size() - head) {
    if (why) *why = ModelResultText(ModelResult::InvalidData);
    return ModelResult::InvalidData;
  }
  return ReadXFileTaking(std::move(bytes), out, why);
}

}  // namespace zarvo::models
