// The object file: writing an object as tagged blocks and reading it back. Both directions run
// on explicit work stacks, because the file nests every sibling frame and every further
// animation track inside the previous one: a long chain must not become a deep call stack.
#include "objects/object_file.h"

#include <bit>
#include <cstring>
#include <functional>
#include <strings.h>

#include "objects/module.h"
#include "platform/gfx/device.h"

namespace zarvo::objects {

namespace {

// Written into the file header by SerialiseObject. Parse reads this field back but does not
// compare it.
constexpr uint32_t kVersion = 1062;
// Strings longer than this are cut to this many characters on reading, but the cursor still skips
// their full stored length.
constexpr size_t kMaxStringKept = 255;
// Each frame's bounds record is ten floats: the min, max and centre vectors, then the radius.
constexpr size_t kBoundsRecordBytes = 10 * 4;

// ---- writing --------------------------------------------------------------------------------

class Writer {
 public:
  using Task = std::function<void()>;

  // Only a reference to the options is kept, so they must outlive the Writer. SerialiseObject
  // keeps them alive through Run.
  explicit Writer(const SerialiseOptions& options) : options_(options) {}

  // Output bytes, appended in task order; a nested block's size field is patched in place once its
  // content is done.
  std::vector<uint8_t> out;
  // Cleared by any size that will not fit a 32-bit field, or by a record whose arrays disagree.
  // Writing carries on, but SerialiseObject discards the result.
  bool ok = true;

  // Little-endian, byte by byte, so the output does not depend on host byte order; Parser::U32
  // reads it back the same way.
  void U32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out.insert(out.end(), b, b + 4);
  }
  // Stores the float's bit pattern unchanged, so the reader's bit_cast restores the exact value.
  void F32(float f) { U32(std::bit_cast<uint32_t>(f)); }
  void Raw(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
  }
  void Header(uint32_t code, size_t size) {
    // An oversized block still gets a truncated size here; clearing ok is what keeps that output
    // from being returned.
    if (size > UINT32_MAX) ok = false;
    U32(code);
    U32(uint32_t(size));
  }
  // The comma operator runs the header before the value, so each such block is an 8-byte header
  // followed by a 4-byte payload.
  void Dword(uint32_t code, uint32_t v) { Header(code, 4), U32(v); }
  void Int(uint32_t code, int32_t v) { Dword(code, uint32_t(v)); }
  void Float(uint32_t code, float f) { Header(code, 4), F32(f); }
  // Any nonzero value is stored as 1, matching Parser::Byte, which also reads any nonzero byte as
  // 1.
  void Flag(uint32_t code, uint8_t v) {
    Header(code, 1);
    out.push_back(v ? 1 : 0);
  }
  // The block size counts the 4-byte length prefix, so "abc" gives a block size of 7: a length of
  // 3 followed by three bytes, with no terminating zero.
  void String(uint32_t code, const std::string& s) {
    Header(code, size_t(s.size()) + 4);
    U32(uint32_t(s.size()));
    Raw(s.data(), s.size());
  }
  void MatrixData(const Matrix& m) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) F32(m.m[r][c]);
  }
  void MatrixBlock(uint32_t code, const Matrix& m) { Header(code, 64), MatrixData(m); }
  // Twelve bytes: x, y, z as floats, read back by Parser::VectorData.
  void Vector(uint32_t code, const Vector3& v) { Header(code, 12), F32(v.x), F32(v.y), F32(v.z); }
  void MaterialBlock(uint32_t code, const gfx::Material& m) {
    // 68 bytes are four colours of four floats each plus the power: 17 floats, the order
    // MaterialData reads.
    Header(code, 68);
    for (const gfx::ColorValue* c : {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive})
      F32(c->r), F32(c->g), F32(c->b), F32(c->a);
    F32(m.Power);
  }
  // A zero code and a zero size. The reader stops a record or list at code 0 without looking at
  // the size.
  void Terminator() { U32(0), U32(0); }

  // Steps run in the order given, each before anything queued after it; a step may queue more.
  void Then(std::vector<Task> steps) {
    // Steps are pushed in reverse so the first one is on top. For example, Then({A, B}) pushes B
    // and then A, so Run pops A first; if A queues C, C lands above B and runs before it. This
    // gives depth-first order, which matches how blocks nest.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) tasks_.push_back(std::move(*it));
  }
  // A block whose payload is written by content; its size is filled in afterwards.
  Task Nested(uint32_t code, Task content) {
    // The block's size is not known until its content has been written, so a zero placeholder is
    // written and the real size is filled in later.
    return [this, code, content = std::move(content)] {
      U32(code);
      U32(0);
      // at is the offset just past the placeholder, where the payload begins; the patch step
      // writes the size into the four bytes before it.
      const size_t at = out.size();
      // The patch is queued after content, so it runs only once every step that content queued has
      // run and the payload is complete.
      Then({content, [this, at] {
              const size_t size = out.size() - at;
              if (size > UINT32_MAX) ok = false;
              const uint32_t s = uint32_t(size);
              const uint8_t b[4] = {uint8_t(s), uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s >> 24)};
              // The size is written little-endian into the placeholder, by offset rather than by
              // pointer, because out may have been reallocated since.
              std::memcpy(out.data() + at - 4, b, 4);
            }});
    };
  }
  // The task list is run as a stack, popping from the back. Pushing steps and popping them here
  // keeps nesting depth off the call stack.
  void Run() {
    while (!tasks_.empty()) {
      Task t = std::move(tasks_.back());
      tasks_.pop_back();
      t();
    }
  }

  void Frame(const FrameRecord* f);
  void Mesh(const MeshRecord* m);
  void Set(const AnimationSet* set);
  void Track(const AnimationSet* set, size_t index);

 private:
  void Bone(const BoneRecord& bone);
  void Slot(const TextureSlot& slot);
  void Group(const MaterialGroup& group);

  const SerialiseOptions& options_;
  std::vector<Task> tasks_;
};

