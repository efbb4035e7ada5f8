// Mirrors: in the main view the mirror objects mark their area in the stencil buffer; the
// second pass of every camera then draws the scene reflected in the mirror plane, only inside
// that area, and the camera's view is put back afterwards.
#include <algorithm>
#include <cstring>

#include "camera/camera_services.h"
#include "core/coredata.h"
#include "objects/effect_objects.h"
#include "objects/module.h"
#include "platform/gfx/device.h"
#include "zarvo/objects.h"

namespace zarvo::objects {

namespace {

// Copies the sixteen floats byte for byte, so Matrix and gfx::Matrix must hold the same rows in
// the same order; the reflection maths runs on Matrix and the device takes gfx::Matrix.
Matrix FromGfx(const gfx::Matrix& g) {
  Matrix m;
  std::memcpy(m.m, g.m, sizeof m.m);
  return m;
}
gfx::Matrix ToGfx(const Matrix& m) {
  gfx::Matrix g;
  std::memcpy(g.m, m.m, sizeof g.m);
  return g;
}

}  // namespace

// True only in reflection mode (passData[0] is 2), on the second pass (passIndex 1), and only when
// BeginReflectedView saved the camera's view; a second pass that found no mirror therefore does
// not count as reflected.
bool InReflectedView() {
  const CoreData* core = State().core;
  return core && core->passData[0] == 2 && core->passIndex == 1 && Effects().stencil.viewSaved;
}

// Works only in reflection mode on pass 0. mirrorValid is cleared before the search, so a frame
// with no visible, active mirror leaves BeginReflectedView to block the whole second pass.
void DrawMirrorPass() {
  gfx::Device* d = Device();
  const CoreData* core = State().core;
  StencilSettings& s = Effects().stencil;
  if (!d || !core || StencilMode() != 2 || core->passIndex != 0) return;
  ObjectManager& m = State().manager;
  s.mirrorValid = false;
  std::vector<ObjectRecord*> mirrors;
  for (ObjectRecord* object : m.visible)
    if (object->mirror && object->visible && object->active) mirrors.push_back(object);
  if (mirrors.empty()) return;
  // The first mirror gives the plane, turned so that the camera is on its front side.
  const ObjectRecord& first = *mirrors.front();
  // The matrices are refreshed before look and position are read, so the plane follows the
  // mirror's current placement rather than a stale one.
  if (first.updatePending) UpdateObjectMatrices(*mirrors.front());
  const Vector3 normal = mathx::Normalize(first.transform.look);
  const Vector3 at = first.transform.position;
  // The plane passes through the mirror's position: d = -(n·at). With normal (0,0,1) and position
  // (0,0,5), d is -5, and any point with z = 5 gives 0.
  mathx::Plane plane{normal.x, normal.y, normal.z, -(normal.x * at.x + normal.y * at.y + normal.z * at.z)};
  Matrix viewInverse;
  // The camera's eye is the translation row of the inverse view. A view that cannot be inverted
  // falls back to identity, which puts the eye at the origin.
  if (!mathx::MatrixInverse(viewInverse, nullptr, FromGfx(m.passView))) viewInverse = Identity();
  const Vector3 eye{viewInverse.m[3][0], viewInverse.m[3][1], viewInverse.m[3][2]};
  // The plane is flipped so the eye has a positive distance. Plane (0,0,1,-5) with the eye at the
  // origin gives -5, so it becomes (0,0,-1,5), and the eye then gives 5.
  if (mathx::PlaneDotCoord(plane, eye) < 0.0f) plane = {-plane.a, -plane.b, -plane.c, -plane.d};
  s.mirrorPlane = plane;
  s.mirrorPosition = at;
  // mirror is 2 when SetObjectReflection was called with clip set.
  s.mirrorClip = first.mirror == 2;
  s.mirrorValid = true;

  // The stencil is cleared to 0, and every mirror pixel that passes the depth test is set to 1
  // (REPLACE with ref 1). A depth failure keeps 0, so a mirror hidden behind opaque objects marks
  // nothing. Colour and depth writes are off, so the mirrors only mark the stencil and hide
  // nothing.
  d->Clear(0, nullptr, gfx::D3DCLEAR_STENCIL, 0, 1.0f, 0);
  d->SetRenderState(gfx::D3DRS_STENCILENABLE, 1);
  d->SetRenderState(gfx::D3DRS_STENCILFUNC, gfx::D3DCMP_ALWAYS);
  d->SetRenderState(gfx::D3DRS_STENCILREF, 1);
  d->SetRenderState(gfx::D3DRS_STENCILMASK, 0xFFFFFFFFu);
  d->SetRenderState(gfx::D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
  d->SetRenderState(gfx::D3DRS_STENCILZFAIL, gfx::D3DSTENCILOP_KEEP);
  d->SetRenderState(gfx::D3DRS_STENCILFAIL, gfx::D3DSTENCILOP_ZERO);
  d->SetRenderState(gfx::D3DRS_STENCILPASS, gfx::D3DSTENCILOP_REPLACE);
  d->SetRenderState(gfx::D3DRS_COLORWRITEENABLE, 0);
  d->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 0);
  // The manager's cached z-write is kept in step with the device state that is set directly here.
  m.cache.zWrite = 0;
  for (ObjectRecord* object : mirrors) DrawObjectInPass(*object);
  d->SetRenderState(gfx::D3DRS_COLORWRITEENABLE, 0xF);
  d->SetRenderState(gfx::D3DRS_STENCILENABLE, 0);
  d->SetRenderState(gfx::D3DRS_ZWRITEENABLE, 1);
  m.cache.zWrite = 1;
}

// viewSaved is cleared first, so EndReflectedView puts the view back only when this call replaced
// it.
void BeginReflectedView(gfx::Device& d) {
  StencilSettings& s = Effects().stencil;
  s.viewSaved = false;
  if (!s.mirrorValid) {
    // No mirror was seen: the stencil holds no area, so nothing of this pass shows.
    d.SetRenderState(gfx::D3DRS_STENCILENABLE, 1);
    // NEVER fails every pixel, so nothing this pass draws reaches the screen.
    d.SetRenderState(gfx::D3DRS_STENCILFUNC, gfx::D3DCMP_NEVER);
    return;
  }
  d.GetTransform(gfx::D3DTS_VIEW, &s.savedView);
  s.viewSaved = true;
  // Depth is cleared so that the main view's depths do not hide the reflected scene. The stencil
  // is kept, because it is what confines drawing to the mirror area.
  d.Clear(0, nullptr, gfx::D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  // With row vectors, reflection first and then the camera's view: world points are mirrored in
  // the plane before they are viewed.
  const Matrix reflected = mathx::MatrixMultiply(mathx::MatrixReflect(s.mirrorPlane), FromGfx(s.savedView));
  const gfx::Matrix view = ToGfx(reflected);
  d.SetTransform(gfx::D3DTS_VIEW, &view);
  if (s.mirrorClip) {
    // What lies behind the mirror is not reflected (the plane keeps the camera's side).
    d.SetClipPlane(0, &s.mirrorPlane.a);
    d.SetRenderState(gfx::D3DRS_CLIPPLANEENABLE, gfx::D3DCLIPPLANE0);
  }
  d.SetRenderState(gfx::D3DRS_STENCILENABLE, 1);
  // EQUAL to 1 with a write mask of 0: drawing lands only on mirror pixels, and the mask survives
  // the whole pass unchanged.
  d.SetRenderState(gfx::D3DRS_STENCILFUNC, gfx::D3DCMP_EQUAL);
  d.SetRenderState(gfx::D3DRS_STENCILREF, 1);
  d.SetRenderState(gfx::D3DRS_STENCILMASK, 0xFFFFFFFFu);
  d.SetRenderState(gfx::D3DRS_STENCILWRITEMASK, 0);
  d.SetRenderState(gfx::D3DRS_STENCILFAIL, gfx::D3DSTENCILOP_KEEP);
  d.SetRenderState(gfx::D3DRS_STENCILZFAIL, gfx::D3DSTENCILOP_KEEP);
  d.SetRenderState(gfx::D3DRS_STENCILPASS, gfx::D3DSTENCILOP_KEEP);
  // The mirror's area starts as the camera's backdrop: what the main view drew behind the
  // mirror is covered by the reflection.
  uint32_t backdrop = 0xFF000000u;
  // The backdrop colour is forced opaque. With no render camera, or with its backdrop off, the
  // area is filled black.
  if (const camera::CameraRecord* camera = camera::GetRenderCameraRecord(); camera && camera->backdropOn)
    backdrop = camera->backdropColor | 0xFF000000u;
  // Blending is off so the quad replaces what the main view drew inside the mirror area.
  d.SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 0);
  DrawStencilQuad(d, backdrop);
  // Reflection reverses triangle winding, so culling is switched to clockwise for this pass;
  // EndReflectedView sets it back to counter-clockwise.
  d.SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_CW);
}

