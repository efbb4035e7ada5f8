// Camera records, view and projection building, the auto camera, and the per-frame passes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera/camera_state.h"
#include "camera/module.h"
#include "core/coredata.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "display/module.h"
#include "images/image_lookups.h"
#include "maths/vector_services.h"
#include "platform/gfx/device.h"

namespace zarvo::camera {

CameraRecord::CameraRecord() = default;
CameraRecord::~CameraRecord() = default;

// A function-local static, so the one state object is built on first use and every helper in this
// file reaches the same cameras, device and pass flags through it.
CameraState& State() {
  static CameraState state;
  return state;
}

// Copies the raw bytes of the device matrix's array size, so the mathx matrix array must be at
// least that large and laid out the same way for the transform to arrive unchanged.
gfx::Matrix ToDevice(const mathx::Matrix& m) {
  gfx::Matrix out;
  std::memcpy(out.m, m.m, sizeof out.m);
  return out;
}

CameraRecord* FindCamera(int camera) {
  CameraState& s = State();
  auto it = s.cameras.find(camera);
  return it == s.cameras.end() ? nullptr : it->second.get();
}

CameraRecord* CheckedCamera(int camera) {
  // The unsigned cast also rejects negative numbers: camera -1 becomes 0xFFFFFFFF, which is above
  // kMaxCameraId, so it raises the number error rather than the missing error.
  if (static_cast<uint32_t>(camera) > static_cast<uint32_t>(kMaxCameraId)) {
    RaiseRuntimeError(kErrorCameraNumber);
    return nullptr;
  }
  CameraRecord* record = FindCamera(camera);
  if (!record) {
    RaiseRuntimeError(kErrorCameraMissing);
    return nullptr;
  }
  // Only a camera that passes both checks becomes the working record; on either error the previous
  // working record stays.
  State().working = record;
  return record;
}

// ---- angles ----------------------------------------------------------------------------

float WrapAngleWithinHundredTurns(float angle) {
  // Each turn adds or subtracts 360 once, and the range is tested before the change. So 725
  // becomes 365 and then 5, while 36500 is still 500 after the hundredth subtraction and returns
  // 0.
  float a = angle;
  for (int i = 0; i < 100; ++i) {
    if (a >= 0.0f && a < 360.0f) return a;
    if (a < 0.0f) a = a + 360.0f;
    if (a >= 360.0f) a = a - 360.0f;
  }
  return 0.0f;
}

namespace {
constexpr float kTwoPi = 6.2831853f;

float IntoTurn(float radians) {
  // atan2 gives -pi..pi, so one addition is enough to land in 0..2pi; for example -pi/2 becomes
  // 3pi/2.
  if (radians < 0.0f) radians += kTwoPi;
  if (radians >= kTwoPi) radians -= kTwoPi;
  return radians;
}
}  // namespace

mathx::Vector3 AnglesToTarget(const mathx::Vector3& from, const mathx::Vector3& to) {
  const mathx::Vector3 d = mathx::Subtract(to, from);
  // Yaw is measured from +Z towards +X. A target straight along +X gives atan2(1, 0), which is 90
  // degrees.
  const float yaw = IntoTurn(std::atan2(d.x, d.z));
  // Turning the offset back by the yaw leaves it in the YZ plane, so pitch can come from Y against
  // Z alone.
  const mathx::Vector3 turned = mathx::TransformCoord(d, mathx::MatrixRotationY(-yaw));
  // A target above the camera gives a negative pitch. From (0,0,0) to (0,1,1) the pitch is -45
  // degrees, and IntoTurn and the wrap report it as 315.
  const float pitch = IntoTurn(-std::atan2(turned.y, turned.z));
  return {WrapAngleWithinHundredTurns(pitch * kRadToDeg), WrapAngleWithinHundredTurns(yaw * kRadToDeg), 0.0f};
}

mathx::Vector3 AnglesFromMatrix(const mathx::Matrix& m) {
  // m[0][2] holds the sine of the Y angle with its sign flipped, so asin(-s) recovers Y while the
  // other two angles come from pairs of entries in the same row and column.
  const float s = m.m[0][2];
  const float z = std::atan2(m.m[0][1], m.m[0][0]);
  const float x = std::atan2(m.m[1][2], m.m[2][2]);
  if (std::fabs(s) > 1.0f) return {0.0f, s * 1.5707964f * kRadToDeg, 0.0f};
  return {x * kRadToDeg, std::asin(-s) * kRadToDeg, z * kRadToDeg};
}

void EnterMatrixMode(CameraRecord& r) {
  // Only the first entry seeds the orientation from the view, with its translation zeroed so that
  // it holds rotation only. A camera already in matrix mode keeps the orientation it has.
  if (r.matrixMode == 0) {
    r.orientation = r.view;
    r.orientation.m[3][0] = r.orientation.m[3][1] = r.orientation.m[3][2] = 0.0f;
  }
  r.angles = AnglesFromMatrix(r.orientation);
  r.matrixMode = 1;
}

// ---- view and projection -----------------------------------------------------------------

void RebuildProjection(CameraRecord& r) {
  // fieldOfView is stored in degrees and is converted here. nearRange and farRange are used as
  // they stand.
  r.projection = mathx::MatrixPerspectiveFovLH(r.fieldOfView * kDegToRad, r.aspect, r.nearRange, r.farRange);
}

void SetDeviceProjection(const CameraRecord& r) {
  if (gfx::Device* device = State().device) {
    const gfx::Matrix p = ToDevice(r.projection);
    device->SetTransform(gfx::D3DTS_PROJECTION, &p);
  }
}

void UpdateCameraView(CameraRecord& r) {
  const mathx::Vector3 ax{1, 0, 0}, ay{0, 1, 0}, az{0, 0, 1};
  if (r.matrixMode == 0) {
    const mathx::Matrix rx = mathx::MatrixRotationX(r.angles.x * kDegToRad);
    const mathx::Matrix ry = mathx::MatrixRotationY(r.angles.y * kDegToRad);
    const mathx::Matrix rz = mathx::MatrixRotationZ(r.angles.z * kDegToRad);
    // orderXYZ picks the multiplication order. With row vectors, rx*ry*rz applies X first, and the
    // other branch applies Z first.
    const mathx::Matrix rot = r.orderXYZ ? mathx::MatrixMultiply(mathx::MatrixMultiply(rx, ry), rz)
                                         : mathx::MatrixMultiply(mathx::MatrixMultiply(rz, ry), rx);
    r.right = mathx::TransformCoord(ax, rot);
    r.up = mathx::TransformCoord(ay, rot);
    r.look = mathx::TransformCoord(az, rot);
    mathx::Matrix v = mathx::MatrixIdentity();
    // The camera axes go into the columns and the position into the last row as negative dot
    // products. This gives the left-handed look-at form, in which the camera's own position maps
    // to the origin.
    v.m[0][0] = r.right.x, v.m[0][1] = r.up.x, v.m[0][2] = r.look.x;
    v.m[1][0] = r.right.y, v.m[1][1] = r.up.y, v.m[1][2] = r.look.y;
    v.m[2][0] = r.right.z, v.m[2][1] = r.up.z, v.m[2][2] = r.look.z;
    v.m[3][0] = -mathx::Dot(r.position, r.right);
    v.m[3][1] = -mathx::Dot(r.position, r.up);
    v.m[3][2] = -mathx::Dot(r.position, r.look);
    r.view = v;
  } else {
    mathx::Matrix inverse = mathx::MatrixIdentity();
    mathx::MatrixInverse(inverse, nullptr, r.orientation);  // a singular orientation turns nothing
    // The inverse of the orientation takes the camera's local axes into world space.
    // AnglesFromMatrix is then read from it so the angles stay in step with matrix mode.
    r.right = mathx::TransformCoord(ax, inverse);
    r.up = mathx::TransformCoord(ay, inverse);
    r.look = mathx::TransformCoord(az, inverse);
    r.angles = AnglesFromMatrix(inverse);
    // The translation comes first so the camera is moved to the origin before the orientation
    // turns the world.
    r.view = mathx::MatrixMultiply(mathx::MatrixTranslation(-r.position.x, -r.position.y, -r.position.z),
                                   r.orientation);
  }
  if (gfx::Device* device = State().device) {
    const gfx::Matrix v = ToDevice(r.view);
    device->SetTransform(gfx::D3DTS_VIEW, &v);
  }
  // The projection is pushed as well, so a view update always leaves both device transforms
  // belonging to this record.
  SetDeviceProjection(r);
}

void UpdateCameraView() {
  if (CameraRecord* r = State().working) UpdateCameraView(*r);
}

void ResetCameraRecord(int camera, CameraRecord& r) {
  CameraState& s = State();
  gfx::Viewport vp;
  // Camera 0 starts from the device's viewport and other cameras copy camera 0's. When core data
  // is present, the display size then overrides width, height and depth range either way.
  if (camera == 0) {
    if (s.device) s.device->GetViewport(&vp);
  } else if (CameraRecord* zero = FindCamera(0)) {
    vp = zero->viewport;
  }
  if (s.core) {
    vp.Width = static_cast<uint32_t>(std::max(0, s.core->displayWidth));
    vp.Height = static_cast<uint32_t>(std::max(0, s.core->displayHeight));
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;
  }
  r.fieldOfView = kDefaultFieldOfView;
  vp.X = vp.Y = 0;
  r.baseViewport = r.viewport = vp;
  // In floats: 640 / 480 is 1.3333334, not 1.
  r.aspect = vp.Height ? static_cast<float>(vp.Width) / static_cast<float>(vp.Height) : 1.0f;
  // A user aspect other than 0 wins over the display's ratio and survives every reset, because
  // only the computed aspect is overwritten.
  if (r.userAspect != 0.0f) r.aspect = r.userAspect;
  RebuildProjection(r);
  r.position = {0, 0, 0};
  r.matrixMode = 0;
  r.orderXYZ = 1;
  UpdateCameraView(r);
  // Only cameras numbered 1 and up get their backdrop switched on, with their own colour. Camera 0
  // keeps its backdrop state until the first model is created.
  if (camera >= 1) {
    r.backdropOn = 1;
    r.backdropColor = 0xFF008000u;
  }
  if (s.core) s.core->currentCamera = camera;
  r.clipMode = 0;
  r.clipPlane = {};
}

// ---- services ----------------------------------------------------------------------------

CameraRecord* GetCameraRecord(int camera) {
  CameraRecord* r = FindCamera(camera);
  // Like CheckedCamera, a successful lookup changes the working record; a failed one leaves it and
  // raises no error.
  if (r) State().working = r;
  return r;
}

bool GetCameraViewMatrix(mathx::Matrix* out, int camera) {
  const CameraRecord* r = FindCamera(camera);
  *out = r ? r->view : mathx::MatrixIdentity();
  return r != nullptr;
}

bool GetCameraProjectionMatrix(mathx::Matrix* out, int camera) {
  const CameraRecord* r = FindCamera(camera);
  *out = r ? r->projection : mathx::MatrixIdentity();
  return r != nullptr;
}

int CurrentCameraNumber() { return State().current; }
int GetRenderCamera() { return State().renderIndex; }
CameraRecord* GetRenderCameraRecord() {
  const int index = State().renderIndex;
  return index < 0 ? nullptr : FindCamera(index);
}
bool IsMirroredPass() { return State().mirroredPass; }
bool IsImagePass() { return State().imagePass; }

void NotifyModelCreated(float x, float y, float z, float size) {
  CameraState& s = State();
  CameraRecord* r = FindCamera(s.current);
  // The first model switches camera 0's backdrop on exactly once, even when the auto camera is
  // off.
  if (s.firstModel) {
    s.firstModel = false;
    if (r) r->backdropOn = 1;
  }
  if (!s.autoCamera || !r) return;
  // The camera goes above the model by half its size and back by three sizes. A model at (0,0,0)
  // of size 10 puts it at (0,5,-30).
  r->position = {x, y + size * 0.5f, z - size * 3.0f};
  // The z is clamped to -2 at most, so a small or zero-sized model near the origin does not put
  // the camera on top of it. Size 0 at z 0 gives -2.
  if (r->position.z > -2.0f) r->position.z = -2.0f;
  r->angles = AnglesToTarget(r->position, {x, y, z});
  s.working = r;
  UpdateCameraView(*r);
}

Frustum MakeFrustum(const mathx::Matrix& view, const mathx::Matrix& projection) {
  // Each plane comes from the columns of view*projection, which is the standard extraction for
  // row-vector matrices with depth 0..1.
  const mathx::Matrix m = mathx::MatrixMultiply(view, projection);
  auto column = [&](int c) { return mathx::Vector4{m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]}; };
  const mathx::Vector4 cx = column(0), cy = column(1), cz = column(2), cw = column(3);
  auto plane = [](const mathx::Vector4& v) { return mathx::PlaneNormalize({v.x, v.y, v.z, v.w}); };
  Frustum f;
  f.planes[0] = plane(mathx::Add(cw, cx));       // left: x >= -w
  f.planes[1] = plane(mathx::Subtract(cw, cx));  // right: x <= w
  f.planes[2] = plane(mathx::Add(cw, cy));       // bottom
  f.planes[3] = plane(mathx::Subtract(cw, cy));  // top
  f.planes[4] = plane(cz);                       // near: z >= 0 (depth 0..1)
  f.planes[5] = plane(mathx::Subtract(cw, cz));  // far: z <= w
  return f;
}

