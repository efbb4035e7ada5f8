/*
 * Implements what the device makes: surfaces and volumes whose pixels live in memory or only in a
 * lock-time copy, textures that own their level surfaces and share one GL texture, buffers with an
 * in-memory copy or a scratch range, vertex declarations, state blocks and a swap chain that
 * forwards to the device. A lock flushes the device, reads a default-pool level back from GL
 * unless discarded, and hands out a pointer at the lock's offset. Unlock either uploads the locked
 * part at once (default pool) or marks the level and its texture dirty, so that Upload sends whole
 * dirty levels later. Detach clears device_ when the device goes first; after that, default-pool
 * locks fail and destructors skip every device call.
 */
#include "platform/gfx/resources.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <new>

#include "platform/gfx/device.h"
#include "platform/gfx/gl_formats.h"

namespace zarvo::gfx {

// Only tracked resources are registered with the device. Texture levels and volumes are made
// untracked, so the device reaches them only through their texture.
Resource::Resource(Device* device, Pool pool, bool tracked) : device_(device), pool_(pool), tracked_(tracked) {
  if (device_ && tracked_) device_->Track(this);
}

Resource::~Resource() {
  if (device_ && tracked_) device_->Untrack(this);
}

// ---- surface --------------------------------------------------------------------------------

Surface::Surface(Device* device, const SurfaceDesc& desc, BaseTexture* container, uint32_t level, int32_t face,
                 bool tracked)
    : Resource(device, desc.Pool, tracked), desc_(desc), container_(container), level_(level), face_(face) {
  // Any pool but the default keeps zeroed pixels for its whole life; a default-pool surface gets
  // memory only when it is locked.
  if (KeepsMemory()) memory_.assign(ByteSize(), 0);
}

Surface::~Surface() {
  // A detached surface has already released its GL texture in Detach, so here it skips both the
  // notification and the deletion.
  if (!device_) return;
  device_->OnSurfaceGone(this);
  if (glTexture_) device_->DeleteGlTexture(glTexture_);
}

void Surface::Detach() {
  // Only a standalone surface owns a GL texture; a level surface's glTexture_ stays 0 because it
  // uses its container's texture.
  if (device_ && glTexture_) device_->DeleteGlTexture(glTexture_);
  glTexture_ = 0;
  device_ = nullptr;
}

bool Surface::HasGl() const { return GlTexture() != 0; }

// A texture level counts as having GL storage as soon as its container does.
uint32_t Surface::GlTexture() const { return container_ ? container_->glTexture_ : glTexture_; }

size_t Surface::ByteSize() const { return LevelByteSize(desc_.Format, desc_.Width, desc_.Height); }

uint32_t Surface::Pitch() const { return uint32_t(RowPitch(desc_.Format, int(desc_.Width))); }

HRESULT Surface::GetDesc(SurfaceDesc* desc) const {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// Only one lock may be open at a time. The outputs are cleared first, so every refusal leaves a
// null pointer and a pitch of 0.
HRESULT Surface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  locked->pBits = nullptr;
  locked->Pitch = 0;
  if (locked_) return D3DERR_INVALIDCALL;
  // A detached default-pool surface has neither memory nor a GL texture to read from.
  if (!KeepsMemory() && !device_) return D3DERR_INVALIDCALL;
  // Of the depth formats, only FMT_D16_LOCKABLE can be locked.
  if (IsDepthFormat(desc_.Format) && desc_.Format != FMT_D16_LOCKABLE) return D3DERR_INVALIDCALL;
  const int32_t w = int32_t(desc_.Width), h = int32_t(desc_.Height);
  Rect r{0, 0, w, h};
  if (rect) {
    r = *rect;
    // The rect is half-open and must be non-empty and inside the surface; on a 64x64 surface
    // {0,0,64,64} passes, but right 65 or left == right is refused.
    if (r.left < 0 || r.top < 0 || r.right > w || r.bottom > h || r.left >= r.right || r.top >= r.bottom)
      return D3DERR_INVALIDCALL;
    // Compressed formats are locked in whole 4x4 blocks, so left and top must be multiples of 4;
    // OR-ing them and testing the low two bits catches either one being off.
    if (IsCompressed(desc_.Format) && ((r.left | r.top) & 3)) return D3DERR_INVALIDCALL;
  }
  // Queued work is flushed first so that GL holds the latest contents before the level is read
  // back.
  if (device_) device_->Flush();
  if (!KeepsMemory()) {
    // The default pool reads the whole level back, even for a small rect, unless the lock is
    // D3DLOCK_DISCARD or there is no GL texture yet.
    memory_.resize(ByteSize());
    if (!(flags & D3DLOCK_DISCARD) && HasGl()) {
      if (!device_->ReadLevel(GlTexture(), desc_.Format, level_, desc_.Width, desc_.Height, memory_.data(), face_))
        return D3DERR_INVALIDCALL;
    }
  }
  const size_t pitch = Pitch();
  size_t offset;
  // Compressed offsets count block rows and block columns: top 4 and left 8 give one pitch plus 2
  // blocks, which is 16 bytes for DXT1. Uncompressed: top 2 and left 3 in a 32-bit format with
  // pitch 256 give 512 + 12 = 524.
  if (IsCompressed(desc_.Format))
    offset = size_t(r.top / 4) * pitch + size_t(r.left / 4) * (desc_.Format == FMT_DXT1 ? 8 : 16);
  else
    offset = size_t(r.top) * pitch + size_t(r.left) * size_t(BitsPerPixel(desc_.Format) / 8);
  locked->pBits = memory_.data() + offset;
  locked->Pitch = int32_t(pitch);
  locked_ = true;
  // The rect and flags are kept for UnlockRect, which uploads exactly this rect.
  lockRect_ = r;
  lockFlags_ = flags;
  return D3D_OK;
}

HRESULT Surface::UnlockRect() {
  // The lock ends even when nothing gets sent; a read-only lock never writes back.
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (lockFlags_ & D3DLOCK_READONLY) return D3D_OK;
  // Without a device or a GL texture there is nothing to send.
  if (!device_ || !HasGl()) return D3D_OK;
  // Memory pools defer the upload: the level and its texture are marked dirty and
  // BaseTexture::Upload sends the whole level. A standalone memory-pool surface has no container
  // and is not marked.
  if (KeepsMemory()) {
    if (container_) {
      dirty_ = container_->dirty_ = true;  // sent to GL when next used
      device_->OnTextureContentChanged();
    }
  } else {
    // The default pool uploads only the locked rect, taken from the whole-level copy.
    device_->UploadLevel(GlTexture(), desc_.Format, level_, desc_.Width, desc_.Height, lockRect_, memory_.data(),
                         face_);
  }
  return D3D_OK;
}

// ---- textures -------------------------------------------------------------------------------

BaseTexture::BaseTexture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces,
                         uint32_t usage, Format format, Pool pool)
    : Resource(device, pool, true), levelCount_(levels), usage_(usage), format_(format) {
  // Surfaces are stored face-major so that At(face, level) is face * levels + level; for a cube
  // with 3 levels, face 2 level 1 is at index 7. A single face is stored as face -1 (2D storage).
  for (uint32_t f = 0; f < faces; ++f)
    for (uint32_t i = 0; i < levels; ++i) {
      SurfaceDesc d;
      d.Format = format;
      d.Type = D3DRTYPE_SURFACE;
      d.Usage = usage;
      d.Pool = pool;
      // Each level halves and is clamped at 1, so a 256x16 texture's level 5 is 8x1.
      d.Width = std::max(1u, width >> i);
      d.Height = std::max(1u, height >> i);
      surfaces_.emplace_back(new Surface(device, d, this, i, faces > 1 ? int32_t(f) : -1, false));
    }
}

