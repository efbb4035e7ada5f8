// HLSL to SPIR-V (glslang) to GLSL (SPIRV-Cross), cached.
#include "platform/effects/effect_compiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace zarvo::effects {

namespace {

// Guards the cache and the hit counter. CompileHlsl holds it for a whole compilation, so
// concurrent callers compile one at a time, and the first-call glslang start-up in CompileToSpirv
// also runs under it.
std::mutex g_mutex;
// Keyed by the full HLSL text, the entry name and the stage. Failed results are stored too, so the
// same broken text with the same entry is not compiled a second time.
std::map<std::tuple<std::string, std::string, bool>, CompiledShader> g_cache;
size_t g_hits = 0;

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Splits "TEXCOORD3" into ("TEXCOORD", 3); a name without digits has index 0.
std::pair<std::string, int> SplitSemantic(const std::string& semantic) {
  std::string name = Upper(semantic);
  size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  // The index is read only when there are one to three trailing digits. Example: "texcoord3" gives
  // ("TEXCOORD", 3). A longer run of digits is still cut from the name, but the index is then 0.
  const int index = digits < name.size() && name.size() - digits < 4 ? std::stoi(name.substr(digits)) : 0;
  name.resize(digits);
  return {name, index};
}

// Vertex inputs at the device's locations for each usage. Tangents and binormals are read
// from texture sets 1 and 2, where the engine's meshes keep them.
int VertexInputLocation(const std::string& semantic) {
  // Examples: TEXCOORD2 gives 7, COLOR1 gives 4 and BLENDINDICES gives 14. NORMAL1 or TEXCOORD8
  // gives -1, which SpirvToGlsl reports as having no place. TANGENT and BINORMAL share 6 and 7
  // with TEXCOORD1 and TEXCOORD2.
  const auto [name, index] = SplitSemantic(semantic);
  if (name == "POSITION" || name == "SV_POSITION") return index == 0 ? 0 : -1;
  if (name == "NORMAL") return index == 0 ? 1 : -1;
  if (name == "PSIZE") return 2;
  if (name == "COLOR" || name == "DIFFUSE") return index <= 1 ? 3 + index : -1;
  if (name == "SPECULAR") return 4;
  if (name == "TEXCOORD") return index <= 7 ? 5 + index : -1;
  if (name == "BLENDWEIGHT") return 13;
  if (name == "BLENDINDICES") return 14;
  if (name == "TANGENT") return 6;
  if (name == "BINORMAL") return 7;
  return -1;
}

// Between the stages: colours 0 and 1, fog 2, texture coordinates n at 3 + n.
int VaryingLocation(const std::string& semantic) {
  const auto [name, index] = SplitSemantic(semantic);
  // SPECULAR shares location 1 with COLOR1, so one stage may write either name while the other
  // reads either name.
  if (name == "COLOR" || name == "DIFFUSE") return index <= 1 ? index : -1;
  if (name == "SPECULAR") return 1;
  if (name == "FOG") return 2;
  if (name == "TEXCOORD") return index <= 7 ? 3 + index : -1;
  return -1;
}

bool CompileToSpirv(const std::string& hlsl, const std::string& entry, bool vertex, std::vector<uint32_t>* spirv,
                    std::string* log) {
  // Function-local static: glslang's process set-up runs only on the first call, and a failed
  // start is remembered, so every later call fails with the same log.
  static const bool initialised = glslang::InitializeProcess();
  if (!initialised) {
    *log = "the shader compiler could not start";
    return false;
  }
  const EShLanguage stage = vertex ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(stage);
  const char* text = hlsl.c_str();
  const int length = int(hlsl.size());
  const char* name = "effect";
  shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
  shader.setEntryPoint(entry.c_str());
  shader.setSourceEntryPoint(entry.c_str());
  // HLSL input under Vulkan client rules, giving SPIR-V 1.0. The Direct3D 9 compatibility flag in
  // the messages below lets the older semantics and sampler types through.
  shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setEnvTargetHlslFunctionality1();
  // These automatic locations only let link and mapIO succeed; SpirvToGlsl replaces every input
  // and output location from the semantics.
  shader.setHlslIoMapping(true);
  shader.setAutoMapLocations(true);
  const auto messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl | EShMsgHlslOffsets |
                                    EShMsgHlslLegalization | EShMsgHlslDX9Compatible);
  if (!shader.parse(GetDefaultResources(), 100, false, messages)) {
    *log = shader.getInfoLog();
    return false;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages) || !program.mapIO()) {
    *log = program.getInfoLog();
    return false;
  }
  glslang::SpvOptions options;
  options.disableOptimizer = false;
  options.optimizeSize = false;
  spv::SpvBuildLogger logger;
  // The optimizer runs, because disableOptimizer is false. Whatever the result, the builder's
  // messages replace the log. An empty module counts as failure.
  glslang::GlslangToSpv(*program.getIntermediate(stage), *spirv, &logger, &options);
  *log = logger.getAllMessages();
  return !spirv->empty();
}

