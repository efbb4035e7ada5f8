// Stencil shadows: shadow volumes of casting objects counted into the stencil buffer, then the
// counted area darkened. The volumes are counted with the depth-fail method (back faces behind
// the scene add, front faces behind it subtract) and closed at both ends, so the count is right
// with the camera inside a volume too; open meshes are closed by their boundary edges.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "camera/camera_services.h"
#include "core/coredata.h"
#include "core/errors.h"
#include "objects/effect_objects.h"
#include "objects/module.h"
#include "platform/effects/effect.h"
#include "platform/gfx/device.h"
#include "zarvo/objects.h"

namespace zarvo::objects {

namespace {

struct QuadVertex {
  float x, y, z, rhw;
  uint32_t colour;
};

Vector3 TransformPoint(const Vector3& v, const Matrix& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]};
}

Vector3 CrossOf(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float DotOf(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 Unit(const Vector3& v) {
  const float length = std::sqrt(DotOf(v, v));
  return length > 1e-20f ? Vector3{v.x / length, v.y / length, v.z / length} : Vector3{0, -1, 0};
}

// Light 0 as the volumes see it: a direction for directional lights, else a position.
struct ShadowLight {
  bool directional = true;
  Vector3 direction{0, -1, 0};
  Vector3 position;
};

ShadowLight CurrentLight(gfx::Device& d) {
  gfx::Light light;
  d.GetLight(0, &light);
  ShadowLight s;
  s.directional = light.Type == gfx::D3DLIGHT_DIRECTIONAL;
  s.direction = Unit({light.Direction.x, light.Direction.y, light.Direction.z});
  s.position = {light.Position.x, light.Position.y, light.Position.z};
  return s;
}

// The volume of one mesh in world space: the triangles facing the light (front cap), the same
// pushed away from the light (back cap, turned over), and a quad on every edge where a lit
// triangle meets an unlit one or no triangle at all.
void BuildVolume(const MeshRecord& mesh, const Matrix& world, const ShadowLight& light, float extrusion,
                 std::vector<Vector3>* out) {
  int table[48];
  VertexComponents(mesh.fvf, table);
  if (table[3] < 0 || mesh.vertexSize == 0) return;
  EnsureSkinned(mesh);
  const size_t vertices = size_t(std::max(mesh.vertexCount, 0));
  if (mesh.vertexData.size() < vertices * mesh.vertexSize) return;
  std::vector<Vector3> positions(vertices);
  // Vertices at the same place are one corner, so that faces made of separate vertices (a
  // box's) still meet at their edges.
  std::map<std::tuple<float, float, float>, uint32_t> corners;
  std::vector<uint32_t> corner(vertices);
  for (size_t v = 0; v < vertices; ++v) {
    float p[3];
    std::memcpy(p, mesh.vertexData.data() + v * mesh.vertexSize + size_t(table[3]) * 4, sizeof p);
    positions[v] = TransformPoint({p[0], p[1], p[2]}, world);
    corner[v] = corners.try_emplace({p[0], p[1], p[2]}, uint32_t(corners.size())).first->second;
  }
  auto away = [&](const Vector3& p, float distance) {
    const Vector3 d = light.directional ? light.direction : Unit(mathx::Subtract(p, light.position));
    return Vector3{p.x + d.x * distance, p.y + d.y * distance, p.z + d.z * distance};
  };
  // The near end sits a hair inside the object, so that its lit faces are in front of the
  // volume's near cap and are never counted as shadowed by it.
  const float inset = std::max(1e-3f, mesh.bounds.radius * 1e-3f);
  struct Triangle {
    uint32_t v[3];
    bool lit;
  };
  std::vector<Triangle> triangles;
  ForEachTriangle(mesh, [&](uint32_t a, uint32_t b, uint32_t c) {
    const Vector3 n = CrossOf(mathx::Subtract(positions[b], positions[a]), mathx::Subtract(positions[c], positions[a]));
    const Vector3 toLight = light.directional ? Vector3{-light.direction.x, -light.direction.y, -light.direction.z}
                                              : mathx::Subtract(light.position, positions[a]);
    triangles.push_back({{a, b, c}, DotOf(n, toLight) > 0.0f});
  });
  // Per corner edge: how many lit and unlit triangles share it.
  std::map<std::pair<uint32_t, uint32_t>, std::pair<int, int>> edges;
  for (const Triangle& t : triangles)
    for (int e = 0; e < 3; ++e) {
      const uint32_t a = corner[t.v[e]], b = corner[t.v[(e + 1) % 3]];
      auto& count = edges[{std::min(a, b), std::max(a, b)}];
      (t.lit ? count.first : count.second)++;
    }
  for (const Triangle& t : triangles) {
    if (!t.lit) continue;
    const Vector3 p[3] = {away(positions[t.v[0]], inset), away(positions[t.v[1]], inset),
                          away(positions[t.v[2]], inset)};
    const Vector3 q[3] = {away(p[0], extrusion), away(p[1], extrusion), away(p[2], extrusion)};
    out->insert(out->end(), {p[0], p[1], p[2], q[0], q[2], q[1]});
    for (int e = 0; e < 3; ++e) {
      const int f = (e + 1) % 3;
      const uint32_t a = corner[t.v[e]], b = corner[t.v[f]];
      const auto& count = edges[{std::min(a, b), std::max(a, b)}];
      // An edge between two lit triangles is inside the volume.
      if (count.first >= 2 && count.second == 0) continue;
      out->insert(out->end(), {p[f], p[e], q[e], p[f], q[e], q[f]});
    }
  }
}

// The shadow mesh the volume effects extrude: every triangle as a near copy (end 0) and a far
// copy turned over (end 1), and on each of its edges a quad joining the two, each vertex with
// the triangle's normal; for skinned meshes also its four strongest bones and their weights.
// Triangles facing away from the light collapse onto their near copies in the effect, where
// their faces and the quads shared by lit neighbours cancel in the stencil count.
struct VolumeVertex {
  float position[3];
  float normal[3];
  float end[2];
};
struct BoneVolumeVertex {
  VolumeVertex v;
  float bones[4];
  float weights[4];
};
constexpr uint32_t kVolumeFvf = gfx::D3DFVF_XYZ | gfx::D3DFVF_NORMAL | gfx::D3DFVF_TEX1;
constexpr uint32_t kBoneVolumeFvf = gfx::D3DFVF_XYZ | gfx::D3DFVF_NORMAL | gfx::D3DFVF_TEX3 |
                                    gfx::D3DFVF_TEXCOORDSIZE4(1) | gfx::D3DFVF_TEXCOORDSIZE4(2);
// The bone palette of "stencilshadowbone.fx"; meshes with more bones keep the processor's volume.
constexpr size_t kVolumePaletteSize = 40;

std::unique_ptr<MeshRecord> BuildShadowMesh(const MeshRecord& mesh) {
  EnsureSkinned(mesh);
  int table[48];
  VertexComponents(mesh.fvf, table);
  const size_t vertices = size_t(std::max(mesh.vertexCount, 0));
  const bool skinned = !mesh.bones.empty();
  // A skinned mesh is moved by its bones in the effect: its volume starts from the rest pose.
  const std::vector<uint8_t>& data =
      skinned && mesh.savedVertexData.size() == mesh.vertexData.size() ? mesh.savedVertexData : mesh.vertexData;
  if (table[3] < 0 || mesh.vertexSize == 0 || vertices == 0 || data.size() < vertices * mesh.vertexSize) return nullptr;
  if (skinned && mesh.bones.size() > kVolumePaletteSize) return nullptr;
  std::vector<Vector3> positions(vertices);
  for (size_t v = 0; v < vertices; ++v)
    std::memcpy(&positions[v], data.data() + v * mesh.vertexSize + size_t(table[3]) * 4, sizeof(Vector3));
  // Each vertex's four strongest bones.
  struct Influence {
    float bone[4] = {0, 0, 0, 0};
    float weight[4] = {0, 0, 0, 0};
  };
  std::vector<Influence> influences(skinned ? vertices : 0);
  for (size_t b = 0; b < mesh.bones.size(); ++b) {
    const BoneRecord& bone = mesh.bones[b];
    for (size_t i = 0; i < std::min(bone.vertices.size(), bone.weights.size()); ++i) {
      const int32_t v = bone.vertices[i];
      if (v < 0 || size_t(v) >= vertices || !(bone.weights[i] > 0.0f)) continue;
      Influence& in = influences[size_t(v)];
      const int weakest = int(std::min_element(in.weight, in.weight + 4) - in.weight);
      if (bone.weights[i] > in.weight[weakest]) in.bone[weakest] = float(b), in.weight[weakest] = bone.weights[i];
    }
  }
  std::vector<BoneVolumeVertex> out;
  auto emit = [&](uint32_t v, const Vector3& n, float end) {
    BoneVolumeVertex x{};
    std::memcpy(x.v.position, &positions[v], sizeof x.v.position);
    x.v.normal[0] = n.x, x.v.normal[1] = n.y, x.v.normal[2] = n.z;
    x.v.end[0] = end;
    if (skinned) {
      std::memcpy(x.bones, influences[v].bone, sizeof x.bones);
      std::memcpy(x.weights, influences[v].weight, sizeof x.weights);
    }
    out.push_back(x);
  };
  auto placedBefore = [&](uint32_t i, uint32_t j) {
    const Vector3 &p = positions[i], &q = positions[j];
    return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z);
  };
  ForEachTriangle(mesh, [&](uint32_t a, uint32_t b, uint32_t c) {
    const Vector3 n = CrossOf(mathx::Subtract(positions[b], positions[a]), mathx::Subtract(positions[c], positions[a]));
    if (!(DotOf(n, n) > 1e-24f)) return;
    const Vector3 unit = Unit(n);
    const uint32_t corner[3] = {a, b, c};
    for (uint32_t v : {a, b, c}) emit(v, unit, 0.0f);
    for (uint32_t v : {a, c, b}) emit(v, unit, 1.0f);
    for (int e = 0; e < 3; ++e) {
      const uint32_t from = corner[e], to = corner[(e + 1) % 3];
      // The quads of an edge two lit triangles share cancel only if both split along the
      // same diagonal (their depths then match to the bit): from the near end of the corner
      // that comes first in position order.
      if (placedBefore(from, to)) {
        emit(from, unit, 0.0f), emit(from, unit, 1.0f), emit(to, unit, 1.0f);
        emit(from, unit, 0.0f), emit(to, unit, 1.0f), emit(to, unit, 0.0f);
      } else {
        emit(to, unit, 0.0f), emit(from, unit, 0.0f), emit(from, unit, 1.0f);
        emit(to, unit, 0.0f), emit(from, unit, 1.0f), emit(to, unit, 1.0f);
      }
    }
  });
  if (out.empty()) return nullptr;
  auto volume = std::make_unique<MeshRecord>();
  volume->fvf = skinned ? kBoneVolumeFvf : kVolumeFvf;
  volume->vertexSize = skinned ? sizeof(BoneVolumeVertex) : sizeof(VolumeVertex);
  volume->vertexCount = int32_t(out.size());
  volume->vertexData.resize(out.size() * volume->vertexSize);
  for (size_t i = 0; i < out.size(); ++i)
    std::memcpy(volume->vertexData.data() + i * volume->vertexSize, &out[i], volume->vertexSize);
  volume->primitiveType = gfx::D3DPT_TRIANGLELIST;
  volume->drawVertexCount = volume->vertexCount;
  volume->drawPrimitiveCount = volume->vertexCount / 3;
  volume->bounds = mesh.bounds;
  volume->lighting = 0;
  return volume;
}

// The volume effect of the kind the mesh needs, loaded once for all shadow meshes.
std::shared_ptr<cSpecialEffect> VolumeEffect(bool skinned) {
  StencilSettings& s = Effects().stencil;
  std::shared_ptr<cSpecialEffect>& effect = skinned ? s.boneVolumeEffect : s.volumeEffect;
  if (!effect) {
    auto loaded = std::make_shared<cExternalEffect>();
    loaded->useMeshFormat = true;
    if (!loaded->Load(skinned ? "stencilshadowbone.fx" : "stencilshadow.fx", false, 0, false)) return nullptr;
    effect = std::move(loaded);
  }
  return effect;
}

// A volume the effect extrudes, gathered while the processor's volumes are built.
struct EffectVolume {
  const MeshRecord* volume;
  const MeshRecord* mesh;
  Matrix world;
  float inset, length;
};

void DrawEffectVolume(gfx::Device& d, const EffectVolume& v, const ShadowLight& light) {
  cSpecialEffect& effect = *v.volume->effect;
  effects::Effect& e = *effect.Effect();
  gfx::Matrix world;
  std::memcpy(world.m, v.world.m, sizeof world.m);
  d.SetTransform(gfx::D3DTS_WORLD, &world);
  const float lightValue[4] = {light.directional ? light.direction.x : light.position.x,
                               light.directional ? light.direction.y : light.position.y,
                               light.directional ? light.direction.z : light.position.z,
                               light.directional ? 0.0f : 1.0f};
  const float reach[2] = {v.inset, v.length};
  // Front faces (clockwise) behind the scene leave the volume: subtract; back faces add.
  const std::pair<uint32_t, uint32_t> sides[2] = {{gfx::D3DCULL_CCW, gfx::D3DSTENCILOP_DECR},
                                                  {gfx::D3DCULL_CW, gfx::D3DSTENCILOP_INCR}};
  for (const auto& [cull, operation] : sides) {
    d.SetRenderState(gfx::D3DRS_CULLMODE, cull);
    d.SetRenderState(gfx::D3DRS_STENCILZFAIL, operation);
    // The mesh itself gives the bone palette.
    const uint32_t passes = effect.Start(*v.mesh, v.world);
    e.SetFloats(e.Description().FindParameter("ShadowLight"), lightValue, 4);
    e.SetFloats(e.Description().FindParameter("ShadowReach"), reach, 2);
    for (uint32_t pass = 0; pass < passes; ++pass) {
      if (!e.BeginPass(pass)) break;
      d.SetFVF(v.volume->fvf);
      d.DrawPrimitiveUP(gfx::D3DPT_TRIANGLELIST, uint32_t(v.volume->drawPrimitiveCount), v.volume->vertexData.data(),
                        v.volume->vertexSize);
      e.EndPass();
    }
    effect.End();
  }
}

}  // namespace