BaseTexture::~BaseTexture() {
  // As with surfaces, a detached texture has already let go of its GL texture.
  if (!device_) return;
  device_->OnTextureGone(this);
  if (glTexture_) device_->DeleteGlTexture(glTexture_);
  glTexture_ = 0;
}

void BaseTexture::Detach() {
  if (device_ && glTexture_) device_->DeleteGlTexture(glTexture_);
  glTexture_ = 0;
  // Level surfaces are untracked and get no Detach of their own, so they are cut off from the
  // device here.
  for (auto& surface : surfaces_) surface->device_ = nullptr;
  device_ = nullptr;
}

// The texture's dirty flag gates the loop; only levels marked by UnlockRect are sent, each one
// whole.
void BaseTexture::Upload() {
  if (!dirty_ || !device_ || !glTexture_) return;
  for (auto& surface : surfaces_) {
    Surface& s = *surface;
    if (!s.dirty_) continue;
    device_->UploadLevel(glTexture_, format_, s.level_, s.Width(), s.Height(),
                         Rect{0, 0, int32_t(s.Width()), int32_t(s.Height())}, s.memory_.data(), s.face_);
    s.dirty_ = false;
  }
  dirty_ = false;
}

void BaseTexture::GenerateMipSubLevels() {
  // Does nothing for compressed formats, for textures with a single level, and when there is no
  // device or GL texture.
  if (!device_ || !glTexture_ || levelCount_ < 2 || IsCompressed(format_)) return;
  // Flushing and uploading first make sure generation starts from the current contents, including
  // managed writes still pending.
  device_->Flush();
  Upload();
  glGenerateTextureMipmap(glTexture_);
}

