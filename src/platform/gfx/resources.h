// Device resources of the graphics stand-in: surfaces, textures, vertex and index buffers,
// state blocks and the swap chain. See device.h for how to use them.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/types.h"

namespace zarvo::gfx {

class Device;
class BaseTexture;
class VolumeTexture;
class VertexDeclaration;

// Everything a device makes. The device keeps a list of the live ones so that it can drop
// their GL objects when it goes away first (the objects then answer D3DERR_INVALIDCALL).
class Resource {
 public:
  Resource(const Resource&) = delete;
  Resource& operator=(const Resource&) = delete;
  virtual ~Resource();
  Device* GetDevice() const { return device_; }
  Pool GetPool() const { return pool_; }

 protected:
  Resource(Device* device, Pool pool, bool tracked);
  // The device is being destroyed: release GL objects, forget the device.
  virtual void Detach() { device_ = nullptr; }
  friend class Device;
  Device* device_;
  Pool pool_;
  bool tracked_;
};

// A 2D block of pixels: a standalone surface (render target, depth-stencil, off-screen plain,
// the back buffer) or one level (of one cube face) of a texture, owned by the texture.
class Surface : public Resource {
 public:
  ~Surface() override;
  HRESULT GetDesc(SurfaceDesc* desc) const;
  // Memory under a lock has the format's exact layout; Pitch is the byte distance of rows.
  HRESULT LockRect(LockedRect* locked, const Rect* rect, uint32_t flags);
  HRESULT UnlockRect();
  BaseTexture* GetContainer() const { return container_; }
  uint32_t Width() const { return desc_.Width; }
  uint32_t Height() const { return desc_.Height; }
  Format GetFormat() const { return desc_.Format; }
  bool IsLocked() const { return locked_; }

 private:
  friend class Device;
  friend class BaseTexture;
  friend class Texture;
  friend class CubeTexture;
  Surface(Device* device, const SurfaceDesc& desc, BaseTexture* container, uint32_t level, int32_t face,
          bool tracked);
  void Detach() override;
  bool HasGl() const;
  uint32_t GlTexture() const;
  bool KeepsMemory() const { return desc_.Pool != D3DPOOL_DEFAULT; }
  size_t ByteSize() const;
  uint32_t Pitch() const;

  SurfaceDesc desc_;
  BaseTexture* container_ = nullptr;
  uint32_t level_ = 0;
  int32_t face_ = -1;       // cube face, -1 for 2D storage
  uint32_t glTexture_ = 0;  // standalone GL-backed surfaces own theirs
  std::vector<uint8_t> memory_;  // the pixels (memory pools), or the lock's copy (default pool)
  bool locked_ = false;
  bool dirty_ = false;  // managed memory not yet sent to GL
  Rect lockRect_;
  uint32_t lockFlags_ = 0;
};

// What textures share: their level surfaces (per face for cube textures) and GL storage.
class BaseTexture : public Resource {
 public:
  ~BaseTexture() override;
  virtual ResourceType GetType() const = 0;
  uint32_t GetLevelCount() const { return levelCount_; }
  uint32_t GetUsage() const { return usage_; }
  Format GetFormat() const { return format_; }
  void GenerateMipSubLevels();

 protected:
  friend class Device;
  friend class Surface;
  BaseTexture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t faces, uint32_t usage,
              Format format, Pool pool);
  void Detach() override;
  virtual void Upload();  // sends dirty levels of a managed texture to GL
  Surface* At(uint32_t face, uint32_t level) const { return surfaces_[size_t(face) * levelCount_ + level].get(); }

  std::vector<std::unique_ptr<Surface>> surfaces_;
  uint32_t levelCount_;
  uint32_t usage_;
  Format format_;
  uint32_t glTexture_ = 0;
  bool dirty_ = false;
};

class Texture : public BaseTexture {
 public:
  ResourceType GetType() const override { return D3DRTYPE_TEXTURE; }
  HRESULT GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
  // The surface stays owned by the texture; valid while the texture lives.
  HRESULT GetSurfaceLevel(uint32_t level, Surface** surface);
  HRESULT LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
  HRESULT UnlockRect(uint32_t level);
  HRESULT AddDirtyRect(const Rect*) { return D3D_OK; }

 private:
  friend class Device;
  Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
          Pool pool)
      : BaseTexture(device, width, height, levels, 1, usage, format, pool) {}
};

enum CubeMapFace : uint32_t {
  D3DCUBEMAP_FACE_POSITIVE_X = 0,
  D3DCUBEMAP_FACE_NEGATIVE_X = 1,
  D3DCUBEMAP_FACE_POSITIVE_Y = 2,
  D3DCUBEMAP_FACE_NEGATIVE_Y = 3,
  D3DCUBEMAP_FACE_POSITIVE_Z = 4,
  D3DCUBEMAP_FACE_NEGATIVE_Z = 5,
};

