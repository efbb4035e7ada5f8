// Drawing: every draw's vertices are copied into a persistently mapped ring and its primitives
// turned into an indexed list, so that consecutive draws with the same state and vertex
// layout merge into one GL draw.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/device.h"

namespace zarvo::gfx {
namespace {

constexpr uint32_t kMaxPrimitives = 0xFFFFF;
constexpr size_t kMaxRingBytes = size_t(256) << 20;

struct PrimitiveShape {
  GLenum mode;
  uint32_t sourceCount;  // vertices (or indices) the primitives use
  uint32_t outputCount;  // indices of the list drawn
};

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

uint32_t Device::VertexSize(uint32_t fvf) {
  uint32_t size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: break;
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: case D3DFVF_XYZW: size = 16; break;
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
  if (count > 8) return 0;
  static const uint32_t kBytes[4] = {8, 12, 16, 4};
  for (uint32_t i = 0; i < count; ++i) size += kBytes[(fvf >> (16 + 2 * i)) & 3];
  return size;
}

HRESULT Device::DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertexData,
                                uint32_t stride) {
  PrimitiveShape shape;
  if (!vertexData || !Shape(type, primitiveCount, &shape)) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0) return D3D_OK;
  return AppendDraw(type, primitiveCount, static_cast<const uint8_t*>(vertexData), shape.sourceCount, stride,
                    nullptr, false, 0);
}

HRESULT Device::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                       uint32_t primitiveCount, const void* indexData, Format indexFormat,
                                       const void* vertexData, uint32_t stride) {
  PrimitiveShape shape;
  if (!vertexData || !indexData || !Shape(type, primitiveCount, &shape) ||
      (indexFormat != FMT_INDEX16 && indexFormat != FMT_INDEX32) || numVertices == 0)
    return D3DERR_INVALIDCALL;
  if (primitiveCount == 0) return D3D_OK;
  const auto* vertices = static_cast<const uint8_t*>(vertexData) + size_t(minIndex) * stride;
  return AppendDraw(type, primitiveCount, vertices, numVertices, stride, indexData, indexFormat == FMT_INDEX32,
                    minIndex);
}

HRESULT Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  PrimitiveShape shape;
  if (!streamSource_ || streamStride_ == 0 || !Shape(type, primitiveCount, &shape)) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0) return D3D_OK;
  if (primitiveCount > kMaxPrimitives) return D3DERR_INVALIDCALL;
  const uint64_t end = uint64_t(streamOffset_) + (uint64_t(startVertex) + shape.sourceCount) * streamStride_;
  if (end > streamSource_->Size()) return D3DERR_INVALIDCALL;
  const uint8_t* vertices = streamSource_->Data() + streamOffset_ + size_t(startVertex) * streamStride_;
  return AppendDraw(type, primitiveCount, vertices, shape.sourceCount, streamStride_, nullptr, false, 0);
}

HRESULT Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                                     uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) {
  PrimitiveShape shape;
  if (!streamSource_ || !indices_ || streamStride_ == 0 || numVertices == 0 || !Shape(type, primitiveCount, &shape))
    return D3DERR_INVALIDCALL;
  if (primitiveCount == 0) return D3D_OK;
  if (primitiveCount > kMaxPrimitives) return D3DERR_INVALIDCALL;
  const uint32_t indexSize = indices_->Is32Bit() ? 4 : 2;
  if ((uint64_t(startIndex) + shape.sourceCount) * indexSize > indices_->Size()) return D3DERR_INVALIDCALL;
  const int64_t first = int64_t(baseVertexIndex) + int64_t(minIndex);
  if (first < 0) return D3DERR_INVALIDCALL;
  const uint64_t end = uint64_t(streamOffset_) + (uint64_t(first) + numVertices) * streamStride_;
  if (end > streamSource_->Size()) return D3DERR_INVALIDCALL;
  const uint8_t* vertices = streamSource_->Data() + streamOffset_ + size_t(first) * streamStride_;
  return AppendDraw(type, primitiveCount, vertices, numVertices, streamStride_,
                    indices_->Data() + size_t(startIndex) * indexSize, indices_->Is32Bit(), minIndex);
}