bool GetCameraFrustum(Frustum* out, int camera) {
  CameraState& s = State();
  // Any negative number selects the camera of the pass in progress, or the current camera when no
  // pass is running.
  if (camera < 0) camera = s.renderIndex >= 0 ? s.renderIndex : s.current;
  const CameraRecord* r = FindCamera(camera);
  *out = r ? MakeFrustum(r->view, r->projection) : Frustum{};
  return r != nullptr;
}

bool SphereInFrustum(const Frustum& f, const mathx::Vector3& centre, float radius) {
  for (const mathx::Plane& p : f.planes)
    if (mathx::PlaneDotCoord(p, centre) < -radius) return false;
  return true;
}

void SetCurrentCameraFieldOfView(float degrees) {
  CameraRecord* r = FindCamera(State().current);
  if (!r) return;
  r->fieldOfView = degrees;
  // Only the projection changes; the view transform on the device is left as it is.
  RebuildProjection(*r);
  SetDeviceProjection(*r);
}

// ---- render targets ----------------------------------------------------------------------

namespace {

gfx::Format ChooseDepthFormat(gfx::Format colour) {
  CameraState& s = State();
  // Without the Direct3D object no format can be checked, and the shared depth surface is then
  // never created.
  if (!s.d3d) return gfx::FMT_UNKNOWN;
  static const int kCandidates[] = {75, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 40, 41,
                                    50, 51, 52, 60, 61, 62, 63, 64, 70, 71, 73, 80, 77, 79};
  // The candidates are tried in table order on adapter 0. The first format that is usable as
  // depth-stencil and also matches the colour format wins.
  for (int c : kCandidates) {
    const auto f = static_cast<gfx::Format>(c);
    if (s.d3d->CheckDeviceFormat(0, gfx::D3DDEVTYPE_HAL, colour, gfx::D3DUSAGE_DEPTHSTENCIL, gfx::D3DRTYPE_SURFACE,
                                 f) == gfx::D3D_OK &&
        s.d3d->CheckDepthStencilMatch(0, gfx::D3DDEVTYPE_HAL, colour, colour, f) == gfx::D3D_OK)
      return f;
  }
  return gfx::FMT_UNKNOWN;
}

gfx::Format ScreenFormat() {
  CameraState& s = State();
  if (s.core && s.core->backBufferSurface) return s.core->backBufferSurface->GetFormat();
  // Without a back-buffer surface the screen format is assumed to be X8R8G8B8.
  return gfx::FMT_X8R8G8B8;
}

void EnsureSharedDepth(uint32_t width, uint32_t height) {
  CameraState& s = State();
  // It is rebuilt only when the new target is larger in either direction. Targets of 256x512 and
  // then 512x256 end with one 512x512 surface.
  if (s.sharedDepth && width <= s.sharedDepthWidth && height <= s.sharedDepthHeight) return;
  s.sharedDepth.reset();
  // Grows to the largest target seen, so that every image camera can share it.
  s.sharedDepthWidth = std::max(width, s.sharedDepthWidth);
  s.sharedDepthHeight = std::max(height, s.sharedDepthHeight);
  const gfx::Format depth = ChooseDepthFormat(ScreenFormat());
  // The sizes grow even when no surface can be made, so a later call tries again at the larger
  // size.
  if (!s.device || depth == gfx::FMT_UNKNOWN) return;
  s.device->CreateDepthStencilSurface(s.sharedDepthWidth, s.sharedDepthHeight, depth, gfx::D3DMULTISAMPLE_NONE, 0, 1,
                                      &s.sharedDepth);
}

}  // namespace

