// An effect on the graphics device (see effect.h).
#include "platform/effects/effect.h"

#include <algorithm>

#include "platform/effects/effect_compiler.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"

namespace zarvo::effects {

namespace {

// Values of DeviceState::kind, which choose the Get or Set family that Begin, BeginPass and End
// use for a state.
constexpr uint32_t kRenderState = 0, kSamplerState = 1, kStageState = 2;

// True when the profile is longer than three characters and its first three match "vs_" or "ps_"
// under SameName, as in "vs_2_0" for a vertex shader.
bool ProfileFits(const std::string& profile, bool vertex) {
  const std::string prefix = vertex ? "vs_" : "ps_";
  return profile.size() > 3 && SameName(profile.substr(0, 3), prefix);
}

}  // namespace

Effect::Effect(gfx::Device* device, EffectDescription description)
    : device_(device), description_(std::move(description)) {
  // Four floats per register; every register stays zero until a default or SetFloats writes it.
  constants_.assign(size_t(description_.registerCount) * 4, 0.0f);
  int textures = 0;
  for (size_t i = 0; i < description_.parameters.size(); ++i) {
    const Parameter& p = description_.parameters[i];
    // Texture parameters are counted to size textures_, the slots that SetTexture fills by
    // textureIndex.
    if (p.IsTexture()) ++textures;
    if (!p.IsNumeric() || p.defaults.empty()) continue;
    if (!p.columnMajor) {
      SetFloats(int(i), p.defaults.data(), p.defaults.size());
      continue;
    }
    // An initialiser lists rows whatever the layout: a column-major matrix stores its columns.
    std::vector<float> columns(p.defaults.size(), 0.0f);
    // For a 2x3 matrix (rows 2, columns 3, size 6), default k = 1 is row 0, column 1 and lands at
    // 1*2+0 = 2, the first entry of column 1. Defaults past the array's end are dropped by the
    // bounds test.
    const size_t size = size_t(p.rows * p.columns);
    for (size_t k = 0; k < p.defaults.size(); ++k) {
      const size_t element = k / size, r = k % size / size_t(p.columns), c = k % size_t(p.columns);
      if (element * size + c * size_t(p.rows) + r < columns.size()) columns[element * size + c * size_t(p.rows) + r] = p.defaults[k];
    }
    SetFloats(int(i), columns.data(), columns.size());
  }
  textures_.assign(size_t(textures), nullptr);
}

// An effect destroyed between Begin and End restores the states it saved.
Effect::~Effect() {
  if (begun_) End();
}

// Rejects input before any compile. Techniques are then tried in order; the first that compiles
// wins and its index is kept in technique_. When all fail, errors gets one line per technique.
std::unique_ptr<Effect> Effect::Create(gfx::Device* device, EffectDescription description, std::string* errors) {
  std::string log;
  if (!device) {
    if (errors) *errors = "there is no graphics device";
    return nullptr;
  }
  if (description.usesAssembly) {
    if (errors) *errors = "the effect holds assembly shaders, which this engine cannot run; write them in HLSL";
    return nullptr;
  }
  if (description.techniques.empty()) {
    if (errors) *errors = "the effect has no technique";
    return nullptr;
  }
  std::unique_ptr<Effect> effect(new Effect(device, std::move(description)));
  for (size_t t = 0; t < effect->description_.techniques.size(); ++t) {
    std::string why;
    if (effect->CompileTechnique(int(t), &why)) {
      effect->technique_ = int(t);
      return effect;
    }
    const std::string& name = effect->description_.techniques[t].name;
    // Each reason is prefixed with the technique's quoted name, or with its index when it has no
    // name, and ends with a newline.
    log += "technique " + (name.empty() ? std::to_string(t) : "'" + name + "'") + ": " + why;
    if (!log.empty() && log.back() != '\n') log += '\n';
  }
  if (errors) *errors = log;
  return nullptr;
}

// Builds every pass into a local list and replaces passes_ only at the end, so a failed compile
// leaves the earlier passes in place. The two stage sources are generated once and reused for each
// pass.
bool Effect::CompileTechnique(int technique, std::string* errors) {
  const Technique& t = description_.techniques[size_t(technique)];
  std::vector<CompiledPass> passes;
  const std::string vertexSource = StageSource(description_, true);
  const std::string pixelSource = StageSource(description_, false);
  for (const Pass& pass : t.passes) {
    CompiledPass compiled;
    for (const StateAssignment& s : pass.states) {
      if (SameName(s.name, "Texture")) {
        // Texture[n] = <tex>: the texture parameter on stage n for fixed-function stages.
        std::string name = s.value;
        // Strips angle brackets, parentheses and spaces, so "<tex>" and "(tex)" both name the
        // parameter tex.
        std::erase_if(name, [](char c) { return c == '<' || c == '>' || c == '(' || c == ')' || c == ' '; });
        const int index = description_.FindParameter(name);
        if (index < 0 || !description_.parameters[size_t(index)].IsTexture() || s.index < 0 ||
            s.index >= int(gfx::kMaxTextureStages)) {
          *errors = "line " + std::to_string(s.line) + ": Texture[" + std::to_string(s.index) + "] needs a texture";
          return false;
        }
        compiled.textures.push_back({uint32_t(s.index), description_.parameters[size_t(index)].textureIndex});
        continue;
      }
      DeviceState state{};
      // ResolveState turns the name and value into a kind, type and value; its failure text
      // becomes this technique's reason.
      if (!ResolveState(s, false, &state.kind, &state.type, &state.value, errors)) return false;
      if (state.kind == kStageState) {
        if (s.index < 0 || s.index >= int(gfx::kMaxTextureStages)) {
          *errors = "line " + std::to_string(s.line) + ": " + s.name + " needs a stage from 0 to 7";
          return false;
        }
        state.stage = uint32_t(s.index);
      }
      compiled.states.push_back(state);
    }
    for (const bool vertex : {true, false}) {
      const ShaderReference& ref = vertex ? pass.vertexShader : pass.pixelShader;
      // A pass that names no shader leaves the device's shader alone. One set to null still marks
      // the stage, so BeginPass sets a null shader there.
      if (!ref.present) continue;
      (vertex ? compiled.setsVertexShader : compiled.setsPixelShader) = true;
      if (ref.null) continue;
      if (ref.assembly) {
        *errors = "assembly shaders are not supported";
        return false;
      }
      if (!ProfileFits(ref.profile, vertex)) {
        *errors = "line " + std::to_string(ref.line) + ": '" + ref.profile + "' is not a " +
                  (vertex ? "vertex" : "pixel") + " shader profile";
        return false;
      }
      const CompiledShader shader = CompileHlsl(vertex ? vertexSource : pixelSource, ref.entry, vertex);
      if (!shader.ok) {
        *errors = ref.entry + ": " + shader.log;
        return false;
      }
      gfx::ShaderCode code;
      code.language = gfx::ShaderLanguage::Glsl;
      code.data = shader.glsl.data();
      code.size = shader.glsl.size();
      std::string log;
      const gfx::HRESULT hr = vertex ? device_->CreateVertexShader(code, &compiled.vertexShader, &log)
                                     : device_->CreatePixelShader(code, &compiled.pixelShader, &log);
      if (hr != gfx::D3D_OK) {
        *errors = ref.entry + ": the device refused the shader: " + log;
        return false;
      }
    }
    passes.push_back(std::move(compiled));
  }
  // Sampler blocks apply to the whole technique: their states and texture binding are appended to
  // every pass after the pass's own, so they are set last. A sampler whose texture names no
  // parameter binds nothing.
  for (const Sampler& sampler : description_.samplers) {
    for (const StateAssignment& s : sampler.states) {
      DeviceState state{};
      if (!ResolveState(s, true, &state.kind, &state.type, &state.value, errors)) return false;
      state.stage = uint32_t(sampler.stage);
      for (CompiledPass& pass : passes) pass.states.push_back(state);
    }
    const int index = description_.FindParameter(sampler.texture);
    if (index >= 0)
      for (CompiledPass& pass : passes)
        pass.textures.push_back({uint32_t(sampler.stage), description_.parameters[size_t(index)].textureIndex});
  }
  passes_ = std::move(passes);
  return true;
}

// Value i goes to register firstRegister + i / perRow, component i % perRow: with perRow 3 and
// firstRegister 5, i = 4 lands in register 6, component 1, index 25. Unknown or non-numeric
// parameters and a null array are ignored; excess values are dropped.
void Effect::SetFloats(int parameter, const float* values, size_t count) {
  if (parameter < 0 || size_t(parameter) >= description_.parameters.size() || !values) return;
  const Parameter& p = description_.parameters[size_t(parameter)];
  if (!p.IsNumeric()) return;
  const size_t perRow = size_t(p.RegisterWidth());
  const size_t rows = size_t(p.registerCount);
  count = std::min(count, rows * perRow);
  for (size_t i = 0; i < count; ++i) {
    const size_t row = i / perRow, column = i % perRow;
    constants_[(size_t(p.firstRegister) + row) * 4 + column] = values[i];
  }
}

// Mirrors SetFloats and returns how many values were copied, 0 when nothing applies.
size_t Effect::GetFloats(int parameter, float* values, size_t count) const {
  if (parameter < 0 || size_t(parameter) >= description_.parameters.size() || !values) return 0;
  const Parameter& p = description_.parameters[size_t(parameter)];
  if (!p.IsNumeric()) return 0;
  const size_t perRow = size_t(p.RegisterWidth());
  count = std::min(count, size_t(p.registerCount) * perRow);
  for (size_t i = 0; i < count; ++i)
    values[i] = constants_[(size_t(p.firstRegister) + i / perRow) * 4 + i % perRow];
  return count;
}

void Effect::SetTexture(int textureIndex, gfx::BaseTexture* texture) {
  // Only stores the pointer; it is bound at the next BeginPass. Out-of-range indices are ignored.
  if (textureIndex >= 0 && size_t(textureIndex) < textures_.size()) textures_[size_t(textureIndex)] = texture;
}

bool Effect::UseDevice(gfx::Device* device) {
  if (!device) return false;
  // A new device may take the old one's address; its shaders tell them apart.
  bool current = device == device_;
  for (const CompiledPass& p : passes_)
    if ((p.vertexShader && p.vertexShader->GetDevice() != device) || (p.pixelShader && p.pixelShader->GetDevice() != device))
      current = false;
  if (current) return true;
  // The old device took its shaders and textures with it, and left no states to restore.
  device_ = device;
  begun_ = false;
  saved_.clear();
  std::fill(textures_.begin(), textures_.end(), nullptr);
  std::string errors;
  // Recompiles the chosen technique; when that fails passes_ is emptied, so BeginPass fails for
  // every pass until a later UseDevice succeeds.
  if (CompileTechnique(technique_, &errors)) return true;
  passes_.clear();
  return false;
}

// Records, once for each distinct kind, stage and type across all passes, the device's value
// before any pass changes it, so End restores the state found at Begin. A second Begin ends the
// first one.
uint32_t Effect::Begin() {
  if (begun_) End();
  saved_.clear();
  auto save = [&](const DeviceState& s) {
    for (const DeviceState& already : saved_)
      if (already.kind == s.kind && already.stage == s.stage && already.type == s.type) return;
    DeviceState old = s;
    if (s.kind == kRenderState) device_->GetRenderState(gfx::RenderStateType(s.type), &old.value);
    if (s.kind == kSamplerState) device_->GetSamplerState(s.stage, gfx::SamplerStateType(s.type), &old.value);
    if (s.kind == kStageState)
      device_->GetTextureStageState(s.stage, gfx::TextureStageStateType(s.type), &old.value);
    saved_.push_back(old);
  };
  for (const CompiledPass& pass : passes_)
    for (const DeviceState& s : pass.states) save(s);
  begun_ = true;
  return PassCount();
}

// Sets the pass's shaders, then its states, then its non-null bound textures, then uploads every
// constant. Fails before Begin or for a pass out of range.
bool Effect::BeginPass(uint32_t pass) {
  if (!begun_ || pass >= passes_.size()) return false;
  const CompiledPass& p = passes_[pass];
  if (p.setsVertexShader) device_->SetVertexShader(p.vertexShader.get());
  if (p.setsPixelShader) device_->SetPixelShader(p.pixelShader.get());
  for (const DeviceState& s : p.states) {
    if (s.kind == kRenderState) device_->SetRenderState(gfx::RenderStateType(s.type), s.value);
    if (s.kind == kSamplerState) device_->SetSamplerState(s.stage, gfx::SamplerStateType(s.type), s.value);
    if (s.kind == kStageState) device_->SetTextureStageState(s.stage, gfx::TextureStageStateType(s.type), s.value);
  }
  for (const auto& [stage, index] : p.textures)
    if (index >= 0 && size_t(index) < textures_.size() && textures_[size_t(index)])
      device_->SetTexture(stage, textures_[size_t(index)]);
  Upload();
  return true;
}

// Pushes constants changed by SetFloats since the last upload; does nothing outside Begin and End.
void Effect::CommitChanges() {
  if (begun_) Upload();
}

// Uploads the whole register array from register 0 to the vertex stage, and at most
// kMaxEffectRegisters of it to the pixel stage.
void Effect::Upload() {
  const uint32_t count = uint32_t(description_.registerCount);
  if (count == 0) return;
  device_->SetVertexShaderConstantF(0, constants_.data(), count);
  device_->SetPixelShaderConstantF(0, constants_.data(), std::min<uint32_t>(count, kMaxEffectRegisters));
}

// Clears both shaders and restores the saved states; textures bound by passes stay bound.
void Effect::End() {
  if (!begun_) return;
  begun_ = false;
  device_->SetVertexShader(nullptr);
  device_->SetPixelShader(nullptr);
  for (const DeviceState& s : saved_) {
    if (s.kind == kRenderState) device_->SetRenderState(gfx::RenderStateType(s.type), s.value);
    if (s.kind == kSamplerState) device_->SetSamplerState(s.stage, gfx::SamplerStateType(s.type), s.value);
    if (s.kind == kStageState) device_->SetTextureStageState(s.stage, gfx::TextureStageStateType(s.type), s.value);
  }
  saved_.clear();
}

}  // namespace zarvo::effects
