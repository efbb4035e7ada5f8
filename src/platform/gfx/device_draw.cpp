// Drawing: every draw's vertices are copied into a persistently mapped ring and its primitives
// turned into an indexed list, so that consecutive draws with the same state and vertex
// layout merge into one GL draw.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <utility>

#include "platform/gfx/device.h"

namespace zarvo::gfx {
namespace {

// Upper bound on primitives per draw, checked by every drawing path, so that a count times three
// and the index bytes of the list stay far below the 32-bit range.
constexpr uint32_t kMaxPrimitives = 0xFFFFF;
// Neither the fitting nor the doubling of a ring goes past this size; a draw that still does not
// fit makes ReserveRing fail.
constexpr size_t kMaxRingBytes = size_t(256) << 20;

// How a draw's primitives read their input and what the ring path writes. For example, a triangle
// strip of 4 primitives reads 6 vertices and becomes a list of 12 indices.
struct PrimitiveShape {
  GLenum mode;
  uint32_t sourceCount;  // vertices (or indices) the primitives use
  uint32_t outputCount;  // indices of the list drawn
};

// Fills shape and returns true for a known type; any other type returns false and leaves shape
// unset. Strips and fans map to GL_TRIANGLES and line strips to GL_LINES, the list modes that
// AppendDraw writes. For example, a line strip of 3 reads 4 vertices and writes 6 indices. A count
// of 0 gives zero counts.
bool Shape(PrimitiveType type, uint32_t count, PrimitiveShape* shape) {
  switch (type) {
    case D3DPT_POINTLIST: *shape = {GL_POINTS, count, count}; return true;
    case D3DPT_LINELIST: *shape = {GL_LINES, count * 2, count * 2}; return true;
    case D3DPT_LINESTRIP: *shape = {GL_LINES, count + 1, count * 2}; return true;
    case D3DPT_TRIANGLELIST: *shape = {GL_TRIANGLES, count * 3, count * 3}; return true;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: *shape = {GL_TRIANGLES, count + 2, count * 3}; return true;
    default: return false;
  }
}

}  // namespace

// Adds up the bytes of each part the flags select, in the order DeclarationFromFvf lays them out.
// An unknown position code, or more than 8 coordinate sets, gives 0, which callers treat as
// invalid. For example, XYZ with DIFFUSE and one set of format code 0 gives 12 + 4 + 8 = 24.
uint32_t Device::VertexSize(uint32_t fvf) {
  uint32_t size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: break;
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: case D3DFVF_XYZW: size = 16; break;
    // Each blend value (beta) after the three position floats adds 4 bytes: 1 beta for XYZB1 up to
    // 5 for XYZB5.
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: return 0;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  const uint32_t count = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field can hold values above 8, but at most 8 coordinate sets are accepted.
  if (count > 8) return 0;
  // Indexed by each set's 2-bit format code: 0 is two floats, 1 three, 2 four, 3 one.
  static const uint32_t kBytes[4] = {8, 12, 16, 4};
  for (uint32_t i = 0; i < count; ++i) size += kBytes[(fvf >> (16 + 2 * i)) & 3];
  return size;
}

// Builds stream-0 elements at offsets that run on from one another, ending with D3DDECL_END.
// Returns false for a null list or for flags VertexSize cannot size; in that case the list is left
// as it was.
bool Device::DeclarationFromFvf(uint32_t fvf, std::vector<VertexElement>* elements) {
  if (!elements || VertexSize(fvf) == 0) return false;
  elements->clear();
  uint16_t offset = 0;
  // Appends one element at the running offset and moves the offset past it, so the order of the
  // calls below is the vertex's byte order.
  auto add = [&](uint8_t type, uint8_t usage, uint8_t index, uint16_t bytes) {
    elements->push_back(VertexElement{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index});
    offset = uint16_t(offset + bytes);
  };
  const uint32_t position = fvf & D3DFVF_POSITION_MASK;
  if (position == D3DFVF_XYZRHW) {
    add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16);
  } else if (position == D3DFVF_XYZW) {
    add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0, 16);
  } else if (position) {
    add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0, 12);
    const uint32_t betas = position >= D3DFVF_XYZB1 ? (position - D3DFVF_XYZRHW) / 2 : 0;
    // One of the LASTBETA flags turns the last beta into four packed blend indices instead of a
    // weight. For example, XYZB3 with LASTBETA_UBYTE4 gives a FLOAT2 weight (8 bytes) and a UBYTE4
    // (4 bytes): 12 + 8 + 4 = 24, as VertexSize counts.
    const bool lastIndices = betas > 0 && (fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR));
    const uint32_t weights = lastIndices ? betas - 1 : betas;
    // Picks FLOAT1 to FLOAT4 by counting up from FLOAT1, as LayoutFromDeclaration does when it
    // reads the component count back.
    if (weights) add(uint8_t(D3DDECLTYPE_FLOAT1 + weights - 1), D3DDECLUSAGE_BLENDWEIGHT, 0, uint16_t(weights * 4));
    if (lastIndices)
      add(fvf & D3DFVF_LASTBETA_UBYTE4 ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0, 4);
  }
  if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12);
  if (fvf & D3DFVF_PSIZE) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0, 4);
  if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4);
  // Specular becomes the second colour (usage index 1), which ShaderInputLocation places at slot
  // 4.
  if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1, 4);
  const uint32_t count = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // Same 2-bit codes as VertexSize, so the offsets here add up to its size.
  static const uint8_t kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
  static const uint16_t kBytes[4] = {8, 12, 16, 4};
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t f = (fvf >> (16 + 2 * i)) & 3;
    add(kTypes[f], D3DDECLUSAGE_TEXCOORD, uint8_t(i), kBytes[f]);
  }
  // LayoutFromFvf removes this end marker again before building a declaration.
  elements->push_back(D3DDECL_END());
  return true;
}

// Maps each usage and usage index to a fixed vertex attribute slot. All slots stay below 16, the
// number ApplyLayout clears. A usage or index with no slot gives -1, and the layout drops that
// element.
int Device::ShaderInputLocation(uint32_t usage, uint32_t index) {
  switch (usage) {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT: return index == 0 ? 0 : -1;
    case D3DDECLUSAGE_NORMAL: return index == 0 ? 1 : -1;
    case D3DDECLUSAGE_PSIZE: return index == 0 ? 2 : -1;
    case D3DDECLUSAGE_COLOR: return index <= 1 ? 3 + int(index) : -1;
    case D3DDECLUSAGE_TEXCOORD: return index <= 7 ? 5 + int(index) : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return index == 0 ? 13 : -1;
    case D3DDECLUSAGE_BLENDINDICES: return index == 0 ? 14 : -1;
    case D3DDECLUSAGE_TANGENT: return index == 0 ? 15 : -1;
    case D3DDECLUSAGE_BINORMAL: return index == 0 ? 12 : -1;
    default: return -1;
  }
}