void ReleaseCameraTarget(CameraRecord& r) {
  // Only ownedRenderTexture is destroyed here. The other pointers are dropped, because their
  // textures belong to the image store.
  r.renderSurface = nullptr;
  r.copySurface = nullptr;
  r.copyTexture = nullptr;
  r.renderTexture = nullptr;
  r.ownedRenderTexture.reset();
}

void BindImageTarget(CameraRecord& r, int camera, int image, int width, int height, int mode) {
  CameraState& s = State();
  // Any existing image with that number is deleted first, so the target image is always made fresh
  // for the camera.
  if (images::ImageIsPresent(image)) images::DeleteAnyImage(image);
  r.targetImage = image;
  r.renderMode = mode;
  r.renderWidth = width;
  r.renderHeight = height;
  const gfx::Format format = ScreenFormat();
  // Mode, number and size are stored before this check, so RefreshD3D can rebuild the target from
  // the record even if creation fails now.
  if (width <= 0 || height <= 0 || !s.device) return;
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  // In mode 1 the camera owns its render texture, and the image is a plain texture that
  // CopyToImage fills. Modes 0 and 2 draw straight into an image-store render target, which uses
  // A8R8G8B8 in mode 2.
  if (mode == 1) {
    s.device->CreateTexture(w, h, 1, gfx::D3DUSAGE_RENDERTARGET, format, gfx::D3DPOOL_DEFAULT,
                            &r.ownedRenderTexture);
    r.renderTexture = r.ownedRenderTexture.get();
  } else {
    r.renderTexture = images::MakeRenderTargetImage(image, width, height, mode == 2 ? gfx::FMT_A8R8G8B8 : format);
  }
  if (r.renderTexture) r.renderTexture->GetSurfaceLevel(0, &r.renderSurface);
  if (mode == 1) {
    r.copyTexture = images::MakeImage(image, width, height);
    if (r.copyTexture) r.copyTexture->GetSurfaceLevel(0, &r.copySurface);
  }
  if (r.renderSurface) {
    gfx::SurfaceDesc desc;
    r.renderSurface->GetDesc(&desc);
    // The shared depth surface must cover every camera's render surface, so the real size of the
    // created surface is passed, not the requested size.
    EnsureSharedDepth(desc.Width, desc.Height);
  }
  // A new target resets the viewport to the whole image, losing any viewport set before.
  r.viewport = {0, 0, w, h, 0.0f, 1.0f};
  (void)camera;
}