void Writer::Frame(const FrameRecord* f) {
  // A missing frame is written as just a terminator, which the reader takes as an empty list; only
  // a vertex-animation frame is still created from one.
  if (!f) return Terminator();
  // The mesh, child and sibling each go in their own nested block. Each sibling is nested inside
  // the previous frame's block, so a chain of n siblings nests n deep, which is why the stacks are
  // explicit.
  Then({[this, f] {
          String(101, f->name);
          MatrixBlock(102, f->base);
        },
        Nested(103, [this, f] { Mesh(f->mesh.get()); }), Nested(104, [this, f] { Frame(f->child.get()); }),
        Nested(105, [this, f] { Frame(f->sibling.get()); }),
        [this, f] {
          Vector(106, f->offset);
          Vector(107, f->rotation);
          Vector(108, f->scale);
          // The override block is 65 bytes: one flag byte followed by the 64-byte matrix, as the
          // reader's kBlockOverride case expects.
          if (f->useOverride) {
            Header(kBlockOverride, 65);
            out.push_back(1);
            MatrixData(f->overrideMatrix);
          }
          // LOD blocks are written only for meshes that exist. The frame's own terminator is
          // queued after them so it closes the frame's run of blocks.
          std::vector<Task> lods;
          if (f->lodMesh1) lods.push_back(Nested(kBlockLodMesh1, [this, f] { Mesh(f->lodMesh1.get()); }));
          if (f->lodMesh2) lods.push_back(Nested(kBlockLodMesh2, [this, f] { Mesh(f->lodMesh2.get()); }));
          lods.push_back([this] { Terminator(); });
          Then(std::move(lods));
        }});
}

void Writer::Bone(const BoneRecord& bone) {
  String(301, bone.frameName);
  const size_t n = bone.vertices.size();
  // Mismatched weight and vertex counts fail the whole save. The bound keeps n * 4 within a 32-bit
  // block size.
  if (bone.weights.size() != n || n > UINT32_MAX / 4) ok = false;
  Dword(302, uint32_t(n));
  // The vertex and weight arrays are written only when there is at least one influence; the reader
  // then keeps empty arrays sized to the announced count of zero.
  if (n > 0 && ok) {
    Header(303, n * 4);
    for (int32_t v : bone.vertices) U32(uint32_t(v));
    Header(304, n * 4);
    for (float w : bone.weights) F32(w);
  }
  MatrixBlock(305, bone.offset);
  Terminator();
}

void Writer::Slot(const TextureSlot& slot) {
  String(141, slot.imageName);
  Int(142, slot.stage);
  Int(143, slot.colourOp);
  Int(144, slot.colourArg1);
  Int(145, slot.colourArg2);
  Int(146, slot.addressU);
  Int(147, slot.addressV);
  Int(148, slot.magFilter);
  Int(149, slot.minFilter);
  Int(150, slot.mipFilter);
  Int(151, slot.coordMode);
  Int(152, slot.spare[0]);
  Int(153, slot.spare[1]);
  // Image ids are written only when asked for; the reader accepts the block when present and
  // leaves the default otherwise.
  if (options_.keepImageIds) Int(kBlockImageId, slot.imageId);
  Terminator();
}

void Writer::Group(const MaterialGroup& group) {
  String(161, group.name);
  MaterialBlock(162, group.material);
  Int(163, group.firstIndex);
  Int(164, group.indexCount);
  Int(165, group.primitiveCount);
  if (options_.keepImageIds) Int(kBlockImageId, group.imageId);
  Terminator();
}

void Writer::Mesh(const MeshRecord* m) {
  if (!m) return Terminator();
  EnsureSkinned(*m);
  // The saved copy replaces the current vertices only for a skinned or vertex-animated mesh whose
  // saved copy has the same size, so the written vertex block still matches vertexCount *
  // vertexSize.
  const bool rest = options_.restPose && (!m->bones.empty() || !m->vertexAnimation.frames.empty()) &&
                    m->savedVertexData.size() == m->vertexData.size();
  const std::vector<uint8_t>& vertices = rest ? m->savedVertexData : m->vertexData;
  // The checks are done in 64 bits, so vertexCount * vertexSize cannot wrap. For example, 4
  // vertices of 32 bytes need exactly 128 bytes.
  if (m->vertexCount < 0 || m->indexCount < 0 ||
      vertices.size() != uint64_t(uint32_t(m->vertexCount)) * m->vertexSize ||
      m->indexData.size() != size_t(m->indexCount))
    ok = false;
  Dword(111, m->fvf);
  Dword(112, m->vertexSize);
  Int(113, m->vertexCount);
  Int(114, m->indexCount);
  // A mesh without fvf always gets a declaration block of exactly kDeclarationBytes, padded with
  // zeros after the end element when it has none.
  if (m->fvf == 0) {
    Header(120, kDeclarationBytes);
    if (m->declaration.size() == kDeclarationBytes) {
      Raw(m->declaration.data(), kDeclarationBytes);
    } else {
      // No declaration: a list that holds only the end element.
      const uint8_t end[8] = {0xFF, 0, 0, 0, 17, 0, 0, 0};
      Raw(end, 8);
      out.insert(out.end(), kDeclarationBytes - 8, 0);
    }
  }
  // The frames follow this count as plain records, not nested blocks. The reader takes them
  // straight from the mesh's own block stream, so this count must come right before them.
  Dword(138, uint32_t(m->vertexAnimation.frames.size()));
  std::vector<Task> steps;
  for (const auto& frame : m->vertexAnimation.frames) steps.push_back([this, f = frame.get()] { Frame(f); });
  // vertices points into *m, which stays alive until Run has finished.
  steps.push_back([this, m, vertices = &vertices] {
    Header(115, vertices->size());
    Raw(vertices->data(), vertices->size());
    if (m->indexCount > 0) {
      // Two bytes per index, little-endian, the layout the reader's 116 case decodes.
      Header(116, m->indexData.size() * 2);
      for (uint16_t i : m->indexData) out.push_back(uint8_t(i)), out.push_back(uint8_t(i >> 8));
    }
    Int(117, m->primitiveType);
    Int(118, m->drawVertexCount);
    Int(119, m->drawPrimitiveCount);
    // Each count is written before the nested list it sizes, because the reader allocates that
    // list from the count it has already read.
    Dword(121, uint32_t(m->bones.size()));
  });
  steps.push_back(Nested(122, [this, m] {
    for (const BoneRecord& bone : m->bones) Bone(bone);
    Terminator();
  }));
  steps.push_back([this, m] {
    Flag(125, m->useMaterial);
    MaterialBlock(126, m->material);
    Dword(127, uint32_t(m->textures.size()));
  });
  steps.push_back(Nested(128, [this, m] {
    for (const TextureSlot& slot : m->textures) Slot(slot);
    Terminator();
  }));
  steps.push_back([this, m] {
    Flag(123, m->useMaterialGroups);
    Dword(124, uint32_t(m->materialGroups.size()));
  });
  steps.push_back(Nested(139, [this, m] {
    for (const MaterialGroup& group : m->materialGroups) Group(group);
    Terminator();
  }));
  steps.push_back([this, m] {
    Flag(129, m->wireframe);
    Flag(130, m->lighting);
    Flag(131, m->culling);
    Flag(132, m->fog);
    Flag(133, m->ambient);
    Flag(134, m->transparency);
    Flag(135, m->ghost);
    Int(136, m->ghostMode);
    Flag(140, m->visible);
    Flag(137, m->noFrameMatrix);
    // The name is written only when an effect file is used; on reading, the block's presence alone
    // sets usesEffectFile.
    if (m->usesEffectFile) String(154, m->effectFileName);
    Int(155, m->userValue);
    Flag(156, m->depthBiasOn);
    Float(157, m->slopeScaleBias);
    Float(158, m->depthBias);
    Flag(159, m->zRead);
    Flag(160, m->zWrite);
    Int(166, m->alphaTestValue);
    Flag(kBlockUseAlphaFactor, m->useAlphaFactor);
    Dword(kBlockAlphaFactor, m->alphaFactor);
    Int(kBlockCullMode, m->cullMode);
    Float(kBlockMipBias, m->mipBias);
    Int(kBlockCameraVisibility, m->cameraVisibilityMode);
    Flag(kBlockShowBounds, m->showBounds);
    Flag(kBlockHardwareSkinning, m->hardwareSkinning);
    Terminator();
  });
  Then(std::move(steps));
}