void Device::LayoutFromDeclaration(const VertexDeclaration& declaration, InputLayout* layout) {
  *layout = InputLayout{};
  // The declaration's id goes in the upper half and the lower half is all ones; CurrentLayout
  // builds the same value to tell whether layout_ is stale.
  layout->key = (uint64_t(declaration.Id()) << 32) | 0xFFFFFFFFu;
  for (const VertexElement& e : declaration.Elements()) {
    const int location = ShaderInputLocation(e.Usage, e.UsageIndex);
    if (location < 0) continue;  // nothing reads it
    // Starts as four GL_FLOAT components at the element's offset in its stream; the switch sets
    // only what differs for each type.
    InputElement in{uint8_t(location), 4, uint8_t(e.Stream), false, false, false, GL_FLOAT, e.Offset};
    switch (e.Type) {
      case D3DDECLTYPE_FLOAT1: case D3DDECLTYPE_FLOAT2: case D3DDECLTYPE_FLOAT3: case D3DDECLTYPE_FLOAT4:
        in.components = uint8_t(e.Type - D3DDECLTYPE_FLOAT1 + 1);
        break;
      // Colours are four bytes stored as B, G, R, A. With bgra set, ApplyLayout passes GL_BGRA as
      // the size, and GL accepts that only with normalized unsigned bytes.
      case D3DDECLTYPE_D3DCOLOR: in.bgra = in.normalized = true; in.glType = GL_UNSIGNED_BYTE; break;
      case D3DDECLTYPE_UBYTE4: in.glType = GL_UNSIGNED_BYTE; break;
      case D3DDECLTYPE_UBYTE4N: in.glType = GL_UNSIGNED_BYTE; in.normalized = true; break;
      case D3DDECLTYPE_SHORT2: in.glType = GL_SHORT; in.components = 2; break;
      case D3DDECLTYPE_SHORT4: in.glType = GL_SHORT; break;
      case D3DDECLTYPE_SHORT2N: in.glType = GL_SHORT; in.components = 2; in.normalized = true; break;
      case D3DDECLTYPE_SHORT4N: in.glType = GL_SHORT; in.normalized = true; break;
      case D3DDECLTYPE_USHORT2N: in.glType = GL_UNSIGNED_SHORT; in.components = 2; in.normalized = true; break;
      case D3DDECLTYPE_USHORT4N: in.glType = GL_UNSIGNED_SHORT; in.normalized = true; break;
      case D3DDECLTYPE_UDEC3: in.glType = GL_UNSIGNED_INT_2_10_10_10_REV; break;
      case D3DDECLTYPE_DEC3N: in.glType = GL_INT_2_10_10_10_REV; in.normalized = true; break;
      case D3DDECLTYPE_FLOAT16_2: in.glType = GL_HALF_FLOAT; in.components = 2; break;
      case D3DDECLTYPE_FLOAT16_4: in.glType = GL_HALF_FLOAT; break;
      // Types not listed here are skipped entirely: no attribute, no stream bit and no flags.
      default: continue;
    }
    layout->elements.push_back(in);
    // One bit per stream in use. DrawDirect validates, binds or copies only the streams whose bits
    // are set.
    layout->streamMask |= 1u << e.Stream;
    if (e.Usage == D3DDECLUSAGE_POSITIONT) layout->pretransformed = true;
    // The flags below follow the slot, not the usage, so they agree with ShaderInputLocation's
    // table.
    if (location == 1) layout->hasNormal = true;
    if (location == 2) layout->hasPointSize = true;
    if (location == 3) layout->hasDiffuse = true;
    if (location == 4) layout->hasSpecular = true;
    // A colour-typed weight counts as four weights; other types give their component count.
    if (location == 13) layout->blendWeights = in.bgra ? 4 : in.components;
    if (location == 14) {
      layout->hasBlendIndices = true;
      layout->blendIndicesColour = in.bgra;
    }
    // Coordinate sets beyond the eighth have no location (see ShaderInputLocation) and never
    // get here; the bound says so to the compiler as well.
    if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.UsageIndex < std::size(layout->texSize)) {
      // texCount is one past the highest set present, so gaps can stay below it. For example, only
      // TEXCOORD1 gives texCount 2 with texSize[0] still 0.
      layout->texCount = std::max(layout->texCount, uint8_t(e.UsageIndex + 1));
      layout->texSize[e.UsageIndex] = in.bgra ? 4 : in.components;
    }
  }
  for (uint8_t& size : std::span(layout->texSize, layout->texCount))
    if (!size) size = 2;  // not in the stream: GL's default (0, 0, 0, 1)
}

// Derives the layout by way of a declaration built from the flags. Flags that cannot be described
// leave an empty layout. That layout still carries the fvf key, so CurrentLayout does not rebuild
// it on every call, and DrawDirect rejects it because it has no elements.
void Device::LayoutFromFvf(uint32_t fvf, InputLayout* layout) {
  std::vector<VertexElement> elements;
  *layout = InputLayout{};
  if (!DeclarationFromFvf(fvf, &elements)) {
    layout->key = fvf;
    return;
  }
  elements.pop_back();
  VertexDeclaration declaration(nullptr, std::move(elements), 0);
  LayoutFromDeclaration(declaration, layout);
  // Set after LayoutFromDeclaration, which writes a declaration-style key; the fvf value is what
  // CurrentLayout compares with when no declaration is set.
  layout->key = fvf;
}

// Returns the cached layout_, rebuilt only when the key of the current source changes. A set
// declaration takes precedence over fvf_.
const Device::InputLayout& Device::CurrentLayout() {
  const uint64_t key = declaration_ ? (uint64_t(declaration_->Id()) << 32) | 0xFFFFFFFFu : fvf_;
  if (layout_.key != key) {
    if (declaration_)
      LayoutFromDeclaration(*declaration_, &layout_);
    else
      LayoutFromFvf(fvf_, &layout_);
  }
  return layout_;
}