// Every face shares the same level sizes, so face 0 answers for the whole texture.
HRESULT Texture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  if (level >= levelCount_) return D3DERR_INVALIDCALL;
  return At(0, level)->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(uint32_t level, Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level >= levelCount_) return D3DERR_INVALIDCALL;
  *surface = At(0, level);
  return D3D_OK;
}

HRESULT Texture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  // A bad level still clears the caller's LockedRect, matching what Surface::LockRect does on
  // failure.
  if (level >= levelCount_) {
    if (locked) *locked = LockedRect{};
    return D3DERR_INVALIDCALL;
  }
  return At(0, level)->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(uint32_t level) {
  if (level >= levelCount_) return D3DERR_INVALIDCALL;
  return At(0, level)->UnlockRect();
}

HRESULT CubeTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) const {
  if (level >= levelCount_) return D3DERR_INVALIDCALL;
  return At(0, level)->GetDesc(desc);
}

HRESULT CubeTexture::GetCubeMapSurface(CubeMapFace face, uint32_t level, Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // CubeMapFace is unsigned, so this single upper bound also rejects any value that would be
  // negative.
  if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= levelCount_) return D3DERR_INVALIDCALL;
  *surface = At(face, level);
  return D3D_OK;
}

HRESULT CubeTexture::LockRect(CubeMapFace face, uint32_t level, LockedRect* locked, const Rect* rect,
                              uint32_t flags) {
  if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= levelCount_) {
    if (locked) *locked = LockedRect{};
    return D3DERR_INVALIDCALL;
  }
  return At(face, level)->LockRect(locked, rect, flags);
}

HRESULT CubeTexture::UnlockRect(CubeMapFace face, uint32_t level) {
  if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= levelCount_) return D3DERR_INVALIDCALL;
  return At(face, level)->UnlockRect();
}

// ---- volume textures ------------------------------------------------------------------------

Volume::Volume(Device* device, const VolumeDesc& desc, VolumeTexture* container, uint32_t level)
    : Resource(device, desc.Pool, false), desc_(desc), container_(container), level_(level) {
  // As with surfaces, memory pools keep zeroed texels for the volume's whole life.
  if (KeepsMemory()) memory_.assign(ByteSize(), 0);
}

size_t Volume::RowBytes() const { return size_t(RowPitch(desc_.Format, int(desc_.Width))); }

// A slice is one 2D level at this width and height; ByteSize multiplies it by the depth.
size_t Volume::SliceBytes() const { return LevelByteSize(desc_.Format, desc_.Width, desc_.Height); }

