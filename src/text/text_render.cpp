// Device side of the text module: the atlas texture, the vertex buffer, the state blocks and
// drawing. Without a device every function here does nothing.
#include "text/text_state.h"

namespace zarvo::text {

struct DeviceObjects {};

void DeviceObjectsDeleter::operator()(DeviceObjects* objects) const { delete objects; }

gfx::Format ChooseTextFormat() { return gfx::FMT_A4R4G4B4; }

int MaxTextureWidth() { return 16384; }

void ReleaseDeviceObjects(TextState& s) { s.device.reset(); }

void CreateAtlasTexture(TextState&) {}

void CreateTextDeviceObjects(TextState&) {}

void RenderTextString(TextState&, int, int, const char*) {}

}  // namespace zarvo::text
