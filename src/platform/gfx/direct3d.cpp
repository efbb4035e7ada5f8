/*
 * Provides one virtual adapter on top of SDL video and OpenGL. Create starts SDL video if needed,
 * reads the desktop mode and builds a sorted, deduplicated mode list for each display format. The
 * query methods answer only for adapter 0 and the HAL device type. They give a fixed identifier
 * and caps, and judge format support through the Is*Format predicates and the GL format table.
 * CreateDevice checks the vertex-processing flags and the window, then hands over to
 * Device::Initialise.
 */
#include "platform/gfx/direct3d.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gfx/device.h"
#include "platform/gfx/gl_formats.h"
#include "platform/window/native_window.h"

namespace zarvo::gfx {
namespace {

// The classic sizes the virtual adapter offers besides the desktop's own.
constexpr struct {
  uint32_t w, h;
} kClassicSizes[] = {
    {320, 200},   {320, 240},   {400, 300},   {512, 384},   {640, 400},   {640, 480},   {720, 480},
    {720, 576},   {800, 600},   {848, 480},   {1024, 600},  {1024, 768},  {1152, 864},  {1280, 720},
    {1280, 768},  {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1400, 1050},
    {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200},
};
// Used for every classic size and as the desktop refresh when SDL reports none.
constexpr uint32_t kClassicRefresh = 60;

// Create builds one mode list per format here, each with the same sizes.
constexpr Format kModeFormats[] = {FMT_X8R8G8B8, FMT_A8R8G8B8, FMT_R5G6B5, FMT_X1R5G5B5, FMT_A1R5G5B5};

// Maps a format with alpha bits to its X counterpart and leaves all others as given.
Format AdapterFormatFor(Format f) {
  switch (f) {
    case FMT_A8R8G8B8: return FMT_X8R8G8B8;
    case FMT_A1R5G5B5: return FMT_X1R5G5B5;
    default: return f;
  }
}

}  // namespace

// Depth formats are refused even when the GL table knows them; otherwise support means
// LookupGlFormat finds a mapping, and the null output asks only whether one exists.
bool Direct3D::IsTextureFormat(Format f) {
  if (IsDepthFormat(f)) return false;
  return LookupGlFormat(f, nullptr);
}

bool Direct3D::IsRenderTargetFormat(Format f) {
  switch (f) {
    case FMT_A8R8G8B8: case FMT_X8R8G8B8: case FMT_R5G6B5: case FMT_X1R5G5B5: case FMT_A1R5G5B5:
    case FMT_A4R4G4B4: case FMT_X4R4G4B4: case FMT_A2B10G10R10: case FMT_A2R10G10B10: case FMT_G16R16:
    case FMT_A8B8G8R8: case FMT_X8B8G8R8: case FMT_A16B16G16R16:
      return true;
    default:
      return false;
  }
}

bool Direct3D::IsDepthStencilFormat(Format f) {
  return f == FMT_D16 || f == FMT_D16_LOCKABLE || f == FMT_D24S8 || f == FMT_D24X8 || f == FMT_D32;
}

// A2R10G10B10 passes this check but is not in kModeFormats, so it has no enumerated modes.
bool Direct3D::IsDisplayFormat(Format f) {
  return f == FMT_X8R8G8B8 || f == FMT_A8R8G8B8 || f == FMT_R5G6B5 || f == FMT_X1R5G5B5 ||
         f == FMT_A1R5G5B5 || f == FMT_A2R10G10B10;
}

// Returns null when the version differs or SDL fails. Because startedVideo_ is set before later
// failures, the destructor still shuts down the video subsystem it started.
std::unique_ptr<Direct3D> Direct3D::Create(uint32_t sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  std::unique_ptr<Direct3D> d3d(new Direct3D());
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    d3d->startedVideo_ = true;
  }
  SDL_DisplayMode desktop{};
  if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return nullptr;
  // Clamped to at least 1 so no mode has a zero dimension.
  d3d->desktop_.Width = uint32_t(std::max(desktop.w, 1));
  d3d->desktop_.Height = uint32_t(std::max(desktop.h, 1));
  d3d->desktop_.RefreshRate = desktop.refresh_rate > 0 ? uint32_t(desktop.refresh_rate) : kClassicRefresh;
  // A 16-bit desktop is reported as R5G6B5, and any other depth as X8R8G8B8.
  d3d->desktop_.Format = SDL_BITSPERPIXEL(desktop.format) == 16 ? FMT_R5G6B5 : FMT_X8R8G8B8;