class CubeTexture : public BaseTexture {
 public:
  ResourceType GetType() const override { return D3DRTYPE_CUBETEXTURE; }
  HRESULT GetLevelDesc(uint32_t level, SurfaceDesc* desc) const;
  HRESULT GetCubeMapSurface(CubeMapFace face, uint32_t level, Surface** surface);
  HRESULT LockRect(CubeMapFace face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
  HRESULT UnlockRect(CubeMapFace face, uint32_t level);

 private:
  friend class Device;
  CubeTexture(Device* device, uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool)
      : BaseTexture(device, edge, edge, levels, 6, usage, format, pool) {}
};

// One level of a volume texture, owned by the texture. Memory under a lock has the format's
// layout: rows RowPitch bytes apart, depth slices SlicePitch (RowPitch x rows) apart.
class Volume : public Resource {
 public:
  ~Volume() override = default;
  HRESULT GetDesc(VolumeDesc* desc) const;
  HRESULT LockBox(LockedBox* locked, const Box* box, uint32_t flags);
  HRESULT UnlockBox();
  VolumeTexture* GetContainer() const { return container_; }
  uint32_t Width() const { return desc_.Width; }
  uint32_t Height() const { return desc_.Height; }
  uint32_t Depth() const { return desc_.Depth; }
  Format GetFormat() const { return desc_.Format; }
  bool IsLocked() const { return locked_; }

 private:
  friend class Device;
  friend class VolumeTexture;
  Volume(Device* device, const VolumeDesc& desc, VolumeTexture* container, uint32_t level);
  bool KeepsMemory() const { return desc_.Pool != D3DPOOL_DEFAULT; }
  size_t RowBytes() const;
  size_t SliceBytes() const;
  size_t ByteSize() const { return SliceBytes() * desc_.Depth; }

  VolumeDesc desc_;
  VolumeTexture* container_;
  uint32_t level_;
  std::vector<uint8_t> memory_;  // the texels (memory pools), or the lock's copy (default pool)
  bool locked_ = false;
  bool dirty_ = false;  // managed memory not yet sent to GL
  Box lockBox_;
  uint32_t lockFlags_ = 0;
};

class VolumeTexture : public BaseTexture {
 public:
  ResourceType GetType() const override { return D3DRTYPE_VOLUMETEXTURE; }
  HRESULT GetLevelDesc(uint32_t level, VolumeDesc* desc) const;
  // The volume stays owned by the texture; valid while the texture lives.
  HRESULT GetVolumeLevel(uint32_t level, Volume** volume);
  // box null: the whole level.
  HRESULT LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags);
  HRESULT UnlockBox(uint32_t level);
  HRESULT AddDirtyBox(const Box*) { return D3D_OK; }

 private:
  friend class Device;
  friend class Volume;
  VolumeTexture(Device* device, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                Format format, Pool pool);
  void Detach() override;
  void Upload() override;
  std::vector<std::unique_ptr<Volume>> volumes_;
};

// What vertex and index buffers share. Static buffers (default or managed pool, not dynamic)
// live in a GL buffer object that draws read in place; a write-only default-pool one keeps no
// copy in memory at all (a lock hands out scratch memory for the locked range). The others
// keep their bytes in memory, and draws copy what they use into the device's ring.
class Buffer : public Resource {
 public:
  ~Buffer() override;
  HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  HRESULT Unlock();
  // The contents, or null when only the GL buffer holds them.
  const uint8_t* Data() const { return data_.empty() ? nullptr : data_.data(); }
  uint32_t Size() const { return size_; }
  uint32_t GlBuffer() const { return glBuffer_; }
  bool IsLocked() const { return locked_; }

 protected:
  friend class Device;
  Buffer(Device* device, uint32_t length, uint32_t usage, Pool pool);
  void Detach() override;
  static bool IsStatic(uint32_t usage, Pool pool) {
    return (pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED) && !(usage & D3DUSAGE_DYNAMIC);
  }

  uint32_t size_;
  std::vector<uint8_t> data_;
  std::vector<uint8_t> scratch_;  // the locked range of a buffer without memory
  uint32_t glBuffer_ = 0;
  bool locked_ = false;
  uint32_t lockOffset_ = 0, lockSize_ = 0, lockFlags_ = 0;
};

class VertexBuffer : public Buffer {
 public:
  ~VertexBuffer() override;
  HRESULT GetDesc(VertexBufferDesc* desc) const;

 private:
  friend class Device;
  VertexBuffer(Device* device, uint32_t length, uint32_t usage, uint32_t fvf, Pool pool);
  VertexBufferDesc desc_;
};

class IndexBuffer : public Buffer {
 public:
  ~IndexBuffer() override;
  HRESULT GetDesc(IndexBufferDesc* desc) const;
  bool Is32Bit() const { return desc_.Format == FMT_INDEX32; }

 private:
  friend class Device;
  IndexBuffer(Device* device, uint32_t length, uint32_t usage, Format format, Pool pool);
  IndexBufferDesc desc_;
};

// An input layout made of vertex elements (see VertexElement); kept by the program that made it
// and set with SetVertexDeclaration. Survives a reset, as in Direct3D.
class VertexDeclaration : public Resource {
 public:
  ~VertexDeclaration() override;
  // count: in, the room of elements (may be null to ask only the count); out, the elements
  // including the end marker.
  HRESULT GetDeclaration(VertexElement* elements, uint32_t* count) const;
  const std::vector<VertexElement>& Elements() const { return elements_; }  // without the end marker
  uint32_t Id() const { return id_; }