// ---- pass data ------------------------------------------------------------------------------

void UpdateStencilMode() {
  CoreData* core = State().core;
  if (!core) return;
  int casters = 0, mirrors = 0;
  for (const auto& [id, object] : State().objects) {
    if (object->castsShadow) ++casters;
    if (object->mirror) ++mirrors;
  }
  core->passData[1] = casters;
  core->passData[2] = mirrors;
  core->passData[0] = mirrors > 0 ? 2 : casters > 0 ? 1 : 0;
  core->passCount = mirrors > 0 ? 2 : 1;
}

int StencilMode() {
  const CoreData* core = State().core;
  return core ? core->passData[0] : 0;
}

// A quad over the whole viewport in one colour, where the stencil test set by the caller lets
// it through.
void DrawStencilQuad(gfx::Device& d, uint32_t colour) {
  gfx::Viewport vp;
  d.GetViewport(&vp);
  const float x0 = float(vp.X) - 0.5f, y0 = float(vp.Y) - 0.5f;
  const float x1 = x0 + float(vp.Width), y1 = y0 + float(vp.Height);
  const QuadVertex quad[4] = {{x0, y0, 0, 1, colour}, {x1, y0, 0, 1, colour}, {x0, y1, 0, 1, colour},
                              {x1, y1, 0, 1, colour}};
  d.SetVertexShader(nullptr);
  d.SetPixelShader(nullptr);
  d.SetFVF(gfx::D3DFVF_XYZRHW | gfx::D3DFVF_DIFFUSE);
  d.SetTexture(0, nullptr);
  d.SetRenderState(gfx::D3DRS_ZENABLE, 0);
  d.SetRenderState(gfx::D3DRS_ZWRITEENABLE, 0);
  d.SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_NONE);
  d.SetRenderState(gfx::D3DRS_FOGENABLE, 0);
  d.SetRenderState(gfx::D3DRS_LIGHTING, 0);
  d.SetRenderState(gfx::D3DRS_ALPHATESTENABLE, 0);
  d.SetTextureStageState(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_SELECTARG1);
  d.SetTextureStageState(0, gfx::D3DTSS_COLORARG1, gfx::D3DTA_DIFFUSE);
  d.SetTextureStageState(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_SELECTARG1);
  d.SetTextureStageState(0, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_DIFFUSE);
  d.SetTextureStageState(1, gfx::D3DTSS_COLOROP, gfx::D3DTOP_DISABLE);
  d.DrawPrimitiveUP(gfx::D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
  d.SetTextureStageState(0, gfx::D3DTSS_COLOROP, gfx::D3DTOP_MODULATE);
  d.SetTextureStageState(0, gfx::D3DTSS_COLORARG1, gfx::D3DTA_TEXTURE);
  d.SetTextureStageState(0, gfx::D3DTSS_ALPHAOP, gfx::D3DTOP_MODULATE);
  d.SetTextureStageState(0, gfx::D3DTSS_ALPHAARG1, gfx::D3DTA_TEXTURE);
  d.SetRenderState(gfx::D3DRS_ZENABLE, 1);
  d.SetRenderState(gfx::D3DRS_ZWRITEENABLE, 1);
  d.SetRenderState(gfx::D3DRS_LIGHTING, 1);
  d.SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_CCW);
}

