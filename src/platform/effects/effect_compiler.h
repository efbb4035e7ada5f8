// Shader code of effects: HLSL compiled by glslang's HLSL front end (Direct3D 9 compatible
// mode) to SPIR-V, and that turned into GLSL by SPIRV-Cross with the inputs, outputs,
// constant buffer and samplers where the graphics device expects them (see ShaderCode in
// platform/gfx/resources.h). GL takes SPIR-V only with OpenGL semantics, which glslang's HLSL
// front end does not produce, so the device always gets GLSL.
#pragma once

#include <string>

namespace zarvo::effects {

struct CompiledShader {
  std::string glsl;
  std::string log;  // warnings or the reason it failed
  bool ok = false;
};

// Compiles the entry point of the HLSL text for one stage. Results are cached by text, entry
// and stage for the life of the process, so an effect loaded again (or by several meshes)
// is compiled once. Thread-safe.
CompiledShader CompileHlsl(const std::string& hlsl, const std::string& entry, bool vertexStage);

// How many compilations the cache has answered without compiling (for tests).
size_t CompileCacheHits();

}  // namespace zarvo::effects