 private:
  friend class Device;
  VertexDeclaration(Device* device, std::vector<VertexElement> elements, uint32_t id);
  std::vector<VertexElement> elements_;
  uint32_t id_;
};

// Programmable shaders, from GLSL text or SPIR-V (what the effect front end produces). How
// they meet the device (see kShaderInterfaceGlsl in device.h for the declarations):
// - vertex inputs at the locations of Device::ShaderInputLocation;
// - constant registers in uniform blocks: binding 1 for the vertex stage (c[256], i[16],
//   b[16]), binding 2 for the pixel stage (c[224], i[16], b[16]), std140;
// - samplers at the bindings of the device's stages (0-7);
// - gl_Position in Direct3D's clip space (the device moves pixel centres and keeps depth
//   0..1); colours at locations 0 and 1, fog at 2, texture coordinates n at 3 + n, so that
//   either half may be the fixed-function one;
// - user clip planes (clip space) in a uniform block at binding 3 (vec4 planes[6]); GLSL
//   vertex shaders have gl_ClipDistance written for them, SPIR-V ones write it themselves;
// - binding 4 holds the fixed-function half's state, so shaders leave it alone.
enum class ShaderLanguage : uint32_t { Glsl, SpirV };
// The declarations a GLSL shader (after its #version line) uses to reach the constant
// registers: vsConst.c[n] is register c n of the vertex stage, psConst.b[n] bool register n of
// the pixel stage.
inline constexpr const char* kShaderInterfaceGlsl = R"(
layout(std140, binding = 1) uniform VertexConstants { vec4 c[256]; ivec4 i[16]; bool b[16]; } vsConst;
layout(std140, binding = 2) uniform PixelConstants { vec4 c[224]; ivec4 i[16]; bool b[16]; } psConst;
)";
struct ShaderCode {
  ShaderLanguage language = ShaderLanguage::Glsl;
  const void* data = nullptr;  // GLSL text (need not end in a NUL) or SPIR-V words
  size_t size = 0;             // bytes
  const char* entryPoint = "main";  // SPIR-V only
};

class Shader : public Resource {
 public:
  ~Shader() override;
  uint32_t Id() const { return id_; }

 protected:
  friend class Device;
  Shader(Device* device, uint32_t program, uint32_t id);
  void Detach() override;
  uint32_t program_;  // a separable GL program of one stage
  uint32_t id_;
};

class VertexShader : public Shader {
 private:
  friend class Device;
  using Shader::Shader;
};

class PixelShader : public Shader {
 private:
  friend class Device;
  using Shader::Shader;
};

// The device state a state block can hold: which entries it holds, and their values.
struct DeviceStateSet {
  std::array<uint32_t, kRenderStateCount> renderStates{};
  std::bitset<kRenderStateCount> renderStateSet;
  std::array<std::array<uint32_t, kTextureStageStateCount>, kMaxTextureStages> stageStates{};
  std::array<std::bitset<kTextureStageStateCount>, kMaxTextureStages> stageStateSet;
  std::array<std::array<uint32_t, kSamplerStateCount>, kMaxSamplers> samplerStates{};
  std::array<std::bitset<kSamplerStateCount>, kMaxSamplers> samplerStateSet;
  std::array<BaseTexture*, kMaxSamplers> textures{};
  std::bitset<kMaxSamplers> textureSet;
  uint32_t fvf = 0;
  bool fvfSet = false;
  Viewport viewport;
  bool viewportSet = false;
  Material material;
  bool materialSet = false;
  // View, projection, texture 0-7, world matrices 0-255.
  static constexpr int kTransformCount = 10 + int(kMaxWorldMatrices);
  std::array<Matrix, kTransformCount> transforms{};
  std::bitset<kTransformCount> transformSet;
  VertexBuffer* streamSource = nullptr;
  uint32_t streamOffset = 0, streamStride = 0;
  bool streamSet = false;
  VertexDeclaration* declaration = nullptr;
  bool declarationSet = false;
  IndexBuffer* indices = nullptr;
  bool indicesSet = false;
  Rect scissor;
  bool scissorSet = false;
};

class StateBlock : public Resource {
 public:
  ~StateBlock() override;
  // Re-reads the device's current values of the states this block holds.
  HRESULT Capture();
  // Sets the held states on the device.
  HRESULT Apply();

 private:
  friend class Device;
  explicit StateBlock(Device* device);
  DeviceStateSet state_;
};

class SwapChain {
 public:
  HRESULT Present(const Rect* sourceRect, const Rect* destRect);
  HRESULT GetBackBuffer(uint32_t index, BackBufferType type, Surface** surface);
  HRESULT GetFrontBufferData(Surface* destination);
  HRESULT GetPresentParameters(PresentParameters* params) const;
  HRESULT GetDisplayMode(DisplayMode* mode) const;
  Device* GetDevice() const { return device_; }

 private:
  friend class Device;
  explicit SwapChain(Device* device) : device_(device) {}
  Device* device_;
};

}  // namespace zarvo::gfx