HRESULT Volume::GetDesc(VolumeDesc* desc) const {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

HRESULT Volume::LockBox(LockedBox* locked, const Box* box, uint32_t flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  *locked = LockedBox{};
  // Only one lock at a time; a detached default-pool volume has nothing to lock.
  if (locked_ || (!KeepsMemory() && !device_)) return D3DERR_INVALIDCALL;
  Box b{0, 0, desc_.Width, desc_.Height, 0, desc_.Depth};
  if (box) {
    b = *box;
    // The box is half-open on all three axes and must lie inside the level.
    if (b.Left >= b.Right || b.Top >= b.Bottom || b.Front >= b.Back || b.Right > desc_.Width ||
        b.Bottom > desc_.Height || b.Back > desc_.Depth)
      return D3DERR_INVALIDCALL;
  }
  if (device_) device_->Flush();
  if (!KeepsMemory()) {
    // An allocation failure becomes E_OUTOFMEMORY instead of an exception.
    try {
      memory_.resize(ByteSize());
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    // The whole 3D level is read back unless the lock is DISCARD or the container has no GL
    // texture.
    if (!(flags & D3DLOCK_DISCARD) && container_->glTexture_ &&
        !device_->ReadVolumeLevel(container_->glTexture_, desc_.Format, level_, desc_.Width, desc_.Height, desc_.Depth,
                                  memory_.data()))
      return D3DERR_INVALIDCALL;
  }
  // For Front 1, Top 2, Left 3 in a 4-byte format, the offset is one slice plus two rows plus 12
  // bytes.
  const size_t offset = size_t(b.Front) * SliceBytes() + size_t(b.Top) * RowBytes() +
                        size_t(b.Left) * size_t(BitsPerPixel(desc_.Format) / 8);
  locked->pBits = memory_.data() + offset;
  locked->RowPitch = int32_t(RowBytes());
  locked->SlicePitch = int32_t(SliceBytes());
  locked_ = true;
  lockBox_ = b;
  lockFlags_ = flags;
  return D3D_OK;
}

HRESULT Volume::UnlockBox() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // Read-only locks, detached volumes and containers with no GL texture send nothing.
  if ((lockFlags_ & D3DLOCK_READONLY) || !device_ || !container_->glTexture_) return D3D_OK;
  if (KeepsMemory()) {
    dirty_ = container_->dirty_ = true;  // sent to GL when next used
    device_->OnTextureContentChanged();
  } else {
    // The default pool uploads only the locked box, using the level's row and slice pitches.
    device_->UploadBox(container_->glTexture_, desc_.Format, level_, lockBox_, memory_.data(), RowBytes(),
                       SliceBytes());
  }
  return D3D_OK;
}

VolumeTexture::VolumeTexture(Device* device, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                             uint32_t usage, Format format, Pool pool)
    : BaseTexture(device, width, height, levels, 0, usage, format, pool) {
  for (uint32_t i = 0; i < levels; ++i) {
    VolumeDesc d;
    d.Format = format;
    d.Usage = usage;
    d.Pool = pool;
    d.Width = std::max(1u, width >> i);
    d.Height = std::max(1u, height >> i);
    d.Depth = std::max(1u, depth >> i);
    volumes_.emplace_back(new Volume(device, d, this, i));
  }
}

void VolumeTexture::Detach() {
  // The volumes are cut off from the device before the base class drops the GL texture.
  for (auto& volume : volumes_) volume->device_ = nullptr;
  BaseTexture::Detach();
}

void VolumeTexture::Upload() {
  // Same gating as BaseTexture::Upload, but each dirty level is sent as a full box.
  if (!dirty_ || !device_ || !glTexture_) return;
  for (auto& volume : volumes_) {
    Volume& v = *volume;
    if (!v.dirty_) continue;
    device_->UploadBox(glTexture_, format_, v.level_, Box{0, 0, v.Width(), v.Height(), 0, v.Depth()}, v.memory_.data(),
                       v.RowBytes(), v.SliceBytes());
    v.dirty_ = false;
  }
  dirty_ = false;
}

HRESULT VolumeTexture::GetLevelDesc(uint32_t level, VolumeDesc* desc) const {
  if (level >= levelCount_) return D3DERR_INVALIDCALL;
  return volumes_[level]->GetDesc(desc);
}

HRESULT VolumeTexture::GetVolumeLevel(uint32_t level, Volume** volume) {
  if (!volume) return D3DERR_INVALIDCALL;
  *volume = nullptr;
  if (level >= levelCount_) return D3DERR_INVALIDCALL;
  *volume = volumes_[level].get();
  return D3D_OK;
}

HRESULT VolumeTexture::LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags) {
  if (level >= levelCount_) {
    if (locked) *locked = LockedBox{};
    return D3DERR_INVALIDCALL;
  }
  return volumes_[level]->LockBox(locked, box, flags);
}

HRESULT VolumeTexture::UnlockBox(uint32_t level) {
  if (level >= levelCount_) return D3DERR_INVALIDCALL;
  return volumes_[level]->UnlockBox();
}

// ---- buffers --------------------------------------------------------------------------------

Buffer::Buffer(Device* device, uint32_t length, uint32_t usage, Pool pool)
    : Resource(device, pool, true), size_(length) {
  // A write-only static buffer in the default pool is never read back: the GL copy is enough.
  if (!(IsStatic(usage, pool) && pool == D3DPOOL_DEFAULT && (usage & D3DUSAGE_WRITEONLY))) data_.assign(length, 0);
}

Buffer::~Buffer() {
  // The GL buffer is deleted only while the buffer is still attached.
  if (device_ && glBuffer_) device_->DeleteGlBuffer(glBuffer_);
}

void Buffer::Detach() {
  if (device_ && glBuffer_) device_->DeleteGlBuffer(glBuffer_);
  glBuffer_ = 0;
  device_ = nullptr;
}