void BeginStencilPass() {
  gfx::Device* d = Device();
  const CoreData* core = State().core;
  if (!d || !core) return;
  if (core->passIndex == 0) UpdateStencilMode();
  const int mode = StencilMode();
  if (mode == 1 && Effects().stencil.shadowsOn && core->passIndex == 0) {
    d->Clear(0, nullptr, gfx::D3DCLEAR_STENCIL, 0, 1.0f, 0);
  } else if (mode == 2) {
    if (core->passIndex == 0) d->Clear(0, nullptr, gfx::D3DCLEAR_STENCIL, 0, 1.0f, 0);
    else BeginReflectedView(*d);
  }
}

void EndStencilPass() {
  gfx::Device* d = Device();
  const CoreData* core = State().core;
  if (!d || !core) return;
  const int mode = StencilMode();
  StencilSettings& s = Effects().stencil;
  if (mode == 1 && s.shadowsOn && core->passIndex == 0 && core->passData[1] > 0) {
    // Darken where volumes counted; with several layers, deeper counts darken more.
    const int layers = std::clamp(s.shadowPasses, 1, 255);
    const uint32_t alpha = uint32_t(std::clamp(s.shadowAlpha, 0, 255) / layers);
    d->SetRenderState(gfx::D3DRS_STENCILENABLE, 1);
    d->SetRenderState(gfx::D3DRS_STENCILMASK, 0xFFFFFFFFu);
    d->SetRenderState(gfx::D3DRS_STENCILWRITEMASK, 0);
    d->SetRenderState(gfx::D3DRS_STENCILFAIL, gfx::D3DSTENCILOP_KEEP);
    d->SetRenderState(gfx::D3DRS_STENCILZFAIL, gfx::D3DSTENCILOP_KEEP);
    d->SetRenderState(gfx::D3DRS_STENCILPASS, gfx::D3DSTENCILOP_KEEP);
    d->SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA);
    d->SetRenderState(gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA);
    for (int layer = 1; layer <= layers; ++layer) {
      d->SetRenderState(gfx::D3DRS_STENCILFUNC, layers == 1 ? gfx::D3DCMP_NOTEQUAL : gfx::D3DCMP_LESSEQUAL);
      d->SetRenderState(gfx::D3DRS_STENCILREF, layers == 1 ? 0u : uint32_t(layer));
      DrawStencilQuad(*d, (alpha << 24) | (s.shadowColour & 0xFFFFFFu));
    }
    d->SetRenderState(gfx::D3DRS_STENCILENABLE, 0);
    d->SetRenderState(gfx::D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    d->SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 0);
    State().manager.cache = StateCache{};
  } else if (mode == 2 && core->passIndex == 1) {
    EndReflectedView(*d);
  }
}

