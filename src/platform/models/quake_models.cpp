// MD2, MD3 and MDL: meshes whose animation is a complete set of vertex positions per frame.
// Every frame is kept. MD2 and MDL store a normal only as an index into a table that is not
// part of the file, so their normals are worked out from each frame's faces instead.
#include <cmath>
#include <cstring>
#include <new>

#include "platform/models/model_files.h"

namespace zarvo::models {

namespace {

// Carries a failure reason out of the parsers; Guard turns it into InvalidData.
struct QError {
  std::string why;
};
[[noreturn]] void Fail(std::string why) { throw QError{std::move(why)}; }

// A read-only view of the file whose accessors do no bounds checks of their own, so each read must
// lie in a range that an earlier Need call accepted.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> d) : d_(d) {}
  size_t size() const { return d_.size(); }
  // Fails unless `count` items of `each` bytes fit at `offset`.
  void Need(int64_t offset, int64_t count, int64_t each, const char* what) const {
    if (offset < 0 || count < 0 || each < 0) Fail(std::string(what) + ": negative offset or count");
    // Worked in 64 bits: offset 100, count 3 and each 12 give end 136, which is refused on a
    // 120-byte file; count 0 passes at any offset up to the size.
    const uint64_t end = uint64_t(offset) + uint64_t(count) * uint64_t(each);
    // A count above the data size is refused outright when items take bytes, since such a count
    // could never fit.
    if (uint64_t(offset) > d_.size() || end > d_.size() || (each && uint64_t(count) > d_.size()))
      Fail(std::string(what) + " reach beyond the end of the file");
  }
  int32_t I32(size_t at) const {
    uint32_t v;
    // memcpy allows any alignment of at.
    std::memcpy(&v, &d_[at], 4);
    return int32_t(v);
  }
  // Assembled low byte first, whatever the host's byte order.
  int16_t I16(size_t at) const { return int16_t(uint16_t(d_[at] | d_[at + 1] << 8)); }
  float F32(size_t at) const {
    float f;
    std::memcpy(&f, &d_[at], 4);
    return f;
  }
  uint8_t U8(size_t at) const { return d_[at]; }
  const uint8_t* Ptr(size_t at) const { return &d_[at]; }
  // A fixed-size field of text, cut at its first NUL.
  std::string Text(size_t at, size_t length) const {
    const char* p = reinterpret_cast<const char*>(&d_[at]);
    // A field with no NUL yields all length bytes.
    return std::string(p, strnlen(p, length));
  }

 private:
  std::span<const uint8_t> d_;
};

Vec3 Sub(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Area-weighted vertex normals of triangles, turned so that they point away from the
// frame's centre on the whole (the formats do not fix a winding we could rely on).
std::vector<Vec3> TriangleNormals(const std::vector<Vec3>& pos, const std::vector<uint32_t>& tris) {
  std::vector<Vec3> n(pos.size());
  // Each triangle adds its unnormalised face normal, whose length is twice the triangle's area, to
  // its three corners; vertices in no triangle keep a zero normal. Indices must already be in
  // range, as the readers check.
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    const Vec3 a = pos[tris[t]], b = pos[tris[t + 1]], c = pos[tris[t + 2]];
    const Vec3 f = Cross(Sub(b, a), Sub(c, a));
    for (size_t k = 0; k < 3; ++k) {
      Vec3& v = n[tris[t + k]];
      v = Vec3{v.x + f.x, v.y + f.y, v.z + f.z};
    }
  }
  Vec3 centre;
  for (const Vec3& p : pos) centre = Vec3{centre.x + p.x, centre.y + p.y, centre.z + p.z};
  if (!pos.empty()) {
    const float k = 1.0f / float(pos.size());
    centre = Vec3{centre.x * k, centre.y * k, centre.z * k};
  }
  // One sign is chosen for the whole frame from the sum of each normal's dot product with its
  // vertex's offset from the centre. For a cube centred on the origin and wound inward, every term
  // is negative, so all the normals are flipped.
  double outward = 0;
  for (size_t i = 0; i < pos.size(); ++i) {
    const Vec3 d = Sub(pos[i], centre);
    outward += double(d.x) * n[i].x + double(d.y) * n[i].y + double(d.z) * n[i].z;
  }
  const float sign = outward < 0 ? -1.0f : 1.0f;
  for (Vec3& v : n) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Zero-length sums, such as those at unused or degenerate vertices, become zero vectors
    // instead of being divided by zero.
    v = len > 0 ? Vec3{sign * v.x / len, sign * v.y / len, sign * v.z / len} : Vec3{0, 0, 0};
  }
  return n;
}