void Writer::Set(const AnimationSet* set) {
  // A missing set is just a terminator, which leaves the reader's slot empty.
  if (!set) return Terminator();
  String(201, set->name);
  Int(202, set->length);
  std::vector<Task> steps;
  // Only the first track is nested here; each track nests the next one inside its own block.
  if (!set->tracks.empty()) steps.push_back(Nested(203, [this, set] { Track(set, 0); }));
  steps.push_back([this, set] {
    const FrameBounds empty;
    const FrameBounds& bounds = set->bounds ? *set->bounds : empty;
    const size_t n = bounds.radius.size();
    // Bounds are written only when all four arrays have the same nonzero length; otherwise the
    // block is left out.
    if (n > 0 && bounds.min.size() == n && bounds.max.size() == n && bounds.centre.size() == n) {
      // The payload is a 4-byte count followed by 40 bytes per frame. For example, 3 frames give
      // 124 bytes.
      Header(kBlockFrameBounds, 4 + n * kBoundsRecordBytes);
      U32(uint32_t(n));
      for (size_t i = 0; i < n; ++i) {
        for (const Vector3* v : {&bounds.min[i], &bounds.max[i], &bounds.centre[i]}) F32(v->x), F32(v->y), F32(v->z);
        F32(bounds.radius[i]);
      }
    }
    Terminator();
  });
  Then(std::move(steps));
}

void Writer::Track(const AnimationSet* set, size_t index) {
  // The name and interpolation come from t, while the keys and matrices come from data.
  const AnimationTrack& t = *set->tracks[index];
  // A track that reads another's keys is written with them, so that nothing is lost.
  const AnimationTrack& data = TrackData(t);
  String(211, t.frameName);
  Dword(212, uint32_t(data.positionKeys.size()));
  if (!data.positionKeys.empty()) {
    // 28 bytes per key: the time, then the value and delta vectors.
    Header(213, data.positionKeys.size() * 28);
    for (const PositionKey& k : data.positionKeys)
      U32(k.time), F32(k.value.x), F32(k.value.y), F32(k.value.z), F32(k.delta.x), F32(k.delta.y), F32(k.delta.z);
  }
  Dword(214, uint32_t(data.rotationKeys.size()));
  if (!data.rotationKeys.empty()) {
    // 20 bytes per key: the time, then the four quaternion floats.
    Header(215, data.rotationKeys.size() * 20);
    for (const RotationKey& k : data.rotationKeys) U32(k.time), F32(k.value.x), F32(k.value.y), F32(k.value.z), F32(k.value.w);
  }
  Dword(216, uint32_t(data.scaleKeys.size()));
  if (!data.scaleKeys.empty()) {
    Header(217, data.scaleKeys.size() * 28);
    for (const PositionKey& k : data.scaleKeys)
      U32(k.time), F32(k.value.x), F32(k.value.y), F32(k.value.z), F32(k.delta.x), F32(k.delta.y), F32(k.delta.z);
  }
  Dword(218, uint32_t(data.matrixKeys.size()));
  if (!data.matrixKeys.empty()) {
    // 132 bytes per key: the time, then two 64-byte matrices.
    Header(219, data.matrixKeys.size() * 132);
    for (const MatrixKey& k : data.matrixKeys) {
      U32(k.time);
      MatrixData(k.matrix);
      MatrixData(k.delta);
    }
  }
  // Without keys, the track is written as matrix indices plus sets of matrices. The index count
  // (402) precedes its array (401) because the reader needs the count first.
  if (!data.keys) {
    Dword(400, 0);
    Dword(402, uint32_t(data.matrixIndices.size()));
    Header(401, data.matrixIndices.size() * 4);
    for (int32_t i : data.matrixIndices) U32(uint32_t(i));
    Int(403, data.matrixSets);
    Int(404, data.matricesPerSet);
    // The matrix array must hold matricesPerSet matrices for each set. For example, 2 sets of 3
    // need 6; any other size fails the save.
    if (data.matrices.size() != uint64_t(uint32_t(data.matrixSets)) * uint32_t(data.matricesPerSet)) ok = false;
    Header(405, data.matrices.size() * 64);
    for (const Matrix& m : data.matrices) MatrixData(m);
  }
  Int(kBlockInterpolation, t.interpolation);
  std::vector<Task> steps;
  // The next track goes inside this track's block, before its terminator, so the reader meets it
  // while still inside this track's list.
  if (index + 1 < set->tracks.size()) steps.push_back(Nested(220, [this, set, index] { Track(set, index + 1); }));
  steps.push_back([this] { Terminator(); });
  Then(std::move(steps));
}