// vaoLayout_ holds the key of the layout last applied to vao_, so the same layout costs no GL
// calls. Every slot is disabled first, so attributes of the previous layout do not stay enabled.
// Each attribute uses its stream number as binding index, which is what BindVertexBuffer binds.
void Device::ApplyLayout(const InputLayout& layout) {
  if (layout.key == vaoLayout_) return;
  vaoLayout_ = layout.key;
  for (GLuint i = 0; i < 16; ++i) glDisableVertexArrayAttrib(vao_, i);
  for (const InputElement& e : layout.elements) {
    glEnableVertexArrayAttrib(vao_, e.location);
    if (e.integer)
      glVertexArrayAttribIFormat(vao_, e.location, e.components, e.glType, e.offset);
    else
      glVertexArrayAttribFormat(vao_, e.location, e.bgra ? GL_BGRA : e.components, e.glType,
                                e.normalized ? GL_TRUE : GL_FALSE, e.offset);
    glVertexArrayAttribBinding(vao_, e.location, e.stream);
  }
}

// True only for fvf draws whose stream-0 buffer, and index buffer if any, have CPU-side data.
// Among those, a vertex buffer that has a GL buffer goes through the ring only when it holds
// XYZRHW vertices, which AppendDraw inspects on the CPU.
bool Device::DrawsThroughRing(const Buffer* indices) const {
  const VertexBuffer* vb = streams_[0].buffer;
  if (declaration_ || !vb || !vb->Data() || (indices && !indices->Data())) return false;
  return !vb->GlBuffer() || (fvf_ & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
}

// Vertices come from caller memory. With a declaration the draw goes unbatched through DrawDirect,
// with ~0u marking it as not indexed. Otherwise AppendDraw copies the shape's sourceCount vertices
// into the ring.
HRESULT Device::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertexData,
                                uint32_t stride) {
  PrimitiveShape shape;
  if (!vertexData || !Shape(type, primitiveCount, &shape)) return D3DERR_INVALIDCALL;
  // The type is validated first, so an unknown type fails even with zero primitives, while a known
  // one with zero primitives succeeds without drawing.
  if (primitiveCount == 0) return D3D_OK;
  if (declaration_)
    return DrawDirect(type, primitiveCount, 0, 0, shape.sourceCount, ~0u, static_cast<const uint8_t*>(vertexData),
                      stride);
  return AppendDraw(type, primitiveCount, static_cast<const uint8_t*>(vertexData), shape.sourceCount, stride,
                    nullptr, false, 0);
}

// Indices name vertices minIndex to minIndex + numVertices - 1. On the ring path only that range
// is copied, and indexBias shifts indices down to it. For example, minIndex 10 and numVertices 4
// copy vertices 10 to 13; index 12 becomes 2, and index 14 fails AppendDraw's range check.
HRESULT Device::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                       uint32_t primitiveCount, const void* indexData, Format indexFormat,
                                       const void* vertexData, uint32_t stride) {
  PrimitiveShape shape;
  if (!vertexData || !indexData || !Shape(type, primitiveCount, &shape) ||
      (indexFormat != FMT_INDEX16 && indexFormat != FMT_INDEX32) || numVertices == 0)
    return D3DERR_INVALIDCALL;
  if (primitiveCount == 0) return D3D_OK;
  if (declaration_)
    return DrawDirect(type, primitiveCount, 0, minIndex, numVertices, 0, static_cast<const uint8_t*>(vertexData),
                      stride, indexData, indexFormat == FMT_INDEX32);
  const auto* vertices = static_cast<const uint8_t*>(vertexData) + size_t(minIndex) * stride;
  return AppendDraw(type, primitiveCount, vertices, numVertices, stride, indexData, indexFormat == FMT_INDEX32,
                    minIndex);
}

// Draws from the stream-0 binding. The end test is done in 64 bits. For example, offset 0, stride
// 32, start 10 and a two-triangle list need 6 vertices: the end is 16 * 32 = 512 bytes, which must
// not exceed the buffer's size.
HRESULT Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  PrimitiveShape shape;
  const StreamBinding& s0 = streams_[0];
  if (!Shape(type, primitiveCount, &shape)) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0) return D3D_OK;
  if (primitiveCount > kMaxPrimitives) return D3DERR_INVALIDCALL;
  if (!DrawsThroughRing(nullptr)) return DrawDirect(type, primitiveCount, 0, startVertex, shape.sourceCount, ~0u);
  if (s0.stride == 0) return D3DERR_INVALIDCALL;
  const uint64_t end = uint64_t(s0.offset) + (uint64_t(startVertex) + shape.sourceCount) * s0.stride;
  if (end > s0.buffer->Size()) return D3DERR_INVALIDCALL;
  const uint8_t* vertices = s0.buffer->Data() + s0.offset + size_t(startVertex) * s0.stride;
  return AppendDraw(type, primitiveCount, vertices, shape.sourceCount, s0.stride, nullptr, false, 0);
}

// Index i reads vertex baseVertexIndex + i, and the copied range starts at first = baseVertexIndex
// + minIndex. For example, base 100, minIndex 5 and numVertices 10 copy vertices 105 to 114; index
// 7, less the bias of 5, gives copy position 2, which is vertex 107.
HRESULT Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                     uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) {
  PrimitiveShape shape;
  if (!indices_ || numVertices == 0 || !Shape(type, primitiveCount, &shape)) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0) return D3D_OK;
  if (primitiveCount > kMaxPrimitives) return D3DERR_INVALIDCALL;
  const uint32_t indexSize = indices_->Is32Bit() ? 4 : 2;
  // Every index the primitives read must lie inside the index buffer; the product is taken in 64
  // bits so that it cannot wrap.
  if ((uint64_t(startIndex) + shape.sourceCount) * indexSize > indices_->Size()) return D3DERR_INVALIDCALL;
  const int64_t first = int64_t(baseVertexIndex) + int64_t(minIndex);
  if (first < 0) return D3DERR_INVALIDCALL;
  if (!DrawsThroughRing(indices_))
    return DrawDirect(type, primitiveCount, baseVertexIndex, minIndex, numVertices, startIndex);
  const StreamBinding& s0 = streams_[0];
  if (s0.stride == 0) return D3DERR_INVALIDCALL;
  const uint64_t end = uint64_t(s0.offset) + (uint64_t(first) + numVertices) * s0.stride;
  if (end > s0.buffer->Size()) return D3DERR_INVALIDCALL;
  const uint8_t* vertices = s0.buffer->Data() + s0.offset + size_t(first) * s0.stride;
  return AppendDraw(type, primitiveCount, vertices, numVertices, s0.stride,
                    indices_->Data() + size_t(startIndex) * indexSize, indices_->Is32Bit(), minIndex);
}