namespace {

// Copy mode: the image shows what the camera drew in the previous frame, with black as the
// colour key (transparent).
void CopyToImage(CameraRecord& r) {
  CameraState& s = State();
  if (!s.device || !r.renderSurface || !r.copySurface) return;
  gfx::SurfaceDesc from, to;
  r.renderSurface->GetDesc(&from);
  r.copySurface->GetDesc(&to);
  std::unique_ptr<gfx::Surface> staging;
  if (s.device->CreateOffscreenPlainSurface(from.Width, from.Height, from.Format, gfx::D3DPOOL_SYSTEMMEM, &staging) !=
          gfx::D3D_OK ||
      s.device->GetRenderTargetData(r.renderSurface, staging.get()) != gfx::D3D_OK)
    return;
  gfx::LockedRect src, dst;
  if (staging->LockRect(&src, nullptr, 0) != gfx::D3D_OK) return;
  if (r.copySurface->LockRect(&dst, nullptr, 0) == gfx::D3D_OK) {
    // Only the overlap of the two surfaces is copied, in case the image and the render texture
    // differ in size.
    const uint32_t w = std::min(from.Width, to.Width), h = std::min(from.Height, to.Height);
    const bool keepAlpha = from.Format == gfx::FMT_A8R8G8B8;
    for (uint32_t y = 0; y < h; ++y) {
      const auto* in = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src.pBits) + y * src.Pitch);
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst.pBits) + y * dst.Pitch);
      for (uint32_t x = 0; x < w; ++x) {
        // Without an alpha channel the top byte is forced to opaque first. Black with no alpha,
        // 0x00000000, becomes 0xFF000000 and is then written as 0 (transparent); 0xFF102030 passes
        // through unchanged.
        const uint32_t c = keepAlpha ? in[x] : (in[x] | 0xFF000000u);
        out[x] = c == 0xFF000000u ? 0u : c;
      }
    }
    r.copySurface->UnlockRect();
  }
  staging->UnlockRect();
}