// ---- reading --------------------------------------------------------------------------------

struct Cursor {
  // Absolute offsets into the parser's data. Left assumes pos <= end, which every reader keeps by
  // checking Left before it advances.
  size_t pos = 0, end = 0;
  size_t Left() const { return end - pos; }
};

// One kind for each list the read stack handles. VertexFrames reads no blocks of its own; it only
// hands out one frame list per vertex-animation frame.
enum class ListKind { Frame, Mesh, VertexFrames, Set, Track };

// One entry of the read work stack. The slot tells where a record goes, and the raw pointer is set
// once the record exists; the count fields carry counts read from earlier blocks to the block that
// holds their array.
struct ListContext {
  ListKind kind;
  Cursor cur;
  bool borrowed = false;  // reads on from the list below it (vertex-animation frames)
  int depth = 0;          // vertex-animation nesting: such a frame's mesh may not nest again
  // Filled when the list's first block arrives, or at its end if eager is set.
  std::unique_ptr<FrameRecord>* frameSlot = nullptr;
  // Given to the frame this list creates; a sibling list receives the same parent as the frame
  // that announced it.
  FrameRecord* parent = nullptr;
  FrameRecord* frame = nullptr;
  bool eager = false;  // the record exists even when its list is empty
  std::unique_ptr<MeshRecord>* meshSlot = nullptr;
  MeshRecord* mesh = nullptr;
  // Default to 0, so an array or list whose count block is missing must be empty.
  uint32_t boneCount = 0, textureCount = 0, groupCount = 0;
  // The index of the next vertex-animation frame to hand out as a frame list.
  size_t nextVertexFrame = 0;
  std::unique_ptr<AnimationSet>* setSlot = nullptr;
  AnimationSet* set = nullptr;
  AnimationTrack* track = nullptr;
  uint32_t positionCount = 0, rotationCount = 0, scaleCount = 0, matrixKeyCount = 0, indexCount = 0;
};

// How many indices (or vertices, unindexed) a draw of this many primitives reads; 0 for an
// unknown type.
uint64_t ElementsForPrimitives(int32_t type, uint64_t primitives) {
  switch (type) {
    // For example, type 4 with 10 primitives reads 30 elements, and types 5 and 6 with 10 read 12.
    // Types 3, 5 and 6 read nothing for 0 primitives.
    case 1: return primitives;
    case 2: return primitives * 2;
    case 3: return primitives ? primitives + 1 : 0;
    case 4: return primitives * 3;
    case 5:
    case 6: return primitives ? primitives + 2 : 0;
    default: return UINT64_MAX;
  }
}

// Whatever the renderer and the animation will read of the mesh lies inside its arrays.
bool MeshConsistent(const MeshRecord& m) {
  // Negative counts are rejected first, so the uint32 casts below give true sizes.
  if (m.vertexCount < 0 || m.indexCount < 0 || m.drawVertexCount < 0 || m.drawPrimitiveCount < 0) return false;
  // Checked in 64 bits, so the product cannot wrap.
  if (m.vertexData.size() != uint64_t(uint32_t(m.vertexCount)) * m.vertexSize) return false;
  if (m.indexData.size() != size_t(m.indexCount)) return false;
  if (m.fvf != 0 && gfx::Device::VertexSize(m.fvf) != m.vertexSize) return false;
  // A declaration-described mesh with vertices needs a full declaration and a nonzero stride.
  if (m.fvf == 0 && m.vertexCount > 0 && (m.declaration.size() != kDeclarationBytes || m.vertexSize == 0)) return false;
  // Every index must name an existing vertex; with 0 vertices, any index fails.
  for (uint16_t i : m.indexData)
    if (i >= uint32_t(m.vertexCount)) return false;
  if (m.drawVertexCount > m.vertexCount) return false;
  const uint64_t reads = ElementsForPrimitives(m.primitiveType, uint64_t(m.drawPrimitiveCount));
  // Indexed draws are checked against indexCount and unindexed ones against vertexCount. An
  // unknown type returns UINT64_MAX, which exceeds either count.
  if (reads > uint64_t(m.indexCount > 0 ? m.indexCount : m.vertexCount)) return false;
  // Every bone influence must pair a weight with an existing vertex.
  for (const BoneRecord& b : m.bones) {
    if (b.vertices.size() != b.weights.size()) return false;
    for (int32_t v : b.vertices)
      if (v < 0 || v >= m.vertexCount) return false;
  }
  for (const MaterialGroup& g : m.materialGroups) {
    if (g.firstIndex < 0 || g.primitiveCount < 0 || g.indexCount < 0) return false;
    // Each group's range must end within the index array. For example, with type 4 a group at 6
    // with 2 primitives reads 6 indices and needs indexCount >= 12.
    if (uint64_t(g.firstIndex) + ElementsForPrimitives(m.primitiveType, uint64_t(g.primitiveCount)) >
        uint64_t(m.indexCount))
      return false;
  }
  return true;
}