void DrawShadowVolumes() {
  gfx::Device* d = Device();
  const CoreData* core = State().core;
  StencilSettings& s = Effects().stencil;
  if (!d || !core || StencilMode() != 1 || !s.shadowsOn || InReflectedView()) return;
  ObjectManager& m = State().manager;
  const ShadowLight light = CurrentLight(*d);
  gfx::Matrix view, projection;
  d->GetTransform(gfx::D3DTS_VIEW, &view);
  d->GetTransform(gfx::D3DTS_PROJECTION, &projection);
  Matrix viewInverse;
  Matrix v;
  std::memcpy(v.m, view.m, sizeof v.m);
  if (!mathx::MatrixInverse(viewInverse, nullptr, v)) viewInverse = Identity();
  const Vector3 eye{viewInverse.m[3][0], viewInverse.m[3][1], viewInverse.m[3][2]};
  // Where depth reaches 1: z = m32 / (1 - m22) for a perspective lens, (1 - m32) / m22 for an
  // orthographic one.
  const float m22 = projection.m[2][2], m32 = projection.m[3][2];
  const bool perspective = projection.m[2][3] != 0.0f;
  const float denominator = perspective ? 1.0f - m22 : m22;
  float farRange = std::fabs(denominator) > 1e-12f ? (perspective ? m32 : 1.0f - m32) / denominator : 3000.0f;
  if (!(farRange > 0.0f)) farRange = 3000.0f;
  std::vector<Vector3> volume;
  std::vector<EffectVolume> effectVolumes;
  for (ObjectRecord* object : m.visible) {
    if (!object->castsShadow || !object->visible || !object->active) continue;
    ObjectRecord& frames = object->Frames();
    for (FrameRecord* frame : frames.frameList) {
      const MeshRecord* mesh = frame->mesh.get();
      if (!mesh || !mesh->visible) continue;
      const Matrix world = mesh->bones.empty() ? mathx::MatrixMultiply(frame->combined, object->transform.world)
                                               : object->transform.world;
      // The far end of the volume stays inside the far plane, or depth-fail would lose it.
      const Vector3 centre = TransformPoint(mesh->bounds.centre, world);
      const float reach = farRange - mathx::Length(mathx::Subtract(centre, eye)) - mesh->bounds.radius * 2.0f;
      const float extrusion = std::max(reach * 0.98f, mesh->bounds.radius);
      if (frame->shadowMesh && frame->shadowMesh->effect && frame->shadowMesh->effect->Effect()) {
        const float inset = std::max(1e-3f, mesh->bounds.radius * 1e-3f);
        effectVolumes.push_back({frame->shadowMesh.get(), mesh, world, inset, extrusion});
        continue;
      }
      BuildVolume(*mesh, world, light, extrusion, &volume);
    }
  }
  if (volume.empty() && effectVolumes.empty()) return;
  const gfx::Matrix identity;
  d->SetTransform(gfx::D3DTS_WORLD, &identity);
  d->SetVertexShader(nullptr);
  d->SetPixelShader(nullptr);
  d->SetFVF(gfx::D3DFVF_XYZ);
  d->SetRenderState(gfx::D3DRS_LIGHTING, 0);
  d->SetRenderState(gfx::D3DRS_FOGENABLE, 0);
  d->SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 0);
  d->SetRenderState(gfx::D3DRS_ALPHATESTENABLE, 0);
  d->SetRenderState(gfx::D3DRS_ZENABLE, 1);
  d->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 0);
  d->SetRenderState(gfx::D3DRS_ZFUNC, gfx::D3DCMP_LESSEQUAL);
  d->SetRenderState(gfx::D3DRS_COLORWRITEENABLE, 0);
  d->SetRenderState(gfx::D3DRS_FILLMODE, gfx::D3DFILL_SOLID);
  d->SetRenderState(gfx::D3DRS_STENCILENABLE, 1);
  d->SetRenderState(gfx::D3DRS_STENCILFUNC, gfx::D3DCMP_ALWAYS);
  d->SetRenderState(gfx::D3DRS_STENCILREF, 1);
  d->SetRenderState(gfx::D3DRS_STENCILMASK, 0xFFFFFFFFu);
  d->SetRenderState(gfx::D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
  d->SetRenderState(gfx::D3DRS_STENCILFAIL, gfx::D3DSTENCILOP_KEEP);
  d->SetRenderState(gfx::D3DRS_STENCILPASS, gfx::D3DSTENCILOP_KEEP);
  const uint32_t triangles = uint32_t(volume.size() / 3);
  if (triangles > 0) {
    // Front faces (clockwise) behind the scene leave the volume: subtract; back faces add.
    d->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_CCW);
    d->SetRenderState(gfx::D3DRS_STENCILZFAIL, gfx::D3DSTENCILOP_DECR);
    d->DrawPrimitiveUP(gfx::D3DPT_TRIANGLELIST, triangles, volume.data(), sizeof(Vector3));
    d->SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_CW);
    d->SetRenderState(gfx::D3DRS_STENCILZFAIL, gfx::D3DSTENCILOP_INCR);
    d->DrawPrimitiveUP(gfx::D3DPT_TRIANGLELIST, triangles, volume.data(), sizeof(Vector3));
  }
  for (const EffectVolume& v : effectVolumes) DrawEffectVolume(*d, v, light);
  d->SetTransform(gfx::D3DTS_WORLD, &identity);
  d->SetRenderState(gfx::D3DRS_STENCILENABLE, 0);
  d->SetRenderState(gfx::D3DRS_STENCILZFAIL, gfx::D3DSTENCILOP_KEEP);
  d->SetRenderState(gfx::D3DRS_COLORWRITEENABLE, 0xF);
  d->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 1);
  d->SetRenderState(gfx::D3DRS_CULLMODE, m.defaultCullMode);
  d->SetRenderState(gfx::D3DRS_LIGHTING, 1);
  m.cache = StateCache{};
  m.cache.stagesInUse = 8;
}

}  // namespace zarvo::objects

