// Programmable shaders: creation from GLSL or SPIR-V, their constant registers, and the program
// pipelines that pair a shader with the fixed-function half it lacks.
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gfx/device.h"
#include "platform/gfx/fixed_function.h"

namespace zarvo::gfx {
namespace {

// Compiles GLSL source or SPIR-V binaries into separable GL programs and wraps them in
// VertexShader and PixelShader objects tied to the device. It keeps per-stage float, int and bool
// constant registers, and pairs the bound shaders with generated fixed-function halves in one
// program pipeline. Set calls flush the pending batch before changing state, then raise dirty
// bits. UploadConstants and ApplyShaderPipeline act on those bits later. A destroyed shader
// notifies the device, which drops any bound pointer to it. The three kind values choose which
// register array SetConstants and GetConstants read or write.
constexpr uint32_t kFloatKind = 0, kIntKind = 1, kBoolKind = 2;

// GLSL vertex shaders get gl_ClipDistance written from gl_Position and the clip-space planes
// after their own main has run.
std::string WithClipDistances(std::string source) {
  // Only the first "void main(" is renamed, and 10 is the length of that text. For example, "void
  // main() {...}" becomes "void zarvoShaderMain() {...}", and the appended main calls it and then
  // sets six clip distances to dot(gl_Position, plane). Source with no such text comes back
  // unchanged and writes no clip distances.
  const size_t at = source.find("void main(");
  if (at == std::string::npos) return source;
  source.replace(at, 10, "void zarvoShaderMain(");
  source += R"(
layout(std140, binding = 3) uniform ZarvoClipPlanes { vec4 zarvoPlanes[6]; };
out float gl_ClipDistance[6];
void main() {
  zarvoShaderMain();
  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(gl_Position, zarvoPlanes[i]);
}
)";
  return source;
}

}  // namespace

Shader::Shader(Device* device, uint32_t program, uint32_t id)
    : Resource(device, D3DPOOL_MANAGED, true), program_(program), id_(id) {}

// A shader still attached to its device first clears itself from the device's bound slots and then
// frees its GL program. A detached shader (device_ null) does neither.
Shader::~Shader() {
  if (!device_) return;
  device_->OnShaderGone(this);
  device_->DeleteGlProgram(program_);
}

// After Detach, program_ is 0 and device_ is null, so the destructor touches nothing.
void Shader::Detach() {
  if (device_) device_->DeleteGlProgram(program_);
  program_ = 0;
  device_ = nullptr;
}

void Device::DeleteGlProgram(uint32_t program) {
  // A zero program, or a context that cannot be made current, makes this a no-op. The pending
  // batch is flushed before the program is deleted.
  if (!program || !MakeCurrent()) return;
  FlushBatch();
  glDeleteProgram(program);
}

HRESULT Device::CreateShader(const ShaderCode& code, bool vertex, uint32_t* program, std::string* log) {
  // The code is rejected when it is null, empty, larger than 16 MiB (16 << 20 = 16,777,216 bytes),
  // or when no context can be made current. *program is zeroed only after these checks pass.
  if (!code.data || code.size == 0 || code.size > (16u << 20) || !MakeCurrent()) return D3DERR_INVALIDCALL;
  *program = 0;
  if (code.language == ShaderLanguage::Glsl) {
    std::string source(static_cast<const char*>(code.data), code.size);
    // GLSL text is cut at the first NUL, so a size that counts a terminator still works.
    if (const size_t nul = source.find('\0'); nul != std::string::npos) source.resize(nul);
    if (vertex) source = WithClipDistances(std::move(source));
    *program = BuildSeparableProgram(vertex, source, log);
  } else {
    // SPIR-V must be a whole number of 4-byte words, must name an entry point, and needs the
    // GL_ARB_gl_spirv extension.
    if (code.size % 4 || !code.entryPoint || !epoxy_has_gl_extension("GL_ARB_gl_spirv")) return D3DERR_INVALIDCALL;
    // Pending GL errors are drained first, so the glGetError check below reports only errors from
    // these calls.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLuint shader = glCreateShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    glShaderBinary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V_ARB, code.data, GLsizei(code.size));
    glSpecializeShaderARB(shader, code.entryPoint, 0, nullptr, nullptr);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // On failure, the info log is appended and the shader object is deleted before the call
    // returns.
    if (!ok || glGetError() != GL_NO_ERROR) {
      AppendShaderLog(shader, log);
      glDeleteShader(shader);
      return D3DERR_INVALIDCALL;
    }
    *program = LinkSeparableProgram(shader, log);
  }
  // Only a nonzero program counts as success, for both languages.
  return *program ? D3D_OK : D3DERR_INVALIDCALL;
}

// The output is reset first, so a failed creation leaves it empty. nextShaderId_ advances only on
// success and is shared with pixel shaders.
HRESULT Device::CreateVertexShader(const ShaderCode& code, std::unique_ptr<VertexShader>* shader, std::string* log) {
  if (!shader) return D3DERR_INVALIDCALL;
  shader->reset();
  uint32_t program = 0;
  const HRESULT hr = CreateShader(code, true, &program, log);
  if (Failed(hr)) return hr;
  shader->reset(new VertexShader(this, program, nextShaderId_++));
  return D3D_OK;
}