class Parser {
 public:
  // Only the pointer is kept, so the bytes must stay valid for the whole of Parse.
  Parser(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  std::unique_ptr<ObjectRecord> Parse();

 private:
  bool U32(Cursor& c, uint32_t& v) {
    // On short input, this fails without writing v or moving the cursor.
    if (c.Left() < 4) return false;
    const uint8_t* p = data_ + c.pos;
    v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    c.pos += 4;
    return true;
  }
  bool I32(Cursor& c, int32_t& v) {
    uint32_t u;
    if (!U32(c, u)) return false;
    v = int32_t(u);
    return true;
  }
  bool F32(Cursor& c, float& f) {
    uint32_t u;
    if (!U32(c, u)) return false;
    f = std::bit_cast<float>(u);
    return true;
  }
  bool Byte(Cursor& c, uint8_t& v) {
    if (c.Left() < 1) return false;
    // Any nonzero byte becomes 1.
    v = data_[c.pos++] ? 1 : 0;
    return true;
  }
  // Stops at the first short read; the elements before it have already been stored.
  bool Floats(Cursor& c, float* f, int n) {
    for (int i = 0; i < n; ++i)
      if (!F32(c, f[i])) return false;
    return true;
  }
  bool MatrixData(Cursor& c, Matrix& m) { return Floats(c, &m.m[0][0], 16); }
  bool VectorData(Cursor& c, Vector3& v) { return F32(c, v.x) && F32(c, v.y) && F32(c, v.z); }
  bool MaterialData(Cursor& c, gfx::Material& m) {
    for (gfx::ColorValue* v : {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive})
      if (!F32(c, v->r) || !F32(c, v->g) || !F32(c, v->b) || !F32(c, v->a)) return false;
    return F32(c, m.Power);
  }
  bool String(Cursor& c, std::string& s) {
    uint32_t length;
    // The length is checked against what is left before anything is read. For example, a length of
    // 300 keeps 255 characters and still advances 300 bytes.
    if (!U32(c, length) || length > c.Left()) return false;
    const char* text = reinterpret_cast<const char*>(data_ + c.pos);
    s.assign(text, std::min<size_t>(length, kMaxStringKept));
    c.pos += length;
    return true;
  }
  // A block header; payload is the block's bytes, which must lie inside c.
  bool Block(Cursor& c, uint32_t& code, Cursor& payload) {
    uint32_t size;
    if (!U32(c, code) || !U32(c, size)) return false;
    // For a terminator, the size word is read but not checked, and payload is left untouched.
    if (code == 0) return true;
    if (size > c.Left()) return false;
    payload = {c.pos, c.pos + size};
    c.pos += size;
    return true;
  }
  // A count read before its array: the array's elements of at least minBytes each must fit.
  static bool Fits(uint64_t count, uint64_t minBytes, const Cursor& c) { return count * minBytes <= c.Left(); }

  bool RunLists();
  bool FrameBlock(size_t at, uint32_t code, Cursor& p);
  bool MeshBlock(size_t at, uint32_t code, Cursor& p);
  bool SetBlock(size_t at, uint32_t code, Cursor& p);
  bool TrackBlock(size_t at, uint32_t code, Cursor& p);
  // A list of `count` records, each a run of blocks ended by a 0 block, then the list's own end
  // block. `read` takes one block of a record (false: the file is damaged), with a `Scratch`
  // that lives from block to block of one record.
  template <typename Scratch = int, typename Record, typename Read>
  bool Records(std::vector<Record>& records, uint32_t count, Cursor& p, Read&& read);
  bool Bones(MeshRecord& mesh, uint32_t count, Cursor& p);
  bool Slots(MeshRecord& mesh, uint32_t count, Cursor& p);
  bool Groups(MeshRecord& mesh, uint32_t count, Cursor& p);
  bool EndList(const ListContext& c);

  void PushFrame(Cursor cur, std::unique_ptr<FrameRecord>* slot, FrameRecord* parent, int depth) {
    ListContext c{ListKind::Frame, cur};
    c.frameSlot = slot, c.parent = parent, c.depth = depth;
    stack_.push_back(c);
  }
  void PushMesh(Cursor cur, std::unique_ptr<MeshRecord>* slot, int depth) {
    ListContext c{ListKind::Mesh, cur};
    c.meshSlot = slot, c.depth = depth;
    stack_.push_back(c);
  }
  void PushSet(Cursor cur, std::unique_ptr<AnimationSet>* slot) {
    ListContext c{ListKind::Set, cur};
    c.setSlot = slot;
    stack_.push_back(c);
  }

  const uint8_t* data_;
  size_t size_;
  std::vector<ListContext> stack_;
};

template <typename Scratch, typename Record, typename Read>
bool Parser::Records(std::vector<Record>& records, uint32_t count, Cursor& p, Read&& read) {
  // Each record ends with at least an 8-byte terminator, so count * 8 must fit.
  if (!Fits(count, 8, p)) return false;
  // Records start from their defaults; blocks overwrite only the fields they carry.
  records.assign(count, Record{});
  for (Record& record : records) {
    Scratch scratch{};
    for (;;) {
      uint32_t code;
      Cursor b;
      if (!Block(p, code, b)) return false;
      if (code == 0) break;
      if (!read(record, scratch, code, b)) return false;
    }
  }
  uint32_t code;
  Cursor rest;
  // After the last record, the list's own end block must follow; any bytes after it in p are
  // ignored.
  return Block(p, code, rest) && code == 0;
}

bool Parser::Bones(MeshRecord& mesh, uint32_t count, Cursor& p) {
  // The scratch is the bone's influence count, which its vertex and weight blocks must match.
  return Records<uint32_t>(mesh.bones, count, p, [&](BoneRecord& bone, uint32_t& influences, uint32_t code, Cursor& b) {
    switch (code) {
      case 301: return String(b, bone.frameName);
      // The influence count is also bounded by the whole list's remaining bytes, before the vertex
      // and weight blocks size anything from it.
      case 302: return U32(b, influences) && Fits(influences, 8, p);
      case 303:
      case 304:
        // Both arrays must be exactly 4 bytes per influence. This exact size is why the I32 and
        // F32 results below can go unchecked.
        if (b.Left() != uint64_t(influences) * 4) return false;
        if (code == 303) {
          bone.vertices.resize(influences);
          for (int32_t& v : bone.vertices) I32(b, v);
        } else {
          bone.weights.resize(influences);
          for (float& w : bone.weights) F32(b, w);
        }
        return true;
      case 305: return MatrixData(b, bone.offset);
      default: return true;
    }
  });
}

bool Parser::Slots(MeshRecord& mesh, uint32_t count, Cursor& p) {
  return Records(mesh.textures, count, p, [&](TextureSlot& slot, int&, uint32_t code, Cursor& b) {
    int32_t* word = nullptr;
    switch (code) {
      case 141: return String(b, slot.imageName);
      case 142: word = &slot.stage; break;
      case 143: word = &slot.colourOp; break;
      case 144: word = &slot.colourArg1; break;
      case 145: word = &slot.colourArg2; break;
      case 146: word = &slot.addressU; break;
      case 147: word = &slot.addressV; break;
      case 148: word = &slot.magFilter; break;
      case 149: word = &slot.minFilter; break;
      case 150: word = &slot.mipFilter; break;
      case 151: word = &slot.coordMode; break;
      case 152: word = &slot.spare[0]; break;
      case 153: word = &slot.spare[1]; break;
      case kBlockImageId: word = &slot.imageId; break;
      default: break;
    }
    // Unknown codes are skipped, so blocks this reader does not know are ignored; each code with a
    // field reads one int32.
    return !word || I32(b, *word);
  });
}

bool Parser::Groups(MeshRecord& mesh, uint32_t count, Cursor& p) {
  return Records(mesh.materialGroups, count, p, [&](MaterialGroup& group, int&, uint32_t code, Cursor& b) {
    int32_t* word = nullptr;
    switch (code) {
      case 161: return String(b, group.name);
      case 162: return MaterialData(b, group.material);
      case 163: word = &group.firstIndex; break;
      case 164: word = &group.indexCount; break;
      case 165: word = &group.primitiveCount; break;
      case kBlockImageId: word = &group.imageId; break;
      default: break;
    }
    return !word || I32(b, *word);
  });
}

bool Parser::FrameBlock(size_t at, uint32_t code, Cursor& p) {
  // The frame exists because RunLists creates it before passing on the list's first block.
  FrameRecord& f = *stack_[at].frame;
  const int depth = stack_[at].depth;
  switch (code) {
    case 101: return String(p, f.name);
    case 102: return MatrixData(p, f.base);
    // Child lists are pushed over their payload. RunLists then reads each one fully before
    // returning to this frame's next block, in the order the writer nested them.
    case 103: PushMesh(p, &f.mesh, depth); return true;
    case 104: PushFrame(p, &f.child, &f, depth); return true;
    // A sibling shares f's parent rather than having f as its parent.
    case 105: PushFrame(p, &f.sibling, f.parent, depth); return true;
    case 106: return VectorData(p, f.offset);
    case 107: return VectorData(p, f.rotation);
    case 108: return VectorData(p, f.scale);
    case kBlockLodMesh1: PushMesh(p, &f.lodMesh1, depth); return true;
    case kBlockLodMesh2: PushMesh(p, &f.lodMesh2, depth); return true;
    // One flag byte, then the matrix: the 65 bytes the writer emits.
    case kBlockOverride: return Byte(p, f.useOverride) && MatrixData(p, f.overrideMatrix);
    default: return true;
  }
}

bool Parser::MeshBlock(size_t at, uint32_t code, Cursor& p) {
  ListContext& c = stack_[at];
  MeshRecord& m = *c.mesh;
  switch (code) {
    case 111: return U32(p, m.fvf);
    case 112: return U32(p, m.vertexSize);
    // Negative counts are rejected here, because later size checks cast them to uint32.
    case 113: return I32(p, m.vertexCount) && m.vertexCount >= 0;
    case 114: return I32(p, m.indexCount) && m.indexCount >= 0;
    case 120:
      // At least kDeclarationBytes must be present; only that many are kept.
      if (p.Left() < kDeclarationBytes) return false;
      m.declaration.assign(data_ + p.pos, data_ + p.pos + kDeclarationBytes);
      return true;
    case 138: {
      uint32_t k;
      // A frame of a vertex-animated mesh holds one pose; it is never animated itself.
      if (!U32(p, k) || (k > 0 && c.depth > 0) || !Fits(k, 8, c.cur)) return false;
      // clear before resize drops frames from any earlier 138 block, leaving k empty slots. Fits
      // checks against c.cur because the frames follow in the mesh's own stream.
      m.vertexAnimation.frames.clear();
      m.vertexAnimation.frames.resize(k);
      if (k == 0) return true;
      // The VertexFrames list starts where the mesh list stands. Being borrowed, it hands its end
      // position back, so the mesh resumes after the frames.
      ListContext v{ListKind::VertexFrames, c.cur};
      v.borrowed = true;
      v.mesh = &m;
      v.depth = c.depth;
      stack_.push_back(v);
      return true;
    }
    case 115:
      // Needs vertex count and size from earlier blocks. For example, 4 vertices of 32 bytes need
      // a block of exactly 128 bytes.
      if (p.Left() != uint64_t(uint32_t(m.vertexCount)) * m.vertexSize) return false;
      m.vertexData.assign(data_ + p.pos, data_ + p.end);
      return true;
    case 116:
      if (p.Left() != uint64_t(uint32_t(m.indexCount)) * 2) return false;
      m.indexData.resize(size_t(m.indexCount));
      for (uint16_t& i : m.indexData) {
        // The exact-size check above guarantees both bytes of each little-endian index.
        i = uint16_t(data_[p.pos] | data_[p.pos + 1] << 8);
        p.pos += 2;
      }
      return true;
    case 117: return I32(p, m.primitiveType);
    case 118: return I32(p, m.drawVertexCount);
    case 119: return I32(p, m.drawPrimitiveCount);
    case 121: return U32(p, c.boneCount);
    // Uses the count from block 121; if that block is absent, the count is 0 and the list must
    // hold only its end block.
    case 122: return Bones(m, c.boneCount, p);
    case 125: return Byte(p, m.useMaterial);
    case 126: return MaterialData(p, m.material);
    case 127: return U32(p, c.textureCount);
    case 128: return Slots(m, c.textureCount, p);
    case 123: return Byte(p, m.useMaterialGroups);
    case 124: return U32(p, c.groupCount);
    case 139: return Groups(m, c.groupCount, p);
    case 129: return Byte(p, m.wireframe);
    case 130: return Byte(p, m.lighting);
    case 131: return Byte(p, m.culling);
    case 132: return Byte(p, m.fog);
    case 133: return Byte(p, m.ambient);
    case 134: return Byte(p, m.transparency);
    case 135: return Byte(p, m.ghost);
    case 136: return I32(p, m.ghostMode);
    case 140: return Byte(p, m.visible);
    case 137: return Byte(p, m.noFrameMatrix);
    case 154:
      // The block's presence alone marks the effect file as used, matching the writer, which emits
      // it only in that case.
      m.usesEffectFile = 1;
      return String(p, m.effectFileName);
    case 155: return I32(p, m.userValue);
    case 156: return Byte(p, m.depthBiasOn);
    case 157: return F32(p, m.slopeScaleBias);
    case 158: return F32(p, m.depthBias);
    case 159: return Byte(p, m.zRead);
    case 160: return Byte(p, m.zWrite);
    case 166: return I32(p, m.alphaTestValue);
    case kBlockUseAlphaFactor: return Byte(p, m.useAlphaFactor);
    case kBlockAlphaFactor: return U32(p, m.alphaFactor);
    case kBlockCullMode: return I32(p, m.cullMode);
    case kBlockMipBias: return F32(p, m.mipBias);
    case kBlockCameraVisibility: return I32(p, m.cameraVisibilityMode);
    case kBlockShowBounds: return Byte(p, m.showBounds);
    case kBlockHardwareSkinning: return Byte(p, m.hardwareSkinning);
    default: return true;
  }
}

bool Parser::SetBlock(size_t at, uint32_t code, Cursor& p) {
  AnimationSet& s = *stack_[at].set;
  switch (code) {
    case 201: return String(p, s.name);
    case 202: return I32(p, s.length);
    case 203: {
      ListContext t{ListKind::Track, p};
      t.set = &s;
      stack_.push_back(t);
      return true;
    }
    case kBlockFrameBounds: {
      uint32_t n;
      // Must be exactly 40 bytes per frame after the count. For example, n = 3 needs 120 bytes.
      if (!U32(p, n) || p.Left() != uint64_t(n) * kBoundsRecordBytes) return false;
      auto bounds = std::make_shared<FrameBounds>();
      bounds->min.resize(n), bounds->max.resize(n), bounds->centre.resize(n), bounds->radius.resize(n);
      for (uint32_t i = 0; i < n; ++i)
        if (!VectorData(p, bounds->min[i]) || !VectorData(p, bounds->max[i]) || !VectorData(p, bounds->centre[i]) ||
            !F32(p, bounds->radius[i]))
          return false;
      // Assigned only once every record has been read, so a failed read leaves the set's bounds as
      // they were.
      s.bounds = std::move(bounds);
      return true;
    }
    default: return true;
  }
}

bool Parser::TrackBlock(size_t at, uint32_t code, Cursor& p) {
  ListContext& c = stack_[at];
  AnimationTrack& t = *c.track;
  // Shared by position and scale keys: 28 bytes each, made of time, value and delta.
  auto positions = [&](std::vector<PositionKey>& keys, uint32_t n) {
    if (p.Left() != uint64_t(n) * 28) return false;
    keys.resize(n);
    for (PositionKey& k : keys)
      if (!U32(p, k.time) || !VectorData(p, k.value) || !VectorData(p, k.delta)) return false;
    return true;
  };
  switch (code) {
    case 211: return String(p, t.frameName);
    // Counts are held in the context until their array block arrives; a missing count means 0.
    case 212: return U32(p, c.positionCount);
    case 213: return positions(t.positionKeys, c.positionCount);
    case 214: return U32(p, c.rotationCount);
    case 215:
      if (p.Left() != uint64_t(c.rotationCount) * 20) return false;
      t.rotationKeys.resize(c.rotationCount);
      for (RotationKey& k : t.rotationKeys)
        if (!U32(p, k.time) || !F32(p, k.value.x) || !F32(p, k.value.y) || !F32(p, k.value.z) || !F32(p, k.value.w))
          return false;
      return true;
    case 216: return U32(p, c.scaleCount);
    case 217: return positions(t.scaleKeys, c.scaleCount);
    case 218: return U32(p, c.matrixKeyCount);
    case 219:
      if (p.Left() != uint64_t(c.matrixKeyCount) * 132) return false;
      t.matrixKeys.resize(c.matrixKeyCount);
      for (MatrixKey& k : t.matrixKeys)
        if (!U32(p, k.time) || !MatrixData(p, k.matrix) || !MatrixData(p, k.delta)) return false;
      return true;
    case 400: {
      uint32_t keys;
      if (!U32(p, keys)) return false;
      // Any nonzero value becomes 1.
      t.keys = keys ? 1 : 0;
      return true;
    }
    case 402: return U32(p, c.indexCount);
    case 401:
      if (p.Left() != uint64_t(c.indexCount) * 4) return false;
      t.matrixIndices.resize(c.indexCount);
      // The exact-size check above guarantees every read.
      for (int32_t& i : t.matrixIndices) I32(p, i);
      return true;
    // Negatives are rejected, so the uint32 casts in the 405 case and EndList are true counts.
    case 403: return I32(p, t.matrixSets) && t.matrixSets >= 0;
    case 404: return I32(p, t.matricesPerSet) && t.matricesPerSet >= 0;
    case 405:
      if (p.Left() != uint64_t(uint32_t(t.matrixSets)) * uint32_t(t.matricesPerSet) * 64) return false;
      // After the check, this equals matrixSets * matricesPerSet.
      t.matrices.resize(p.Left() / 64);
      for (Matrix& m : t.matrices) MatrixData(p, m);
      return true;
    case kBlockInterpolation: return I32(p, t.interpolation);
    // The next track's list is read before the rest of this one. Each track is appended when its
    // first block arrives, so tracks keep file order.
    case 220: {
      ListContext next{ListKind::Track, p};
      next.set = c.set;
      stack_.push_back(next);
      return true;
    }
    default: return true;
  }
}

bool Parser::EndList(const ListContext& c) {
  switch (c.kind) {
    case ListKind::Mesh:
      return !c.mesh || MeshConsistent(*c.mesh);
    case ListKind::Track:
      if (!c.track) return true;
      // Checked again at the end because 403 or 404 may be missing, or may come after 405. For
      // example, 2 sets of 3 need 6 matrices, and a missing 405 then fails.
      if (c.track->matrices.size() != uint64_t(uint32_t(c.track->matrixSets)) * uint32_t(c.track->matricesPerSet))
        return false;
      // Counts announced without their keys leave the track without those keys.
      return true;
    default:
      return true;
  }
}

bool Parser::RunLists() {
  while (!stack_.empty()) {
    // Work is always on the top entry, addressed by index, because pushes can move the vector's
    // storage.
    const size_t at = stack_.size() - 1;
    if (stack_[at].kind == ListKind::VertexFrames) {
      ListContext& v = stack_[at];
      // Hands out one frame list per pending frame; each starts where the previous one ended,
      // through the borrowed hand-back below.
      if (v.nextVertexFrame < v.mesh->vertexAnimation.frames.size()) {
        const size_t i = v.nextVertexFrame++;
        ListContext f{ListKind::Frame, v.cur};
        f.borrowed = true;
        // Eager, so a frame written as a bare terminator still gets a record and no vertex frame
        // stays null.
        f.eager = true;
        f.frameSlot = &v.mesh->vertexAnimation.frames[i];
        f.depth = v.depth + 1;
        stack_.push_back(f);
        continue;
      }
    } else {
      ListContext& c = stack_[at];
      uint32_t code;
      Cursor payload;
      // The block is consumed from this list before any child list is pushed, so children see only
      // its payload.
      if (!Block(c.cur, code, payload)) return false;
      if (code != 0) {
        // A record comes into being with its first block (an empty list means none).
        switch (c.kind) {
          case ListKind::Frame:
            // An empty list never reaches this point, so its slot stays null; the first block
            // creates the record.
            if (!c.frame) {
              *c.frameSlot = std::make_unique<FrameRecord>();
              c.frame = c.frameSlot->get();
              c.frame->parent = c.parent;
            }
            if (!FrameBlock(at, code, payload)) return false;
            break;
          case ListKind::Mesh:
            if (!c.mesh) {
              *c.meshSlot = std::make_unique<MeshRecord>();
              c.mesh = c.meshSlot->get();
            }
            if (!MeshBlock(at, code, payload)) return false;
            break;
          case ListKind::Set:
            if (!c.set) {
              *c.setSlot = std::make_unique<AnimationSet>();
              c.set = c.setSlot->get();
            }
            if (!SetBlock(at, code, payload)) return false;
            break;
          case ListKind::Track:
            if (!c.track) {
              // Tracks are appended to their set as each one's first block arrives.
              c.set->tracks.push_back(std::make_unique<AnimationTrack>());
              c.track = c.set->tracks.back().get();
            }
            if (!TrackBlock(at, code, payload)) return false;
            break;
          case ListKind::VertexFrames:
            break;
        }
        continue;
      }
      // An eager frame list that ends with no blocks still creates an empty frame.
      if (c.kind == ListKind::Frame && c.eager && !c.frame) *c.frameSlot = std::make_unique<FrameRecord>();
    }
    // Copied, because pop_back destroys the entry and the next step touches the entry below.
    const ListContext done = stack_.back();
    stack_.pop_back();
    if (!EndList(done)) return false;
    // For example, if a vertex frame ended at offset 500, the list below moves to 500, and the
    // next frame or the mesh carries on from there.
    if (done.borrowed) stack_.back().cur.pos = done.cur.pos;
  }
  return true;
}

std::unique_ptr<ObjectRecord> Parser::Parse() {
  auto object = std::make_unique<ObjectRecord>();
  Cursor c{0, size_};
  std::string magic;
  uint32_t length, version, reserved;
  // The header mirrors SerialiseObject: a length of 8, the 8-byte magic, then version and two
  // reserved words.
  if (!U32(c, length) || length != 8 || c.Left() < 8) return nullptr;
  magic.assign(reinterpret_cast<const char*>(data_ + c.pos), 8);
  c.pos += 8;
  // The magic is compared without regard to case.
  if (strcasecmp(magic.c_str(), "MAGICZVM") != 0) return nullptr;
  // Version and reserved words are read only to skip them.
  if (!U32(c, version) || !U32(c, reserved) || !U32(c, reserved)) return nullptr;

  uint32_t code;
  Cursor payload;
  // The root frame list must come first as block 1, and the first animation set as block 2.
  if (!Block(c, code, payload) || code != 1) return nullptr;
  PushFrame(payload, &object->root, nullptr, 0);
  // Each RunLists call drains the stack, so every top-level list starts with an empty stack.
  if (!RunLists()) return nullptr;
  if (!Block(c, code, payload) || code != 2) return nullptr;
  PushSet(payload, &object->animation);
  if (!RunLists()) return nullptr;
  std::unique_ptr<AnimationSet>* tail = &object->animation;
  for (;;) {
    // Trailing blocks are read until the terminator; unknown codes are skipped.
    if (!Block(c, code, payload)) return nullptr;
    if (code == 0) break;
    if (code == 406) {
      uint32_t n;
      // The stored length must fit in the payload; bytes after it are ignored.
      if (!U32(payload, n) || n > payload.Left()) return nullptr;
      object->customData.assign(data_ + payload.pos, data_ + payload.pos + n);
    } else if (code == kBlockMoreAnimation) {
      while (*tail) tail = &(*tail)->next;
      // tail has been walked to the empty next slot at the chain's end, so sets from several
      // blocks are chained in file order.
      PushSet(payload, tail);
      if (!RunLists()) return nullptr;
    }
  }
  return object;
}

}  // namespace