// Draws one call without merging. The steps are: check every stream and any indices read from
// memory; send the pending batch; then either bind the streams' GL buffers in place or copy every
// stream's range into the vertex ring. Indices held in memory go to the index ring. Strips and
// fans keep their own GL modes.
HRESULT Device::DrawDirect(PrimitiveType type, uint32_t primitiveCount, int32_t baseVertex, uint32_t firstVertex,
                           uint32_t vertexCount, uint32_t startIndex, const uint8_t* userData, uint32_t userStride,
                           const void* userIndices, bool userIndices32) {
  PrimitiveShape shape;
  if (!Shape(type, primitiveCount, &shape) || primitiveCount > kMaxPrimitives || vertexCount > 0xFFFFFF)
    return D3DERR_INVALIDCALL;
  // ~0u in startIndex marks a draw that is not indexed.
  const bool indexed = startIndex != ~0u;
  const InputLayout& layout = CurrentLayout();
  if (layout.elements.empty() || !vertexRingPtr_ || !MakeCurrent()) return D3DERR_INVALIDCALL;
  // Vertices the draw may read: [rangeStart, rangeStart + vertexCount) of every stream.
  const int64_t rangeStart = indexed ? int64_t(baseVertex) + firstVertex : int64_t(firstVertex);
  if (rangeStart < 0) return D3DERR_INVALIDCALL;
  // memory is the CPU copy and glBuffer the GL name; either one can be absent, and the copy below
  // prefers memory.
  struct Source {
    const uint8_t* memory;
    uint32_t glBuffer, offset, stride;
  };
  std::array<Source, kMaxStreams> sources{};
  bool allGl = true;
  size_t copyBytes = 0;
  for (uint32_t s = 0; s < kMaxStreams; ++s) {
    if (!(layout.streamMask & (1u << s))) continue;
    Source& src = sources[s];
    if (userData) {
      // Caller memory can feed stream 0 only, so a layout that reads another stream fails.
      if (s != 0 || userStride == 0) return D3DERR_INVALIDCALL;
      src = Source{userData, 0, 0, userStride};
    } else {
      const StreamBinding& b = streams_[s];
      if (!b.buffer || b.stride == 0 || b.buffer->IsLocked()) return D3DERR_INVALIDCALL;
      if (uint64_t(b.offset) + (uint64_t(rangeStart) + vertexCount) * b.stride > b.buffer->Size())
        return D3DERR_INVALIDCALL;
      src = Source{b.buffer->Data(), b.buffer->GlBuffer(), b.offset, b.stride};
    }
    allGl = allGl && src.glBuffer;
    // Each stream's copy starts 4-byte aligned, so its size is rounded up to 4. For example, 3
    // vertices of stride 6 take 20 bytes, not 18.
    copyBytes += ((size_t(vertexCount) * src.stride + 3) & ~size_t(3));
  }
  const IndexBuffer* ib = indexed && !userIndices ? indices_ : nullptr;
  const uint32_t indexSize = userIndices ? (userIndices32 ? 4 : 2) : ib && ib->Is32Bit() ? 4 : 2;
  const uint8_t* indexMemory = nullptr;
  if (indexed) {
    if (ib && ib->IsLocked()) return D3DERR_INVALIDCALL;
    indexMemory = userIndices ? static_cast<const uint8_t*>(userIndices)
                              : (ib->GlBuffer() ? nullptr : ib->Data() + size_t(startIndex) * indexSize);
    if (indexMemory) {
      // Indices read from memory are checked, as the ring path does.
      for (uint32_t i = 0; i < shape.sourceCount; ++i) {
        uint32_t v = 0;
        std::memcpy(&v, indexMemory + size_t(i) * indexSize, indexSize);
        // An index v is accepted only within [firstVertex, firstVertex + vertexCount). For
        // example, firstVertex 10 and vertexCount 4 accept 10 to 13.
        if (v < firstVertex || v - firstVertex >= vertexCount) return D3DERR_INVALIDCALL;
      }
    }
  }
  // Draws merged earlier must reach GL before this one to keep their order; ReserveRing can also
  // move or replace the rings the batch points into.
  FlushBatch();
  const size_t indexBytes = indexMemory ? ((size_t(shape.sourceCount) * indexSize + 3) & ~size_t(3)) : 0;
  // When every stream is a GL buffer and no indices are copied, the rings are not touched.
  if (!allGl || indexBytes) {
    if (!ReserveRing(allGl ? 0 : copyBytes, indexBytes)) return E_OUTOFMEMORY;
  }
  // These stay as passed while buffers are bound in place. They change only when copies put vertex
  // rangeStart at the start of the binding.
  int32_t drawBase = baseVertex;
  uint32_t drawFirst = firstVertex;
  std::array<std::pair<uint32_t, size_t>, kMaxStreams> bindings{};  // buffer, offset
  for (uint32_t s = 0; s < kMaxStreams; ++s) {
    if (!(layout.streamMask & (1u << s))) continue;
    const Source& src = sources[s];
    if (allGl) {
      bindings[s] = {src.glBuffer, src.offset};
      continue;
    }
    // Every stream goes to the ring, so that all share one base vertex.
    const size_t position = (vertexRingPos_ + 3) & ~size_t(3);
    const size_t bytes = size_t(vertexCount) * src.stride;
    const size_t from = src.offset + size_t(rangeStart) * src.stride;
    if (src.memory)
      std::memcpy(vertexRingPtr_ + position, src.memory + from, bytes);
    else
      glCopyNamedBufferSubData(src.glBuffer, vertexRing_, GLintptr(from), GLintptr(position), GLsizeiptr(bytes));
    bindings[s] = {vertexRing_, position};
    vertexRingPos_ = position + bytes;
    stats_.vertexBytesCopied += bytes;
    // The copy starts at vertex rangeStart, so index v must read copy position v - firstVertex.
    // For example, base 100 and firstVertex 5 copy from vertex 105, and index 7 reads position 7 -
    // 5 = 2.
    drawBase = -int32_t(firstVertex);
    drawFirst = 0;
  }
  uint32_t elementBuffer = 0;
  size_t indexOffset = 0;
  if (indexed) {
    if (indexMemory) {
      indexRingPos_ = (indexRingPos_ + 3) & ~size_t(3);
      std::memcpy(indexRingPtr_ + indexRingPos_, indexMemory, size_t(shape.sourceCount) * indexSize);
      elementBuffer = indexRing_;
      indexOffset = indexRingPos_;
      // Advances by the rounded size that ReserveRing reserved.
      indexRingPos_ += indexBytes;
    } else {
      elementBuffer = ib->GlBuffer();
      // A byte offset into the bound index buffer, as glDrawElementsBaseVertex takes it.
      indexOffset = size_t(startIndex) * indexSize;
    }
  }
  if (renderTarget_ == backBuffer_.get()) SettleFront();
  NoteDrawMode(shape.mode);
  // Vertices are not scanned on this path, so pretransformed draws fall back to the default traits
  // and the program is rebuilt.
  if (layout.pretransformed && programTraits_ != VertexTraits{}) {
    programTraits_ = VertexTraits{};
    dirty_ |= kDirtyProgram;
  }
  ApplyState();
  ApplyLayout(layout);
  // Without a program nothing is drawn, yet the call reports success; the ring space taken above
  // stays used.
  if (!currentProgram_) return D3D_OK;
  for (uint32_t s = 0; s < kMaxStreams; ++s) {
    if (!(layout.streamMask & (1u << s))) continue;
    // Each stream keeps its own stride; caller memory feeds stream 0 only.
    const uint32_t stride = userData ? userStride : streams_[s].stride;
    BindVertexBuffer(s, bindings[s].first, bindings[s].second, stride);
  }
  // Indices and vertices are drawn unchanged here, so strips and fans keep their GL modes; only
  // the ring path rewrites them as lists.
  GLenum mode = shape.mode;
  if (type == D3DPT_LINESTRIP) mode = GL_LINE_STRIP;
  if (type == D3DPT_TRIANGLESTRIP) mode = GL_TRIANGLE_STRIP;
  if (type == D3DPT_TRIANGLEFAN) mode = GL_TRIANGLE_FAN;
  if (indexed) {
    // vaoElementBuffer_ caches the element buffer bound to vao_, so the call is skipped when it is
    // unchanged.
    if (vaoElementBuffer_ != elementBuffer) {
      glVertexArrayElementBuffer(vao_, elementBuffer);
      vaoElementBuffer_ = elementBuffer;
    }
    glDrawElementsBaseVertex(mode, GLsizei(shape.sourceCount), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(indexOffset), drawBase);
  } else {
    glDrawArrays(mode, GLint(drawFirst), GLsizei(shape.sourceCount));
  }
  ++stats_.drawCalls;
  ++stats_.glDraws;
  stats_.primitives += primitiveCount;
  return D3D_OK;
}