HRESULT Device::CreatePixelShader(const ShaderCode& code, std::unique_ptr<PixelShader>* shader, std::string* log) {
  if (!shader) return D3DERR_INVALIDCALL;
  shader->reset();
  uint32_t program = 0;
  const HRESULT hr = CreateShader(code, false, &program, log);
  if (Failed(hr)) return hr;
  shader->reset(new PixelShader(this, program, nextShaderId_++));
  return D3D_OK;
}

// A shader from another device is rejected, and nullptr unbinds. Setting the shader that is
// already bound returns early without flushing. Otherwise the batch is flushed before the switch.
HRESULT Device::SetVertexShader(VertexShader* shader) {
  if (shader && shader->GetDevice() != this) return D3DERR_INVALIDCALL;
  if (shader == vertexShader_) return D3D_OK;
  FlushBatch();
  vertexShader_ = shader;
  // The viewport moves the pixel centres for shaders; the clip planes change space.
  dirty_ |= kDirtyProgram | kDirtyViewport | kDirtyUniforms;
  return D3D_OK;
}

HRESULT Device::GetVertexShader(VertexShader** shader) const {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = vertexShader_;
  return D3D_OK;
}

// A pixel shader change only marks the program dirty, unlike a vertex shader change.
HRESULT Device::SetPixelShader(PixelShader* shader) {
  if (shader && shader->GetDevice() != this) return D3DERR_INVALIDCALL;
  if (shader == pixelShader_) return D3D_OK;
  FlushBatch();
  pixelShader_ = shader;
  dirty_ |= kDirtyProgram;
  return D3D_OK;
}

HRESULT Device::GetPixelShader(PixelShader** shader) const {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = pixelShader_;
  return D3D_OK;
}

// This runs from the Shader destructor. It flushes and raises the same dirty bits as a vertex
// shader change, but only when the shader is bound in one of the two slots.
void Device::OnShaderGone(Shader* shader) {
  if (shader == vertexShader_ || shader == pixelShader_) {
    FlushBatch();
    if (shader == vertexShader_) vertexShader_ = nullptr;
    if (shader == pixelShader_) pixelShader_ = nullptr;
    dirty_ |= kDirtyProgram | kDirtyViewport | kDirtyUniforms;
  }
}

// Float registers are bounded by c.floatCount, and int and bool registers by 16. The test count >
// limit - start avoids overflowing start + count. For example, with limit 16, start 14 and count
// 3, 3 > 2 rejects the call. A float or int register is 4 components (16 bytes). A bool register
// takes one int32, stored as nonzero or not.
HRESULT Device::SetConstants(ShaderConstants& c, uint32_t kind, uint32_t start, const void* data, uint32_t count) {
  const uint32_t limit = kind == kFloatKind ? c.floatCount : 16;
  if (!data || start > limit || count > limit - start) return D3DERR_INVALIDCALL;
  if (count == 0) return D3D_OK;
  // Registers set to what they hold already (an effect committing its parameters before every
  // mesh) leave the block bound as it is: it is written and bound again only when it changes.
  bool same = true;
  // Bools are compared after reducing the input to true or false, so an input of 2 matches a
  // stored true.
  if (kind == kFloatKind)
    same = std::memcmp(c.f.data() + size_t(start) * 4, data, size_t(count) * 16) == 0;
  else if (kind == kIntKind)
    same = std::memcmp(c.i.data() + size_t(start) * 4, data, size_t(count) * 16) == 0;
  else
    for (uint32_t k = 0; k < count && same; ++k) same = c.b[start + k] == (static_cast<const int32_t*>(data)[k] != 0);
  if (same) return D3D_OK;
  // The flush comes before the overwrite, so queued draws keep the old values.
  FlushBatch();
  if (kind == kFloatKind)
    std::memcpy(c.f.data() + size_t(start) * 4, data, size_t(count) * 16);
  else if (kind == kIntKind)
    std::memcpy(c.i.data() + size_t(start) * 4, data, size_t(count) * 16);
  else
    for (uint32_t k = 0; k < count; ++k) c.b[start + k] = static_cast<const int32_t*>(data)[k] != 0;
  // c.dirty marks this stage's block for UploadConstants. kDirtyConstants tells the device that
  // some block changed.
  c.dirty = true;
  dirty_ |= kDirtyConstants;
  return D3D_OK;
}

// GetConstants uses the same bounds as SetConstants. Bool registers come back as SetConstants
// stored them.
HRESULT Device::GetConstants(const ShaderConstants& c, uint32_t kind, uint32_t start, void* data,
                             uint32_t count) const {
  const uint32_t limit = kind == kFloatKind ? c.floatCount : 16;
  if (!data || start > limit || count > limit - start) return D3DERR_INVALIDCALL;
  if (kind == kFloatKind)
    std::memcpy(data, c.f.data() + size_t(start) * 4, size_t(count) * 16);
  else if (kind == kIntKind)
    std::memcpy(data, c.i.data() + size_t(start) * 4, size_t(count) * 16);
  else
    std::memcpy(data, c.b.data() + start, size_t(count) * 4);
  return D3D_OK;
}

