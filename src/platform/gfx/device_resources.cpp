// Resource creation and copies: textures, surfaces, buffers and declarations made by the device,
// their GL storage and transfers, and the copies between surfaces and textures.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include "platform/gfx/device.h"
#include "platform/gfx/device_internal.h"
#include "platform/gfx/gl_formats.h"

namespace zarvo::gfx {
namespace {

// Creates Direct3D-style resources (2D, cube and volume textures, attachment and offscreen
// surfaces, vertex and index buffers, vertex declarations) and copies data between them. DEFAULT
// and MANAGED resources get GL textures or buffers, while SYSTEMMEM and SCRATCH ones live only in
// memory. Each creation method checks its arguments, checks the total byte size against a cap,
// makes the context current and then builds the object before attaching GL storage. The transfer
// helpers flush the pending batch before touching a GL object and clear cached device state that
// names a texture or buffer being deleted or rewritten. The copy entry points check pools,
// formats, locks and rects, call Flush, and then use those helpers. kMaxResourceBytes caps a
// texture's summed level bytes at 512 MiB and kMaxBufferBytes caps a buffer's length at 256 MiB.
constexpr size_t kMaxResourceBytes = size_t(512) << 20;
constexpr uint32_t kMaxBufferBytes = 256u << 20;

// Accepts only a non-empty, non-inverted rect that lies inside width x height, with right and
// bottom exclusive. For a 64x64 surface, {0,0,64,32} passes, while {10,0,10,5} fails because it is
// empty. The unsigned casts are reached only after right > left >= 0 holds.
bool ValidRect(const Rect& r, uint32_t width, uint32_t height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= width &&
         uint32_t(r.bottom) <= height;
}

// Zero sizes and sizes above kMaxSurfaceSize in either direction are rejected.
HRESULT CheckSurfaceSize(uint32_t width, uint32_t height) {
  return (width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize) ? D3DERR_INVALIDCALL
                                                                                            : D3D_OK;
}
}  // namespace

// ---- resource creation ----------------------------------------------------------------------

template <class T, class MakeGl, class... Args>
HRESULT Device::NewTexture(std::unique_ptr<T>* texture, bool gl, MakeGl makeGl, Pool pool, Args... args) {
  // Builds the object first and adds GL storage after, so makeGl runs only once construction has
  // succeeded. If any later step fails, the local unique_ptr frees the object and the caller's
  // pointer stays reset.
  std::unique_ptr<T> t;
  try {
    // The pack expands to the type's own dimensions, levels, usage and format, followed by pool.
    // Each caller passes them in the order its constructor expects.
    t.reset(new T(this, args..., pool));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (gl) {
    t->glTexture_ = makeGl();
    // A zero GL name means CreateGlTexture or CreateGlVolumeTexture failed.
    if (!t->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
    // The new GL storage holds no contents yet. For MANAGED textures, each surface, each volume of
    // a volume texture and the texture itself are flagged dirty_.
    if (pool == D3DPOOL_MANAGED) {
      for (auto& surface : t->surfaces_) surface->dirty_ = true;
      if constexpr (std::is_same_v<T, VolumeTexture>)
        for (auto& volume : t->volumes_) volume->dirty_ = true;
      t->dirty_ = true;
    }
  }
  *texture = std::move(t);
  return D3D_OK;
}

HRESULT Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                              Pool pool, std::unique_ptr<Texture>* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  if (width == 0 || height == 0 || width > kMaxSurfaceSize || height > kMaxSurfaceSize || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  // maxLevels is the length of the full mip chain: one, plus the number of halvings of the larger
  // side before it reaches zero. For 256x64, 256>>8 is 1 and 256>>9 is 0, so maxLevels ends at 9
  // (256 down to 1). A levels value of 0 asks for that full chain.
  uint32_t maxLevels = 1;
  while ((std::max(width, height) >> maxLevels) > 0) ++maxLevels;
  if (levels == 0) levels = maxLevels;
  if (levels > maxLevels) return D3DERR_INVALIDCALL;
  // 2D textures cannot be depth-stencil. Render-target textures must be in DEFAULT and use a
  // render-target format. DYNAMIC usage cannot be MANAGED.
  if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !Direct3D::IsRenderTargetFormat(format)))
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  const bool gl = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
  // GL-backed pools need a format that GL can store. Memory-only pools need only a known,
  // non-depth pixel size.
  if (gl ? !Direct3D::IsTextureFormat(format) : (BitsPerPixel(format) == 0 || IsDepthFormat(format)))
    return D3DERR_INVALIDCALL;
  // Sums every level's bytes, with each side floored at 1. A 256x64 texture with 3 levels adds
  // 256x64, 128x32 and 64x16.
  size_t total = 0;
  for (uint32_t i = 0; i < levels; ++i)
    total += LevelByteSize(format, std::max(1u, width >> i), std::max(1u, height >> i));
  if (total > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  // Memory-only textures never touch GL, so they do not need a current context.
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  const auto makeGl = [&] { return CreateGlTexture(format, width, height, levels); };
  return NewTexture(texture, gl, makeGl, pool, width, height, levels, usage, format);
}

HRESULT Device::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                  std::unique_ptr<CubeTexture>* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  if (edge == 0 || edge > kMaxSurfaceSize || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  uint32_t maxLevels = 1;
  while ((edge >> maxLevels) > 0) ++maxLevels;
  if (levels == 0) levels = maxLevels;
  if (levels > maxLevels || (usage & D3DUSAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_RENDERTARGET) && (pool != D3DPOOL_DEFAULT || !Direct3D::IsRenderTargetFormat(format)))
    return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  const bool gl = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
  if (gl ? !Direct3D::IsTextureFormat(format) : (BitsPerPixel(format) == 0 || IsDepthFormat(format)))
    return D3DERR_INVALIDCALL;
  size_t total = 0;
  for (uint32_t i = 0; i < levels; ++i)
    total += 6 * LevelByteSize(format, std::max(1u, edge >> i), std::max(1u, edge >> i));
  if (total > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  // The trailing true makes CreateGlTexture create a cube map instead of a 2D texture.
  const auto makeGl = [&] { return CreateGlTexture(format, edge, edge, levels, true); };
  return NewTexture(texture, gl, makeGl, pool, edge, levels, usage, format);
}

HRESULT Device::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                    Format format, Pool pool, std::unique_ptr<VolumeTexture>* texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  texture->reset();
  if (width == 0 || height == 0 || depth == 0 || width > kMaxVolumeExtent || height > kMaxVolumeExtent ||
      depth > kMaxVolumeExtent || pool > D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  uint32_t maxLevels = 1;
  while ((std::max({width, height, depth}) >> maxLevels) > 0) ++maxLevels;
  if (levels == 0) levels = maxLevels;
  // Volume textures accept neither render-target nor depth-stencil usage.
  if (levels > maxLevels || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))) return D3DERR_INVALIDCALL;
  if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  const bool gl = pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
  // Compressed formats are rejected for volumes in every pool. The GL-side volume creator refuses
  // them too.
  if (IsCompressed(format) ||
      (gl ? !Direct3D::IsTextureFormat(format) : (BitsPerPixel(format) == 0 || IsDepthFormat(format))))
    return D3DERR_INVALIDCALL;
  size_t total = 0;
  for (uint32_t i = 0; i < levels; ++i)
    total += LevelByteSize(format, std::max(1u, width >> i), std::max(1u, height >> i)) * std::max(1u, depth >> i);
  if (total > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  const auto makeGl = [&] { return CreateGlVolumeTexture(format, width, height, depth, levels); };
  return NewTexture(texture, gl, makeGl, pool, width, height, depth, levels, usage, format);
}

HRESULT Device::CreateRenderTarget(uint32_t width, uint32_t height, Format format, MultiSampleType multiSample,
                                   uint32_t, int32_t, std::unique_ptr<Surface>* surface) {
  // The last two parameters of both attachment creators are ignored.
  return CreateAttachmentSurface(width, height, format, D3DUSAGE_RENDERTARGET, multiSample, surface);
}

HRESULT Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultiSampleType multiSample,
                                          uint32_t, int32_t, std::unique_ptr<Surface>* surface) {
  return CreateAttachmentSurface(width, height, format, D3DUSAGE_DEPTHSTENCIL, multiSample, surface);
}

// Only non-multisampled surfaces are made. They are always in the DEFAULT pool and always backed
// by a one-level GL texture. The usage argument decides whether the format is checked as
// depth-stencil or as render target.
HRESULT Device::CreateAttachmentSurface(uint32_t width, uint32_t height, Format format, uint32_t usage,
                                        MultiSampleType multiSample, std::unique_ptr<Surface>* surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  surface->reset();
  const bool formatFits = usage == D3DUSAGE_DEPTHSTENCIL ? Direct3D::IsDepthStencilFormat(format)
                                                         : Direct3D::IsRenderTargetFormat(format);
  if (Failed(CheckSurfaceSize(width, height)) || multiSample != D3DMULTISAMPLE_NONE || !formatFits || !MakeCurrent())
    return D3DERR_INVALIDCALL;
  SurfaceDesc d;
  d.Format = format;
  d.Usage = usage;
  d.Pool = D3DPOOL_DEFAULT;
  d.Width = width;
  d.Height = height;
  // The -1 face argument is passed, like face below, to the transfer helpers; there a negative
  // face selects the 2D upload and read paths.
  std::unique_ptr<Surface> s(new Surface(this, d, nullptr, 0, -1, true));
  s->glTexture_ = CreateGlTexture(format, width, height, 1);
  if (!s->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
  *surface = std::move(s);
  return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                            std::unique_ptr<Surface>* surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  surface->reset();
  // MANAGED offscreen surfaces and depth formats are rejected in any pool.
  if (Failed(CheckSurfaceSize(width, height)) || pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH ||
      IsDepthFormat(format))
    return D3DERR_INVALIDCALL;
  // Only DEFAULT offscreen surfaces get GL storage. SYSTEMMEM and SCRATCH surfaces stay in memory.
  const bool gl = pool == D3DPOOL_DEFAULT;
  if (gl ? !Direct3D::IsTextureFormat(format) : BitsPerPixel(format) == 0) return D3DERR_INVALIDCALL;
  if (LevelByteSize(format, width, height) > kMaxResourceBytes) return D3DERR_OUTOFVIDEOMEMORY;
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  SurfaceDesc d;
  d.Format = format;
  d.Pool = pool;
  d.Width = width;
  d.Height = height;
  std::unique_ptr<Surface> s;
  try {
    s.reset(new Surface(this, d, nullptr, 0, -1, true));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (gl) {
    s->glTexture_ = CreateGlTexture(format, width, height, 1);
    if (!s->glTexture_) return D3DERR_OUTOFVIDEOMEMORY;
  }
  *surface = std::move(s);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                   std::unique_ptr<VertexBuffer>* buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  buffer->reset();
  if (length == 0 || length > kMaxBufferBytes || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  // With an FVF, the buffer must hold at least one whole vertex of that format.
  if (fvf && (VertexSize(fvf) == 0 || length < VertexSize(fvf))) return D3DERR_INVALIDCALL;
  // Pre-transformed vertices (2D drawing) stay in memory: their draws merge through the ring.
  const bool gl = Buffer::IsStatic(usage, pool) && (fvf & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW;
  // Pre-transformed vertices and non-static buffers get no GL buffer, so only the remaining case
  // needs a current context.
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  std::unique_ptr<VertexBuffer> b;
  try {
    // Memory-only buffers are built without D3DUSAGE_WRITEONLY. desc_.Usage is then set back to
    // the caller's full flags.
    b.reset(new VertexBuffer(this, length, gl ? usage : usage & ~D3DUSAGE_WRITEONLY, fvf, pool));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  b->desc_.Usage = usage;
  if (gl && !(b->glBuffer_ = CreateGlBuffer(length))) return D3DERR_OUTOFVIDEOMEMORY;
  *buffer = std::move(b);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                  std::unique_ptr<IndexBuffer>* buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  buffer->reset();
  // Only 16- and 32-bit index formats are accepted.
  if (length == 0 || length > kMaxBufferBytes || pool > D3DPOOL_SCRATCH ||
      (format != FMT_INDEX16 && format != FMT_INDEX32))
    return D3DERR_INVALIDCALL;
  const bool gl = Buffer::IsStatic(usage, pool);
  if (gl && !MakeCurrent()) return D3DERR_INVALIDCALL;
  std::unique_ptr<IndexBuffer> b;
  try {
    b.reset(new IndexBuffer(this, length, usage, format, pool));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Whether a buffer is GL-backed depends only on Buffer::IsStatic for index buffers. There is no
  // vertex-format exception as with vertex buffers.
  if (gl && !(b->glBuffer_ = CreateGlBuffer(length))) return D3DERR_OUTOFVIDEOMEMORY;
  *buffer = std::move(b);
  return D3D_OK;
}

// Reads elements until the one whose Stream is 0xFF, which is not copied. Every element before it
// must pass the field range checks and have a 4-byte aligned offset. No two elements may share a
// Usage and UsageIndex pair.
HRESULT Device::CreateVertexDeclaration(const VertexElement* elements,
                                        std::unique_ptr<VertexDeclaration>* declaration) {
  if (!declaration) return D3DERR_INVALIDCALL;
  declaration->reset();
  if (!elements) return D3DERR_INVALIDCALL;
  std::vector<VertexElement> list;
  for (uint32_t i = 0;; ++i) {
    if (i >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;  // no end marker within the limit
    const VertexElement& e = elements[i];
    if (e.Stream == 0xFF) break;
    if (e.Stream >= kMaxStreams || e.Type >= D3DDECLTYPE_UNUSED || e.Method > D3DDECLMETHOD_LOOKUPPRESAMPLED ||
        e.Usage > D3DDECLUSAGE_SAMPLE || e.UsageIndex > 15 || (e.Offset & 3))
      return D3DERR_INVALIDCALL;
    for (const VertexElement& other : list)
      if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
    list.push_back(e);
  }
  // Each declaration gets the next value of nextDeclarationId_, so the ids rise in creation order.
  declaration->reset(new VertexDeclaration(this, std::move(list), nextDeclarationId_++));
  return D3D_OK;
}

// ---- GL storage and transfers ---------------------------------------------------------------

uint32_t Device::CreateGlTexture(Format format, uint32_t width, uint32_t height, uint32_t levels, bool cube,
                                 bool bgra) {
  // Returns a GL texture name, or 0 if the format has no GL mapping, the context cannot be made
  // current, or GL reports an error.
  GlFormat f;
  if (!LookupGlFormat(format, &f) || !MakeCurrent()) return 0;
  // Drains old errors so that the glGetError check after allocation reflects only this texture's
  // creation.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint t = 0;
  glCreateTextures(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 1, &t);
  // Mutable BGRA storage is used only for A8R8G8B8 2D textures, and for X8R8G8B8 when bgra is set.
  // Every other texture gets immutable storage.
  if (!cube && (format == FMT_A8R8G8B8 || (bgra && format == FMT_X8R8G8B8))) {
    // Mesa picks the storage that matches an unsized format's upload layout exactly; immutable
    // storage has no such hint.
    GLint previous = 0;
    // The 2D binding is saved and restored so the device's own binding state is not changed behind
    // its back.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, t);
    for (uint32_t level = 0; level < levels; ++level)
      glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA, GLsizei(std::max(1u, width >> level)),
                   GLsizei(std::max(1u, height >> level)), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    // X8R8G8B8 alpha bytes hold no meaning, so the alpha swizzle reads constant one.
    if (format == FMT_X8R8G8B8) f.swizzle[3] = GL_ONE;
  } else {
    glTextureStorage2D(t, GLsizei(levels), f.internalFormat, GLsizei(width), GLsizei(height));
  }
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &t);
    return 0;
  }
  glTextureParameteriv(t, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
  // The max level is capped at levels-1 so that a partial chain is still complete. A one-level
  // texture gets max level 0.
  glTextureParameteri(t, GL_TEXTURE_MAX_LEVEL, GLint(levels) - 1);
  return t;
}

uint32_t Device::CreateGlVolumeTexture(Format format, uint32_t width, uint32_t height, uint32_t depth,
                                       uint32_t levels) {
  GlFormat f;
  // Compressed and depth formats are refused for 3D storage.
  if (!LookupGlFormat(format, &f) || f.compressed || f.depth || !MakeCurrent()) return 0;
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint t = 0;
  glCreateTextures(GL_TEXTURE_3D, 1, &t);
  glTextureStorage3D(t, GLsizei(levels), f.internalFormat, GLsizei(width), GLsizei(height), GLsizei(depth));
  if (glGetError() != GL_NO_ERROR) {
    glDeleteTextures(1, &t);
    return 0;
  }
  glTextureParameteriv(t, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle);
  glTextureParameteri(t, GL_TEXTURE_MAX_LEVEL, GLint(levels) - 1);
  return t;
}

// Deleting 0 does nothing. The batch is flushed first because queued draws may still use the
// texture.
void Device::DeleteGlTexture(uint32_t texture) {
  if (!texture || !MakeCurrent()) return;
  FlushBatch();
  if (texture == boundFboColor_) {
    // Detaches the texture from the draw framebuffer so that a later draw cannot sample or render
    // into a deleted name.
    glNamedFramebufferTexture(drawFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
    boundFboColor_ = 0;
    dirty_ |= kDirtyFramebuffer;
  }
  if (texture == boundFboDepth_) {
    // A depth texture may sit at either depth attachment point, so both are cleared.
    glNamedFramebufferTexture(drawFbo_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
    glNamedFramebufferTexture(drawFbo_, GL_DEPTH_ATTACHMENT, 0, 0);
    boundFboDepth_ = 0;
    dirty_ |= kDirtyFramebuffer;
  }
  // Stale entries are cleared so that a reused texture name does not look already bound.
  for (auto& bound : boundTextures_)
    if (bound == texture) bound = 0;
  if (texture == stencilKnownTexture_) stencilKnownTexture_ = 0;  // its name may be given again
  GLuint t = texture;
  glDeleteTextures(1, &t);
  dirty_ |= kDirtyTextures;
}

// Writes a w x h block at (x, y) of one level. A non-negative face is written as that layer of a
// cube map.
void Device::UploadRegion(uint32_t texture, Format format, uint32_t level, int32_t x, int32_t y, uint32_t w, uint32_t h,
                          const uint8_t* src, uint32_t srcPitch, int32_t face) {
  GlFormat f;
  if (!LookupGlFormat(format, &f) || !MakeCurrent()) return;
  FlushBatch();
  // SettleFront is called first when the write targets the back buffer's texture.
  if (backBuffer_ && texture == backBuffer_->glTexture_) SettleFront();
  if (texture == stencilKnownTexture_) stencilKnownTexture_ = 0;
  // Cube faces are layers of the cube map.
  if (f.compressed) {
    // Compressed data is passed as its byte size for w x h, with no row-length setting.
    const GLsizei size = GLsizei(LevelByteSize(format, w, h));
    if (face >= 0)
      glCompressedTextureSubImage3D(texture, GLint(level), x, y, face, GLsizei(w), GLsizei(h), 1, f.internalFormat,
                                    size, src);
    else
      glCompressedTextureSubImage2D(texture, GLint(level), x, y, GLsizei(w), GLsizei(h), f.internalFormat, size, src);
  } else {
    // Row length is given in pixels. A 1024-byte pitch at 4 bytes per pixel gives 256. Bytes are
    // floored at 1 for formats under 8 bits.
    const int bytes = std::max(1, BitsPerPixel(format) / 8);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(srcPitch / uint32_t(bytes)));
    if (face >= 0)
      glTextureSubImage3D(texture, GLint(level), x, y, face, GLsizei(w), GLsizei(h), 1, f.format, f.type, src);
    else
      glTextureSubImage2D(texture, GLint(level), x, y, GLsizei(w), GLsizei(h), f.format, f.type, src);
    // Row length is reset so that later unpacks read tightly packed rows.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  dirty_ |= kDirtyTextures;
}

// Uploads the dirty rect of one level from a memory image laid out with the full level's pitch.
// Compressed formats always send the whole level.
void Device::UploadLevel(uint32_t texture, Format format, uint32_t level, uint32_t width, uint32_t height,
                         const Rect& rect, const uint8_t* levelMemory, int32_t face) {
  const uint32_t pitch = uint32_t(RowPitch(format, int(width)));
  if (IsCompressed(format)) {
    UploadRegion(texture, format, level, 0, 0, width, height, levelMemory, pitch, face);
    return;
  }
  // Start offset example: top 4, left 8, pitch 1024, 32-bit pixels gives 4*1024 + 8*4 = 4128
  // bytes.
  const uint8_t* start = levelMemory + size_t(rect.top) * pitch + size_t(rect.left) * size_t(BitsPerPixel(format) / 8);
  UploadRegion(texture, format, level, rect.left, rect.top, uint32_t(rect.right - rect.left),
               uint32_t(rect.bottom - rect.top), start, pitch, face);
}

// Reads a whole level, or one cube face of it, into levelMemory. Returns false if the lookup
// fails, the context cannot be made current, or GL reports an error.
bool Device::ReadLevel(uint32_t texture, Format format, uint32_t level, uint32_t width, uint32_t height,
                       uint8_t* levelMemory, int32_t face) {
  GlFormat f;
  if (!LookupGlFormat(format, &f) || !MakeCurrent()) return false;
  FlushBatch();
  while (glGetError() != GL_NO_ERROR) {
  }
  // The level's byte size is passed to GL as the buffer size limit.
  const GLsizei size = GLsizei(LevelByteSize(format, width, height));
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  if (face >= 0 && f.compressed)
    glGetCompressedTextureSubImage(texture, GLint(level), 0, 0, face, GLsizei(width), GLsizei(height), 1, size,
                                   levelMemory);
  else if (face >= 0)
    glGetTextureSubImage(texture, GLint(level), 0, 0, face, GLsizei(width), GLsizei(height), 1, f.format, f.type, size,
                         levelMemory);
  else if (f.compressed)
    glGetCompressedTextureImage(texture, GLint(level), size, levelMemory);
  else
    glGetTextureImage(texture, GLint(level), f.format, f.type, size, levelMemory);
  // X8R8G8B8 data read back gets every fourth byte, starting at byte 3, set to 0xFF.
  if (format == FMT_X8R8G8B8 && levelMemory)
    for (GLsizei i = 3; i < size; i += 4) levelMemory[i] = 0xFF;
  return glGetError() == GL_NO_ERROR;
}

// Uploads one box of a volume level. rowPitch and slicePitch describe the full memory level that
// box coordinates index into.
void Device::UploadBox(uint32_t texture, Format format, uint32_t level, const Box& box, const uint8_t* levelMemory,
                       size_t rowPitch, size_t slicePitch) {
  GlFormat f;
  if (!LookupGlFormat(format, &f) || f.compressed || !MakeCurrent()) return;
  FlushBatch();
  const size_t bytes = size_t(std::max(1, BitsPerPixel(format) / 8));
  // Offset example: front 1, top 2, left 3, slicePitch 16384, rowPitch 256, 4 bytes per pixel
  // gives 16384 + 512 + 12 bytes.
  const uint8_t* start = levelMemory + size_t(box.Front) * slicePitch + size_t(box.Top) * rowPitch + box.Left * bytes;
  glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(rowPitch / bytes));
  // The image height is rows per slice. 16384 / 256 gives 64.
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, GLint(slicePitch / rowPitch));
  glTextureSubImage3D(texture, GLint(level), GLint(box.Left), GLint(box.Top), GLint(box.Front),
                      GLsizei(box.Right - box.Left), GLsizei(box.Bottom - box.Top), GLsizei(box.Back - box.Front),
                      f.format, f.type, start);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
  dirty_ |= kDirtyTextures;
}

bool Device::ReadVolumeLevel(uint32_t texture, Format format, uint32_t level, uint32_t width, uint32_t height,
                             uint32_t depth, uint8_t* levelMemory) {
  GlFormat f;
  if (!LookupGlFormat(format, &f) || f.compressed || !MakeCurrent()) return false;
  FlushBatch();
  while (glGetError() != GL_NO_ERROR) {
  }
  // The whole 3D level is read at once: one slice's bytes times depth.
  const size_t size = LevelByteSize(format, width, height) * depth;
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_IMAGE_HEIGHT, 0);
  glGetTextureImage(texture, GLint(level), f.format, f.type, GLsizei(size), levelMemory);
  if (format == FMT_X8R8G8B8)
    for (size_t i = 3; i < size; i += 4) levelMemory[i] = 0xFF;
  return glGetError() == GL_NO_ERROR;
}

uint32_t Device::CreateGlBuffer(uint32_t size) {
  if (!MakeCurrent()) return 0;
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint b = 0;
  glCreateBuffers(1, &b);
  // Storage is immutable in size. GL_DYNAMIC_STORAGE_BIT permits the later glNamedBufferSubData
  // calls in UploadBuffer.
  glNamedBufferStorage(b, GLsizeiptr(size), nullptr, GL_DYNAMIC_STORAGE_BIT);
  if (glGetError() != GL_NO_ERROR) {
    glDeleteBuffers(1, &b);
    return 0;
  }
  return b;
}

void Device::UploadBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data) {
  if (!MakeCurrent()) return;
  // Flushes first so that queued draws that read the old contents are issued before the overwrite.
  FlushBatch();
  glNamedBufferSubData(buffer, GLintptr(offset), GLsizeiptr(size), data);
}

void Device::DeleteGlBuffer(uint32_t buffer) {
  if (!buffer || !MakeCurrent()) return;
  FlushBatch();
  // If the VAO's index buffer is being deleted, the index ring is bound in its place.
  if (vaoElementBuffer_ == buffer) {
    glVertexArrayElementBuffer(vao_, indexRing_);
    vaoElementBuffer_ = indexRing_;
  }
  // Every vertex stream slot is unbound and the cached vertex bindings are dropped, whichever
  // buffer is deleted.
  for (GLuint i = 0; i < kMaxStreams; ++i) glVertexArrayVertexBuffer(vao_, i, 0, 0, 16);
  ForgetVertexBuffers();
  GLuint b = buffer;
  glDeleteBuffers(1, &b);
}

// ---- copies ---------------------------------------------------------------------------------

HRESULT Device::StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                            TextureFilterType filter) {
  // Both surfaces must belong to this device, be distinct and be GL-backed, and neither may be
  // locked. The destination must not keep a memory copy.
  if (!source || !dest || source == dest || source->device_ != this || dest->device_ != this) return D3DERR_INVALIDCALL;
  if (!source->HasGl() || !dest->HasGl() || dest->KeepsMemory() || source->IsLocked() || dest->IsLocked())
    return D3DERR_INVALIDCALL;
  const Format sf = source->GetFormat(), df = dest->GetFormat();
  if (IsCompressed(sf) || IsCompressed(df)) return D3DERR_INVALIDCALL;
  // A null rect means the whole surface.
  Rect s = sourceRect ? *sourceRect : FullRect(source);
  Rect d = destRect ? *destRect : FullRect(dest);
  if (!ValidRect(s, source->Width(), source->Height()) || !ValidRect(d, dest->Width(), dest->Height()))
    return D3DERR_INVALIDCALL;
  // Depth copies may not pass rects, so the full-surface defaults always apply to them.
  if (IsDepthFormat(sf) || IsDepthFormat(df)) {
    // Depth copies: whole surfaces of one format, unscaled.
    if (sf != df || sourceRect || destRect || source->Width() != dest->Width() || source->Height() != dest->Height())
      return D3DERR_INVALIDCALL;
  }
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  // The source's owning texture gets Upload before its GL texture is read by the blit.
  if (source->container_) source->container_->Upload();
  // Only D3DTEXF_LINEAR asks for linear filtering. An incomplete blit framebuffer comes back as
  // INVALIDCALL.
  return BlitSurfaces(source, s, dest, d, filter == D3DTEXF_LINEAR) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::GetRenderTargetData(Surface* renderTarget, Surface* destination) {
  if (!renderTarget || !destination || renderTarget->device_ != this) return D3DERR_INVALIDCALL;
  // Only a GL-only render target can be read into a memory-only destination of the same format and
  // size.
  if (!renderTarget->HasGl() || renderTarget->KeepsMemory() || destination->HasGl() || !destination->KeepsMemory() ||
      destination->IsLocked() || renderTarget->IsLocked())
    return D3DERR_INVALIDCALL;
  if (renderTarget->GetFormat() != destination->GetFormat() || renderTarget->Width() != destination->Width() ||
      renderTarget->Height() != destination->Height())
    return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  // Reads the render target's own level_ and face_ straight into the destination's memory.
  return ReadLevel(renderTarget->GlTexture(), renderTarget->GetFormat(), renderTarget->level_, renderTarget->Width(),
                   renderTarget->Height(), destination->memory_.data(), renderTarget->face_)
             ? D3D_OK
             : D3DERR_INVALIDCALL;
}

// Copies a rect from a memory-only surface into a GL-only one of the same non-depth format, at
// destPoint (0,0 when null).
HRESULT Device::UpdateSurface(Surface* source, const Rect* sourceRect, Surface* dest, const Point* destPoint) {
  if (!source || !dest || source->HasGl() || !source->KeepsMemory() || !dest->HasGl() || dest->KeepsMemory() ||
      dest->device_ != this || source->IsLocked() || dest->IsLocked())
    return D3DERR_INVALIDCALL;
  const Format f = source->GetFormat();
  if (f != dest->GetFormat() || IsDepthFormat(f)) return D3DERR_INVALIDCALL;
  Rect s = sourceRect ? *sourceRect : FullRect(source);
  if (!ValidRect(s, source->Width(), source->Height())) return D3DERR_INVALIDCALL;
  const Point p = destPoint ? *destPoint : Point{};
  // The destination rect is the source rect's size moved to the point. Source {2,3,10,7} at point
  // (20,20) gives {20,20,28,24}.
  Rect d{p.x, p.y, p.x + (s.right - s.left), p.y + (s.bottom - s.top)};
  if (!ValidRect(d, dest->Width(), dest->Height())) return D3DERR_INVALIDCALL;
  // Compressed surfaces can only be copied whole, between surfaces of equal size, at origin zero.
  if (IsCompressed(f) &&
      (s.left || s.top || p.x || p.y || uint32_t(s.right) != dest->Width() || uint32_t(s.bottom) != dest->Height() ||
       source->Width() != dest->Width() || source->Height() != dest->Height()))
    return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  const uint32_t pitch = source->Pitch();
  const uint8_t* start = source->memory_.data() + size_t(s.top) * pitch + size_t(s.left) * (BitsPerPixel(f) / 8);
  // Compressed uploads start at the surface's first byte because the whole surface is sent.
  if (IsCompressed(f)) start = source->memory_.data();
  UploadRegion(dest->GlTexture(), f, dest->level_, d.left, d.top, uint32_t(d.right - d.left),
               uint32_t(d.bottom - d.top), start, pitch, dest->face_);
  return D3D_OK;
}

HRESULT Device::UpdateTexture(BaseTexture* source, BaseTexture* dest) {
  // Volume textures go to their own path. Any other source or destination that is not a Texture
  // fails the casts below.
  if (source && dest && source->GetType() == D3DRTYPE_VOLUMETEXTURE)
    return UpdateVolumeTexture(static_cast<VolumeTexture*>(source), dynamic_cast<VolumeTexture*>(dest));
  auto* src = dynamic_cast<Texture*>(source);
  auto* dst = dynamic_cast<Texture*>(dest);
  // SYSTEMMEM to DEFAULT only, with equal formats and equal top sizes. The source must have at
  // least as many levels as the destination. Surplus source levels are skipped.
  if (!src || !dst || src->GetPool() != D3DPOOL_SYSTEMMEM || dst->GetPool() != D3DPOOL_DEFAULT ||
      dst->GetDevice() != this || src->GetFormat() != dst->GetFormat() || src->GetLevelCount() < dst->GetLevelCount())
    return D3DERR_INVALIDCALL;
  if (src->At(0, 0)->Width() != dst->At(0, 0)->Width() || src->At(0, 0)->Height() != dst->At(0, 0)->Height())
    return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  // Level i of the destination takes the full memory of source level i, using that surface's
  // width, height and pitch.
  for (uint32_t i = 0; i < dst->GetLevelCount(); ++i) {
    const Surface& s = *src->At(0, i);
    UploadRegion(dst->glTexture_, dst->GetFormat(), i, 0, 0, s.Width(), s.Height(), s.memory_.data(), s.Pitch());
  }
  return D3D_OK;
}

HRESULT Device::UpdateVolumeTexture(VolumeTexture* src, VolumeTexture* dst) {
  if (!src || !dst || src->GetPool() != D3DPOOL_SYSTEMMEM || dst->GetPool() != D3DPOOL_DEFAULT ||
      dst->GetDevice() != this || src->GetFormat() != dst->GetFormat() || src->GetLevelCount() < dst->GetLevelCount())
    return D3DERR_INVALIDCALL;
  const Volume& top = *src->volumes_[0];
  const Volume& destTop = *dst->volumes_[0];
  // Only the top source volume's lock state is checked before uploading.
  if (top.Width() != destTop.Width() || top.Height() != destTop.Height() || top.Depth() != destTop.Depth() ||
      top.IsLocked())
    return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  for (uint32_t i = 0; i < dst->GetLevelCount(); ++i) {
    const Volume& v = *src->volumes_[i];
    // Each level is sent as one box covering the whole volume.
    UploadBox(dst->glTexture_, dst->GetFormat(), i, Box{0, 0, v.Width(), v.Height(), 0, v.Depth()}, v.memory_.data(),
              v.RowBytes(), v.SliceBytes());
  }
  return D3D_OK;
}

// Fills with a color only GL-only, unlocked surfaces in a render-target format. A null rect fills
// the whole surface.
HRESULT Device::ColorFill(Surface* surface, const Rect* rect, Color color) {
  if (!surface || surface->device_ != this || !surface->HasGl() || surface->KeepsMemory() ||
      !Direct3D::IsRenderTargetFormat(surface->GetFormat()) || surface->IsLocked())
    return D3DERR_INVALIDCALL;
  if (rect && !ValidRect(*rect, surface->Width(), surface->Height())) return D3DERR_INVALIDCALL;
  if (!MakeCurrent()) return D3DERR_INVALIDCALL;
  Flush();
  // Only the color target is cleared. The depth and stencil values passed are not used under
  // D3DCLEAR_TARGET.
  ClearRects(rect ? 1 : 0, rect, D3DCLEAR_TARGET, color, 1.0f, 0, surface);
  return D3D_OK;
}

// Attaches the source to readFbo_ and the destination to blitFbo_, blits, and then detaches both.
// Returns whether both framebuffers were complete.
bool Device::BlitSurfaces(Surface* source, const Rect& s, Surface* dest, const Rect& d, bool linear) {
  if (dest == backBuffer_.get()) SettleFront();
  if (dest->GlTexture() == stencilKnownTexture_) stencilKnownTexture_ = 0;
  const Format f = source->GetFormat();
  const bool depth = IsDepthFormat(f);
  // D24S8 uses the combined depth-stencil attachment and copies stencil too. Other depth formats
  // copy depth only.
  const GLenum attach =
      depth ? (f == FMT_D24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
  AttachSurface(readFbo_, attach, source);
  AttachSurface(blitFbo_, attach, dest);
  if (!depth) {
    glNamedFramebufferReadBuffer(readFbo_, GL_COLOR_ATTACHMENT0);
    glNamedFramebufferDrawBuffer(blitFbo_, GL_COLOR_ATTACHMENT0);
  } else {
    glNamedFramebufferReadBuffer(readFbo_, GL_NONE);
    glNamedFramebufferDrawBuffer(blitFbo_, GL_NONE);
  }
  const bool complete = glCheckNamedFramebufferStatus(readFbo_, GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
                        glCheckNamedFramebufferStatus(blitFbo_, GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    // The blit obeys the scissor test, so the test is turned off here and kDirtyRaster is set
    // after.
    glDisable(GL_SCISSOR_TEST);
    const bool scaled = (s.right - s.left) != (d.right - d.left) || (s.bottom - s.top) != (d.bottom - d.top);
    const GLbitfield mask =
        depth ? GLbitfield(GL_DEPTH_BUFFER_BIT | (f == FMT_D24S8 ? GL_STENCIL_BUFFER_BIT : 0)) : GL_COLOR_BUFFER_BIT;
    glBlitNamedFramebuffer(readFbo_, blitFbo_, s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, mask,
                           (!depth && linear && scaled) ? GL_LINEAR : GL_NEAREST);
    if (!depth && UndefinedAlpha(source)) {
      // The copied alpha bytes are undefined: the destination gets alpha 1, as from an X8 surface.
      const float one[4] = {0, 0, 0, 1};
      glEnable(GL_SCISSOR_TEST);
      // min and abs keep the scissor valid for flipped destination rects.
      glScissor(std::min(d.left, d.right), std::min(d.top, d.bottom), std::abs(d.right - d.left),
                std::abs(d.bottom - d.top));
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
      // Binding blitFbo_ and changing the color mask change device state, hence the dirty flags
      // below.
      glBindFramebuffer(GL_FRAMEBUFFER, blitFbo_);
      glClearBufferfv(GL_COLOR, 0, one);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      dirty_ |= kDirtyFramebuffer | kDirtyBlend;
    }
    dirty_ |= kDirtyRaster;
  }
  // Both attachments are cleared so that neither framebuffer keeps a reference to the surfaces'
  // textures.
  glNamedFramebufferTexture(readFbo_, attach, 0, 0);
  glNamedFramebufferTexture(blitFbo_, attach, 0, 0);
  return complete;
}

}  // namespace zarvo::gfx
