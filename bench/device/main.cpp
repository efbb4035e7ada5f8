// Static geometry through the graphics device against the same work written directly in GL:
// N meshes of M triangles in static vertex and index buffers, one texture, one directional
// light, one draw per mesh, every frame.
//
//   bench_device device|gl N M [frames] [warmup]
//
// Prints "mode N M frames seconds fps peak_kB".
#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../peers/plain_gl.h"
#include "bench_result.h"
#include "platform/gfx/device.h"

namespace {

// Builds one grid mesh of M triangles, then either the graphics device path or the direct GL path
// uploads N copies of it into separate static buffers, sets up the same texture, light and
// projection, and draws warm-up plus timed frames with one draw per copy. Both paths share
// MakeMesh, World, Perspective and TexelColour, so they draw the same picture. Timing restarts
// when the frame counter reaches the warm-up count and ends after glFinish. main then prints the
// mode, N and M, and FinishResultLine completes the line from the timed frame count and the
// seconds.
constexpr int kWidth = 640, kHeight = 480, kTextureSize = 64;

struct Vertex {  // XYZ | NORMAL | TEX1
  float x, y, z, nx, ny, nz, u, v;
};

struct Mesh {
  std::vector<Vertex> vertices;
  // Indices are always kept 32-bit here and narrowed to 16 bits only when uploaded, if wide is
  // false.
  std::vector<uint32_t> indices;  // 16-bit when there are at most 65,536 vertices
  bool wide = false;
};

// A gently curved grid of exactly m triangles in the unit square, facing -z.
Mesh MakeMesh(int m) {
  Mesh mesh;
  // m is rounded up to whole quads, then laid out nearly square. For m = 12 this gives 6 quads,
  // cols = 3 and rows = 2, so 4 x 3 vertices. For m = 10 it gives 5 quads in a 3 x 2 grid, and one
  // cell stays unused.
  const int quads = (m + 1) / 2;
  const int cols = std::max(1, int(std::ceil(std::sqrt(double(quads)))));
  const int rows = (quads + cols - 1) / cols;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      const float u = float(c) / float(cols), v = float(r) / float(rows);
      // The normal leans in x as u moves from the centre, is normalised, and keeps a negative z,
      // so it faces -z.
      const float bend = 0.3f * (u - 0.5f);
      const float len = std::sqrt(bend * bend + 1.0f);
      mesh.vertices.push_back({u - 0.5f, 0.5f - v, 0.1f * (u - 0.5f) * (u - 0.5f), bend / len, 0.0f, -1.0f / len, u, v});
    }
  int triangles = 0;
  for (int r = 0; r < rows && triangles < m; ++r)
    for (int c = 0; c < cols && triangles < m; ++c) {
      // a and b are the top corners of the quad, and d and e are the corners below them. The quad
      // splits into a, b, d and d, b, e.
      const uint32_t a = uint32_t(r * (cols + 1) + c), b = a + 1, d = a + uint32_t(cols + 1), e = d + 1;
      for (uint32_t i : {a, b, d}) mesh.indices.push_back(i);
      // The second triangle is added only while the count is below m, so an odd m ends on half a
      // quad.
      if (++triangles < m) {
        for (uint32_t i : {d, b, e}) mesh.indices.push_back(i);
        ++triangles;
      }
    }
  // With at most 65,536 vertices, the highest index is 65,535, which fits in 16 bits.
  mesh.wide = mesh.vertices.size() > 65536;
  return mesh;
}

using Mat = float[16];  // row-major, row vectors, as Direct3D