// Binds the camera's image as render target; true when the camera draws to the screen.
bool BindCameraTarget(CameraRecord& r) {
  CameraState& s = State();
  if (r.targetImage <= 0 || !s.device) return true;
  // The image store owns the surfaces of modes 0 and 2 and the copy of mode 1: a program that
  // deletes the image leaves the camera without them rather than with freed ones.
  if ((r.renderSurface && !s.device->HasSurface(r.renderSurface)) ||
      (r.copySurface && !s.device->HasSurface(r.copySurface)))
    ReleaseCameraTarget(r);
  void* aux = nullptr;
  int face = 0;
  // A cube texture attached to the image takes precedence: the camera then draws into one face of
  // it, and the camera's own render surface is ignored.
  images::GetImageAuxTexture(r.targetImage, &aux, &face);
  bool bound = false;
  if (aux) {
    gfx::Surface* surface = nullptr;
    // A face number outside 0..5 binds nothing, so the pass falls back to the screen.
    if (face >= 0 && face < 6 &&
        static_cast<gfx::CubeTexture*>(aux)->GetCubeMapSurface(static_cast<gfx::CubeMapFace>(face), 0, &surface) ==
            gfx::D3D_OK &&
        surface) {
      s.device->SetRenderTarget(0, surface);
      s.device->SetDepthStencilSurface(s.sharedDepth.get());
      bound = true;
    }
  } else if (r.renderSurface) {
    s.device->SetRenderTarget(0, r.renderSurface);
    s.device->SetDepthStencilSurface(s.sharedDepth.get());
    // The copy runs while the target is bound and before this pass draws, which is why the image
    // lags one frame behind.
    if (r.copySurface) CopyToImage(r);
    bound = true;
  }
  if (!bound) return true;  // its image has no surface (creation failed): the screen
  // Remembers that the screen surfaces were replaced, so BindScreen or FinishPasses puts them
  // back.
  s.targetChanged = true;
  return false;
}

