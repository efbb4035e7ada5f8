// The Direct3D 9 device stand-in, drawn with OpenGL 4.5 (compatibility profile) through the
// window's SDL GL context and libepoxy.
//
// Using it:
//   auto d3d = gfx::Direct3D::Create();                    // the interface object
//   gfx::PresentParameters pp;                              // Windowed = 1, sizes 0 = client size
//   pp.SwapEffect = gfx::D3DSWAPEFFECT_COPY; pp.EnableAutoDepthStencil = 1;
//   pp.AutoDepthStencilFormat = gfx::FMT_D24S8;
//   std::unique_ptr<gfx::Device> device;
//   d3d->CreateDevice(0, gfx::D3DDEVTYPE_HAL, sdlWindow /* SDL_WINDOW_OPENGL */,
//                     gfx::D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
//   std::unique_ptr<gfx::Texture> tex;
//   device->CreateTexture(64, 64, 1, 0, gfx::FMT_A8R8G8B8, gfx::D3DPOOL_MANAGED, &tex);
//   gfx::LockedRect lr; tex->LockRect(0, &lr, nullptr, 0);  /* B,G,R,A bytes, rows lr.Pitch apart */
//   tex->UnlockRect(0);
//   device->BeginScene(); device->SetTexture(0, tex.get());
//   device->SetFVF(gfx::D3DFVF_XYZRHW | gfx::D3DFVF_DIFFUSE | gfx::D3DFVF_TEX1);
//   device->DrawPrimitiveUP(gfx::D3DPT_TRIANGLESTRIP, 2, vertices, 28);
//   device->EndScene(); device->Present(nullptr, nullptr);
//   Reading back: GetRenderTarget(0, &rt); CreateOffscreenPlainSurface(w, h, fmt,
//   D3DPOOL_SYSTEMMEM, &copy); GetRenderTargetData(rt, copy.get()); copy->LockRect(...).
//
// Ownership: Create* hands the caller a unique_ptr; Get* returns a pointer borrowed from its
// owner (the device owns the back buffer, the automatic depth-stencil surface and the swap
// chain; a texture owns its level surfaces). Destroying a resource that is still bound
// unbinds it. A resource that outlives its device answers D3DERR_INVALIDCALL (memory-pool
// surfaces and managed textures still lock). The interface must outlive its devices, and a
// device its window.
//
// Numbers (formats, states, FVF bits, results) are Direct3D 9's. Pixel centres follow
// Direct3D 9: a pre-transformed quad from -0.5 to 63.5 covers pixels 0..63 and samples a
// 64-texel texture once per texel. Consecutive DrawPrimitiveUP-style draws with identical
// state are merged into one GL draw; anything that changes state, locks, reads back, clears or
// presents flushes first, so batching never changes pixels.
//
// Fixed-function pipeline: texture stages (2D, cube and volume textures), alpha test, blending,
// depth and stencil, vertex lights (SetLight / LightEnable) and fog are emulated by generated
// programs cached by state; vertex declarations and programmable shaders draw beside them.
//
// Device loss: a full-screen device is lost while its window is minimised; tests force loss
// with SimulateDeviceLoss. While lost, Present and TestCooperativeLevel answer DEVICELOST;
// once the cause is gone, DEVICENOTRESET until Reset. Reset refuses (INVALIDCALL) while
// default-pool resources or state blocks exist; managed resources survive it.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/gfx/direct3d.h"
#include "platform/gfx/resources.h"
#include "platform/gfx/types.h"

namespace zarvo::gfx {

struct ProgramCache;
struct FixedFunctionKey;

struct DeviceStats {
  uint64_t drawCalls = 0;     // Draw*Primitive* calls accepted
  uint64_t glDraws = 0;       // GL draws issued (after merging)
  uint64_t primitives = 0;
  uint64_t programsBuilt = 0;
  uint64_t vertexBytesCopied = 0;  // vertex bytes copied into the ring (static buffers need none)
  uint64_t ringBytes = 0;          // the vertex, index and uniform rings' sizes together
  uint64_t constantUploads = 0;    // shader constant blocks written and bound
};

class Device {
 public:
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Device, loss and reset.
  HRESULT TestCooperativeLevel();
  HRESULT Reset(PresentParameters* params);
  HRESULT GetDeviceCaps(DeviceCaps* caps) const;
  HRESULT GetDisplayMode(uint32_t swapChain, DisplayMode* mode) const;
  HRESULT GetCreationBehaviorFlags(uint32_t* flags) const;
  Direct3D* GetDirect3D() const { return d3d_; }
  uint32_t GetAvailableTextureMem() const { return 512u << 20; }
  HRESULT EvictManagedResources() { return D3D_OK; }