bool Device::ReserveRing(size_t vertexBytes, size_t indexBytes) {
  if (vertexBytes + 4 > vertexRingSize_ || indexBytes > indexRingSize_) {
    // Grow the rings for one very large draw.
    size_t v = vertexRingSize_, i = indexRingSize_;
    while (v < vertexBytes + 4) v *= 2;
    while (i < indexBytes) i *= 2;
    if (v > kMaxRingBytes || i > kMaxRingBytes || !MakeCurrent()) return false;
    FlushBatch();
    glFinish();
    DropRingFences();
    vertexSegment_ = indexSegment_ = 0;
    const GLbitfield flags = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    GLuint buffers[2] = {vertexRing_, indexRing_};
    glUnmapNamedBuffer(vertexRing_);
    glUnmapNamedBuffer(indexRing_);
    glDeleteBuffers(2, buffers);
    glCreateBuffers(1, &vertexRing_);
    glNamedBufferStorage(vertexRing_, GLsizeiptr(v), nullptr, flags);
    vertexRingPtr_ = static_cast<uint8_t*>(glMapNamedBufferRange(vertexRing_, 0, GLsizeiptr(v), flags));
    glCreateBuffers(1, &indexRing_);
    glNamedBufferStorage(indexRing_, GLsizeiptr(i), nullptr, flags);
    indexRingPtr_ = static_cast<uint8_t*>(glMapNamedBufferRange(indexRing_, 0, GLsizeiptr(i), flags));
    glVertexArrayElementBuffer(vao_, indexRing_);
    vertexRingSize_ = v;
    indexRingSize_ = i;
    vertexRingPos_ = indexRingPos_ = 0;
    return vertexRingPtr_ && indexRingPtr_;
  }
  const size_t alignedVertex = batch_.active ? vertexRingPos_ : (vertexRingPos_ + 3) & ~size_t(3);
  const size_t vertexSegmentBytes = vertexRingSize_ / kRingSegments;
  const size_t indexSegmentBytes = indexRingSize_ / kRingSegments;
  if (vertexBytes + 4 > vertexSegmentBytes || indexBytes > indexSegmentBytes) {
    // Larger than a segment (rare): wait until GL no longer reads the rings at all.
    if (!MakeCurrent()) return false;
    FlushBatch();
    glFinish();
    DropRingFences();
    if (alignedVertex + vertexBytes > vertexRingSize_ || indexRingPos_ + indexBytes > indexRingSize_)
      vertexRingPos_ = indexRingPos_ = 0;
    const size_t vertexStart = (vertexRingPos_ + 3) & ~size_t(3);
    vertexSegment_ = uint32_t(std::min((vertexStart + vertexBytes) / vertexSegmentBytes, size_t(kRingSegments - 1)));
    indexSegment_ = uint32_t(std::min((indexRingPos_ + indexBytes) / indexSegmentBytes, size_t(kRingSegments - 1)));
    return true;
  }
  const bool vertexOut = alignedVertex + vertexBytes > (size_t(vertexSegment_) + 1) * vertexSegmentBytes;
  const bool indexOut = indexRingPos_ + indexBytes > (size_t(indexSegment_) + 1) * indexSegmentBytes;
  if (vertexOut || indexOut) {
    // Draws already merged read the segment being left: send them before fencing it.
    if (!MakeCurrent()) return false;
    FlushBatch();
    if (vertexOut) NextRingSegment(vertexRingPos_, vertexSegment_, vertexSegmentBytes, vertexFences_);
    if (indexOut) NextRingSegment(indexRingPos_, indexSegment_, indexSegmentBytes, indexFences_);
  }
  return true;
}

void Device::NextRingSegment(size_t& position, uint32_t& segment, size_t segmentBytes,
                             std::array<void*, kRingSegments>& fences) {
  if (fences[segment]) glDeleteSync(static_cast<GLsync>(fences[segment]));
  fences[segment] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  segment = (segment + 1) % kRingSegments;
  if (void* fence = fences[segment]) {
    // Set a lap ago; with a ring larger than a frame's draws it has long been passed.
    GLenum r;
    do {
      r = glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000);
    } while (r == GL_TIMEOUT_EXPIRED);
    if (r == GL_WAIT_FAILED) glFinish();
    glDeleteSync(static_cast<GLsync>(fence));
    fences[segment] = nullptr;
  }
  position = size_t(segment) * segmentBytes;
}