  for (Format f : kModeFormats) {
    ModeList list{f, {}};
    for (const auto& s : kClassicSizes) list.modes.push_back({s.w, s.h, kClassicRefresh, f});
    // Every list also gets the desktop size at its own refresh. A 1920x1080 desktop at 144 Hz
    // sorts after the classic 1920x1080 at 60 Hz and both stay; at 60 Hz the copy is removed
    // below.
    list.modes.push_back({d3d->desktop_.Width, d3d->desktop_.Height, d3d->desktop_.RefreshRate, f});
    // Sorting must come first because std::unique only removes adjacent duplicates.
    std::sort(list.modes.begin(), list.modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
      if (a.Width != b.Width) return a.Width < b.Width;
      if (a.Height != b.Height) return a.Height < b.Height;
      return a.RefreshRate < b.RefreshRate;
    });
    list.modes.erase(std::unique(list.modes.begin(), list.modes.end(),
                                 [](const DisplayMode& a, const DisplayMode& b) {
                                   // Format is not compared because every mode in one list shares
                                   // it.
                                   return a.Width == b.Width && a.Height == b.Height &&
                                          a.RefreshRate == b.RefreshRate;
                                 }),
                     list.modes.end());
    d3d->modeLists_.push_back(std::move(list));
  }
  return d3d;
}

Direct3D::~Direct3D() {
  if (startedVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// One adapter only; every query method rejects adapter != 0.
uint32_t Direct3D::GetAdapterCount() const { return 1; }

HRESULT Direct3D::GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* id) const {
  if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
  *id = AdapterIdentifier{};
  std::snprintf(id->Driver, sizeof(id->Driver), "zarvo-opengl");
  std::snprintf(id->Description, sizeof(id->Description), "Zarvo OpenGL Display Adapter");
  std::snprintf(id->DeviceName, sizeof(id->DeviceName), "\\\\.\\DISPLAY1");
  // Packs 9 into the top 16 bits and 1 into the lowest field of the version.
  id->DriverVersion = (int64_t(9) << 48) | (int64_t(0) << 32) | 1;
  id->VendorId = 0x5A52;
  id->DeviceId = 0x0001;
  const char guid[16] = {'Z', 'a', 'r', 'v', 'o', '-', 'G', 'L', '-', 'a', 'd', 'a', 'p', 't', 'e', 'r'};
  std::memcpy(id->DeviceIdentifier, guid, sizeof(guid));
  return D3D_OK;
}

// Returns 0 both for a wrong adapter and for a format without a list.
uint32_t Direct3D::GetAdapterModeCount(uint32_t adapter, Format format) const {
  if (adapter != 0) return 0;
  for (const auto& list : modeLists_)
    if (list.format == format) return uint32_t(list.modes.size());
  return 0;
}

// An unknown format gives D3DERR_NOTAVAILABLE, and an index past a known list's end gives
// D3DERR_INVALIDCALL.
HRESULT Direct3D::EnumAdapterModes(uint32_t adapter, Format format, uint32_t mode, DisplayMode* out) const {
  if (adapter != 0 || !out) return D3DERR_INVALIDCALL;
  for (const auto& list : modeLists_) {
    if (list.format != format) continue;
    if (mode >= list.modes.size()) return D3DERR_INVALIDCALL;
    *out = list.modes[mode];
    return D3D_OK;
  }
  return D3DERR_NOTAVAILABLE;
}

// Returns the desktop mode read once in Create.
HRESULT Direct3D::GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) const {
  if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
  *mode = desktop_;
  return D3D_OK;
}