HRESULT Buffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = nullptr;
  // An offset equal to the size is allowed; with size 0 it locks the empty tail.
  if (locked_ || offset > size_) return D3DERR_INVALIDCALL;
  // Size 0 means up to the end: size_ 100 and offset 40 give 60. The check below cannot underflow
  // because offset <= size_ at this point.
  if (size == 0) size = size_ - offset;
  if (size > size_ - offset) return D3DERR_INVALIDCALL;
  // With no copy in memory, the lock gets a zero-filled scratch block covering just the range; the
  // pointer is its start, not the buffer's, and old contents are not read back.
  if (data_.empty()) {
    if (!device_) return D3DERR_INVALIDCALL;
    try {
      scratch_.assign(size, 0);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    *data = scratch_.data();
  } else {
    // Draws from memory copy their vertices when issued, so the memory may change at once.
    *data = data_.data() + offset;
  }
  locked_ = true;
  lockOffset_ = offset;
  lockSize_ = size;
  lockFlags_ = flags;
  return D3D_OK;
}

HRESULT Buffer::Unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  // Only the locked range is sent, from scratch or from data_ at the offset; read-only and empty
  // locks send nothing.
  if (device_ && glBuffer_ && !(lockFlags_ & D3DLOCK_READONLY) && lockSize_ > 0)
    device_->UploadBuffer(glBuffer_, lockOffset_, lockSize_,
                          data_.empty() ? scratch_.data() : data_.data() + lockOffset_);
  // Swapping with an empty vector frees the scratch capacity, which clear() would keep.
  std::vector<uint8_t>().swap(scratch_);
  return D3D_OK;
}

VertexBuffer::VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool)
    : Buffer(device, length, usage, pool) {
  desc_.Usage = usage;
  desc_.Pool = pool;
  desc_.Size = length;
  desc_.FVF = fvf;
}

VertexBuffer::~VertexBuffer() {
  if (device_) device_->OnBufferGone(this);
}

HRESULT VertexBuffer::GetDesc(VertexBufferDesc* desc) const {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

IndexBuffer::IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format, Pool pool)
    : Buffer(device, length, usage, pool) {
  desc_.Format = format;
  desc_.Usage = usage;
  desc_.Pool = pool;
  desc_.Size = length;
}

IndexBuffer::~IndexBuffer() {
  if (device_) device_->OnBufferGone(this);
}

HRESULT IndexBuffer::GetDesc(IndexBufferDesc* desc) const {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

VertexDeclaration::VertexDeclaration(Device* device, std::vector<VertexElement> elements, uint32_t id)
    : Resource(device, D3DPOOL_MANAGED, true), elements_(std::move(elements)), id_(id) {}

VertexDeclaration::~VertexDeclaration() {
  if (device_) device_->OnDeclarationGone(this);
}

HRESULT VertexDeclaration::GetDeclaration(VertexElement* elements, uint32_t* count) const {
  if (!count) return D3DERR_INVALIDCALL;
  // The count includes the end marker: 3 elements need 4 entries, so a room of 3 is refused. A
  // null elements array asks only for the count.
  const uint32_t needed = uint32_t(elements_.size()) + 1;
  if (elements) {
    if (*count < needed) return D3DERR_INVALIDCALL;
    std::copy(elements_.begin(), elements_.end(), elements);
    elements[needed - 1] = D3DDECL_END();
  }
  *count = needed;
  return D3D_OK;
}

// ---- state blocks and the swap chain --------------------------------------------------------

StateBlock::StateBlock(Device* device) : Resource(device, D3DPOOL_DEFAULT, true) {}

StateBlock::~StateBlock() = default;

HRESULT StateBlock::Capture() {
  // Refused on a detached device and while the device is recording.
  if (!device_ || device_->IsRecording()) return D3DERR_INVALIDCALL;
  device_->CaptureInto(state_);
  return D3D_OK;
}

HRESULT StateBlock::Apply() {
  if (!device_ || device_->IsRecording()) return D3DERR_INVALIDCALL;
  device_->ApplyFrom(state_);
  return D3D_OK;
}

HRESULT SwapChain::Present(const Rect* sourceRect, const Rect* destRect) {
  // Every swap chain call goes to the device's swap chain 0.
  return device_->Present(sourceRect, destRect);
}

HRESULT SwapChain::GetBackBuffer(uint32_t index, BackBufferType type, Surface** surface) {
  return device_->GetBackBuffer(0, index, type, surface);
}

HRESULT SwapChain::GetFrontBufferData(Surface* destination) { return device_->GetFrontBufferData(0, destination); }

HRESULT SwapChain::GetPresentParameters(PresentParameters* params) const {
  if (!params) return D3DERR_INVALIDCALL;
  *params = device_->params_;
  return D3D_OK;
}

HRESULT SwapChain::GetDisplayMode(DisplayMode* mode) const { return device_->GetDisplayMode(0, mode); }

}  // namespace zarvo::gfx
