// The Direct3D 9 interface object: adapters, display modes, format checks, capabilities and
// device creation. See device.h for how to use the graphics stand-in.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/types.h"
#include "platform/window/native_window.h"

namespace zarvo::gfx {

class Device;

class Direct3D {
 public:
  // Starts SDL's video subsystem when needed. Null when no display is available.
  static std::unique_ptr<Direct3D> Create(uint32_t sdkVersion = D3D_SDK_VERSION);
  ~Direct3D();
  Direct3D(const Direct3D&) = delete;
  Direct3D& operator=(const Direct3D&) = delete;

  uint32_t GetAdapterCount() const;
  HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier) const;
  // Modes of one format, sorted by width, height and refresh rate.
  uint32_t GetAdapterModeCount(uint32_t adapter, Format format) const;
  HRESULT EnumAdapterModes(uint32_t adapter, Format format, uint32_t mode, DisplayMode* out) const;
  HRESULT GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) const;
  HRESULT GetDeviceCaps(uint32_t adapter, DeviceType type, DeviceCaps* caps) const;
  HRESULT CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat, Format backBufferFormat,
                          int32_t windowed) const;
  HRESULT CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                            ResourceType resourceType, Format checkFormat) const;
  HRESULT CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format surfaceFormat, int32_t windowed,
                                     MultiSampleType multiSample, uint32_t* qualityLevels) const;
  HRESULT CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                 Format renderTargetFormat, Format depthStencilFormat) const;
  // The window must have been created with SDL_WINDOW_OPENGL. params is completed with the
  // values actually used (sizes and formats that were 0).
  HRESULT CreateDevice(uint32_t adapter, DeviceType type, SDL_Window* focusWindow, uint32_t behaviorFlags,
                       PresentParameters* params, std::unique_ptr<Device>* device);
  // The same for a window of the window stand-in, which is what engine modules hold.
  HRESULT CreateDevice(uint32_t adapter, DeviceType type, window::Window* focusWindow, uint32_t behaviorFlags,
                       PresentParameters* params, std::unique_ptr<Device>* device);

  // Test hook: pretend hardware vertex processing is not available, so that creating a
  // device with D3DCREATE_HARDWARE_VERTEXPROCESSING fails with D3DERR_NOTAVAILABLE.
  void SetHardwareVertexProcessingAvailable(bool available) { hardwareVertexProcessing_ = available; }

  // Formats a device accepts for textures, render targets and depth-stencil surfaces.
  static bool IsTextureFormat(Format format);
  static bool IsRenderTargetFormat(Format format);
  static bool IsDepthStencilFormat(Format format);
  static bool IsDisplayFormat(Format format);

 private:
  Direct3D() = default;
  struct ModeList {
    Format format;
    std::vector<DisplayMode> modes;
  };
  std::vector<ModeList> modeLists_;
  DisplayMode desktop_;
  bool hardwareVertexProcessing_ = true;
  bool startedVideo_ = false;
};

}  // namespace zarvo::gfx