// Owns the SPIRV-Cross context. Destroying it frees everything made through it (the parsed IR, the
// compiler, the reflected resources and the returned source), so each return in SpirvToGlsl
// releases them.
struct SpvcContext {
  spvc_context context = nullptr;
  ~SpvcContext() {
    if (context) spvc_context_destroy(context);
  }
};

bool SpirvToGlsl(const std::vector<uint32_t>& spirv, bool vertex, std::string* glsl, std::string* log) {
  SpvcContext owner;
  // A context that cannot be created fails without writing anything to the log.
  if (spvc_context_create(&owner.context) != SPVC_SUCCESS) return false;
  spvc_context ctx = owner.context;
  spvc_parsed_ir ir = nullptr;
  spvc_compiler compiler = nullptr;
  if (spvc_context_parse_spirv(ctx, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(ctx, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
          SPVC_SUCCESS) {
    *log = spvc_context_get_last_error_string(ctx);
    return false;
  }
  spvc_resources resources = nullptr;
  spvc_compiler_create_shader_resources(compiler, &resources);
  // For each stage input or output, reads the HLSL semantic that glslang kept as a decoration and
  // sets the location the device expects. Vertex inputs go by usage, pixel outputs only at
  // COLOR0/SV_TARGET0 on 0, and the rest by VaryingLocation. An unplaceable semantic stops the
  // compile and names it.
  auto relocate = [&](spvc_resource_type type, bool input) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(resources, type, &list, &count);
    for (size_t i = 0; i < count; ++i) {
      const SpvId id = list[i].id;
      const char* semanticText = spvc_compiler_get_decoration_string(compiler, id, SpvDecorationHlslSemanticGOOGLE);
      const std::string semantic = semanticText ? semanticText : "";
      const std::string upper = Upper(semantic);
      int location = -1;
      // The vertex position output becomes the gl_Position built-in. Its location decoration is
      // removed, because built-ins carry none.
      if (vertex && !input && (upper == "POSITION" || upper == "POSITION0" || upper == "SV_POSITION")) {
        spvc_compiler_unset_decoration(compiler, id, SpvDecorationLocation);
        spvc_compiler_set_decoration(compiler, id, SpvDecorationBuiltIn, SpvBuiltInPosition);
        continue;
      }
      if (!vertex && !input) {
        const auto [name, index] = SplitSemantic(semantic);
        // SplitSemantic makes "SV_Target" and "COLOR" index 0, so both reach location 0. Any other
        // pixel output, such as COLOR1, keeps -1 and fails below.
        if ((name == "COLOR" || name == "SV_TARGET") && index == 0) location = 0;
      } else if (vertex && input) {
        location = VertexInputLocation(semantic);
      } else {
        location = VaryingLocation(semantic);
      }
      if (location < 0) {
        *log += std::string(vertex ? "vertex" : "pixel") + " shader " + (input ? "input" : "output") + " '" +
                (semantic.empty() ? list[i].name : semantic) + "' has no place on this device\n";
        return false;
      }
      spvc_compiler_set_decoration(compiler, id, SpvDecorationLocation, unsigned(location));
    }
    return true;
  };
  // Inputs are placed first. When an input fails, the outputs are never visited, and the log names
  // only that input.
  if (!relocate(SPVC_RESOURCE_TYPE_STAGE_INPUT, true) || !relocate(SPVC_RESOURCE_TYPE_STAGE_OUTPUT, false))
    return false;
  spvc_compiler_options options = nullptr;
  spvc_compiler_create_compiler_options(compiler, &options);
  // Desktop GLSL 4.50 without Vulkan semantics. The 420pack extension keeps explicit binding
  // layouts in the generated text.
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_TRUE);
  spvc_compiler_install_compiler_options(compiler, options);
  const char* source = nullptr;
  if (spvc_compiler_compile(compiler, &source) != SPVC_SUCCESS || !source) {
    *log += spvc_context_get_last_error_string(ctx);
    return false;
  }
  *glsl = source;
  return true;
}

}  // namespace

CompiledShader CompileHlsl(const std::string& hlsl, const std::string& entry, bool vertexStage) {
  std::lock_guard lock(g_mutex);
  const auto key = std::make_tuple(hlsl, entry, vertexStage);
  if (auto it = g_cache.find(key); it != g_cache.end()) {
    ++g_hits;
    // A hit returns a copy of the stored result, including its log.
    return it->second;
  }
  CompiledShader result;
  std::vector<uint32_t> spirv;
  // ok stays false when the HLSL-to-SPIR-V step fails; the log then holds glslang's parse, link or
  // builder message.
  if (CompileToSpirv(hlsl, entry, vertexStage, &spirv, &result.log))
    result.ok = SpirvToGlsl(spirv, vertexStage, &result.glsl, &result.log);
  // Past 512 entries the whole cache is dropped, not single entries, so the result just computed
  // becomes its first entry again.
  if (g_cache.size() > 512) g_cache.clear();
  g_cache.emplace(key, result);
  return result;
}

size_t CompileCacheHits() {
  std::lock_guard lock(g_mutex);
  return g_hits;
}

}  // namespace zarvo::effects
