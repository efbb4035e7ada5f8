// An effect on the graphics device: the parsed file, its compiled technique, the values of its
// parameters and the passes that set shaders, constants, textures and states. Stands in for
// the effect interface of D3DX: Begin saves every state the passes change and End puts them
// back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/effects/effect_file.h"
#include "platform/gfx/resources.h"

namespace zarvo::effects {

class Effect {
 public:
  ~Effect();
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  // Makes the effect from a parsed file: the techniques are tried in order and the first whose
  // passes all compile is used. Null, with the reasons in *errors, when none does. Files with
  // assembly shaders are refused: their instructions are for a platform this device is not.
  static std::unique_ptr<Effect> Create(gfx::Device* device, EffectDescription description, std::string* errors);

  const EffectDescription& Description() const { return description_; }
  const Technique& CurrentTechnique() const { return description_.techniques[size_t(technique_)]; }
  int TechniqueIndex() const { return technique_; }
  uint32_t PassCount() const { return uint32_t(passes_.size()); }

  // Sets a numeric parameter's registers from floats in order (a matrix row after row, or
  // column after column when it is declared column_major; an array element after element);
  // extra values are ignored, missing ones left as they were.
  void SetFloats(int parameter, const float* values, size_t count);
  // Reads them back (for tests); returns how many were written.
  size_t GetFloats(int parameter, float* values, size_t count) const;
  // The texture for the n-th texture parameter (not owned; null clears it).
  void SetTexture(int textureIndex, gfx::BaseTexture* texture);

  // Moves the effect to `device` when the display has made a new one: the passes are compiled
  // again and the old device's textures forgotten. False when they do not compile there.
  bool UseDevice(gfx::Device* device);

  // Saves the states the passes change and returns the number of passes.
  uint32_t Begin();
  // Sets the pass's shaders, states, textures and the parameter values.
  bool BeginPass(uint32_t pass);
  // Sends parameter values changed inside a pass.
  void CommitChanges();
  void EndPass() {}
  // Restores what Begin saved and leaves no shader set.
  void End();

 private:
  struct DeviceState {
    uint32_t kind;  // 0 render state, 1 sampler state, 2 texture-stage state
    uint32_t stage;
    uint32_t type;
    uint32_t value;
  };
  struct CompiledPass {
    std::unique_ptr<gfx::VertexShader> vertexShader;
    std::unique_ptr<gfx::PixelShader> pixelShader;
    bool setsVertexShader = false, setsPixelShader = false;
    std::vector<DeviceState> states;
    std::vector<std::pair<uint32_t, int>> textures;  // stage, texture index
  };

  Effect(gfx::Device* device, EffectDescription description);
  bool CompileTechnique(int technique, std::string* errors);
  void Upload();

  gfx::Device* device_;
  EffectDescription description_;
  int technique_ = 0;
  std::vector<CompiledPass> passes_;
  std::vector<float> constants_;  // registerCount x 4
  std::vector<gfx::BaseTexture*> textures_;
  std::vector<DeviceState> saved_;
  bool begun_ = false;
};

// Whether an effect state name and value are understood (the fuzz target and tests use it).
bool ResolveState(const StateAssignment& state, bool samplerBlock, uint32_t* kind, uint32_t* type, uint32_t* value,
                  std::string* error);

}  // namespace zarvo::effects
