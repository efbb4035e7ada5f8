// The ceiling for the 3D benchmark: the same scenes in plain OpenGL 4.5 through SDL2 and epoxy,
// with static buffers made once, one program, one draw per object (per mesh piece for the big
// mesh), per-vertex lighting by one directional light and the texture modulated by it.
// Prints "scene N frames seconds fps peak_kB".
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <vector>

#include "bench3d_common.h"

namespace {

using bench3d::Mat;
using bench3d::Scene;

const char* kVertexSource = R"(#version 450 core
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
const char* kFragmentSource = R"(#version 450 core
in vec4 colour;
in vec2 texCoord;
layout(binding = 0) uniform sampler2D image;
out vec4 fragColour;
void main() { fragColour = texture(image, texCoord) * colour; }
)";

GLuint Compile(GLenum type, const char* source) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  return s;
}

struct Buffers {
  GLuint vertices = 0, indices = 0;
  GLsizei count = 0;
  GLenum type = GL_UNSIGNED_SHORT;
};

Buffers Upload(const void* vertices, size_t vertexBytes, const void* indices, size_t indexCount, bool wide) {
  Buffers b;
  glCreateBuffers(1, &b.vertices);
  glCreateBuffers(1, &b.indices);
  glNamedBufferStorage(b.vertices, GLsizeiptr(vertexBytes), vertices, 0);
  glNamedBufferStorage(b.indices, GLsizeiptr(indexCount * (wide ? 4 : 2)), indices, 0);
  b.count = GLsizei(indexCount);
  b.type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
  return b;
}

Buffers MakeTerrain(int tiles) {
  std::vector<bench3d::Vertex> v;
  std::vector<uint32_t> idx;
  for (int z = 0; z <= tiles; ++z)
    for (int x = 0; x <= tiles; ++x) {
      const float sx = (bench3d::TerrainHeight(x + 1, z) - bench3d::TerrainHeight(x - 1, z)) / (2 * bench3d::kTileSize);
      const float sz = (bench3d::TerrainHeight(x, z + 1) - bench3d::TerrainHeight(x, z - 1)) / (2 * bench3d::kTileSize);
      const float len = std::sqrt(sx * sx + 1 + sz * sz);
      v.push_back({float(x) * bench3d::kTileSize, bench3d::TerrainHeight(x, z), float(z) * bench3d::kTileSize,
                   -sx / len, 1 / len, -sz / len, float(x), float(z)});
    }
  const uint32_t row = uint32_t(tiles + 1);
  for (int z = 0; z < tiles; ++z)
    for (int x = 0; x < tiles; ++x) {
      const uint32_t a = uint32_t(z) * row + uint32_t(x), b = a + 1, c = a + row, d = c + 1;
      // Clockwise seen from above (left-handed, Y up): a c b, b c d.
      for (uint32_t i : {a, c, b, b, c, d}) idx.push_back(i);
    }
  return Upload(v.data(), v.size() * sizeof(bench3d::Vertex), idx.data(), idx.size(), true);
}

}  // namespace