void Identity(Mat m) {
  std::memset(m, 0, sizeof(Mat));
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void Multiply(const Mat a, const Mat b, Mat out) {
  // Computing into a temporary lets out be the same array as a or b.
  Mat r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
  std::memcpy(out, r, sizeof(Mat));
}

// Left-handed perspective, depth 0..1, as D3DXMatrixPerspectiveFovLH.
void Perspective(Mat m, float fovY, float aspect, float zn, float zf) {
  std::memset(m, 0, sizeof(Mat));
  // fovY is in radians here and is halved for the cotangent. m[11] = 1 copies view z into w. For
  // zn = 1 and zf = 100, depth z/w comes out 0 at z = 1 and 1 at z = 100.
  const float y = 1.0f / std::tan(fovY / 2), x = y / aspect;
  m[0] = x;
  m[5] = y;
  m[10] = zf / (zf - zn);
  m[11] = 1.0f;
  m[14] = -zn * zf / (zf - zn);
}

// Mesh i of n in a grid filling the view at depth 10; each turns a little with the frame.
void World(int i, int n, int frame, Mat m) {
  // Cells of 14 / side units fill x from -7 to 7 going down from y = 5.25. For n = 1000: side = 32
  // and cell = 0.4375. The copy turns 0.01 * (frame + i) radians about Y. It is scaled to 0.9 of a
  // cell in x and y only, then placed at z = 10 in front of the origin.
  const int side = std::max(1, int(std::ceil(std::sqrt(double(n)))));
  const float cell = 14.0f / float(side);
  const float a = 0.01f * float(frame + i);
  Identity(m);
  m[0] = cell * 0.9f * std::cos(a);
  m[2] = cell * 0.9f * std::sin(a);
  m[5] = cell * 0.9f;
  m[8] = -std::sin(a);
  m[10] = std::cos(a);
  m[12] = -7.0f + cell * (float(i % side) + 0.5f);
  m[13] = 5.25f - cell * (float(i / side) + 0.5f);
  m[14] = 10.0f;
}

uint32_t TexelColour(int x, int y) {
  // Read as bytes on a little-endian machine, this packed value is B, G, R, A, which is why the GL
  // path uploads it as GL_BGRA.
  return ((x / 8 + y / 8) & 1) ? 0xFFE0C080u : 0xFF406080u;  // A8R8G8B8
}

struct Options {
  bool gl = false;
  // Defaults; main replaces n and m always, and frames and warmup when given.
  int n = 1000, m = 12, frames = 100, warmup = 10;
};

int RunDevice(const Options& o, SDL_Window* window, const Mesh& mesh, double* seconds) {
  using namespace zarvo::gfx;
  auto d3d = Direct3D::Create();
  if (!d3d) return 1;
  PresentParameters pp;
  pp.BackBufferWidth = kWidth;
  pp.BackBufferHeight = kHeight;
  pp.BackBufferFormat = FMT_X8R8G8B8;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = FMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  std::unique_ptr<Device> dev;
  // Any failure before the frame loop returns 1, and main reports it as setup failure.
  if (Failed(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev))) return 1;
  std::unique_ptr<Texture> texture;
  dev->CreateTexture(kTextureSize, kTextureSize, 1, 0, FMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
  LockedRect lr;
  texture->LockRect(0, &lr, nullptr, 0);
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = TexelColour(x, y);
  texture->UnlockRect(0);
  const uint32_t fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
  // Each copy gets its own vertex and index buffer, so every draw binds different buffers, as N
  // distinct meshes would.
  std::vector<std::unique_ptr<VertexBuffer>> vbs(size_t(o.n));
  std::vector<std::unique_ptr<IndexBuffer>> ibs(size_t(o.n));
  // The index size must agree with the index format chosen below, since it also sizes the buffer.
  const uint32_t indexSize = mesh.wide ? 4 : 2;
  for (int i = 0; i < o.n; ++i) {
    void* p = nullptr;
    if (Failed(dev->CreateVertexBuffer(uint32_t(mesh.vertices.size() * sizeof(Vertex)), D3DUSAGE_WRITEONLY, fvf,
                                       D3DPOOL_DEFAULT, &vbs[size_t(i)])) ||
        Failed(dev->CreateIndexBuffer(uint32_t(mesh.indices.size() * indexSize), D3DUSAGE_WRITEONLY,
                                      mesh.wide ? FMT_INDEX32 : FMT_INDEX16, D3DPOOL_DEFAULT, &ibs[size_t(i)])))
      return 1;
    vbs[size_t(i)]->Lock(0, 0, &p, 0);
    std::memcpy(p, mesh.vertices.data(), mesh.vertices.size() * sizeof(Vertex));
    vbs[size_t(i)]->Unlock();
    ibs[size_t(i)]->Lock(0, 0, &p, 0);
    for (size_t k = 0; k < mesh.indices.size(); ++k) {
      if (mesh.wide)
        static_cast<uint32_t*>(p)[k] = mesh.indices[k];
      else
        static_cast<uint16_t*>(p)[k] = uint16_t(mesh.indices[k]);
    }
    ibs[size_t(i)]->Unlock();
  }
  Matrix proj;
  // A vertical field of 0.8 radians, with near 1 and far 100, keeps the meshes at depth 10 inside
  // the depth range.
  Perspective(&proj.m[0][0], 0.8f, float(kWidth) / kHeight, 1.0f, 100.0f);
  dev->SetTransform(D3DTS_PROJECTION, &proj);
  Light light;
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  // The GL path passes the negation of this direction as toLight, scaled by a constant.
  light.Direction = {0.3f, -0.4f, 1.0f};
  dev->SetLight(0, &light);
  dev->LightEnable(0, 1);
  Material material;
  material.Diffuse = material.Ambient = {1, 1, 1, 1};
  dev->SetMaterial(&material);
  // An ambient byte of 0x30 is 48 of 255, which the GL path's 0.1875 approximates.
  dev->SetRenderState(D3DRS_AMBIENT, 0xFF303030u);
  // Culling is off, so as the meshes turn, their back faces still draw and winding does not
  // matter.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetTexture(0, texture.get());
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  // The texel colour is multiplied by the lit diffuse colour, as the GL shader does with the
  // texture.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetFVF(fvf);
  auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < o.warmup + o.frames; ++frame) {
    // With a warm-up of 0 this reset lands on frame 0. Since frames is at least 1, start is always
    // reset once.
    if (frame == o.warmup) start = std::chrono::steady_clock::now();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000020u, 1.0f, 0);
    dev->BeginScene();
    for (int i = 0; i < o.n; ++i) {
      Matrix world;
      World(i, o.n, frame, &world.m[0][0]);
      dev->SetTransform(D3DTS_WORLD, &world);
      dev->SetStreamSource(0, vbs[size_t(i)].get(), 0, sizeof(Vertex));
      dev->SetIndices(ibs[size_t(i)].get());
      // The draw covers the whole vertex buffer and indices.size() / 3 triangles.
      dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, uint32_t(mesh.vertices.size()), 0,
                                uint32_t(mesh.indices.size() / 3));
    }
    dev->EndScene();
    dev->Present(nullptr, nullptr);
  }
  // glFinish blocks until the GL commands issued so far complete, so the time includes rendering
  // still queued.
  glFinish();
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return 0;
}