void Device::BindVertexBuffer(uint32_t stream, uint32_t buffer, size_t offset, uint32_t stride) {
  // Each binding call looks the array and the buffer up by name; objects drawn one after another
  // mostly read the same buffer at the same place.
  VaoBuffer& bound = vaoBuffers_[stream];
  // The cache must be cleared whenever a bound buffer's name can be reused; GrowVertexRing does so
  // through ForgetVertexBuffers.
  if (bound.buffer == buffer && bound.offset == offset && bound.stride == stride) return;
  bound = {buffer, offset, stride};
  glVertexArrayVertexBuffer(vao_, stream, buffer, GLintptr(offset), GLsizei(stride));
}

// After a buffer is deleted GL may give its name to a new one: what the cache says is bound
// is no longer known.
void Device::ForgetVertexBuffers() { vaoBuffers_.fill(VaoBuffer{}); }

// Makes room for a draw at the rings' current positions without writing anything. Each ring is
// split into kRingSegments parts, and each part gets a fence when it is left. Returns false when a
// ring cannot grow or the draw cannot fit even at the size limit. The extra 4 vertex bytes cover
// up to 3 bytes of alignment padding.
bool Device::ReserveRing(size_t vertexBytes, size_t indexBytes) {
  // A draw larger than a segment gets rings whose segments just hold it (in steps of 64 KB),
  // up to a limit: doubling would leave up to half of a large ring unused.
  auto fitted = [](size_t size, size_t drawBytes) {
    // For example, a 100,000-byte draw rounds up to 131,072-byte segments, and the ring becomes
    // the larger of its size and min(131,072 * kRingSegments, the limit).
    if (size / kRingSegments >= drawBytes) return size;
    const size_t segment = (drawBytes + 0xFFFF) & ~size_t(0xFFFF);
    return std::max(size, std::min(segment * kRingSegments, kMaxRingBytes));
  };
  const size_t v = fitted(vertexRingSize_, vertexBytes + 4), i = fitted(indexRingSize_, indexBytes);
  // Growing resets the positions to 0 in a new buffer, so the pending batch, which points into the
  // old ring, must be drawn first.
  if (v != vertexRingSize_ || i != indexRingSize_) {
    if (!MakeCurrent()) return false;
    FlushBatch();
    if (v != vertexRingSize_ && !GrowVertexRing(v)) return false;
    if (i != indexRingSize_ && !GrowIndexRing(i)) return false;
  }
  // Still too big after fitting only when the limit stopped growth.
  if (vertexBytes + 4 > vertexRingSize_ || indexBytes > indexRingSize_) return false;
  // A merged draw's vertices must follow the batch's earlier ones exactly, since its indices count
  // on the same stride from vertexStart; only a fresh batch is realigned.
  const size_t alignedVertex = batch_.active ? vertexRingPos_ : (vertexRingPos_ + 3) & ~size_t(3);
  const size_t vertexSegmentBytes = vertexRingSize_ / kRingSegments;
  const size_t indexSegmentBytes = indexRingSize_ / kRingSegments;
  if (vertexBytes + 4 > vertexSegmentBytes || indexBytes > indexSegmentBytes) {
    // Larger than a segment of the largest rings (rare): wait until GL no longer reads them.
    if (!MakeCurrent()) return false;
    FlushBatch();
    // After glFinish GL no longer reads any ring, so every fence can go, uniform ones included.
    glFinish();
    DropRingFences();
    // Restarts both rings at 0 when the draw does not fit before the end.
    if (alignedVertex + vertexBytes > vertexRingSize_ || indexRingPos_ + indexBytes > indexRingSize_)
      vertexRingPos_ = indexRingPos_ = 0;
    const size_t vertexStart = (vertexRingPos_ + 3) & ~size_t(3);
    // The segment becomes the one the draw ends in, at most the last, so the next crossing fences
    // from there.
    vertexSegment_ = uint32_t(std::min((vertexStart + vertexBytes) / vertexSegmentBytes, size_t(kRingSegments - 1)));
    indexSegment_ = uint32_t(std::min((indexRingPos_ + indexBytes) / indexSegmentBytes, size_t(kRingSegments - 1)));
    return true;
  }
  // True when the draw would run past the end of the current segment.
  const bool vertexOut = alignedVertex + vertexBytes > (size_t(vertexSegment_) + 1) * vertexSegmentBytes;
  const bool indexOut = indexRingPos_ + indexBytes > (size_t(indexSegment_) + 1) * indexSegmentBytes;
  if (vertexOut || indexOut) {
    // Draws already merged read the segment being left: send them before fencing it. A ring
    // whose next segment GL still reads holds less than the draws in flight: it doubles
    // instead of waiting, so that rings stay as small as the frames drawn through them.
    if (!MakeCurrent()) return false;
    FlushBatch();
    // Grows only when the next segment is still busy, the ring is below the limit and the growth
    // succeeds. In every other case it moves to the next segment, waiting there if needed.
    if (vertexOut && !(NextSegmentBusy(vertexFences_, vertexSegment_) && vertexRingSize_ < kMaxRingBytes &&
                       GrowVertexRing(vertexRingSize_ * 2)))
      NextRingSegment(vertexRingPos_, vertexSegment_, vertexSegmentBytes, vertexFences_);
    if (indexOut && !(NextSegmentBusy(indexFences_, indexSegment_) && indexRingSize_ < kMaxRingBytes &&
                      GrowIndexRing(indexRingSize_ * 2)))
      NextRingSegment(indexRingPos_, indexSegment_, indexSegmentBytes, indexFences_);
  }
  return true;
}