void BindScreen() {
  CameraState& s = State();
  if (!s.device || !s.core) return;
  s.device->SetRenderTarget(0, s.core->renderSurface);
  s.device->SetDepthStencilSurface(s.core->depthSurface);
  s.targetChanged = false;
}

gfx::Surface* PassSurface(const CameraRecord& r) {
  CameraState& s = State();
  // An image camera's pass surface can be null, and CutToSurface then leaves the viewport uncut.
  if (r.targetImage > 0) return r.renderSurface;
  return s.core ? s.core->renderSurface : nullptr;
}

void CutToSurface(gfx::Viewport& vp, gfx::Surface* surface) {
  if (!surface) return;
  gfx::SurfaceDesc desc;
  if (surface->GetDesc(&desc) != gfx::D3D_OK) return;
  // The X and Y stay; what lies beyond the surface is cut off.
  const uint32_t x = std::min(vp.X, desc.Width), y = std::min(vp.Y, desc.Height);
  vp.X = x;
  vp.Y = y;
  // With a 640-wide surface, X 600 and width 200 becomes width 40. X 700 becomes X 640 with width
  // 0, and such a pass is not cleared.
  vp.Width = std::min(vp.Width, desc.Width - x);
  vp.Height = std::min(vp.Height, desc.Height - y);
}

void ApplyCameraClip(const CameraRecord& r) {
  CameraState& s = State();
  if (!s.device) return;
  if (r.clipMode == 0) {
    // Turning clipping off touches the device only if a previous camera turned it on.
    if (s.lastClipMode > 0) {
      s.device->SetRenderState(gfx::D3DRS_CLIPPLANEENABLE, 0);
      s.lastClipMode = 0;
    }
    return;
  }
  s.mirroredPass = r.clipMode == 2;
  if (r.clipMode == 2) {
    // The reflection replaces the view transform that UpdateCameraView has just set. This is why
    // PreparePass must call UpdateCameraView before ApplyCameraClip.
    const gfx::Matrix v = ToDevice(mathx::MatrixMultiply(mathx::MatrixReflect(r.clipPlane), r.view));
    s.device->SetTransform(gfx::D3DTS_VIEW, &v);
  }
  // Applied for every camera: two cameras with the same mode keep their own planes. The plane
  // is in world space, which is what the device takes for the fixed-function pipeline.
  s.device->SetClipPlane(0, &r.clipPlane.a);
  s.device->SetRenderState(gfx::D3DRS_CLIPPLANEENABLE, 1);
  s.lastClipMode = r.clipMode;
}