bool SerialiseObject(const ObjectRecord& object, std::vector<uint8_t>& out, const SerialiseOptions& options) {
  const ObjectRecord& source = object.Frames();
  Writer w(options);
  // The header fields are in the order Parse reads them.
  w.U32(8);
  w.Raw("MAGICZVM", 8);
  w.U32(kVersion);
  w.U32(0);
  w.U32(0);
  const AnimationSet* first = source.animation.get();
  // The lambdas capture by reference; they all run inside w.Run below, while source and w are
  // still alive.
  w.Then({w.Nested(1, [&] { w.Frame(source.root.get()); }), w.Nested(2, [&] { w.Set(first); }), [&] {
            w.Header(406, 4 + source.customData.size());
            w.U32(uint32_t(source.customData.size()));
            w.Raw(source.customData.data(), source.customData.size());
            std::vector<Writer::Task> more;
            // The first set goes in block 2; each further set in the chain gets its own
            // kBlockMoreAnimation block.
            for (const AnimationSet* s = first ? first->next.get() : nullptr; s; s = s->next.get())
              more.push_back(w.Nested(kBlockMoreAnimation, [&w, s] { w.Set(s); }));
            more.push_back([&] { w.Terminator(); });
            w.Then(std::move(more));
          }});
  w.Run();
  // Output is appended only on success; on failure, out is left unchanged.
  if (!w.ok) return false;
  out.insert(out.end(), w.out.begin(), w.out.end());
  return true;
}

std::unique_ptr<ObjectRecord> ParseObjectStream(const uint8_t* data, size_t size) {
  // Null data with size 0 is passed on; Parse then fails on its first read, since nothing is left.
  if (!data && size) return nullptr;
  try {
    return Parser(data, size).Parse();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace zarvo::objects