// Each accessor only picks the vertex or pixel register set and the kind.
HRESULT Device::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  return SetConstants(vertexConstants_, kFloatKind, start, data, count);
}
HRESULT Device::GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) const {
  return GetConstants(vertexConstants_, kFloatKind, start, data, count);
}
HRESULT Device::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
  return SetConstants(vertexConstants_, kIntKind, start, data, count);
}
HRESULT Device::GetVertexShaderConstantI(uint32_t start, int32_t* data, uint32_t count) const {
  return GetConstants(vertexConstants_, kIntKind, start, data, count);
}
HRESULT Device::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
  return SetConstants(vertexConstants_, kBoolKind, start, data, count);
}
HRESULT Device::GetVertexShaderConstantB(uint32_t start, int32_t* data, uint32_t count) const {
  return GetConstants(vertexConstants_, kBoolKind, start, data, count);
}
HRESULT Device::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  return SetConstants(pixelConstants_, kFloatKind, start, data, count);
}
HRESULT Device::GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count) const {
  return GetConstants(pixelConstants_, kFloatKind, start, data, count);
}
HRESULT Device::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count) {
  return SetConstants(pixelConstants_, kIntKind, start, data, count);
}
HRESULT Device::GetPixelShaderConstantI(uint32_t start, int32_t* data, uint32_t count) const {
  return GetConstants(pixelConstants_, kIntKind, start, data, count);
}
HRESULT Device::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count) {
  return SetConstants(pixelConstants_, kBoolKind, start, data, count);
}
HRESULT Device::GetPixelShaderConstantB(uint32_t start, int32_t* data, uint32_t count) const {
  return GetConstants(pixelConstants_, kBoolKind, start, data, count);
}

// The dirty flag is cleared before the write, so each change uploads once. For example, with
// floatCount 256 the block is 4096 + 256 + 256 = 4608 bytes. Bool k goes to byte 4352 + 16k, and
// only the first 4 bytes of its slot are filled.
void Device::UploadConstants(ShaderConstants& c, uint32_t binding) {
  if (!c.dirty) return;
  c.dirty = false;
  // std140: vec4 c[n]; ivec4 i[16]; bool b[16] (each bool in a 16-byte slot).
  std::vector<uint8_t> block(size_t(c.floatCount) * 16 + 256 + 256, 0);
  std::memcpy(block.data(), c.f.data(), size_t(c.floatCount) * 16);
  std::memcpy(block.data() + size_t(c.floatCount) * 16, c.i.data(), 256);
  for (size_t k = 0; k < 16; ++k) std::memcpy(block.data() + size_t(c.floatCount) * 16 + 256 + k * 16, &c.b[k], 4);
  WriteUniforms(binding, block.data(), block.size());
  ++stats_.constantUploads;
}

// half() returns the fixed-function program for a stage that has no user shader. Its key sets
// vertexShader and pixelShader to fixed values per side, so each side's cache entry ignores which
// shader the other side uses. The build log is dropped, and the result is cached even when it is
// 0, so a failing key is not rebuilt.
void Device::ApplyShaderPipeline(const FixedFunctionKey& key) {
  auto half = [&](bool vertex) -> uint32_t {
    auto& map = vertex ? programs_->vertexHalves : programs_->fragmentHalves;
    FixedFunctionKey k = key;
    k.vertexShader = vertex ? 0 : 1;
    k.pixelShader = vertex ? 1 : 0;
    if (auto found = map.find(k); found != map.end()) return found->second;
    std::string log;
    const uint32_t program = BuildSeparableProgram(
        vertex, vertex ? FixedFunctionVertexSource(k) : FixedFunctionFragmentSource(k), &log);
    map.emplace(k, program);
    ++stats_.programsBuilt;
    return program;
  };
  const uint32_t vs = vertexShader_ ? vertexShader_->program_ : half(true);
  // SetObjectProgram gets 0 when a user vertex shader is bound or the key is pretransformed.
  // Otherwise it gets the fixed-function vertex program.
  SetObjectProgram(vertexShader_ || key.pretransformed ? 0 : vs);
  const uint32_t fs = pixelShader_ ? pixelShader_->program_ : half(false);
  // The pipeline object is created on first use and then reused.
  if (!pipeline_) glCreateProgramPipelines(1, &pipeline_);
  glUseProgramStages(pipeline_, GL_VERTEX_SHADER_BIT, vs);
  glUseProgramStages(pipeline_, GL_FRAGMENT_SHADER_BIT, fs);
  // In GL, a program made current with glUseProgram overrides the bound pipeline, so it is cleared
  // first.
  glUseProgram(0);
  glBindProgramPipeline(pipeline_);
  pipelineBound_ = true;
  // A stage that failed to build draws nothing.
  currentProgram_ = vs && fs ? ~0u : 0;
}

}  // namespace zarvo::gfx
