// The effect front end on arbitrary text: parsing, the HLSL left for the compiler and the
// states of every pass and sampler must never crash, whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/effects/effect.h"
#include "platform/effects/effect_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvo::effects;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // An include names the same text again: the depth limit must stop it.
  const IncludeReader reader = [text](const std::string&, std::string* contents) {
    *contents = std::string(text);
    return true;
  };
  EffectDescription effect;
  std::string error;
  if (!ParseEffect(text, &effect, &error, reader)) return 0;
  StageSource(effect, true);
  StageSource(effect, false);
  uint32_t kind, type, value;
  for (const Technique& t : effect.techniques)
    for (const Pass& p : t.passes)
      for (const StateAssignment& s : p.states) ResolveState(s, false, &kind, &type, &value, &error);
  for (const Sampler& s : effect.samplers)
    for (const StateAssignment& state : s.states) ResolveState(state, true, &kind, &type, &value, &error);
  return 0;
}