int main(int argc, char** argv) {
  const bench3d::Options o = bench3d::ParseOptions(argc, argv);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("bench3d gl", 0, 0, bench3d::kWidth, bench3d::kHeight, SDL_WINDOW_OPENGL);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);

  GLuint program = glCreateProgram();
  glAttachShader(program, Compile(GL_VERTEX_SHADER, kVertexSource));
  glAttachShader(program, Compile(GL_FRAGMENT_SHADER, kFragmentSource));
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::fprintf(stderr, "shader link failed\n");
    return 1;
  }
  glUseProgram(program);
  const GLint wvpAt = glGetUniformLocation(program, "worldViewProj");
  const GLint worldAt = glGetUniformLocation(program, "world");
  const float ll = std::sqrt(bench3d::kLightX * bench3d::kLightX + bench3d::kLightY * bench3d::kLightY +
                             bench3d::kLightZ * bench3d::kLightZ);
  glUniform3f(glGetUniformLocation(program, "toLight"), -bench3d::kLightX / ll, -bench3d::kLightY / ll,
              -bench3d::kLightZ / ll);
  glUniform1f(glGetUniformLocation(program, "ambient"), bench3d::kAmbient);

  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 7, GL_RGBA8, bench3d::kTextureSize, bench3d::kTextureSize);
  const std::vector<uint8_t> texels = bench3d::MakeTexture();
  glTextureSubImage2D(texture, 0, 0, 0, bench3d::kTextureSize, bench3d::kTextureSize, GL_RGBA, GL_UNSIGNED_BYTE,
                      texels.data());
  glGenerateTextureMipmap(texture);
  glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTextureUnit(0, texture);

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

  std::vector<Buffers> meshes;
  if (o.scene == Scene::kBoxes) {
    const bench3d::MeshData box = bench3d::MakeBox();
    meshes.push_back(Upload(box.vertices.data(), box.vertices.size() * sizeof(bench3d::Vertex), box.indices.data(),
                            box.indices.size(), false));
  } else if (o.scene == Scene::kMesh) {
    const int pieces = bench3d::PieceCount(o.count);
    for (int p = 0; p < pieces; ++p) {
      const bench3d::MeshData m = bench3d::MakePiece(p, pieces);
      meshes.push_back(Upload(m.vertices.data(), m.vertices.size() * sizeof(bench3d::Vertex), m.indices.data(),
                              m.indices.size(), false));
    }
  } else {
    meshes.push_back(MakeTerrain(o.count));
  }

  // Direct3D's conventions: depth 0..1 and clockwise front faces (both APIs put clip-space Y up,
  // so the left-handed matrices draw the same picture).
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glClearColor(16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f);
  glViewport(0, 0, bench3d::kWidth, bench3d::kHeight);
  const Mat proj = bench3d::Perspective(bench3d::kFieldOfView, float(bench3d::kWidth) / float(bench3d::kHeight), 1.0f,
                                  o.scene == Scene::kTerrain ? bench3d::kTerrainFar : 1000.0f);

  auto frameAt = [&](int frame) {
    float eye[3], at[3];
    if (o.scene == Scene::kBoxes) bench3d::BoxCamera(o.count, frame, eye, at);
    else if (o.scene == Scene::kMesh) bench3d::MeshCamera(frame, eye, at);
    else bench3d::TerrainCamera(o.count, frame, eye, at);
    const Mat viewProj = bench3d::Multiply(bench3d::LookAt(eye, at), proj);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto draw = [&](const Buffers& b, const Mat& world) {
      const Mat wvp = bench3d::Multiply(world, viewProj);
      glUniformMatrix4fv(wvpAt, 1, GL_FALSE, wvp.m);
      const float w3[9] = {world.m[0], world.m[1], world.m[2], world.m[4], world.m[5],
                           world.m[6], world.m[8], world.m[9], world.m[10]};
      glUniformMatrix3fv(worldAt, 1, GL_FALSE, w3);
      glVertexArrayVertexBuffer(vao, 0, b.vertices, 0, sizeof(bench3d::Vertex));
      glVertexArrayElementBuffer(vao, b.indices);
      glDrawElements(GL_TRIANGLES, b.count, b.type, nullptr);
    };
    if (o.scene == Scene::kBoxes) {
      for (int i = 0; i < o.count; ++i) {
        float x, y, z, ax, ay, az;
        bench3d::BoxPosition(i, o.count, &x, &y, &z);
        bench3d::BoxAngles(i, frame, &ax, &ay, &az);
        draw(meshes[0], bench3d::RotateTranslate(ax, ay, az, x, y, z));
      }
    } else {
      for (const Buffers& b : meshes) draw(b, bench3d::Identity());
    }
    SDL_GL_SwapWindow(window);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
  };

  int frame = 0;
  for (; frame < o.warmup; ++frame) frameAt(frame);
  glFinish();
  const auto start = bench3d::Clock::now();
  for (int done = 0; done < o.frames; ++done, ++frame) frameAt(frame);
  glFinish();
  const auto end = bench3d::Clock::now();
  bench3d::Report(o, o.frames, start, end);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