// Makes a persistently mapped, coherent, write-only buffer of the given size and replaces buffer
// and data with it. Errors left from earlier calls are drained first, so the check below sees only
// these calls. On failure the old ring stays as it was.
bool Device::ReplaceRing(uint32_t& buffer, uint8_t*& data, size_t bytes) {
  while (glGetError() != GL_NO_ERROR) {
  }
  const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
  GLuint created = 0;
  glCreateBuffers(1, &created);
  glNamedBufferStorage(created, GLsizeiptr(bytes), nullptr, flags);
  auto* mapped = static_cast<uint8_t*>(glMapNamedBufferRange(created, 0, GLsizeiptr(bytes), flags));
  if (!mapped || glGetError() != GL_NO_ERROR) {
    glDeleteBuffers(1, &created);
    return false;
  }
  if (buffer) {
    // GL keeps the old store until the draws that read it are done.
    glUnmapNamedBuffer(buffer);
    const GLuint old = buffer;
    glDeleteBuffers(1, &old);
  }
  buffer = created;
  data = mapped;
  return true;
}

// The old name may be reused after deletion, and the fences and positions refer to the old store,
// so all of them are reset.
bool Device::GrowVertexRing(size_t bytes) {
  if (!ReplaceRing(vertexRing_, vertexRingPtr_, bytes)) return false;
  ForgetVertexBuffers();
  DropFences(vertexFences_);
  vertexRingSize_ = bytes;
  vertexRingPos_ = 0;
  vertexSegment_ = 0;
  NoteRingBytes();
  return true;
}

bool Device::GrowIndexRing(size_t bytes) {
  if (!ReplaceRing(indexRing_, indexRingPtr_, bytes)) return false;
  DropFences(indexFences_);
  indexRingSize_ = bytes;
  indexRingPos_ = 0;
  indexSegment_ = 0;
  // The new index ring is bound at once and recorded in the cache, so FlushBatch's check stays
  // valid.
  glVertexArrayElementBuffer(vao_, indexRing_);
  vaoElementBuffer_ = indexRing_;
  NoteRingBytes();
  return true;
}

// Polls the next segment's fence without waiting. Returns true only when a fence exists and has
// not signalled.
bool Device::NextSegmentBusy(const std::array<void*, kRingSegments>& fences, uint32_t segment) {
  void* fence = fences[(segment + 1) % kRingSegments];
  return fence && glClientWaitSync(static_cast<GLsync>(fence), 0, 0) == GL_TIMEOUT_EXPIRED;
}

void Device::DropFences(std::array<void*, kRingSegments>& fences) {
  for (void*& fence : fences) {
    if (fence) glDeleteSync(static_cast<GLsync>(fence));
    fence = nullptr;
  }
}

// Fences the segment being left, covering every command issued so far, then moves on to the next
// segment. If that segment still holds a fence from the last lap, this blocks until it signals,
// then starts writing at the segment's first byte.
void Device::NextRingSegment(size_t& position, uint32_t& segment, size_t segmentBytes,
                             std::array<void*, kRingSegments>& fences) {
  if (fences[segment]) glDeleteSync(static_cast<GLsync>(fences[segment]));
  fences[segment] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  segment = (segment + 1) % kRingSegments;
  if (void* fence = fences[segment]) {
    // Set a lap ago; with a ring larger than a frame's draws it has long been passed.
    GLenum r;
    do {
      // Waits a second at a time until the fence signals; the flush bit makes sure the fenced
      // commands are sent to GL.
      r = glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000);
    } while (r == GL_TIMEOUT_EXPIRED);
    if (r == GL_WAIT_FAILED) glFinish();
    glDeleteSync(static_cast<GLsync>(fence));
    fences[segment] = nullptr;
  }
  position = size_t(segment) * segmentBytes;
}

void Device::DropRingFences() {
  // Also called after glFinish, when no ring is read any more.
  for (auto* fences : {&vertexFences_, &indexFences_, &uniformFences_}) DropFences(*fences);
}