// Normals are worked out per frame: a small file must not ask for years of that.
void CheckFrameWork(int64_t frames, int64_t vertices, int64_t triangles) {
  // The bound is 2^28 steps of per-frame work. 1000 frames of 2000 vertices and 4000 triangles
  // (6,000,000) pass, while 100000 frames of 3000 (300,000,000) fail. Both factors come from
  // 32-bit counts, so the product stays within int64_t.
  if (frames * (vertices + triangles) > (int64_t(1) << 28)) Fail("too many frames for the model's size");
}

// The first frame becomes the mesh's own positions and normals; with no frames the mesh is left as
// it is, and the callers size positions themselves.
void FinishMorphMesh(Mesh& mesh) {
  if (mesh.morphFrames.empty()) return;
  mesh.positions = mesh.morphFrames[0].positions;
  mesh.normals = mesh.morphFrames[0].normals;
}

// Runs a parser on a fresh Scene and moves it into out only on success, so out keeps whatever it
// held when parsing fails.
template <typename F>
ModelResult Guard(Scene& out, std::string* why, F&& read) {
  try {
    Scene scene;
    read(scene);
    out = std::move(scene);
    return ModelResult::Ok;
  } catch (const QError& e) {
    if (why) *why = e.why;
    return ModelResult::InvalidData;
  } catch (const std::bad_alloc&) {
    if (why) *why = "out of memory";
    return ModelResult::TooLarge;
  }
}

// ---- MD2 ("IDP2" version 8) ----

void ReadMd2Scene(const Bytes& b, Scene& scene) {
  // The first 68 bytes must exist before any header field is read; each table is then checked with
  // Need before it is touched.
  b.Need(0, 1, 68, "MD2 header");
  if (std::memcmp(b.Ptr(0), "IDP2", 4) != 0) Fail("not an MD2 file");
  if (b.I32(4) != 8) Fail("MD2 version is not 8");
  const int32_t skinW = b.I32(8), skinH = b.I32(12), frameSize = b.I32(16);
  const int32_t numSkins = b.I32(20), numXyz = b.I32(24), numSt = b.I32(28), numTris = b.I32(32);
  const int32_t numFrames = b.I32(40);
  const int32_t ofsSkins = b.I32(44), ofsSt = b.I32(48), ofsTris = b.I32(52), ofsFrames = b.I32(56);
  b.Need(ofsSkins, numSkins, 64, "MD2 skin names");
  b.Need(ofsSt, numSt, 4, "MD2 texture coordinates");
  b.Need(ofsTris, numTris, 12, "MD2 triangles");
  // Each frame holds 40 bytes of scale, translation and name, then 4 bytes per vertex, of which
  // the first 3 are read: 100 vertices need a frame size of at least 440. A negative vertex count
  // is refused here.
  if (numXyz < 0 || int64_t(frameSize) < 40 + 4 * int64_t(numXyz)) Fail("MD2 frame size too small for its vertices");
  b.Need(ofsFrames, numFrames, frameSize, "MD2 frames");
  // The skin size is needed only to divide texture coordinates, so it is checked only when there
  // are some.
  if (numSt > 0 && (skinW <= 0 || skinH <= 0)) Fail("MD2 skin size is not positive");

  Mesh mesh;
  Material material;
  // One material holds every skin name, each read from a 64-byte field.
  for (int32_t i = 0; i < numSkins; ++i) material.textureFiles.push_back(b.Text(size_t(ofsSkins) + size_t(i) * 64, 64));
  mesh.materials.push_back(std::move(material));
  mesh.texCoords.resize(size_t(numSt));
  for (int32_t i = 0; i < numSt; ++i) {
    const size_t at = size_t(ofsSt) + size_t(i) * 4;
    // Pixel coordinates become fractions of the skin: s of 64 on a 256-wide skin gives 0.25.
    mesh.texCoords[size_t(i)] = Vec2{float(b.I16(at)) / float(skinW), float(b.I16(at + 2)) / float(skinH)};
  }
  mesh.faceSizes.assign(size_t(numTris), 3);
  mesh.faceIndices.reserve(size_t(numTris) * 3);
  mesh.texCoordIndices.reserve(size_t(numTris) * 3);
  for (int32_t t = 0; t < numTris; ++t) {
    const size_t at = size_t(ofsTris) + size_t(t) * 12;
    for (int k = 0; k < 3; ++k) {
      // Each triangle record is three 16-bit vertex indices followed by three 16-bit texture
      // coordinate indices; texCoordIndices runs parallel to faceIndices.
      const int16_t v = b.I16(at + 2 * size_t(k)), s = b.I16(at + 6 + 2 * size_t(k));
      if (v < 0 || v >= numXyz || s < 0 || s >= numSt) Fail("MD2 triangle index out of range");
      mesh.faceIndices.push_back(uint32_t(v));
      mesh.texCoordIndices.push_back(uint32_t(s));
    }
  }
  // Checked once the triangles are known and before any frame is allocated.
  CheckFrameWork(numFrames, numXyz, numTris);
  mesh.morphFrames.resize(size_t(numFrames));
  for (int32_t f = 0; f < numFrames; ++f) {
    const size_t at = size_t(ofsFrames) + size_t(f) * size_t(frameSize);
    MorphFrame& frame = mesh.morphFrames[size_t(f)];
    const Vec3 scale{b.F32(at), b.F32(at + 4), b.F32(at + 8)};
    const Vec3 move{b.F32(at + 12), b.F32(at + 16), b.F32(at + 20)};
    frame.name = b.Text(at + 24, 16);
    frame.positions.resize(size_t(numXyz));
    for (int32_t v = 0; v < numXyz; ++v) {
      const uint8_t* p = b.Ptr(at + 40 + size_t(v) * 4);
      // Each byte is scaled and moved: byte 128 with scale 0.5 and move -32 gives 32.
      frame.positions[size_t(v)] = Vec3{p[0] * scale.x + move.x, p[1] * scale.y + move.y, p[2] * scale.z + move.z};
    }
    // The normals come from this frame's own positions, so they follow the animation.
    frame.normals = TriangleNormals(frame.positions, mesh.faceIndices);
  }
  FinishMorphMesh(mesh);
  // With no frames, positions is still numXyz long, so the face indices refer to existing
  // vertices.
  if (mesh.morphFrames.empty()) mesh.positions.resize(size_t(numXyz));
  scene.root.meshes.push_back(std::move(mesh));
}