void PreparePass(CameraRecord& r, bool clear) {
  CameraState& s = State();
  s.working = &r;
  // The flag is cleared for every pass, because ApplyCameraClip sets it only for cameras with a
  // clip mode.
  s.mirroredPass = false;
  UpdateCameraView(r);
  gfx::Viewport vp = r.viewport;
  CutToSurface(vp, PassSurface(r));
  if (s.device) s.device->SetViewport(&vp);
  ApplyCameraClip(r);
  if (clear && s.device && vp.Width > 0 && vp.Height > 0) {
    uint32_t flags = gfx::D3DCLEAR_ZBUFFER;
    if (r.backdropOn == 1) flags |= gfx::D3DCLEAR_TARGET;
    // Depth is always cleared to 1.0. The colour is cleared only when backdropOn is exactly 1.
    s.device->Clear(0, nullptr, flags, r.backdropColor, 1.0f, 0);
  }
}

void FinishPasses() {
  CameraState& s = State();
  if (s.targetChanged) BindScreen();
  s.targetChanged = false;
  s.imagePass = false;
  s.mirroredPass = false;
  // After the last pass the device viewport returns to camera 0's full base viewport, cut to the
  // screen surface.
  if (CameraRecord* zero = FindCamera(0); zero && s.device) {
    gfx::Viewport vp = zero->baseViewport;
    CutToSurface(vp, s.core ? s.core->renderSurface : nullptr);
    s.device->SetViewport(&vp);
  }
  if (s.lastClipMode > 0 && s.device) {
    s.device->SetRenderState(gfx::D3DRS_CLIPPLANEENABLE, 0);
    s.lastClipMode = 0;
  }
}

}  // namespace

// ---- frame hooks -------------------------------------------------------------------------

void BeginCameraPasses(int skipClear) {
  CameraState& s = State();
  // Camera 0 always draws first. Without camera 0, renderIndex stays -1 and the loop has no
  // passes.
  s.renderIndex = 0;
  CameraRecord* zero = FindCamera(0);
  if (!zero) {
    s.renderIndex = -1;
  } else {
    s.imagePass = !BindCameraTarget(*zero);
    // An image pass has already bound its target. Otherwise the screen is rebound only when an
    // earlier frame left an image bound.
    if (!s.imagePass && s.targetChanged) BindScreen();
    // A nonzero skipClear leaves camera 0's target and depth as they are.
    PreparePass(*zero, skipClear == 0);
  }
  if (s.core) s.core->cameraValue = s.renderIndex;
}

int GetRenderCameraIndex() { return State().renderIndex; }

int GetNextCameraIndex() {
  CameraState& s = State();
  auto it = s.cameras.find(s.renderIndex);
  // The map is ordered, so the next key is the next pass. With cameras {0,3,7}, renderIndex 3
  // gives 7, while 7 or a missing index gives -1.
  if (it == s.cameras.end() || ++it == s.cameras.end()) return -1;
  return it->first;
}

int NextCameraPass(int prepare) {
  CameraState& s = State();
  const int next = GetNextCameraIndex();
  s.renderIndex = next;
  if (s.core) s.core->cameraValue = next;
  if (next == -1) {
    FinishPasses();
    // A return of 1 tells the core loop that the passes are finished and the screen state has been
    // restored.
    return 1;
  }
  // With any other prepare value the index only advances; nothing is bound or cleared.
  if (prepare == 1) {
    // The dereference is sound because next was just read from the map's keys.
    CameraRecord& r = *FindCamera(next);
    s.imagePass = !BindCameraTarget(r);
    if (!s.imagePass) BindScreen();
    PreparePass(r, true);
  }
  return 0;
}

// ---- life ----------------------------------------------------------------------------------