void Device::DropRingFences() {
  for (auto* fences : {&vertexFences_, &indexFences_}) {
    for (void*& fence : *fences) {
      if (fence) glDeleteSync(static_cast<GLsync>(fence));
      fence = nullptr;
    }
  }
}

HRESULT Device::AppendDraw(PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices,
                           uint32_t vertexCount, uint32_t stride, const void* indices, bool indices32,
                           uint32_t indexBias) {
  PrimitiveShape shape;
  if (!Shape(type, primitiveCount, &shape) || primitiveCount > kMaxPrimitives || vertexCount > 0xFFFFFF)
    return D3DERR_INVALIDCALL;
  const uint32_t vertexSize = VertexSize(fvf_);
  if (!(fvf_ & D3DFVF_POSITION_MASK) || vertexSize == 0 || stride < vertexSize) return D3DERR_INVALIDCALL;
  if (!vertexRingPtr_) return D3DERR_INVALIDCALL;

  const bool merge = batchingEnabled_ && batch_.active && batch_.glMode == shape.mode && batch_.fvf == fvf_ &&
                     batch_.stride == stride;
  if (!merge) FlushBatch();
  const size_t vertexBytes = size_t(vertexCount) * stride;
  const size_t indexBytes = size_t(shape.outputCount) * 4;
  if (!ReserveRing(vertexBytes, indexBytes)) return E_OUTOFMEMORY;
  if (!batch_.active) {
    vertexRingPos_ = (vertexRingPos_ + 3) & ~size_t(3);
    batch_ = Batch{true, shape.mode, fvf_, stride, vertexRingPos_, 0, indexRingPos_, 0, 0.0f, {}};
    outsidePairs_.clear();
    if ((fvf_ & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW) {
      std::memcpy(&batch_.rhw, vertices + 12, 4);
      const bool colours = (fvf_ & D3DFVF_DIFFUSE) != 0;
      batch_.traits = VertexTraits{true, colours, colours};
    }
  }
  // With one rhw across the batch perspective-correct interpolation is plain linear
  // interpolation, and colour channels at 1 in every vertex need no interpolating or
  // multiplying by; sprites and 2D drawing mostly have white colours, at most with alpha.
  const size_t diffuseOffset = 16 + (fvf_ & D3DFVF_NORMAL ? 12 : 0) + (fvf_ & D3DFVF_PSIZE ? 4 : 0);
  VertexTraits& t = batch_.traits;
  for (uint32_t i = 0; t != VertexTraits{} && i < vertexCount; ++i) {
    const uint8_t* v = vertices + size_t(i) * stride;
    float rhw;
    std::memcpy(&rhw, v + 12, 4);
    t.affine = t.affine && rhw == batch_.rhw;
    if (t.whiteDiffuseRgb || t.opaqueDiffuse) {  // only with vertex colours
      uint32_t diffuse;
      std::memcpy(&diffuse, v + diffuseOffset, 4);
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
      return v - indexBias;
    }
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(indices) + size_t(i) * 2, 2);
    return uint32_t(v) - indexBias;
  };
  if (indices) {
    for (uint32_t i = 0; i < shape.sourceCount; ++i)
      if (source(i) >= vertexCount) return D3DERR_INVALIDCALL;
  }

  std::memcpy(vertexRingPtr_ + vertexRingPos_, vertices, vertexBytes);
  uint32_t* out = reinterpret_cast<uint32_t*>(indexRingPtr_ + indexRingPos_);
  const uint32_t base = batch_.vertexCount;
  switch (type) {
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
      for (uint32_t k = 0; k < primitiveCount; ++k) {
        *out++ = base + source(k + 1);
        *out++ = base + source(k + 2);
        *out++ = base + source(0);
      }
      break;
    default:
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
      const float x = (p[0] + 0.5f - vx) * sx - 1.0f, y = 1.0f - (p[1] + 0.5f - vy) * sy;
      const bool wOk = p[3] == 0.0f || (p[3] > 1e-30f && p[3] < 1e30f);  // rhw 0 draws as 1
      return !(x >= -1.0f && x <= 1.0f && y >= -1.0f && y <= 1.0f && wOk);
    };
    // Corner c of triangle k, as the list above has them.
    auto corner = [&](uint32_t k, uint32_t c) {
      switch (type) {
        case D3DPT_TRIANGLESTRIP: return source(k + c);
        case D3DPT_TRIANGLEFAN: return c == 2 ? source(0) : source(k + 1 + c);
        default: return source(k * 3 + c);
      }
    };
    const uint32_t firstTriangle = batch_.indexCount / 3;
    for (uint32_t k = 0; k < primitiveCount; ++k) {
      const uint32_t pair = (firstTriangle + k) / 2;
      if (!outsidePairs_.empty() && outsidePairs_.back() == pair) continue;
      if (outside(corner(k, 0)) || outside(corner(k, 1)) || outside(corner(k, 2))) outsidePairs_.push_back(pair);
    }
  }
  vertexRingPos_ += vertexBytes;
  indexRingPos_ += indexBytes;
  batch_.vertexCount += vertexCount;
  batch_.indexCount += shape.outputCount;
  ++stats_.drawCalls;
  stats_.primitives += primitiveCount;
  if (!batchingEnabled_) FlushBatch();
  return D3D_OK;
}