  // Frames.
  HRESULT BeginScene();
  HRESULT EndScene();
  HRESULT Present(const Rect* sourceRect, const Rect* destRect);
  HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil);
  HRESULT SetViewport(const Viewport* viewport);
  HRESULT GetViewport(Viewport* viewport) const;
  HRESULT SetScissorRect(const Rect* rect);
  HRESULT GetScissorRect(Rect* rect) const;

  // Swap chain, back buffer, gamma.
  uint32_t GetNumberOfSwapChains() const { return 1; }
  HRESULT GetSwapChain(uint32_t index, SwapChain** swapChain);
  HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, BackBufferType type, Surface** surface);
  HRESULT GetFrontBufferData(uint32_t swapChain, Surface* destination);
  void SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp* ramp);
  void GetGammaRamp(uint32_t swapChain, GammaRamp* ramp) const;

  // Render targets.
  HRESULT SetRenderTarget(uint32_t index, Surface* surface);
  HRESULT GetRenderTarget(uint32_t index, Surface** surface);
  HRESULT SetDepthStencilSurface(Surface* surface);
  HRESULT GetDepthStencilSurface(Surface** surface);

  // Resources.
  HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                        std::unique_ptr<Texture>* texture);
  HRESULT CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage, Format format, Pool pool,
                            std::unique_ptr<CubeTexture>* texture);
  // Sides up to MaxVolumeExtent; uncompressed formats only (GL keeps no DXT volumes).
  HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                              Format format, Pool pool, std::unique_ptr<VolumeTexture>* texture);
  HRESULT CreateRenderTarget(uint32_t width, uint32_t height, Format format, MultiSampleType multiSample,
                             uint32_t quality, int32_t lockable, std::unique_ptr<Surface>* surface);
  HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultiSampleType multiSample,
                                    uint32_t quality, int32_t discard, std::unique_ptr<Surface>* surface);
  HRESULT CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                      std::unique_ptr<Surface>* surface);
  HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                             std::unique_ptr<VertexBuffer>* buffer);
  HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                            std::unique_ptr<IndexBuffer>* buffer);
  // elements ends with D3DDECL_END(). Elements a generated program has no input for (blend
  // weights and indices, tangents, binormals, ...) are for vertex shaders; see
  // ShaderInputLocation.
  HRESULT CreateVertexDeclaration(const VertexElement* elements, std::unique_ptr<VertexDeclaration>* declaration);

  // Copies between surfaces.
  HRESULT StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                      TextureFilterType filter);
  HRESULT GetRenderTargetData(Surface* renderTarget, Surface* destination);
  HRESULT UpdateSurface(Surface* source, const Rect* sourceRect, Surface* dest, const Point* destPoint);
  HRESULT UpdateTexture(BaseTexture* source, BaseTexture* dest);
  HRESULT ColorFill(Surface* surface, const Rect* rect, Color color);

  // States.
  HRESULT SetRenderState(RenderStateType state, uint32_t value);
  HRESULT GetRenderState(RenderStateType state, uint32_t* value) const;
  HRESULT SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value);
  HRESULT GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) const;
  HRESULT SetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t value);
  HRESULT GetSamplerState(uint32_t sampler, SamplerStateType type, uint32_t* value) const;
  HRESULT SetTexture(uint32_t stage, BaseTexture* texture);
  HRESULT GetTexture(uint32_t stage, BaseTexture** texture) const;
  HRESULT SetTransform(TransformStateType state, const Matrix* matrix);
  HRESULT GetTransform(TransformStateType state, Matrix* matrix) const;
  HRESULT MultiplyTransform(TransformStateType state, const Matrix* matrix);
  HRESULT SetMaterial(const Material* material);
  HRESULT GetMaterial(Material* material) const;
  // Lights by any index; at most kMaxActiveLights enabled at once.
  HRESULT SetLight(uint32_t index, const Light* light);
  HRESULT GetLight(uint32_t index, Light* light) const;
  HRESULT LightEnable(uint32_t index, int32_t enable);
  HRESULT GetLightEnable(uint32_t index, int32_t* enable) const;
  HRESULT ValidateDevice(uint32_t* passes) const;
  // User clip planes, (a, b, c, d) keeping points where a x + b y + c z + d >= 0: in world space
  // for the fixed-function pipeline, in clip space for programs with a vertex shader. Enabled
  // by the bits of D3DRS_CLIPPLANEENABLE.
  HRESULT SetClipPlane(uint32_t index, const float* plane);
  HRESULT GetClipPlane(uint32_t index, float* plane) const;

  // State blocks.
  HRESULT BeginStateBlock();
  HRESULT EndStateBlock(std::unique_ptr<StateBlock>* block);
  HRESULT CreateStateBlock(StateBlockType type, std::unique_ptr<StateBlock>* block);

  // Vertex input and drawing.
  // SetFVF and SetVertexDeclaration replace each other, as in Direct3D (GetFVF is 0 while a
  // declaration is set; the declaration is null while a format is).
  HRESULT SetFVF(uint32_t fvf);
  HRESULT GetFVF(uint32_t* fvf) const;
  HRESULT SetVertexDeclaration(VertexDeclaration* declaration);
  HRESULT GetVertexDeclaration(VertexDeclaration** declaration) const;
  // Shaders (see ShaderCode in resources.h for what they read and write); null: that half of
  // the fixed-function pipeline. log receives GL's reasons when the code is refused.
  HRESULT CreateVertexShader(const ShaderCode& code, std::unique_ptr<VertexShader>* shader, std::string* log = nullptr);
  HRESULT CreatePixelShader(const ShaderCode& code, std::unique_ptr<PixelShader>* shader, std::string* log = nullptr);
  HRESULT SetVertexShader(VertexShader* shader);
  HRESULT GetVertexShader(VertexShader** shader) const;
  HRESULT SetPixelShader(PixelShader* shader);
  HRESULT GetPixelShader(PixelShader** shader) const;
  // Constant registers: count vectors of four (floats, ints) or single bools from start.
  HRESULT SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
  HRESULT GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) const;
  HRESULT SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
  HRESULT GetVertexShaderConstantI(uint32_t start, int32_t* data, uint32_t count) const;
  HRESULT SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
  HRESULT GetVertexShaderConstantB(uint32_t start, int32_t* data, uint32_t count) const;
  HRESULT SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
  HRESULT GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count) const;
  HRESULT SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
  HRESULT GetPixelShaderConstantI(uint32_t start, int32_t* data, uint32_t count) const;
  HRESULT SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
  HRESULT GetPixelShaderConstantB(uint32_t start, int32_t* data, uint32_t count) const;
  HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
  HRESULT GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset, uint32_t* stride) const;
  HRESULT SetIndices(IndexBuffer* buffer);
  HRESULT GetIndices(IndexBuffer** buffer) const;
  HRESULT DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
  HRESULT DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertexIndex, uint32_t minIndex,
                               uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount);
  HRESULT DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertexData, uint32_t stride);
  HRESULT DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t primitiveCount, const void* indexData, Format indexFormat,
                                 const void* vertexData, uint32_t stride);

  // Test and benchmark hooks.
  // active: the device is lost (as if its window were minimised while full screen); false:
  // the cause is gone and the device can be reset.
  void SimulateDeviceLoss(bool active);
  void SetBatchingEnabled(bool enabled);
  const DeviceStats& Stats() const { return stats_; }
  // Sends pending merged draws to GL.
  void Flush();

  // Size of one vertex of a flexible vertex format (0 when the format is invalid).
  static uint32_t VertexSize(uint32_t fvf);
  // The declaration equivalent to a flexible vertex format, end marker included (false when
  // the format is invalid).
  static bool DeclarationFromFvf(uint32_t fvf, std::vector<VertexElement>* elements);
  // The shader input location an element of this usage feeds: position 0, normal 1, point size
  // 2, colours 3 and 4, texture coordinates 0-7 at 5-12, blend weights 13, blend indices 14,
  // tangent 15, binormal 12 (shared with texture coordinates 7); -1 for the others.
  static int ShaderInputLocation(uint32_t usage, uint32_t usageIndex);

  // Whether a surface of this device still exists at that address (the back buffer, the
  // automatic depth-stencil surface, a standalone surface or a texture level). Only compares
  // addresses, so a borrowed pointer held across calls can be checked before it is used.
  bool HasSurface(const void* surface) const;

 private:
  friend class Direct3D;
  friend class Resource;
  friend class Surface;
  friend class BaseTexture;
  friend class Texture;
  friend class CubeTexture;
  friend class Volume;
  friend class VolumeTexture;
  friend class StateBlock;
  friend class SwapChain;
  friend class VertexBuffer;
  friend class IndexBuffer;
  friend class Buffer;
  friend class Shader;
  friend class VertexDeclaration;

  Device();
  HRESULT Initialise(Direct3D* d3d, SDL_Window* window, uint32_t behaviorFlags, PresentParameters* params);
  HRESULT ValidateParameters(PresentParameters* params) const;
  HRESULT CreateImplicitSurfaces();
  void ResetStates();
  bool MakeCurrent();
  void FollowWindowSize(int32_t width, int32_t height);
  void SetFullScreen(bool on);
  void UpdateLoss();
  bool IsRecording() const { return recording_ != nullptr; }

  // GL objects, render targets and clearing (device.cpp).
  bool CreateGlObjects();
  void DestroyGlObjects();
  // The X8R8G8B8 back buffer kept in B, G, R, A storage: its alpha bytes are undefined, so
  // blending treats destination alpha as 1 and reads and blits out of it give alpha 1.
  bool UndefinedAlpha(const Surface* surface) const {
    return surface && surface == backBuffer_.get() && bgraBackBuffer_ && surface->GetFormat() == FMT_X8R8G8B8;
  }
  // Attaches a surface (or detaches, for null) to an attachment point of a framebuffer.
  void AttachSurface(uint32_t framebuffer, uint32_t attachment, const Surface* surface);
  // The depth-stencil surface is attached only while a depth or stencil test can use it: Mesa's
  // software rasteriser has a much faster path for framebuffers without one (2D drawing).
  bool DepthStencilInUse() const;
  void BindFramebufferForDraw(bool withDepthStencil);
  // fillTarget null: the bound targets within the viewport (and scissor); else that surface.
  void ClearRects(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil,
                  Surface* fillTarget);

  // Presenting (device_present.cpp).
  // Before the back buffer is written while the window shows it: copy it into the kept front
  // image, or, when it is about to be overwritten whole, trade textures with that image.
  void SettleFront();
  void TakeFrontFromBackBuffer();
  // Copies the back buffer's source rectangle onto dest of a framebuffer, texel for texel
  // (dest may be upside down).
  void CopyBackBuffer(const Rect& source, uint32_t framebuffer, const Rect& dest);

  // GL storage, transfers and copies of resources (device_resources.cpp).
  // What the texture creators share once the arguments are checked: allocates a T (constructed
  // from args and pool) and, where its pool lives in GL (gl), the GL texture makeGl returns; a
  // managed texture's levels start as not yet sent.
  template <class T, class MakeGl, class... Args>
  HRESULT NewTexture(std::unique_ptr<T>* texture, bool gl, MakeGl makeGl, Pool pool, Args... args);
  // A standalone render target or depth-stencil surface (usage says which).
  HRESULT CreateAttachmentSurface(uint32_t width, uint32_t height, Format format, uint32_t usage,
                                  MultiSampleType multiSample, std::unique_ptr<Surface>* surface);
  // 2D A8R8G8B8 textures are stored in B, G, R, A order, the only one Mesa's fast rectangle
  // path samples; bgra: X8R8G8B8 too (the back buffer and the kept front image), which Mesa's
  // software rasteriser copies to the window without a conversion pass.
  uint32_t CreateGlTexture(Format format, uint32_t width, uint32_t height, uint32_t levels, bool cube = false,
                           bool bgra = false);
  void DeleteGlTexture(uint32_t texture);
  void UploadLevel(uint32_t texture, Format format, uint32_t level, uint32_t width, uint32_t height,
                   const Rect& rect, const uint8_t* levelMemory, int32_t face = -1);
  bool ReadLevel(uint32_t texture, Format format, uint32_t level, uint32_t width, uint32_t height,
                 uint8_t* levelMemory, int32_t face = -1);
  uint32_t CreateGlVolumeTexture(Format format, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels);
  // Sends a box of a volume level to GL from the level's memory (rows rowPitch, slices
  // slicePitch bytes apart).
  void UploadBox(uint32_t texture, Format format, uint32_t level, const Box& box, const uint8_t* levelMemory,
                 size_t rowPitch, size_t slicePitch);
  bool ReadVolumeLevel(uint32_t texture, Format format, uint32_t level, uint32_t width, uint32_t height, uint32_t depth,
                       uint8_t* levelMemory);
  // Sends a w x h block read from src (rows srcPitch bytes apart) to (x, y) of a level.
  void UploadRegion(uint32_t texture, Format format, uint32_t level, int32_t x, int32_t y, uint32_t w, uint32_t h,
                    const uint8_t* src, uint32_t srcPitch, int32_t face = -1);
  HRESULT UpdateVolumeTexture(VolumeTexture* source, VolumeTexture* dest);
  bool BlitSurfaces(Surface* source, const Rect& sourceRect, Surface* dest, const Rect& destRect, bool linear);
  // GL buffer objects of static vertex and index buffers.
  uint32_t CreateGlBuffer(uint32_t size);
  void UploadBuffer(uint32_t buffer, uint32_t offset, uint32_t size, const void* data);
  void DeleteGlBuffer(uint32_t buffer);

  // What a draw sends to GL first (device_pipeline.cpp).
  void ApplyState();
  void ApplyTextures();
  void ApplyProgram();
  void ApplyObjectUniforms();
  // A material whose specular light is black or has no power: lighting adds no specular colour.
  static bool NoSpecularLight(const Material& m) {
    return m.Power <= 0.0f || (m.Specular.r == 0.0f && m.Specular.g == 0.0f && m.Specular.b == 0.0f);
  }
  // Binds a buffer to a stream of the vertex array unless it is bound there already.
  void BindVertexBuffer(uint32_t stream, uint32_t buffer, size_t offset, uint32_t stride);
  void ForgetVertexBuffers();
  void ApplyBlendUniforms();
  void SetObjectProgram(uint32_t program);
  void ApplyUniforms();

  // Drawing (device_draw.cpp).
  // The current vertex input: from the declaration when one is set, else from the format.
  struct InputElement {
    uint8_t location, components, stream;
    bool bgra;  // D3DCOLOR: bytes B, G, R, A
    bool normalized, integer;
    uint32_t glType;
    uint16_t offset;
  };
  struct InputLayout {
    uint64_t key = ~0ull;  // the format, or a declaration's id above 32 bits
    std::vector<InputElement> elements;
    uint32_t streamMask = 0;  // streams the elements read
    bool pretransformed = false, hasNormal = false, hasPointSize = false, hasDiffuse = false,
         hasSpecular = false;
    uint8_t blendWeights = 0;  // blend weights in the vertex
    bool hasBlendIndices = false, blendIndicesColour = false;  // the indices as a D3DCOLOR
    uint8_t texCount = 0;
    uint8_t texSize[8] = {};
  };
  const InputLayout& CurrentLayout();
  static void LayoutFromFvf(uint32_t fvf, InputLayout* layout);
  static void LayoutFromDeclaration(const VertexDeclaration& declaration, InputLayout* layout);
  // Whether a draw can go through the ring and its merging: stream 0 only, from memory (not a
  // static buffer unless pre-transformed), by a flexible vertex format.
  bool DrawsThroughRing(const Buffer* indices) const;
  // Draws straight from GL buffers; streams and indices that live only in memory are copied to
  // the rings first. userData: DrawPrimitiveUP's vertices (stream 0), else the streams set.
  HRESULT DrawDirect(PrimitiveType type, uint32_t primitiveCount, int32_t baseVertex, uint32_t firstVertex,
                     uint32_t vertexCount, uint32_t startIndex, const uint8_t* userData = nullptr,
                     uint32_t userStride = 0, const void* userIndices = nullptr, bool userIndices32 = false);
  void ApplyLayout(const InputLayout& layout);
  void NoteDrawMode(uint32_t glMode);
  HRESULT AppendDraw(PrimitiveType type, uint32_t primitiveCount, const uint8_t* vertices, uint32_t vertexCount,
                     uint32_t stride, const void* indices, bool indices32, uint32_t indexBias);
  bool ReserveRing(size_t vertexBytes, size_t indexBytes);
  // Moves a ring's writing to its next segment, once GL no longer reads what is there.
  static constexpr uint32_t kRingSegments = 4;
  void NextRingSegment(size_t& position, uint32_t& segment, size_t segmentBytes,
                       std::array<void*, kRingSegments>& fences);
  void DropRingFences();
  static void DropFences(std::array<void*, kRingSegments>& fences);
  // Whether GL may still read the segment after `segment` (its fence, set a lap ago, unpassed).
  static bool NextSegmentBusy(const std::array<void*, kRingSegments>& fences, uint32_t segment);
  // A ring's buffer replaced by a mapped one of `bytes` (false, the old one kept, when GL
  // refuses); the Grow functions start the ring anew in it.
  static bool ReplaceRing(uint32_t& buffer, uint8_t*& data, size_t bytes);
  bool GrowVertexRing(size_t bytes);
  bool GrowIndexRing(size_t bytes);
  void NoteRingBytes() { stats_.ringBytes = vertexRingSize_ + indexRingSize_ + uniformRingSize_; }
  void FlushBatch();
  // What the pre-transformed vertex program scales pixels by for a viewport side of this size
  // (AppendDraw repeats its sums, so both must use this).
  static float PixelToClipScale(uint32_t size) { return 2.0f / float(std::max(1u, size)); }
  // Draws the batch's triangle pairs [firstPair, endPair) in GL draws Mesa can fill as rectangles.
  void DrawTrianglePairs(uint32_t firstPair, uint32_t endPair);

  // Resource bookkeeping.
  void Track(Resource* resource) { resources_.insert(resource); }
  void Untrack(Resource* resource);
  void OnSurfaceGone(Surface* surface);
  void OnTextureGone(BaseTexture* texture);
  void OnBufferGone(Resource* buffer);
  void OnDeclarationGone(VertexDeclaration* declaration);
  void OnShaderGone(Shader* shader);
  void DeleteGlProgram(uint32_t program);
  HRESULT CreateShader(const ShaderCode& code, bool vertex, uint32_t* program, std::string* log);
  // The constant registers of one stage, as the uniform block holds them.
  struct ShaderConstants {
    uint32_t floatCount;
    std::vector<float> f;     // floatCount x 4
    std::array<int32_t, 16 * 4> i{};
    std::array<int32_t, 16> b{};
    bool dirty = true;
  };
  HRESULT SetConstants(ShaderConstants& c, uint32_t kind, uint32_t start, const void* data, uint32_t count);
  HRESULT GetConstants(const ShaderConstants& c, uint32_t kind, uint32_t start, void* data, uint32_t count) const;
  void UploadConstants(ShaderConstants& c, uint32_t binding);
  // Binds the pipeline of the shaders set, their missing half built from the fixed-function key.
  void ApplyShaderPipeline(const FixedFunctionKey& key);
  void OnTextureContentChanged();

  // State recording and capture (device_state.cpp).
  void CaptureInto(DeviceStateSet& set) const;
  void ApplyFrom(const DeviceStateSet& set);
  static void MarkAll(DeviceStateSet& set, StateBlockType type);
  // Whether a sampler's minification or magnification filter blends neighbouring texels.
  static bool BlendsTexels(const std::array<uint32_t, kSamplerStateCount>& sampler);

  Direct3D* d3d_ = nullptr;
  SDL_Window* window_ = nullptr;
  void* glContext_ = nullptr;
  uint32_t behaviorFlags_ = 0;
  PresentParameters params_;
  DeviceCaps caps_;

  std::unique_ptr<Surface> backBuffer_;
  std::unique_ptr<Surface> autoDepthStencil_;
  std::unique_ptr<SwapChain> swapChain_;
  std::unordered_set<Resource*> resources_;

  // Loss.
  enum class LossState { Ok, Lost, NotReset };
  LossState loss_ = LossState::Ok;
  bool simulatedLoss_ = false;
  bool inScene_ = false;

  // Current state.
  std::array<uint32_t, kRenderStateCount> renderStates_{};
  std::array<std::array<uint32_t, kTextureStageStateCount>, kMaxTextureStages> stageStates_{};
  std::array<std::array<uint32_t, kSamplerStateCount>, kMaxSamplers> samplerStates_{};
  std::array<BaseTexture*, kMaxSamplers> textures_{};
  std::array<Matrix, DeviceStateSet::kTransformCount> transforms_{};
  uint32_t worldMatricesSet_ = 1;  // world matrices up to the highest one set
  uint8_t objectBlend_ = 0;        // matrices the program in use blends (0: the world matrix alone)
  uint8_t objectBlendLastIndex_ = 0;  // the last index of its palette
  bool objectBlendAffine_ = false;    // and whether it is sent as three rows a matrix
  std::bitset<DeviceStateSet::kTransformCount> projectiveTransforms_;  // the view or world matrices not keeping w
  std::vector<float> blendRows_;   // the palette's rows, kept between draws
  Material material_;
  std::array<std::array<float, 4>, kMaxClipPlanes> clipPlanes_{};
  bool pointsDraw_ = false;  // the draw being sent is a point list (point sprites apply)
  struct LightSlot {
    uint32_t index;
    Light light;
    bool enabled;
  };
  std::vector<LightSlot> lights_;
  uint32_t fvf_ = 0;
  VertexDeclaration* declaration_ = nullptr;
  uint32_t nextDeclarationId_ = 1;
  InputLayout layout_;  // of fvf_ or declaration_, rebuilt when its key changes
  Viewport viewport_;
  Rect scissor_;
  struct StreamBinding {
    VertexBuffer* buffer = nullptr;
    uint32_t offset = 0, stride = 0;
  };
  std::array<StreamBinding, kMaxStreams> streams_{};
  IndexBuffer* indices_ = nullptr;
  Surface* renderTarget_ = nullptr;
  Surface* depthStencil_ = nullptr;
  GammaRamp gamma_;
  VertexShader* vertexShader_ = nullptr;
  PixelShader* pixelShader_ = nullptr;
  uint32_t nextShaderId_ = 1;
  ShaderConstants vertexConstants_{256, std::vector<float>(256 * 4)};
  ShaderConstants pixelConstants_{224, std::vector<float>(224 * 4)};
  std::unique_ptr<StateBlock> recording_;

  // What must be sent to GL before the next draw.
  enum DirtyBits : uint32_t {
    kDirtyFramebuffer = 1u << 0,
    kDirtyViewport = 1u << 1,
    kDirtyBlend = 1u << 2,
    kDirtyDepth = 1u << 3,
    kDirtyStencil = 1u << 4,
    kDirtyRaster = 1u << 5,
    kDirtyProgram = 1u << 6,
    kDirtyUniforms = 1u << 7,  // the fixed-function block other than the object's transforms
    kDirtyTextures = 1u << 8,
    kDirtySamplers = 1u << 9,
    kDirtyObject = 1u << 10,     // the world, view or projection matrix (the object's uniforms)
    kDirtyConstants = 1u << 11,  // shader constant registers
  };
  static uint32_t RenderStateGroup(uint32_t state);
  uint32_t dirty_ = ~0u;
  uint32_t dirtySamplers_ = ~0u;
  bool batchingEnabled_ = true;
  DeviceStats stats_;

  // GL objects (names as GL gives them).
  uint32_t drawFbo_ = 0, readFbo_ = 0, blitFbo_ = 0;
  uint32_t vao_ = 0;
  uint32_t vertexRing_ = 0, indexRing_ = 0;
  // Uniform blocks are written into a ring and bound by range, so that a block changed between
  // draws (a world matrix per mesh) never waits for GL to finish reading the last one.
  uint32_t uniformRing_ = 0;
  uint8_t* uniformRingPtr_ = nullptr;
  size_t uniformRingPos_ = 0, uniformRingSize_ = 0, uniformAlignment_ = 256;
  uint32_t uniformSegment_ = 0;
  std::array<void*, kRingSegments> uniformFences_{};
  // The last block written for each binding: a block still bound is written again whenever the
  // ring moves on to a segment, so that none is read from a segment being reused.
  std::array<std::vector<uint8_t>, 5> uniformBlocks_;
  void WriteUniforms(uint32_t binding, const void* data, size_t size);
  void PlaceUniforms(uint32_t binding);
  uint32_t pipeline_ = 0;
  bool pipelineBound_ = false;
  uint8_t* vertexRingPtr_ = nullptr;
  uint8_t* indexRingPtr_ = nullptr;
  size_t vertexRingSize_ = 0, indexRingSize_ = 0;
  size_t vertexRingPos_ = 0, indexRingPos_ = 0;
  // Each ring is written in four segments; a fence (GLsync) set on leaving a segment tells when
  // it may be written again, so a wrap waits for old draws only, not for the frame in progress.
  // Rings start small and double while a frame's draws outgrow them (see ReserveRing).
  uint32_t vertexSegment_ = 0, indexSegment_ = 0;
  std::array<void*, kRingSegments> vertexFences_{}, indexFences_{};
  std::array<uint32_t, kMaxSamplers> samplers_{};
  std::array<uint32_t, kMaxSamplers> boundTextures_{};  // GL names on the texture units
  bool samplersBound_ = false;
  uint32_t whiteTexture_ = 0;
  uint32_t gammaTexture_ = 0;
  uint32_t presentProgram_ = 0;
  uint32_t presentSampler_ = 0;
  // The kept front image: what the window shows, read by GetFrontBufferData and kept around
  // the rectangle of a present that covers only part of the window.
  uint32_t frontFbo_ = 0, frontTexture_ = 0;
  int32_t frontWidth_ = 0, frontHeight_ = 0;
  // The window's size as the GL window framebuffer last took it (see FollowWindowSize).
  int32_t boundWidth_ = 0, boundHeight_ = 0;
  int windowedX_ = 0, windowedY_ = 0;  // where the window was before it went full screen
  Format frontFormat_ = FMT_UNKNOWN;  // the back buffer format the front texture was made like
  // The window shows frontSource_ of the back buffer as it is now; the kept front image (what
  // GetFrontBufferData reads and a partial present keeps around its rectangle) is brought up
  // to date before the back buffer changes.
  bool frontPending_ = false;
  // The depth-stencil texture whose every stencil value is knownStencil_ (0: none known). A
  // depth-only clear of it then clears stencil to that same value as well: a masked depth clear
  // of a packed depth-stencil buffer costs software rasterisers a read and a write per pixel.
  uint32_t stencilKnownTexture_ = 0;
  uint8_t knownStencil_ = 0;
  Rect frontSource_{};
  int32_t presentUniforms_[3] = {-1, -1, -1};
  bool gammaDirty_ = true;
  bool gammaIdentity_ = true;  // the ramp maps every level to itself
  bool bgraBackBuffer_ = false;
  std::unique_ptr<ProgramCache> programs_;
  uint32_t currentProgram_ = 0;
  uint32_t objectProgram_ = 0;  // the generated vertex program that takes the object's transforms
  uint64_t vaoLayout_ = ~0ull;  // the layout key the vertex array's attributes describe
  uint32_t vaoElementBuffer_ = 0;
  struct VaoBuffer {
    uint32_t buffer = ~0u;  // ~0: unknown
    size_t offset = 0;
    uint32_t stride = 0;
  };
  std::array<VaoBuffer, kMaxStreams> vaoBuffers_{};
  uint32_t boundFboColor_ = 0, boundFboColorLevel_ = 0, boundFboDepth_ = 0;
  int32_t boundFboColorFace_ = -1;

  // What a batch's pre-transformed vertices have in common, which a cheaper program can use.
  struct VertexTraits {
    bool affine = false;           // one rhw for every vertex
    bool whiteDiffuseRgb = false;  // every vertex colour is white
    bool opaqueDiffuse = false;    // every vertex alpha is 1 (both only with vertex colours)
    bool operator==(const VertexTraits&) const = default;
  };
  struct Batch {
    bool active = false;
    uint32_t glMode = 0;
    uint32_t fvf = 0, stride = 0;
    size_t vertexStart = 0;  // bytes into the vertex ring
    uint32_t vertexCount = 0;
    size_t indexStart = 0;   // bytes into the index ring
    uint32_t indexCount = 0;
    float rhw = 0.0f;  // pre-transformed: the rhw of the first vertex
    VertexTraits traits;
  } batch_;
  // Pre-transformed triangle lists: the pairs of triangles (2k, 2k + 1) of the batch that reach
  // outside the viewport, ascending.
  std::vector<uint32_t> outsidePairs_;
  VertexTraits programTraits_;  // those of the batch the current program was chosen for
};

}  // namespace zarvo::gfx