// ---- commands -------------------------------------------------------------------------------

namespace zarvo {

using namespace objects;

void SetObjectShadow(int object, int mode) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  o->castsShadow = 1;
  // The volume reaches far past the object: culling must not drop it while its shadow shows.
  if (o->collision.cullRadius > 0.0f) o->collision.cullRadius = o->collision.baseCullRadius + 3000.0f;
  // With the effect option each frame's mesh gets a shadow mesh that the volume effect
  // extrudes; a mesh the effect cannot take keeps the volume built by the processor.
  for (FrameRecord* frame : o->Frames().frameList) {
    frame->shadowMesh.reset();
    if (mode != 1 || !frame->mesh) continue;
    std::unique_ptr<MeshRecord> volume = BuildShadowMesh(*frame->mesh);
    std::shared_ptr<cSpecialEffect> effect = volume ? VolumeEffect(!frame->mesh->bones.empty()) : nullptr;
    if (!effect) continue;
    AttachEffect(*volume, std::move(effect), true);
    frame->shadowMesh = std::move(volume);
  }
  UpdateStencilMode();
}

void SetObjectShadowOff(int object) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  o->castsShadow = 0;
  if (!o->instanceSource)
    for (FrameRecord* frame : o->frameList) frame->shadowMesh.reset();
  UpdateStencilMode();
}

void SetShadowColor(int red, int green, int blue, int alpha) {
  StencilSettings& s = Effects().stencil;
  s.shadowColour = 0xFF000000u | (uint32_t(red & 255) << 16) | (uint32_t(green & 255) << 8) | uint32_t(blue & 255);
  s.shadowAlpha = std::clamp(alpha, 0, 255);
}

void SetShadowPasses(int passes) { Effects().stencil.shadowPasses = std::clamp(passes, 1, 255); }
void SetShadowsOn(int on) { Effects().stencil.shadowsOn = on != 0; }

}  // namespace zarvo