// Copies the vertices into the vertex ring and writes list indices, offset by the vertices already
// batched, into the index ring as 32-bit values. The draw joins the active batch when the GL mode,
// fvf and stride match; otherwise it starts a new batch. XYZRHW draws also update the batch's
// traits and the list of outside triangle pairs.
HRESULT Device::AppendDraw(PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices,
                           uint32_t vertexCount, uint32_t stride, const void* indices, bool indices32,
                           uint32_t indexBias) {
  PrimitiveShape shape;
  if (!Shape(type, primitiveCount, &shape) || primitiveCount > kMaxPrimitives || vertexCount > 0xFFFFFF)
    return D3DERR_INVALIDCALL;
  const uint32_t vertexSize = VertexSize(fvf_);
  // Only fvf draws with a position and a stride that holds the whole vertex go through the ring.
  if (declaration_ || !(fvf_ & D3DFVF_POSITION_MASK) || vertexSize == 0 || stride < vertexSize)
    return D3DERR_INVALIDCALL;
  if (!vertexRingPtr_) return D3DERR_INVALIDCALL;

  const bool merge = batchingEnabled_ && batch_.active && batch_.glMode == shape.mode && batch_.fvf == fvf_ &&
                     batch_.stride == stride;
  if (!merge) FlushBatch();
  const size_t vertexBytes = size_t(vertexCount) * stride;
  // Ring indices are always 32-bit, 4 bytes each.
  const size_t indexBytes = size_t(shape.outputCount) * 4;
  if (!ReserveRing(vertexBytes, indexBytes)) return E_OUTOFMEMORY;
  if (!batch_.active) {
    vertexRingPos_ = (vertexRingPos_ + 3) & ~size_t(3);
    // A new batch starts at an aligned vertex position and the current index position, with no
    // vertices or indices yet. It records the first vertex's rhw, the fourth float of an XYZRHW
    // position.
    batch_ = Batch{true, shape.mode, fvf_, stride, vertexRingPos_, 0, indexRingPos_, 0, 0.0f, {}};
    outsidePairs_.clear();
    if ((fvf_ & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) {
      std::memcpy(&batch_.rhw, vertices + 12, 4);
      const bool colours = (fvf_ & D3DFVF_DIFFUSE) != 0;
      // For XYZRHW every trait starts true, the colour ones only when vertices carry a diffuse
      // colour. The scan below clears each trait that any vertex breaks, across all merged draws.
      batch_.traits = VertexTraits{true, colours, colours};
    }
  }
  // With one rhw across the batch perspective-correct interpolation is plain linear
  // interpolation, and colour channels at 1 in every vertex need no interpolating or
  // multiplying by; sprites and 2D drawing mostly have white colours, at most with alpha.
  const size_t diffuseOffset = 16 + (fvf_ & D3DFVF_NORMAL ? 12 : 0) + (fvf_ & D3DFVF_PSIZE ? 4 : 0);
  VertexTraits& t = batch_.traits;
  // Stops early once every trait is false; for non-XYZRHW batches they start false, so nothing is
  // scanned.
  for (uint32_t i = 0; t != VertexTraits{} && i < vertexCount; ++i) {
    const uint8_t* v = vertices + size_t(i) * stride;
    float rhw;
    std::memcpy(&rhw, v + 12, 4);
    t.affine = t.affine && rhw == batch_.rhw;
    if (t.whiteDiffuseRgb || t.opaqueDiffuse) {  // only with vertex colours
      uint32_t diffuse;
      std::memcpy(&diffuse, v + diffuseOffset, 4);
      // Packed as ARGB: the low 24 bits are the colour, the top byte is alpha.
      t.whiteDiffuseRgb = t.whiteDiffuseRgb && (diffuse & 0xFFFFFFu) == 0xFFFFFFu;
      t.opaqueDiffuse = t.opaqueDiffuse && (diffuse >> 24) == 0xFFu;
    }
  }

  // Source element i of the draw: a vertex number within the copied range.
  auto source = [&](uint32_t i) -> uint32_t {
    if (!indices) return i;
    if (indices32) {
      uint32_t v;
      std::memcpy(&v, static_cast<const uint8_t*>(indices) + size_t(i) * 4, 4);
      // The subtraction is unsigned, so an index below the bias wraps to a huge value. For
      // example, bias 10 and index 9 give 0xFFFFFFFF, which the check below rejects.
      return v - indexBias;
    }
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(indices) + size_t(i) * 2, 2);
    return uint32_t(v) - indexBias;
  };
  // Every index is checked before anything is written, so a rejected draw leaves the rings and the
  // batch counts unchanged.
  if (indices) {
    for (uint32_t i = 0; i < shape.sourceCount; ++i)
      if (source(i) >= vertexCount) return D3DERR_INVALIDCALL;
  }

  std::memcpy(vertexRingPtr_ + vertexRingPos_, vertices, vertexBytes);
  stats_.vertexBytesCopied += vertexBytes;
  uint32_t* out = reinterpret_cast<uint32_t*>(indexRingPtr_ + indexRingPos_);
  // Vertices already in the batch. For example, a second quad of 4 vertices gets base 4.
  const uint32_t base = batch_.vertexCount;
  switch (type) {
    // Segment k joins vertices k and k + 1. For example, 3 segments give 0,1, 1,2, 2,3.
    case D3DPT_LINESTRIP:
      for (uint32_t k = 0; k < primitiveCount; ++k) {
        *out++ = base + source(k);
        *out++ = base + source(k + 1);
      }
      break;
    case D3DPT_TRIANGLESTRIP:
      // Odd triangles are reversed to keep one winding; the first vertex stays first.
      for (uint32_t k = 0; k < primitiveCount; ++k) {
        *out++ = base + source(k);
        *out++ = base + source(k & 1 ? k + 2 : k + 1);
        *out++ = base + source(k & 1 ? k + 1 : k + 2);
      }
      break;
    case D3DPT_TRIANGLEFAN:
      // Triangle k becomes (k + 1, k + 2, 0), the fan's triangle rotated with the centre last; the
      // winding is kept. For example, k = 0 gives 1,2,0.
      for (uint32_t k = 0; k < primitiveCount; ++k) {
        *out++ = base + source(k + 1);
        *out++ = base + source(k + 2);
        *out++ = base + source(0);
      }
      break;
    default:
      // Lists and points copy their indices one by one.
      for (uint32_t k = 0; k < shape.outputCount; ++k) *out++ = base + source(k);
      break;
  }
  if (shape.mode == GL_TRIANGLES && (fvf_ & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) {
    // Mesa clips a draw as a whole, triangle by triangle, once one of its vertices lies outside
    // the clip volume, and then no longer fills its rectangles as such. Pairs reaching outside are
    // noted so that FlushBatch can draw them apart. The test repeats the vertex program's sums
    // with its scales, so that a vertex right on the far edge counts as inside as it does there.
    const float vx = float(viewport_.X), vy = float(viewport_.Y);
    const float sx = PixelToClipScale(viewport_.Width), sy = PixelToClipScale(viewport_.Height);
    auto outside = [&](uint32_t vertex) {
      float p[4];
      std::memcpy(p, vertices + size_t(vertex) * stride, sizeof p);
      // Maps the pixel centre into clip space relative to the viewport, with y flipped. x reaches
      // -1 for a vertex at vx - 0.5.
      const float x = (p[0] + 0.5f - vx) * sx - 1.0f, y = 1.0f - (p[1] + 0.5f - vy) * sy;
      // Negative, tiny, huge or NaN rhw values count as outside.
      const bool wOk = p[3] == 0.0f || (p[3] > 1e-30f && p[3] < 1e30f);  // rhw 0 draws as 1
      return !(x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f && wOk);
    };
    // Corner c of triangle k, as the list above has them.
    auto corner = [&](uint32_t k, uint32_t c) {
      switch (type) {
        case D3DPT_TRIANGLESTRIP: return source(k + c);
        // Matches the rotated fan order written above: corner 2 is the centre.
        case D3DPT_TRIANGLEFAN: return c == 2 ? source(0) : source(k + 1 + c);
        default: return source(k * 3 + c);
      }
    };
    // Triangles 2m and 2m + 1 of the batch make pair m. For example, with 6 triangles already
    // batched, the new draw's triangle k = 1 is triangle 7, in pair 3.
    const uint32_t firstTriangle = batch_.indexCount / 3;
    for (uint32_t k = 0; k < primitiveCount; ++k) {
      const uint32_t pair = (firstTriangle + k) / 2;
      // Pairs are added in rising order, so a pair already noted can only be the last entry.
      if (!outsidePairs_.empty() && outsidePairs_.back() == pair) continue;
      if (outside(corner(k, 0)) || outside(corner(k, 1)) || outside(corner(k, 2))) outsidePairs_.push_back(pair);
    }
  }
  // indexBytes is already a multiple of 4, so the index ring stays aligned.
  vertexRingPos_ += vertexBytes;
  indexRingPos_ += indexBytes;
  batch_.vertexCount += vertexCount;
  batch_.indexCount += shape.outputCount;
  ++stats_.drawCalls;
  stats_.primitives += primitiveCount;
  // With batching off, every draw becomes its own GL draw straight away.
  if (!batchingEnabled_) FlushBatch();
  return D3D_OK;
}

// Only a switch between points and other modes marks the program dirty.
void Device::NoteDrawMode(uint32_t glMode) {
  const bool points = glMode == GL_POINTS;
  if (points == pointsDraw_) return;
  pointsDraw_ = points;
  dirty_ |= kDirtyProgram;  // points settle pixel-centre ties and take sprites
}

void Device::FlushBatch() {
  if (!batch_.active) return;
  // Cleared first, so the early returns below still end the batch.
  batch_.active = false;
  if (batch_.indexCount == 0 || !MakeCurrent()) return;
  if (renderTarget_ == backBuffer_.get()) SettleFront();
  NoteDrawMode(batch_.glMode);
  // Traits decide the program only for XYZRHW batches.
  if ((batch_.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW && batch_.traits != programTraits_) {
    programTraits_ = batch_.traits;
    dirty_ |= kDirtyProgram;
  }
  ApplyState();
  ApplyLayout(CurrentLayout());
  if (!currentProgram_) return;
  // Stream 0 starts at the batch's first vertex, so the indices, numbered from 0 for that vertex,
  // need no base vertex.
  BindVertexBuffer(0, vertexRing_, batch_.vertexStart, batch_.stride);
  if (vaoElementBuffer_ != indexRing_) {
    glVertexArrayElementBuffer(vao_, indexRing_);
    vaoElementBuffer_ = indexRing_;
  }
  // Points and lines are drawn in a single call.
  if (batch_.glMode != GL_TRIANGLES) {
    glDrawElements(batch_.glMode, GLsizei(batch_.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(batch_.indexStart));
    ++stats_.glDraws;
    return;
  }
  // For example, 5 triangles give (5 + 1) / 2 = 3 pairs.
  const uint32_t pairs = (batch_.indexCount / 3 + 1) / 2;  // a last odd triangle makes a pair alone
  // Pairs reaching outside go in draws of their own, with the inside pairs between them when
  // those are few (a draw per pair would cost more than it saves); a great many outside pairs
  // are left where they are, to keep the number of draws bounded.
  constexpr uint32_t kMinInsideRun = 8;
  uint32_t start = 0;  // first pair not drawn yet
  // Up to the larger of 64 and one sixteenth of the pairs are drawn apart; beyond that the whole
  // batch goes in plain runs.
  if (outsidePairs_.size() <= std::max<size_t>(64, pairs / 16)) {
    for (size_t i = 0; i < outsidePairs_.size();) {
      const uint32_t runStart = outsidePairs_[i];
      uint32_t runEnd = runStart + 1;
      // Outside pairs fewer than 8 pairs apart join one run, with the pairs between them. For
      // example, with outside pairs 20, 23 and 40, the first run covers 20 to 23 and ends at 24.
      for (++i; i < outsidePairs_.size() && outsidePairs_[i] - runEnd < kMinInsideRun; ++i)
        runEnd = outsidePairs_[i] + 1;
      // An inside stretch of at least 8 pairs before a run gets its own draws; a shorter one goes
      // with the run. Continuing the example, pairs 0 to 19 are drawn, then 20 to 23, then 24 to
      // 39, then 40, then 41 to the end.
      if (runStart - start >= kMinInsideRun) {
        DrawTrianglePairs(start, runStart);
        start = runStart;
      }
      DrawTrianglePairs(start, runEnd);
      start = runEnd;
    }
  }
  DrawTrianglePairs(start, pairs);
}

// Draws the triangles of pairs [firstPair, endPair), 6 indices per pair, from the batch's index
// range in the ring.
void Device::DrawTrianglePairs(uint32_t firstPair, uint32_t endPair) {
  // Mesa's software rasteriser fills two triangles that make an upright rectangle as one
  // rectangle (far faster, and how sprites and 2D boxes arrive), but only pairs triangles within
  // a piece of at most 1,024 indices that starts a pair. Triangles therefore go in runs of 1,020
  // indices: a whole number of pairs, each run one piece.
  constexpr uint32_t kTriangleRun = 1020;
  // Clipped to the batch so that a last odd triangle is drawn alone. For example, pairs 0 to 3
  // with 15 indices end at 15, not 18.
  const uint32_t end = std::min(endPair * 6, batch_.indexCount);
  for (uint32_t first = firstPair * 6; first < end; first += kTriangleRun) {
    // Each run starts on a pair boundary; 1,020 indices are 170 whole pairs.
    glDrawElements(GL_TRIANGLES, GLsizei(std::min(kTriangleRun, end - first)), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(batch_.indexStart + size_t(first) * 4));
    ++stats_.glDraws;
  }
}

}  // namespace zarvo::gfx