namespace {

void MakeCameraZero() {
  CameraState& s = State();
  auto record = std::make_unique<CameraRecord>();
  CameraRecord& r = *record;
  // The record goes into the map before the reset, replacing any earlier camera 0. Cameras
  // numbered 1 and up are left in place.
  s.cameras[0] = std::move(record);
  s.working = &r;
  ResetCameraRecord(0, r);
}

bool CameraMatrices(int camera, mathx::Matrix* view, mathx::Matrix* projection) {
  // The result reports only whether the view was found. The projection call writes the identity
  // under the same condition.
  const bool found = GetCameraViewMatrix(view, camera);
  GetCameraProjectionMatrix(projection, camera);
  return found;
}

bool Constructor() {
  CameraState& s = State();
  s.working = nullptr;
  // The device and the Direct3D object are fetched again on each construction, which RefreshD3D
  // relies on after a reset.
  s.device = display::GetDisplayDevice();
  s.d3d = display::GetDirect3D();
  if (!s.device) RuntimeErrorMessage("Cameras cannot draw: there is no display device");
  s.current = 0;
  s.renderIndex = -1;
  s.lastClipMode = 0;
  s.targetChanged = false;
  MakeCameraZero();
  s.firstModel = true;
  if (s.core) s.core->currentCamera = 0;
  // Lets the maths module read any camera's matrices through CameraMatrices, until the destructor
  // removes it.
  maths::SetCameraMatricesSource(&CameraMatrices);
  return true;
}

// Device resources only; the records stay (RefreshD3D(0) and the engine's shutdown).
void ReleaseDeviceResources() {
  CameraState& s = State();
  for (auto& [id, r] : s.cameras) ReleaseCameraTarget(*r);
  s.sharedDepth.reset();
  s.sharedDepthWidth = s.sharedDepthHeight = 0;
  // The device pointer is kept; only the Direct3D object is forgotten until the next construction.
  s.d3d = nullptr;
}

void Destructor() {
  ReleaseDeviceResources();
  // The source is removed before the state is wiped, so the maths module never calls back into a
  // cleared state.
  maths::SetCameraMatricesSource(nullptr);
  // The engine may be started again in this process: nothing of this run carries over.
  State() = CameraState{};
}

void PassCoreData(CoreData* core, int) {
  CameraState& s = State();
  s.core = core;
  // Camera 0 was made before the display sizes were known to this module.
  if (CameraRecord* zero = FindCamera(0)) {
    s.working = zero;
    // Resetting camera 0 also rebuilds its aspect and projection and pushes them to the device.
    ResetCameraRecord(0, *zero);
  }
  if (core) core->currentCamera = s.current;
  LinkObjectStore();
}

void RefreshD3D(int mode) {
  CameraState& s = State();
  if (mode == 0) {
    ReleaseDeviceResources();
  } else if (mode == 1) {
    CoreData* core = s.core;
    // Constructor replaces camera 0 and fetches the new device. The saved core is handed back so
    // camera 0 picks up the display sizes.
    Constructor();
    PassCoreData(core, 0);
    // Cameras that render into images get their surfaces back from what the record keeps.
    for (auto& [id, r] : s.cameras)
      if (id != 0 && r->targetImage > 0 && !r->renderTexture) {
        const gfx::Viewport keep = r->viewport;
        BindImageTarget(*r, id, r->targetImage, r->renderWidth, r->renderHeight, r->renderMode);
        // BindImageTarget resets the viewport to the whole image, so the viewport the camera had
        // before the reset is put back.
        r->viewport = keep;
      }
  }
}

void CameraPassHook() {}

}  // namespace

void Register(ModuleHooks& hooks) {
  ModuleEntry& e = hooks.Module(ModuleId::Cameras);
  e.Constructor = &Constructor;
  e.Destructor = &Destructor;
  e.PassCoreData = &PassCoreData;
  e.RefreshD3D = &RefreshD3D;
  // Marks the module as present, alongside the four life hooks and the camera-loop hooks set
  // below.
  hooks.present[static_cast<int>(ModuleId::Cameras)] = true;
  hooks.BeginCameraPasses = &BeginCameraPasses;
  hooks.GetRenderCameraIndex = &GetRenderCameraIndex;
  hooks.NextCameraPass = &NextCameraPass;
  hooks.GetNextCameraIndex = &GetNextCameraIndex;
  hooks.CameraPassHook = &CameraPassHook;
}

}  // namespace zarvo::camera