// The tint is drawn only when reflectionColour has a non-zero alpha, blended by that alpha. The
// default 0x40000000 lays black over the reflection at 64/255, about a quarter.
void EndReflectedView(gfx::Device& d) {
  StencilSettings& s = Effects().stencil;
  if (s.viewSaved) {
    const uint32_t colour = s.reflectionColour;
    if ((colour >> 24) != 0) {
      d.SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 1);
      d.SetRenderState(gfx::D3DRS_SRCBLEND, gfx::D3DBLEND_SRCALPHA);
      d.SetRenderState(gfx::D3DRS_DESTBLEND, gfx::D3DBLEND_INVSRCALPHA);
      DrawStencilQuad(d, colour);
      d.SetRenderState(gfx::D3DRS_ALPHABLENDENABLE, 0);
    }
    d.SetTransform(gfx::D3DTS_VIEW, &s.savedView);
    s.viewSaved = false;
  }
  // These are undone whether or not a mirror was seen, because BeginReflectedView turns the
  // stencil test on in both cases.
  d.SetRenderState(gfx::D3DRS_CLIPPLANEENABLE, 0);
  d.SetRenderState(gfx::D3DRS_STENCILENABLE, 0);
  d.SetRenderState(gfx::D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
  d.SetRenderState(gfx::D3DRS_CULLMODE, gfx::D3DCULL_CCW);
  // The state cache is rebuilt from its defaults because device states were changed directly in
  // this pass.
  State().manager.cache = StateCache{};
  State().manager.cache.stagesInUse = 8;
}

}  // namespace zarvo::objects

// ---- commands -------------------------------------------------------------------------------

namespace zarvo {

using namespace objects;

// Any non-zero clip gives mode 2, which also clips what lies behind the mirror. The stencil mode
// is counted again after every change.
void SetObjectReflection(int object, int clip) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  o->mirror = clip ? 2 : 1;
  UpdateStencilMode();
}

void SetObjectReflectionOff(int object) {
  ObjectRecord* o = CheckObject(object);
  if (!o) return;
  o->mirror = 0;
  UpdateStencilMode();
}

// Alpha is clamped but the colour channels are masked: red 300 becomes 300 & 255 = 44, while alpha
// 300 becomes 255. An alpha of 0 turns the tint off in EndReflectedView.
void SetReflectionColor(int red, int green, int blue, int alpha) {
  Effects().stencil.reflectionColour = (uint32_t(std::clamp(alpha, 0, 255)) << 24) | (uint32_t(red & 255) << 16) |
                                       (uint32_t(green & 255) << 8) | uint32_t(blue & 255);
}

}  // namespace zarvo