// Only D3DDEVTYPE_HAL has caps, and they are fixed values independent of the GL context.
HRESULT Direct3D::GetDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps* caps) const {
  if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  DeviceCaps c;
  c.DeviceType = D3DDEVTYPE_HAL;
  c.AdapterOrdinal = 0;
  c.Caps2 = D3DCAPS2_FULLSCREENGAMMA;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMITIVES2EX;
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;  // every compare function
  c.SrcBlendCaps = c.DestBlendCaps = 0x3FFF;
  c.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP |
                  D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP;
  c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                 D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                        D3DPMISCCAPS_CLIPPLANESCALEDPOINTS;
  c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                           D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_TEXGEN_SPHEREMAP;
  c.MaxUserClipPlanes = kMaxClipPlanes;
  // Vertex blending by up to four world matrices, picked by index from all 256 (the device lowers
  // the index where GL holds fewer uniforms).
  c.MaxVertexBlendMatrices = 4;
  c.MaxVertexBlendMatrixIndex = kMaxWorldMatrices - 1;
  c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                        D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                         D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
  c.CubeTextureFilterCaps = c.VolumeTextureFilterCaps = c.TextureFilterCaps;
  c.VolumeTextureAddressCaps = c.TextureAddressCaps;
  c.MaxTextureWidth = c.MaxTextureHeight = 8192;
  c.MaxVolumeExtent = kMaxVolumeExtent;
  c.MaxTextureRepeat = 8192;
  c.MaxTextureAspectRatio = 8192;
  // One matches the maximum-anisotropy default that ResetStates gives every sampler.
  c.MaxAnisotropy = 1;
  c.MaxVertexW = 1e10f;
  c.GuardBandLeft = c.GuardBandTop = -8192.0f;
  c.GuardBandRight = c.GuardBandBottom = 8192.0f;
  c.StencilCaps = 0xFF;
  c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;  // texture coordinate sets, per-vertex point size
  c.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N | D3DDTCAPS_USHORT2N |
                D3DDTCAPS_USHORT4N | D3DDTCAPS_UDEC3 | D3DDTCAPS_DEC3N | D3DDTCAPS_FLOAT16_2 | D3DDTCAPS_FLOAT16_4;
  c.TextureOpCaps = 0x03FFFFFF;
  c.MaxTextureBlendStages = kMaxTextureStages;
  c.MaxSimultaneousTextures = kMaxTextureStages;
  c.MaxActiveLights = 8;
  c.MaxPointSize = 255.0f;  // GL's aliased point size range
  c.MaxPrimitiveCount = 0xFFFFF;
  // Shared vertex buffers are sized from this: a million vertices keeps them tens of megabytes.
  c.MaxVertexIndex = 0xFFFFF;
  c.MaxStreams = kMaxStreams;
  c.MaxStreamStride = 255;
  c.NumSimultaneousRTs = 1;
  c.VertexShaderVersion = D3DVS_VERSION(3, 0);
  c.PixelShaderVersion = D3DPS_VERSION(3, 0);
  c.MaxVertexShaderConst = 256;
  c.PixelShader1xMaxValue = 65504.0f;
  *caps = c;
  return D3D_OK;
}