// ---- MD3 ("IDP3" version 15) ----

Vec3 Md3Normal(int16_t packed) {
  // The high byte is latitude and the low byte is longitude, each step 2π/255; packed 0 gives (0,
  // 0, 1).
  constexpr float kStep = 2.0f * 3.14159265358979f / 255.0f;
  const float lat = float((uint16_t(packed) >> 8) & 255) * kStep;
  const float lng = float(uint16_t(packed) & 255) * kStep;
  return Vec3{std::cos(lat) * std::sin(lng), std::sin(lat) * std::sin(lng), std::cos(lng)};
}

void ReadMd3Scene(const Bytes& b, Scene& scene) {
  b.Need(0, 1, 108, "MD3 header");
  if (std::memcmp(b.Ptr(0), "IDP3", 4) != 0) Fail("not an MD3 file");
  if (b.I32(4) != 15) Fail("MD3 version is not 15");
  const int32_t numFrames = b.I32(76), numTags = b.I32(80), numSurfaces = b.I32(84);
  const int32_t ofsFrames = b.I32(92), ofsTags = b.I32(96), ofsSurfaces = b.I32(100);
  // Frames are 56-byte records with the name at byte 40.
  b.Need(ofsFrames, numFrames, 56, "MD3 frames");
  if (numTags < 0) Fail("MD3 tag count is negative");
  // Tags are stored frame by frame, numTags records of 112 bytes each: a 64-byte name, an origin
  // and three axis vectors. The product is taken in 64 bits.
  b.Need(ofsTags, int64_t(numFrames) * numTags, 112, "MD3 tags");
  if (numSurfaces < 0) Fail("MD3 surface count is negative");
  std::vector<std::string> frameNames;
  for (int32_t f = 0; f < numFrames; ++f) frameNames.push_back(b.Text(size_t(ofsFrames) + size_t(f) * 56 + 40, 16));
  // tagFrames stays empty when there are no tags.
  if (numTags > 0) {
    scene.tagFrames.resize(size_t(numFrames));
    for (int32_t f = 0; f < numFrames; ++f) {
      for (int32_t t = 0; t < numTags; ++t) {
        const size_t at = size_t(ofsTags) + (size_t(f) * size_t(numTags) + size_t(t)) * 112;
        Tag tag;
        tag.name = b.Text(at, 64);
        tag.origin = Vec3{b.F32(at + 64), b.F32(at + 68), b.F32(at + 72)};
        for (int k = 0; k < 3; ++k) {
          const size_t a = at + 76 + size_t(k) * 12;
          tag.axis[k] = Vec3{b.F32(a), b.F32(a + 4), b.F32(a + 8)};
        }
        scene.tagFrames[size_t(f)].push_back(std::move(tag));
      }
    }
  }
  // Surfaces follow one another; every offset inside a surface counts from that surface's start,
  // and ofsEnd moves to the next one.
  int64_t at = ofsSurfaces;
  for (int32_t s = 0; s < numSurfaces; ++s) {
    b.Need(at, 1, 108, "MD3 surface header");
    const size_t base = size_t(at);
    if (std::memcmp(b.Ptr(base), "IDP3", 4) != 0) Fail("MD3 surface without its signature");
    Mesh mesh;
    mesh.name = b.Text(base + 4, 64);
    const int32_t sFrames = b.I32(base + 72), numShaders = b.I32(base + 76), numVerts = b.I32(base + 80);
    const int32_t numTris = b.I32(base + 84);
    const int64_t ofsTris = b.I32(base + 88), ofsShaders = b.I32(base + 92), ofsSt = b.I32(base + 96);
    const int64_t ofsXyz = b.I32(base + 100), ofsEnd = b.I32(base + 104);
    // Each surface must have the model's frame count, because frame names are taken by index from
    // the model's list.
    if (sFrames != numFrames) Fail("MD3 surface frame count differs from the model's");
    b.Need(at + ofsShaders, numShaders, 68, "MD3 shaders");
    b.Need(at + ofsTris, numTris, 12, "MD3 triangles");
    b.Need(at + ofsSt, numVerts, 8, "MD3 texture coordinates");
    if (numVerts < 0) Fail("MD3 vertex count is negative");
    // Vertices are stored frame by frame, numVerts records of 8 bytes each.
    b.Need(at + ofsXyz, int64_t(sFrames) * numVerts, 8, "MD3 vertices");
    Material material;
    for (int32_t i = 0; i < numShaders; ++i)
      material.textureFiles.push_back(b.Text(size_t(at + ofsShaders) + size_t(i) * 68, 64));
    mesh.materials.push_back(std::move(material));
    mesh.faceSizes.assign(size_t(numTris), 3);
    for (int32_t t = 0; t < numTris; ++t) {
      for (int k = 0; k < 3; ++k) {
        const int32_t v = b.I32(size_t(at + ofsTris) + size_t(t) * 12 + size_t(k) * 4);
        if (v < 0 || v >= numVerts) Fail("MD3 triangle index out of range");
        mesh.faceIndices.push_back(uint32_t(v));
      }
    }
    mesh.texCoords.resize(size_t(numVerts));
    for (int32_t v = 0; v < numVerts; ++v) {
      const size_t p = size_t(at + ofsSt) + size_t(v) * 8;
      mesh.texCoords[size_t(v)] = Vec2{b.F32(p), b.F32(p + 4)};
    }
    mesh.morphFrames.resize(size_t(sFrames));
    for (int32_t f = 0; f < sFrames; ++f) {
      MorphFrame& frame = mesh.morphFrames[size_t(f)];
      frame.name = frameNames[size_t(f)];
      frame.positions.resize(size_t(numVerts));
      frame.normals.resize(size_t(numVerts));
      for (int32_t v = 0; v < numVerts; ++v) {
        const size_t p = size_t(at + ofsXyz) + (size_t(f) * size_t(numVerts) + size_t(v)) * 8;
        // Coordinates are 16-bit fixed point with 6 fraction bits, so 640 gives 10.0.
        frame.positions[size_t(v)] = Vec3{b.I16(p) / 64.0f, b.I16(p + 2) / 64.0f, b.I16(p + 4) / 64.0f};
        // Normals here are decoded rather than worked out, so MD3 needs no CheckFrameWork.
        frame.normals[size_t(v)] = Md3Normal(b.I16(p + 6));
      }
    }
    FinishMorphMesh(mesh);
    if (mesh.morphFrames.empty()) mesh.positions.resize(size_t(numVerts));
    scene.root.meshes.push_back(std::move(mesh));
    // The length is checked after the surface is stored, but a zero or negative length fails
    // before the loop could come back to the same place.
    if (ofsEnd <= 0) Fail("MD3 surface with no length");
    at += ofsEnd;
  }
}