void Device::FlushBatch() {
  if (!batch_.active) return;
  batch_.active = false;
  if (batch_.indexCount == 0 || !MakeCurrent()) return;
  if (renderTarget_ == backBuffer_.get()) SettleFront();
  if ((batch_.fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW && batch_.traits != programTraits_) {
    programTraits_ = batch_.traits;
    dirty_ |= kDirtyProgram;
  }
  ApplyState();
  ApplyVertexFormat(batch_.fvf, batch_.stride);
  if (!currentProgram_) return;
  glVertexArrayVertexBuffer(vao_, 0, vertexRing_, GLintptr(batch_.vertexStart), GLsizei(batch_.stride));
  if (batch_.glMode != GL_TRIANGLES) {
    glDrawElements(batch_.glMode, GLsizei(batch_.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(batch_.indexStart));
    ++stats_.glDraws;
    return;
  }
  const uint32_t pairs = (batch_.indexCount / 3 + 1) / 2;  // a last odd triangle makes a pair alone
  // Pairs reaching outside go in draws of their own, with the inside pairs between them when
  // those are few (a draw per pair would cost more than it saves); a great many outside pairs
  // are left where they are, to keep the number of draws bounded.
  constexpr uint32_t kMinInsideRun = 8;
  uint32_t start = 0;  // first pair not drawn yet
  if (outsidePairs_.size() <= std::max<size_t>(64, pairs / 16)) {
    for (size_t i = 0; i < outsidePairs_.size();) {
      const uint32_t runStart = outsidePairs_[i];
      uint32_t runEnd = runStart + 1;
      for (++i; i < outsidePairs_.size() && outsidePairs_[i] - runEnd < kMinInsideRun; ++i)
        runEnd = outsidePairs_[i] + 1;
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

void Device::DrawTrianglePairs(uint32_t firstPair, uint32_t endPair) {
  // Mesa's software rasteriser fills two triangles that make an upright rectangle as one
  // rectangle (far faster, and how sprites and 2D boxes arrive), but only pairs triangles within
  // a piece of at most 1,024 indices that starts a pair. Triangles therefore go in runs of 1,020
  // indices: a whole number of pairs, each run one piece.
  constexpr uint32_t kTriangleRun = 1020;
  const uint32_t end = std::min(endPair * 6, batch_.indexCount);
  for (uint32_t first = firstPair * 6; first < end; first += kTriangleRun) {
    glDrawElements(GL_TRIANGLES, GLsizei(std::min(kTriangleRun, end - first)), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(batch_.indexStart + size_t(first) * 4));
    ++stats_.glDraws;
  }
}

}  // namespace zarvo::gfx