// The display format is checked only for fullscreen, and a back buffer format of FMT_UNKNOWN is
// accepted.
HRESULT Direct3D::CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat, Format backBufferFormat,
                                  int32_t windowed) const {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (!windowed && !IsDisplayFormat(displayFormat)) return D3DERR_NOTAVAILABLE;
  if (backBufferFormat != FMT_UNKNOWN && !IsRenderTargetFormat(backBufferFormat)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

// Depth-stencil usage is decided first and only for surfaces. Render-target usage consults
// IsRenderTargetFormat alone, without the GL table.
HRESULT Direct3D::CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                    ResourceType resourceType, Format checkFormat) const {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(AdapterFormatFor(adapterFormat))) return D3DERR_NOTAVAILABLE;
  if (usage & D3DUSAGE_DEPTHSTENCIL) {
    if (resourceType != D3DRTYPE_SURFACE || !IsDepthStencilFormat(checkFormat)) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }
  switch (resourceType) {
    case D3DRTYPE_SURFACE:
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE:  // cube faces take every format and usage 2D textures take
      if (usage & D3DUSAGE_RENDERTARGET) return IsRenderTargetFormat(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
      if (!IsTextureFormat(checkFormat)) return D3DERR_NOTAVAILABLE;
      // Compressed formats with mipmap generation still succeed, but with the D3DOK_NOAUTOGEN
      // success code rather than D3D_OK.
      if ((usage & D3DUSAGE_AUTOGENMIPMAP) && IsCompressed(checkFormat)) return D3DOK_NOAUTOGEN;
      return D3D_OK;
    case D3DRTYPE_VOLUME:
    case D3DRTYPE_VOLUMETEXTURE:
      if (usage & D3DUSAGE_RENDERTARGET) return D3DERR_NOTAVAILABLE;
      // Volumes accept only uncompressed texture formats and never render-target usage.
      return IsTextureFormat(checkFormat) && !IsCompressed(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_VERTEXBUFFER:
      // Vertex buffers accept any check format.
      return D3D_OK;
    case D3DRTYPE_INDEXBUFFER:
      return checkFormat == FMT_INDEX16 || checkFormat == FMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default:
      return D3DERR_NOTAVAILABLE;
  }
}

// Only D3DMULTISAMPLE_NONE is offered, with a single quality level.
HRESULT Direct3D::CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format, int32_t,
                                             MultiSampleType multiSample, uint32_t* qualityLevels) const {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || multiSample != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  if (qualityLevels) *qualityLevels = 1;
  return D3D_OK;
}

HRESULT Direct3D::CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                         Format renderTargetFormat, Format depthStencilFormat) const {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(AdapterFormatFor(adapterFormat))) return D3DERR_NOTAVAILABLE;
  // Each format is checked alone; any listed render-target format pairs with any depth format.
  if (!IsRenderTargetFormat(renderTargetFormat) || !IsDepthStencilFormat(depthStencilFormat))
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

// Clears *device first so failures leave it null. Exactly one vertex-processing flag must be set:
// SOFTWARE|HARDWARE matches none of the three values and is rejected. The device window wins over
// the focus window, and the device reaches *device only after Initialise succeeds.
HRESULT Direct3D::CreateDevice(uint32_t adapter, DeviceType type, SDL_Window* focusWindow, uint32_t behaviorFlags,
                               PresentParameters* params, std::unique_ptr<Device>* device) {
  if (!device) return D3DERR_INVALIDCALL;
  device->reset();
  if (adapter != 0 || !params) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  const uint32_t vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                       D3DCREATE_MIXED_VERTEXPROCESSING);
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      vp != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !hardwareVertexProcessing_) return D3DERR_NOTAVAILABLE;
  SDL_Window* window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
  if (!window) return D3DERR_INVALIDCALL;
  std::unique_ptr<Device> created(new Device());
  HRESULT hr = created->Initialise(this, window, behaviorFlags, params);
  if (Failed(hr)) return hr;
  *device = std::move(created);
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(uint32_t adapter, DeviceType type, window::Window* focusWindow, uint32_t behaviorFlags,
                               PresentParameters* params, std::unique_ptr<Device>* device) {
  // Converts the wrapper window to its SDL window and delegates to the overload above.
  return CreateDevice(adapter, type, window::NativeWindow(focusWindow), behaviorFlags, params, device);
}

}  // namespace zarvo::gfx