int RunGl(const Options& o, SDL_Window* window, const Mesh& mesh, double* seconds) {
  // Context attributes must be set before the context is created to take effect.
  bench::gl::SetCoreContextAttributes();
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return 1;
  // An interval of 0 turns off waiting for vertical sync, like the device path's immediate
  // presentation.
  SDL_GL_SetSwapInterval(0);
  const GLuint program = bench::gl::LinkTextured(bench::gl::kLitVertexSource);
  if (!program) return 1;
  glUseProgram(program);
  const GLint wvpAt = glGetUniformLocation(program, "worldViewProj");
  const GLint normalAt = glGetUniformLocation(program, "world");
  glUniform3f(glGetUniformLocation(program, "toLight"), -0.3f / 1.16619f, 0.4f / 1.16619f, -1.0f / 1.16619f);
  glUniform1f(glGetUniformLocation(program, "ambient"), 0.1875f);
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA8, kTextureSize, kTextureSize);
  std::vector<uint32_t> texels(kTextureSize * kTextureSize);
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) texels[size_t(y * kTextureSize + x)] = TexelColour(x, y);
  glTextureSubImage2D(texture, 0, 0, 0, kTextureSize, kTextureSize, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
  glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTextureUnit(0, texture);
  const GLuint vao = bench::gl::MakeVertexArray();
  std::vector<GLuint> vbs(size_t(o.n)), ibs(size_t(o.n));
  glCreateBuffers(o.n, vbs.data());
  glCreateBuffers(o.n, ibs.data());
  // Narrowed once, outside the loop. When the mesh is wide this copy goes unused.
  std::vector<uint16_t> narrow(mesh.indices.begin(), mesh.indices.end());
  for (int i = 0; i < o.n; ++i) {
    // Storage flags of 0 make the buffers immutable, with no CPU access after creation.
    glNamedBufferStorage(vbs[size_t(i)], GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(), 0);
    if (mesh.wide)
      glNamedBufferStorage(ibs[size_t(i)], GLsizeiptr(mesh.indices.size() * 4), mesh.indices.data(), 0);
    else
      glNamedBufferStorage(ibs[size_t(i)], GLsizeiptr(narrow.size() * 2), narrow.data(), 0);
  }
  glEnable(GL_DEPTH_TEST);
  glClearColor(0.0f, 0.0f, 32.0f / 255.0f, 1.0f);
  glViewport(0, 0, kWidth, kHeight);
  Mat proj;
  Perspective(proj, 0.8f, float(kWidth) / kHeight, 1.0f, 100.0f);
  proj[5] = -proj[5];  // GL's window rows run bottom first; keep the picture upright
  auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < o.warmup + o.frames; ++frame) {
    if (frame == o.warmup) start = std::chrono::steady_clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < o.n; ++i) {
      Mat world, wvp;
      World(i, o.n, frame, world);
      // No view matrix is applied: the camera sits at the origin looking along +z, so world times
      // projection is enough.
      Multiply(world, proj, wvp);
      // Row-major with row vectors reads as column-major with column vectors.
      glUniformMatrix4fv(wvpAt, 1, GL_FALSE, wvp);
      // The upper 3 x 3 of the world matrix goes to the shader's world uniform, under the same
      // row-to-column reading as above.
      const float normal[9] = {world[0], world[1], world[2], world[4], world[5], world[6], world[8], world[9], world[10]};
      glUniformMatrix3fv(normalAt, 1, GL_FALSE, normal);
      // The one vertex array object is re-pointed at this copy's buffers before each draw.
      glVertexArrayVertexBuffer(vao, 0, vbs[size_t(i)], 0, sizeof(Vertex));
      glVertexArrayElementBuffer(vao, ibs[size_t(i)]);
      glDrawElements(GL_TRIANGLES, GLsizei(mesh.indices.size()), mesh.wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                     nullptr);
    }
    SDL_GL_SwapWindow(window);
  }
  glFinish();
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  SDL_GL_DeleteContext(context);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (argc < 4 || (std::strcmp(argv[1], "gl") != 0 && std::strcmp(argv[1], "device") != 0)) {
    std::fprintf(stderr, "usage: %s device|gl N M [frames] [warmup]\n", argv[0]);
    return 2;
  }
  o.gl = std::strcmp(argv[1], "gl") == 0;
  // atoi returns 0 for text that is not a number, which the range check rejects for N, M and
  // frames. A non-numeric warm-up becomes 0 and is accepted.
  o.n = std::atoi(argv[2]);
  o.m = std::atoi(argv[3]);
  if (argc > 4) o.frames = std::atoi(argv[4]);
  if (argc > 5) o.warmup = std::atoi(argv[5]);
  if (o.n < 1 || o.n > 100000 || o.m < 1 || o.m > 2000000 || o.frames < 1 || o.warmup < 0) {
    std::fprintf(stderr, "bad arguments\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
    return 1;
  }
  // The window is created for OpenGL whichever path runs.
  SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
  if (!window) return 1;
  const Mesh mesh = MakeMesh(o.m);
  double seconds = 0;
  const int status = o.gl ? RunGl(o, window, mesh, &seconds) : RunDevice(o, window, mesh, &seconds);
  SDL_DestroyWindow(window);
  SDL_Quit();
  if (status) {
    std::fprintf(stderr, "setup failed\n");
    return status;
  }
  std::printf("%s %d %d ", o.gl ? "gl" : "device", o.n, o.m);
  // Only the timed frames are counted. The warm-up frames are left out of the frame count and the
  // seconds.
  bench::FinishResultLine(o.frames, seconds);
  return 0;
}
