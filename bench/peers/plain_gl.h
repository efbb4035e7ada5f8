// The plain-GL set-up the GL programs share (the GL peer and the device benchmark, the only
// benchmark code that reaches GL directly): a 4.5 core context, the textured and lit program
// and the vertex layout x, y, z, nx, ny, nz, u, v.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

namespace bench::gl {

// Before the context is made: GL 4.5 core, 24-bit depth, double-buffered.
inline void SetCoreContextAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// Per-vertex lighting by one directional light (toLight: towards it, normalised) over a grey
// ambient level; world: the world matrix's upper 3 x 3, which turns the normals.
inline const char* kLitVertexSource = R"(#version 450 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 worldViewProj;
uniform mat3 world;
uniform vec3 toLight;
uniform float ambient;
out vec4 colour;
out vec2 texCoord;
void main() {
  gl_Position = worldViewProj * vec4(position, 1.0);
  float d = max(dot(normalize(world * normal), toLight), 0.0);
  colour = vec4(clamp(vec3(ambient + d), 0.0, 1.0), 1.0);
  texCoord = uv;
}
)";

// The texture at unit 0 modulated by the colour the vertex program lit.
inline const char* kTexturedFragmentSource = R"(#version 450 core
in vec4 colour;
in vec2 texCoord;
layout(binding = 0) uniform sampler2D image;
out vec4 fragColour;
void main() { fragColour = texture(image, texCoord) * colour; }
)";

inline GLuint Compile(GLenum type, const char* source) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  return s;
}

// The vertex program linked with the textured fragment program; 0 when linking failed.
inline GLuint LinkTextured(const char* vertexSource) {
  GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, vertexSource));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kTexturedFragmentSource));
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  return ok ? program : 0;
}

// A bound vertex array reading position, normal and texture coordinates (attributes 0, 1, 2)
// from buffer binding 0.
inline GLuint MakeVertexArray() {
  GLuint vao = 0;
  glCreateVertexArrays(1, &vao);
  glBindVertexArray(vao);
  for (GLuint a = 0; a < 3; ++a) {
    glEnableVertexArrayAttrib(vao, a);
    glVertexArrayAttribBinding(vao, a, 0);
  }
  glVertexArrayAttribFormat(vao, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribFormat(vao, 1, 3, GL_FLOAT, GL_FALSE, 12);
  glVertexArrayAttribFormat(vao, 2, 2, GL_FLOAT, GL_FALSE, 24);
  return vao;
}

}  // namespace bench::gl