// ---- MDL (Quake "IDPO" version 6) ----

void ReadMdlScene(const Bytes& b, Scene& scene) {
  b.Need(0, 1, 84, "MDL header");
  // Other MDL variants get their own reason here; ReadMdl has already turned them into Unsupported
  // before this runs.
  if (std::memcmp(b.Ptr(0), "IDPO", 4) != 0) {
    if (std::memcmp(b.Ptr(0), "IDST", 4) == 0 || std::memcmp(b.Ptr(0), "MDL", 3) == 0)
      Fail("unsupported MDL variant (only Quake's is read)");
    Fail("not an MDL file");
  }
  if (b.I32(4) != 6) Fail("MDL version is not 6");
  const Vec3 scale{b.F32(8), b.F32(12), b.F32(16)};
  const Vec3 move{b.F32(20), b.F32(24), b.F32(28)};
  const int32_t numSkins = b.I32(48), skinW = b.I32(52), skinH = b.I32(56);
  const int32_t numVerts = b.I32(60), numTris = b.I32(64), numFrames = b.I32(68);
  if (numSkins < 0 || numVerts < 0 || numTris < 0 || numFrames < 0) Fail("MDL count is negative");
  // One skin picture must fit in the file. This keeps skinBytes within the data size and makes
  // every division by the skin size below a division by a positive number.
  if (skinW <= 0 || skinH <= 0 || int64_t(skinW) * skinH > int64_t(b.size())) Fail("MDL skin size is not sane");
  const size_t skinBytes = size_t(skinW) * size_t(skinH);
  int64_t at = 84;
  // Skins are walked in file order, because each one is either a single picture or a group of
  // variable length.
  for (int32_t s = 0; s < numSkins; ++s) {
    b.Need(at, 1, 4, "MDL skins");
    const int32_t group = b.I32(size_t(at));
    at += 4;
    int32_t pictures = 1;
    // A group has a picture count, then one 4-byte time per picture, which is skipped, then the
    // pictures; a negative count fails in Need.
    if (group != 0) {
      b.Need(at, 1, 4, "MDL skin group");
      pictures = b.I32(size_t(at));
      at += 4;
      b.Need(at, pictures, 4, "MDL skin times");
      at += int64_t(pictures) * 4;
    }
    b.Need(at, pictures, int64_t(skinBytes), "MDL skins");
    for (int32_t p = 0; p < pictures; ++p) {
      IndexedImage img{skinW, skinH, {}};
      img.pixels.assign(b.Ptr(size_t(at)), b.Ptr(size_t(at)) + skinBytes);
      // Every picture, grouped or not, is appended to embeddedSkins in file order.
      scene.embeddedSkins.push_back(std::move(img));
      at += int64_t(skinBytes);
    }
  }
  b.Need(at, numVerts, 12, "MDL texture coordinates");
  Mesh mesh;
  // Texture coordinates: the front ones first, then the ones that seam vertices take on
  // back-facing triangles (shifted by half the skin).
  mesh.texCoords.resize(size_t(numVerts) * 2);
  std::vector<bool> onSeam(static_cast<size_t>(numVerts), false);
  for (int32_t v = 0; v < numVerts; ++v) {
    const size_t p = size_t(at) + size_t(v) * 12;
    // Each 12-byte record is a seam flag and whole-pixel s and t.
    onSeam[size_t(v)] = b.I32(p) != 0;
    const float s = float(b.I32(p + 4)), t = float(b.I32(p + 8));
    // Coordinates aim at the pixel centre: s of 10 on a 64-wide skin gives 10.5/64, and the back
    // copy gives 42.5/64, half the skin further on.
    mesh.texCoords[size_t(v)] = Vec2{(s + 0.5f) / float(skinW), (t + 0.5f) / float(skinH)};
    mesh.texCoords[size_t(numVerts + v)] =
        Vec2{(s + float(skinW) * 0.5f + 0.5f) / float(skinW), (t + 0.5f) / float(skinH)};
  }
  at += int64_t(numVerts) * 12;
  b.Need(at, numTris, 16, "MDL triangles");
  mesh.faceSizes.assign(size_t(numTris), 3);
  for (int32_t t = 0; t < numTris; ++t) {
    const size_t p = size_t(at) + size_t(t) * 16;
    // Each 16-byte triangle record is a front-facing flag followed by three vertex indices.
    const bool front = b.I32(p) != 0;
    for (int k = 0; k < 3; ++k) {
      const int32_t v = b.I32(p + 4 + size_t(k) * 4);
      if (v < 0 || v >= numVerts) Fail("MDL triangle index out of range");
      mesh.faceIndices.push_back(uint32_t(v));
      // Only the seam vertices of back-facing triangles take the shifted coordinate; the vertices
      // themselves are not duplicated.
      mesh.texCoordIndices.push_back(!front && onSeam[size_t(v)] ? uint32_t(numVerts + v) : uint32_t(v));
    }
  }
  at += int64_t(numTris) * 16;
  // A simple frame is 24 bytes, with its name at byte 8, then 4 bytes per vertex, of which the
  // first 3 are read.
  const int64_t simpleBytes = 24 + int64_t(numVerts) * 4;
  int64_t framesSeen = 0;
  auto readSimple = [&](int64_t p) {
    b.Need(p, 1, simpleBytes, "MDL frames");
    // The total frame count is not known until the groups are read, so the work check runs on the
    // running count before each frame is built.
    CheckFrameWork(++framesSeen, numVerts, numTris);
    MorphFrame frame;
    frame.name = b.Text(size_t(p) + 8, 16);
    frame.positions.resize(size_t(numVerts));
    for (int32_t v = 0; v < numVerts; ++v) {
      const uint8_t* q = b.Ptr(size_t(p) + 24 + size_t(v) * 4);
      frame.positions[size_t(v)] = Vec3{q[0] * scale.x + move.x, q[1] * scale.y + move.y, q[2] * scale.z + move.z};
    }
    frame.normals = TriangleNormals(frame.positions, mesh.faceIndices);
    mesh.morphFrames.push_back(std::move(frame));
  };
  for (int32_t f = 0; f < numFrames; ++f) {
    b.Need(at, 1, 4, "MDL frames");
    const int32_t type = b.I32(size_t(at));
    at += 4;
    // Type 0 is a single frame; any other type is a group.
    if (type == 0) {
      readSimple(at);
      at += simpleBytes;
      continue;
    }
    b.Need(at, 1, 12, "MDL frame group");
    const int32_t count = b.I32(size_t(at));
    // The group's count is followed by 8 skipped bytes, then one 4-byte time per frame, then the
    // frames; each frame becomes a morph frame of its own.
    at += 12;
    b.Need(at, count, 4, "MDL frame group times");
    at += int64_t(count) * 4;
    b.Need(at, count, simpleBytes, "MDL frame group");
    for (int32_t k = 0; k < count; ++k) {
      readSimple(at);
      at += simpleBytes;
    }
  }
  FinishMorphMesh(mesh);
  if (mesh.morphFrames.empty()) mesh.positions.resize(size_t(numVerts));
  Material material;
  // MDL gives no texture names, so the mesh carries an empty material; its skins are in
  // embeddedSkins.
  mesh.materials.push_back(std::move(material));
  scene.root.meshes.push_back(std::move(mesh));
}

}  // namespace

// Each entry point wraps its parser in Guard, which maps failures to InvalidData or TooLarge.
ModelResult ReadMd2(std::span<const uint8_t> data, Scene& out, std::string* why) {
  return Guard(out, why, [&](Scene& s) { ReadMd2Scene(Bytes(data), s); });
}

ModelResult ReadMd3(std::span<const uint8_t> data, Scene& out, std::string* why) {
  return Guard(out, why, [&](Scene& s) { ReadMd3Scene(Bytes(data), s); });
}

ModelResult ReadMdl(std::span<const uint8_t> data, Scene& out, std::string* why) {
  // These variants are recognised up front so that they report Unsupported; the parser alone would
  // report InvalidData.
  if (data.size() >= 4 && (std::memcmp(data.data(), "IDST", 4) == 0 || std::memcmp(data.data(), "MDL", 3) == 0)) {
    if (why) *why = "unsupported MDL variant (only Quake's is read)";
    return ModelResult::Unsupported;
  }
  return Guard(out, why, [&](Scene& s) { ReadMdlScene(Bytes(data), s); });
}

}  // namespace zarvo::models
