// What a draw sends to GL before it runs: fixed render state, the program (generated from the
// fixed-function state, or the shaders set), uniforms and textures.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gfx/device.h"
#include "platform/gfx/device_internal.h"
#include "platform/gfx/fixed_function.h"

namespace zarvo::gfx {
namespace {

// Upper bound on the uniform ring, 64 MiB (64 << 20 bytes). PlaceUniforms doubles the ring only
// while it is smaller than this; once it has reached the bound it moves on with NextRingSegment
// instead of growing.
constexpr size_t kMaxUniformRingBytes = size_t(64) << 20;

// Any value outside the seven listed cases, D3DCMP_ALWAYS included, gives GL_ALWAYS, so an
// out-of-range comparison state passes every test rather than failing all of them.
GLenum CompareFunc(uint32_t f) {
  switch (f) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

// Unlisted factors fall back to GL_ONE. This includes D3DBLEND_BOTHSRCALPHA and
// D3DBLEND_BOTHINVSRCALPHA, which ApplyState replaces itself. The BLENDFACTOR pair maps to GL's
// constant colour, which ApplyState loads from D3DRS_BLENDFACTOR with glBlendColor.
GLenum BlendFactor(uint32_t b) {
  switch (b) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_ONE:
      return GL_ONE;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
      return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
      return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
      return GL_ONE;
  }
}

// Every op not listed, add included, becomes GL_FUNC_ADD.
GLenum BlendEquation(uint32_t op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT:
      return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
      return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
      return GL_MIN;
    case D3DBLENDOP_MAX:
      return GL_MAX;
    default:
      return GL_FUNC_ADD;
  }
}

// Direct3D's saturating ops map to GL_INCR and GL_DECR, which clamp. Its plain INCR and DECR wrap,
// so they map to the _WRAP variants. Unknown values keep the stored stencil value.
GLenum StencilOperation(uint32_t op) {
  switch (op) {
    case D3DSTENCILOP_ZERO:
      return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
      return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
      return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
      return GL_DECR;
    case D3DSTENCILOP_INVERT:
      return GL_INVERT;
    case D3DSTENCILOP_INCR:
      return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}

// WRAP and any unknown mode repeat. BORDER samples the border colour that ApplyTextures sets on
// the sampler.
GLenum AddressMode(uint32_t a) {
  switch (a) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
      return GL_MIRROR_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

// Float render and sampler states are stored as raw bits in a uint32; memcpy reinterprets those
// bits as a float, so bits 0x3F800000 read back as 1.0f.
float AsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof(f));
  return f;
}

// Row-major product for row vectors: p * out equals (p * a) * b. The result is built in a
// temporary before the copy, so out may be the same object as a or b.
void Multiply(const Matrix& a, const Matrix& b, Matrix& out) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  out = r;
}

// Copies in r, g, b, a order, the same order ColorToFloats writes, so both kinds of colour fill
// uniform arrays alike.
void CopyColorValue(const ColorValue& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// General 4 x 4 inverse by cofactors; false when the matrix is singular.
bool Invert(const Matrix& a, Matrix& out) {
  // The 16 floats are read as one flat array, m[row * 4 + col]. inv receives the adjugate, the
  // transposed cofactors.
  const float* m = &a.m[0][0];
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
  // Determinant by cofactor expansion along the first row. Only an exact zero is rejected; nearly
  // singular matrices still invert, to very large values.
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (det == 0.0f) return false;
  // Adjugate over determinant gives the inverse. out is written only on success, so a singular
  // input leaves out unchanged.
  for (int i = 0; i < 16; ++i) (&out.m[0][0])[i] = inv[i] / det;
  return true;
}

// The normals' matrix of a world-view matrix, as three vec4 rows: the inverse transpose of its
// upper 3 x 3, rows b x c, c x a, a x b over the determinant (0 when it is singular).
void NormalRows(const Matrix& worldView, float out[12]) {
  // Only the upper 3 x 3 is read. The translation row and the fourth column are ignored because
  // normals are directions.
  const float* a = worldView.m[0];
  const float* b = worldView.m[1];
  const float* c = worldView.m[2];
  auto cross = [](const float* p, const float* q, float* r) {
    r[0] = p[1] * q[2] - p[2] * q[1];
    r[1] = p[2] * q[0] - p[0] * q[2];
    r[2] = p[0] * q[1] - p[1] * q[0];
  };
  float rows[3][3];
  cross(b, c, rows[0]);
  cross(c, a, rows[1]);
  cross(a, b, rows[2]);
  // det = a . (b x c), the determinant of the 3 x 3. With identity rows each cross product equals
  // the matching row and det is 1, so out holds the identity rows, each padded with a 0.
  const float det = a[0] * rows[0][0] + a[1] * rows[0][1] + a[2] * rows[0][2];
  // A singular matrix yields all-zero rows instead of a division by zero.
  const float inv = det != 0.0f ? 1.0f / det : 0.0f;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out[i * 4 + j] = rows[i][j] * inv;
    // The fourth lane of each row is zeroed, which makes the 12 floats three whole vec4s.
    out[i * 4 + 3] = 0.0f;
  }
}

// Window-space winding that Direct3D calls clockwise, under the clip convention in use.
constexpr GLenum kScreenClockwise = GL_CW;

}  // namespace

// Sends to GL only the state groups marked in dirty_, then clears dirty_. Order matters.
// ApplyProgram may raise kDirtyObject, and that bit is tested afterwards in the same call, so new
// object uniforms go out before the draw. ApplyObjectUniforms also depends on objectProgram_ and
// objectBlend_, which ApplyProgram sets.
void Device::ApplyState() {
  const auto& rs = renderStates_;
  // stencilKnownTexture_ records a depth-stencil texture whose stencil contents are known. When
  // stencil is on and that texture is bound, the record is cleared, because this draw can change
  // the stencil.
  if (rs[D3DRS_STENCILENABLE] && depthStencil_ && depthStencil_->GlTexture() == stencilKnownTexture_)
    stencilKnownTexture_ = 0;  // the draw may write stencil
  // Changes to depth or stencil state also rebind the framebuffer, passing DepthStencilInUse(), so
  // the attachment can follow the current depth and stencil settings.
  if (dirty_ & (kDirtyFramebuffer | kDirtyDepth | kDirtyStencil)) BindFramebufferForDraw(DepthStencilInUse());
  if (dirty_ & kDirtyViewport) {
    // With the upper-left origin GL settles a pixel centre lying exactly on a horizontal edge the
    // other way round from Direct3D (which fills top edges, not bottom ones), so everything drawn
    // sits kTieShift pixel higher, which only such ties notice. The viewport moves rather than
    // the vertices: moved vertices on the top edge would leave the clip volume, and Mesa then
    // clips their draw instead of filling its rectangles.
    constexpr float kTieShift = 1.0f / 256.0f;
    // A vertex shader's positions are Direct3D's: its pixel centres lie half a pixel from GL's,
    // which the generated programs correct themselves.
    const float centre = vertexShader_ ? 0.5f : 0.0f;
    // Example: a viewport at X = 0, Y = 0 with no vertex shader gets its origin at (0, -1/256).
    // With a vertex shader it gets (0.5, 0.5 - 1/256).
    glViewportIndexedf(0, float(viewport_.X) + centre, float(viewport_.Y) + centre - kTieShift, float(viewport_.Width),
                       float(viewport_.Height));
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);
  }
  if (dirty_ & kDirtyBlend) {
    if (rs[D3DRS_ALPHABLENDENABLE]) {
      glEnable(GL_BLEND);
      // Destination alpha reads as 1 on a target whose alpha bytes are undefined.
      const bool noDestAlpha = UndefinedAlpha(renderTarget_);
      // Without destination alpha, Ad reads as 1. DESTALPHA therefore becomes ONE and INVDESTALPHA
      // becomes ZERO. SRCALPHASAT, min(As, 1 - Ad), also becomes ZERO because 1 - Ad is 0.
      auto factor = [noDestAlpha](uint32_t blend) {
        if (noDestAlpha && blend == D3DBLEND_DESTALPHA) return BlendFactor(D3DBLEND_ONE);
        if (noDestAlpha && (blend == D3DBLEND_INVDESTALPHA || blend == D3DBLEND_SRCALPHASAT))
          return BlendFactor(D3DBLEND_ZERO);
        return BlendFactor(blend);
      };
      GLenum src = factor(rs[D3DRS_SRCBLEND]), dst = factor(rs[D3DRS_DESTBLEND]);
      // The BOTH modes take both colour factors from SRCBLEND alone and override whatever
      // DESTBLEND holds.
      if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA) {
        src = GL_SRC_ALPHA;
        dst = GL_ONE_MINUS_SRC_ALPHA;
      } else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA) {
        src = GL_ONE_MINUS_SRC_ALPHA;
        dst = GL_SRC_ALPHA;
      }
      // Alpha factors pass through the same destination-alpha substitution. The BOTH override
      // above touches only the colour factors.
      if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
        glBlendFuncSeparate(src, dst, factor(rs[D3DRS_SRCBLENDALPHA]), factor(rs[D3DRS_DESTBLENDALPHA]));
        glBlendEquationSeparate(BlendEquation(rs[D3DRS_BLENDOP]), BlendEquation(rs[D3DRS_BLENDOPALPHA]));
      } else {
        glBlendFunc(src, dst);
        glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
      }
      float c[4];
      // D3DRS_BLENDFACTOR is ARGB, and ColorToFloats reorders it to RGBA: 0x80FF0000 gives (1, 0,
      // 0, about 0.502).
      ColorToFloats(rs[D3DRS_BLENDFACTOR], c);
      glBlendColor(c[0], c[1], c[2], c[3]);
    } else {
      glDisable(GL_BLEND);
    }
    // The colour mask is applied whether or not blending is on. It lives under kDirtyBlend, so a
    // change to COLORWRITEENABLE reaches GL only when that bit is set.
    const uint32_t mask = rs[D3DRS_COLORWRITEENABLE];
    glColorMask(
        mask & D3DCOLORWRITEENABLE_RED ? GL_TRUE : GL_FALSE, mask & D3DCOLORWRITEENABLE_GREEN ? GL_TRUE : GL_FALSE,
        mask & D3DCOLORWRITEENABLE_BLUE ? GL_TRUE : GL_FALSE, mask & D3DCOLORWRITEENABLE_ALPHA ? GL_TRUE : GL_FALSE);
  }
  if (dirty_ & kDirtyDepth) {
    // The depth test needs ZENABLE other than D3DZB_FALSE and a bound depth buffer. Other ZENABLE
    // values, such as D3DZB_USEW, count as enabled.
    if (rs[D3DRS_ZENABLE] != D3DZB_FALSE && depthStencil_) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    // The write mask is set even when the test is off. GL writes no depth while its depth test is
    // disabled.
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    // Direct3D adds bias + slope scale x the depth slope; GL's units are the smallest step of
    // the depth format.
    const float bias = AsFloat(rs[D3DRS_DEPTHBIAS]), slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    // Direct3D's bias is a fraction of the depth range, while GL's units are steps of the format.
    // The bias is multiplied by 2^16 - 1 for the 16-bit formats and by 2^24 - 1 otherwise: 0.0001
    // on a 24-bit buffer gives about 1678 units. The slope scale maps directly to GL's factor.
    if ((bias != 0.0f || slope != 0.0f) && depthStencil_) {
      const float steps = depthStencil_->GetFormat() == FMT_D16 || depthStencil_->GetFormat() == FMT_D16_LOCKABLE
                              ? 65535.0f
                              : 16777215.0f;
      glEnable(GL_POLYGON_OFFSET_FILL);
      glEnable(GL_POLYGON_OFFSET_LINE);
      glEnable(GL_POLYGON_OFFSET_POINT);
      glPolygonOffset(slope, bias * steps);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_POLYGON_OFFSET_LINE);
      glDisable(GL_POLYGON_OFFSET_POINT);
    }
  }
  if (dirty_ & kDirtyStencil) {
    // Stencil is tested only when the bound depth-stencil format is FMT_D24S8; any other depth
    // format turns the stencil test off.
    if (rs[D3DRS_STENCILENABLE] && depthStencil_ && depthStencil_->GetFormat() == FMT_D24S8) {
      glEnable(GL_STENCIL_TEST);
      // The reference is cut to 8 bits, the stencil width of D24S8.
      const GLint ref = GLint(rs[D3DRS_STENCILREF] & 0xFF);
      glStencilFuncSeparate(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), ref, rs[D3DRS_STENCILMASK]);
      glStencilOpSeparate(GL_FRONT, StencilOperation(rs[D3DRS_STENCILFAIL]), StencilOperation(rs[D3DRS_STENCILZFAIL]),
                          StencilOperation(rs[D3DRS_STENCILPASS]));
      // Without two-sided mode, back faces take the same function and ops as front faces; with it
      // they take the CCW_ states. Reference, read mask and write mask are shared by both faces.
      const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
      glStencilFuncSeparate(GL_BACK, CompareFunc(rs[twoSided ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref,
                            rs[D3DRS_STENCILMASK]);
      glStencilOpSeparate(GL_BACK, StencilOperation(rs[twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                          StencilOperation(rs[twoSided ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                          StencilOperation(rs[twoSided ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
      glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    } else {
      glDisable(GL_STENCIL_TEST);
    }
  }
  if (dirty_ & kDirtyRaster) {
    // Direct3D's front faces are clockwise on screen.
    glFrontFace(kScreenClockwise);
    switch (rs[D3DRS_CULLMODE]) {
      case D3DCULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
      case D3DCULL_CCW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
      default:
        glDisable(GL_CULL_FACE);
        break;
    }
    const uint32_t fill = rs[D3DRS_FILLMODE];
    // The fill mode applies to both faces; unknown values fill solid.
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT ? GL_POINT : fill == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
    if (rs[D3DRS_SCISSORTESTENABLE]) {
      glEnable(GL_SCISSOR_TEST);
      // Width and height are clamped at 0, so an inverted rectangle scissors away everything
      // instead of passing GL a negative size, which it rejects.
      glScissor(scissor_.left, scissor_.top, std::max(0, scissor_.right - scissor_.left),
                std::max(0, scissor_.bottom - scissor_.top));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
  }
  // ApplyProgram comes before the uniform steps because it may set kDirtyObject, which is tested
  // on the next line.
  if (dirty_ & kDirtyProgram) ApplyProgram();
  if (dirty_ & kDirtyObject) ApplyObjectUniforms();
  if (dirty_ & kDirtyUniforms) ApplyUniforms();
  if (dirty_ & kDirtyConstants) {
    // Binding points: 1 for vertex constants and 2 for pixel constants. ApplyUniforms uses 3 for
    // shader clip planes and 4 for the fixed-function block.
    UploadConstants(vertexConstants_, 1);
    UploadConstants(pixelConstants_, 2);
  }
  // Both bits lead to ApplyTextures, because it binds textures and also rewrites the parameters of
  // dirty samplers.
  if (dirty_ & (kDirtyTextures | kDirtySamplers)) ApplyTextures();
  // Bits raised during this call before their test have already been served by this point.
  dirty_ = 0;
}

// Collects into a FixedFunctionKey everything that shapes a program: layout, render states, stage
// states, enabled lights and blend setup. With shaders set, the key goes to ApplyShaderPipeline.
// Otherwise a program cached under that key is used, or one is built. Clip-distance and
// depth-clamp enables are also set here.
void Device::ApplyProgram() {
  const auto& rs = renderStates_;
  FixedFunctionKey k;
  const InputLayout& layout = CurrentLayout();
  k.pretransformed = layout.pretransformed;
  // The traits apply only to pre-transformed vertices, and affine additionally needs a program
  // that reads the vertex colour.
  k.whiteDiffuseRgb = k.pretransformed && programTraits_.whiteDiffuseRgb;
  k.opaqueDiffuse = k.pretransformed && programTraits_.opaqueDiffuse;
  k.affine = k.pretransformed && programTraits_.affine && ReadsVertexColour(k);
  k.hasNormal = layout.hasNormal;
  k.hasDiffuse = layout.hasDiffuse;
  k.hasSpecular = layout.hasSpecular;
  k.texCount = layout.texCount;
  std::memcpy(k.texSize, layout.texSize, sizeof k.texSize);
  k.flatShading = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  k.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
  // Only alpha functions 1 to 8 are kept; any other value counts as ALWAYS. With the alpha test
  // off, alphaFunc keeps its default.
  if (rs[D3DRS_ALPHATESTENABLE])
    k.alphaFunc = uint8_t(rs[D3DRS_ALPHAFUNC] >= 1 && rs[D3DRS_ALPHAFUNC] <= 8 ? rs[D3DRS_ALPHAFUNC] : D3DCMP_ALWAYS);
  k.lighting = rs[D3DRS_LIGHTING] != 0 && !k.pretransformed;
  if (k.lighting && rs[D3DRS_COLORVERTEX]) {
    // Material sources are cut to their low two bits. They are read only when lighting and
    // COLORVERTEX are both on; otherwise they keep their defaults.
    k.diffuseSource = uint8_t(rs[D3DRS_DIFFUSEMATERIALSOURCE] & 3);
    k.ambientSource = uint8_t(rs[D3DRS_AMBIENTMATERIALSOURCE] & 3);
    k.specularSource = uint8_t(rs[D3DRS_SPECULARMATERIALSOURCE] & 3);
    k.emissiveSource = uint8_t(rs[D3DRS_EMISSIVEMATERIALSOURCE] & 3);
  }
  if (k.lighting) {
    for (const auto& slot : lights_) {
      // Only the first kMaxActiveLights enabled lights go in, in lights_ order. ApplyUniforms
      // walks lights_ the same way, so light n of the key matches uniform light n.
      if (!slot.enabled || k.lightCount >= kMaxActiveLights) continue;
      k.lightTypes[k.lightCount++] = uint8_t(slot.light.Type);
    }
    k.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != 0;
    k.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
  }
  if (k.specularEnable) {
    // A specular colour that is black whatever the vertices: nothing to add per pixel. Lit, it
    // is the material's (or a vertex colour's) specular times the lights' sum; unlit, the
    // vertices' own.
    const bool fromVertex = (k.specularSource == D3DMCS_COLOR1 && k.hasDiffuse) ||
                            (k.specularSource == D3DMCS_COLOR2 && k.hasSpecular);
    // Lit specular is black when the material power is not positive, or when no vertex colour
    // supplies it and NoSpecularLight holds. Unlit specular is black when the layout has no
    // specular colour.
    const bool black = k.lighting ? material_.Power <= 0.0f || (!fromVertex && NoSpecularLight(material_))
                                  : !k.hasSpecular;
    if (black) k.specularEnable = 0;
  }
  // The low six bits select user clip planes 0 to 5.
  k.clipPlanes = uint8_t(rs[D3DRS_CLIPPLANEENABLE] & 0x3F);
  k.pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
  k.points = pointsDraw_;
  k.pointSprite = pointsDraw_ && rs[D3DRS_POINTSPRITEENABLE] != 0;
  k.hasPointSize = layout.hasPointSize;
  // Point size matters for point draws and also for polygons rendered in point fill mode.
  k.sizesPoints = pointsDraw_ || rs[D3DRS_FILLMODE] == D3DFILL_POINT;
  if (rs[D3DRS_FOGENABLE]) {
    k.fogEnable = 1;
    // Fog modes above D3DFOG_LINEAR are treated as 0, no fog of that kind.
    k.fogTableMode = uint8_t(rs[D3DRS_FOGTABLEMODE] <= D3DFOG_LINEAR ? rs[D3DRS_FOGTABLEMODE] : 0);
    k.fogVertexMode = uint8_t(rs[D3DRS_FOGVERTEXMODE] <= D3DFOG_LINEAR ? rs[D3DRS_FOGVERTEXMODE] : 0);
    k.rangeFog = rs[D3DRS_RANGEFOGENABLE] != 0;
  }
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    const auto& t = stageStates_[s];
    const uint32_t op = t[D3DTSS_COLOROP];
    // The stage loop stops at the first stage whose colour op is DISABLE or out of range. If stage
    // 1 is disabled, stage 2 stays at its defaults whatever it holds.
    if (op <= D3DTOP_DISABLE || op > D3DTOP_LERP) break;
    auto& st = k.stages[s];
    st.colorOp = uint8_t(op);
    // Each argument keeps its low six bits, here and for the other argument fields below.
    st.colorArg0 = uint8_t(t[D3DTSS_COLORARG0] & 0x3F);
    st.colorArg1 = uint8_t(t[D3DTSS_COLORARG1] & 0x3F);
    st.colorArg2 = uint8_t(t[D3DTSS_COLORARG2] & 0x3F);
    const uint32_t aop = t[D3DTSS_ALPHAOP];
    // An alpha op past LERP becomes DISABLE; the colour op was already checked above.
    st.alphaOp = uint8_t(aop <= D3DTOP_LERP ? aop : D3DTOP_DISABLE);
    st.alphaArg0 = uint8_t(t[D3DTSS_ALPHAARG0] & 0x3F);
    st.alphaArg1 = uint8_t(t[D3DTSS_ALPHAARG1] & 0x3F);
    st.alphaArg2 = uint8_t(t[D3DTSS_ALPHAARG2] & 0x3F);
    // TEXCOORDINDEX packs the coordinate set into the low 16 bits, clamped to 255 to fit a byte,
    // and the generation mode into the high 16. 0x00010002 gives texCoord 2 and texGen 1. Modes
    // above 4 become 0.
    st.texCoord = uint8_t(std::min<uint32_t>(t[D3DTSS_TEXCOORDINDEX] & 0xFFFF, 255));
    const uint32_t texGen = t[D3DTSS_TEXCOORDINDEX] >> 16;
    st.texGen = uint8_t(texGen <= 4 ? texGen : 0);
    const uint32_t flags = t[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low byte gives the transform's coordinate count, capped at 4. D3DTTFF_PROJECTED is read
    // separately.
    st.transformCount = uint8_t(std::min<uint32_t>(flags & 0xFF, 4));
    st.projected = (flags & D3DTTFF_PROJECTED) ? 1 : 0;
    st.volume = textures_[s] && textures_[s]->GetType() == D3DRTYPE_VOLUMETEXTURE;
    st.resultArg = uint8_t(t[D3DTSS_RESULTARG] & 0x3F);
    st.cube = textures_[s] && textures_[s]->GetType() == D3DRTYPE_CUBETEXTURE;
    st.linearFilter = BlendsTexels(samplerStates_[s]);
  }
  // Each enabled plane bit turns on its clip distance, except for pre-transformed vertices drawn
  // without a vertex shader.
  for (uint32_t i = 0; i < kMaxClipPlanes; ++i) {
    if ((k.clipPlanes >> i) & 1 && (!k.pretransformed || vertexShader_))
      glEnable(GL_CLIP_DISTANCE0 + i);
    else
      glDisable(GL_CLIP_DISTANCE0 + i);
  }
  // Vertex blending applies only to untransformed vertices without a vertex shader, and only when
  // the caps allow any blend matrices.
  const uint32_t blend = rs[D3DRS_VERTEXBLEND];
  if (!k.pretransformed && !vertexShader_ && caps_.MaxVertexBlendMatrices > 0 &&
      (blend == D3DVBF_0WEIGHTS || (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS))) {
    // One matrix by weight 1 is world matrix 0 unless indices pick another.
    const bool indexed = rs[D3DRS_INDEXEDVERTEXBLENDENABLE] != 0 && layout.hasBlendIndices &&
                         caps_.MaxVertexBlendMatrixIndex > 0;
    // A blend with n weights uses n + 1 matrices, the last weight being implied: D3DVBF_2WEIGHTS
    // uses three. D3DVBF_0WEIGHTS uses one.
    const uint8_t matrices = blend == D3DVBF_0WEIGHTS ? 1 : uint8_t(blend + 1);
    // A single non-indexed matrix is the plain world transform, so blendMatrices stays 0 and the
    // ordinary object uniforms are used.
    if (matrices > 1 || indexed) {
      k.blendMatrices = uint8_t(std::min<uint32_t>(matrices, caps_.MaxVertexBlendMatrices));
      k.blendIndexed = indexed;
      k.blendIndicesColour = indexed && layout.blendIndicesColour;
      // Weights read from the vertex are capped at one fewer than the matrices in use.
      k.blendWeightsIn = uint8_t(std::min<uint32_t>(layout.blendWeights, k.blendMatrices - 1u));
      // An indexed palette as long as the world matrices set, and one more, in steps of 16: Mesa
      // copies a program's whole uniform array for every draw that changes it. Indices past the
      // palette take its last matrix, one never set: the identity, as Direct3D has it.
      const uint32_t palette = std::min((worldMatricesSet_ + 16u) & ~15u, caps_.MaxVertexBlendMatrixIndex + 1u);
      k.blendLastIndex = uint8_t(indexed ? palette - 1u : k.blendMatrices - 1u);
      // Matrices are sent as three rows (affine) only while no transform is projective.
      k.blendAffine = projectiveTransforms_.none() ? 1 : 0;
    }
  }
  // A change in the blend layout changes what ApplyObjectUniforms sends, so it is redone in this
  // same ApplyState.
  if (k.blendMatrices != objectBlend_ || k.blendLastIndex != objectBlendLastIndex_ ||
      (k.blendAffine != 0) != objectBlendAffine_)
    dirty_ |= kDirtyObject;
  objectBlend_ = k.blendMatrices;
  objectBlendLastIndex_ = k.blendLastIndex;
  objectBlendAffine_ = k.blendAffine != 0;
  // Depth clamp is switched off for every program and switched back on below only for
  // pre-transformed fixed-function draws.
  glDisable(GL_DEPTH_CLAMP);
  if (vertexShader_ || pixelShader_) {
    ApplyShaderPipeline(k);
    return;
  }
  // Leaving a shader pipeline: it is unbound and currentProgram_ is reset, so the glUseProgram
  // below always runs.
  if (pipelineBound_) {
    glBindProgramPipeline(0);
    pipelineBound_ = false;
    currentProgram_ = 0;
  }
  // Programs are cached by the whole key; equal keys share one GL program.
  auto found = programs_->programs.find(k);
  GLuint program = 0;
  if (found != programs_->programs.end()) {
    program = found->second;
  } else {
    std::string log;
    program = BuildFixedFunctionProgram(k, &log);
    programs_->programs.emplace(k, program);  // a failure is remembered too, so it is not retried
    ++stats_.programsBuilt;
  }
  if (program != currentProgram_) glUseProgram(program);
  currentProgram_ = program;
  // Pre-transformed programs take no object transforms. Passing 0 makes ApplyObjectUniforms return
  // at once.
  SetObjectProgram(k.pretransformed ? 0 : program);
  // Pre-transformed vertices are not clipped by depth (2D drawing uses z outside 0..1).
  if (k.pretransformed) glEnable(GL_DEPTH_CLAMP);
}

void Device::SetObjectProgram(uint32_t program) {
  // Uniforms belong to their program: one taken into use gets the object's transforms anew.
  if (program != objectProgram_) dirty_ |= kDirtyObject;
  // Zero means no program takes object uniforms.
  objectProgram_ = program;
}

void Device::ApplyObjectUniforms() {
  if (!objectProgram_) return;  // pre-transformed vertices, or a program's own vertex shader
  // Transform slots: 0 view, 1 projection, 2-9 texture 0-7, 10-265 world matrices 0-255.
  if (objectBlend_) {
    ApplyBlendUniforms();
    return;
  }
  FixedFunctionObjectUniforms u;
  Matrix worldView, wvp;
  // Slot 10 is world matrix 0. With row vectors, a position goes through world, then view, then
  // projection.
  Multiply(transforms_[10], transforms_[0], worldView);
  Multiply(worldView, transforms_[1], wvp);
  std::memcpy(u.worldViewProj, wvp.m, sizeof(u.worldViewProj));
  // Lighting and fog work in view space.
  std::memcpy(u.worldView, worldView.m, sizeof(u.worldView));
  NormalRows(worldView, u.normalMatrix);
  // Sends the struct as sizeof(u) / 16 vec4s, starting at worldViewProj.
  glProgramUniform4fv(objectProgram_, kObjectUniformLocation, GLsizei(sizeof(u) / 16), u.worldViewProj);
}

void Device::ApplyBlendUniforms() {
  // Projection goes separately as four rows. The palette below holds world-view matrices only.
  glProgramUniform4fv(objectProgram_, kBlendProjectionLocation, 4, &transforms_[1].m[0][0]);
  // The whole palette (see ApplyProgram), or the first matrices for the non-indexed blend.
  const uint32_t count = objectBlendLastIndex_ + 1u;
  const size_t rows = objectBlendAffine_ ? kBlendAffineRowsPerMatrix : kBlendRowsPerMatrix;
  // blendRows_ is kept between calls, so resize reallocates only when the palette grows.
  blendRows_.resize(size_t(count) * rows * 4);
  for (uint32_t i = 0; i < count; ++i) {
    float* out = blendRows_.data() + size_t(i) * rows * 4;
    Matrix worldView;
    Multiply(transforms_[10 + i], transforms_[0], worldView);
    if (!objectBlendAffine_) {
      std::memcpy(out, worldView.m, 64);
      continue;
    }
    // The affine form stores the first three columns of world-view as rows and drops the fourth
    // column. Translation, held in m[3][0..2], lands in the fourth entry of each row, so a dot
    // product of each row with the position (w = 1) transforms it.
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 4; ++r) out[c * 4 + r] = worldView.m[r][c];
  }
  glProgramUniform4fv(objectProgram_, kBlendMatricesLocation, GLsizei(count * rows), blendRows_.data());
}

// Rebuilds the fixed-function block from a zeroed struct each time and writes it to binding 4.
// Shader clip planes go to binding 3.
void Device::ApplyUniforms() {
  FixedFunctionUniforms u{};
  // Width and height are clamped to 1 so the reciprocals below never divide by zero.
  const float w = float(std::max(1u, viewport_.Width)), h = float(std::max(1u, viewport_.Height));
  u.viewport[0] = float(viewport_.X);
  u.viewport[1] = float(viewport_.Y);
  u.viewport[2] = PixelToClipScale(viewport_.Width);
  u.viewport[3] = PixelToClipScale(viewport_.Height);
  u.depth[0] = viewport_.MinZ;
  // Reciprocal of the depth span: MinZ 0 and MaxZ 0.5 give 2. An empty or inverted span gives 0.
  u.depth[1] = viewport_.MaxZ > viewport_.MinZ ? 1.0f / (viewport_.MaxZ - viewport_.MinZ) : 0.0f;
  u.depth[2] = 1.0f / w;
  u.depth[3] = 1.0f / h;
  ColorToFloats(renderStates_[D3DRS_TEXTUREFACTOR], u.textureFactor);
  // ALPHAREF is taken from its low byte as an unnormalised value, 0 to 255.
  u.misc[0] = float(renderStates_[D3DRS_ALPHAREF] & 0xFF);
  CopyColorValue(material_.Diffuse, u.materialDiffuse);
  CopyColorValue(material_.Ambient, u.materialAmbient);
  CopyColorValue(material_.Specular, u.materialSpecular);
  CopyColorValue(material_.Emissive, u.materialEmissive);
  ColorToFloats(renderStates_[D3DRS_AMBIENT], u.ambient);

  // Lights and clip planes go to view space.
  const Matrix& view = transforms_[0];
  const float fogStart = AsFloat(renderStates_[D3DRS_FOGSTART]);
  float fogEnd = AsFloat(renderStates_[D3DRS_FOGEND]);
  // Equal fog start and end are moved apart by 1e-6 so the linear fog span is never zero.
  if (fogEnd == fogStart) fogEnd = fogStart + 1e-6f;
  u.fog[0] = fogStart;
  u.fog[1] = fogEnd;
  u.fog[2] = AsFloat(renderStates_[D3DRS_FOGDENSITY]);
  // With row vectors, output w receives z * m[2][3]. A nonzero m[2][3] marks a projection whose w
  // depends on depth.
  u.fog[3] = transforms_[1].m[2][3] != 0.0f ? 1.0f : 0.0f;
  ColorToFloats(renderStates_[D3DRS_FOGCOLOR], u.fogColor);
  u.materialPower[0] = material_.Power;
  uint32_t n = 0;
  // Same walk and limit as ApplyProgram's, so lights line up with the key's light types.
  for (const auto& slot : lights_) {
    if (!slot.enabled || n >= kMaxActiveLights) continue;
    const Light& l = slot.light;
    auto& d = u.lights[n++];
    CopyColorValue(l.Diffuse, d.diffuse);
    CopyColorValue(l.Specular, d.specular);
    CopyColorValue(l.Ambient, d.ambient);
    const float p[3] = {l.Position.x, l.Position.y, l.Position.z};
    const float dir[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
    for (int j = 0; j < 3; ++j) {
      // Positions go through the view matrix with w = 1, so translation applies. Directions use w
      // = 0, so only rotation and scale apply.
      d.position[j] = p[0] * view.m[0][j] + p[1] * view.m[1][j] + p[2] * view.m[2][j] + view.m[3][j];
      d.direction[j] = dir[0] * view.m[0][j] + dir[1] * view.m[1][j] + dir[2] * view.m[2][j];
    }
    d.position[3] = l.Range;
    d.direction[3] = l.Falloff;
    d.attenuation[0] = l.Attenuation0;
    d.attenuation[1] = l.Attenuation1;
    d.attenuation[2] = l.Attenuation2;
    // Cosines of half of the spot cone angles: a Theta of 1 radian stores cos 0.5, about 0.878.
    d.spot[0] = std::cos(l.Theta * 0.5f);
    d.spot[1] = std::cos(l.Phi * 0.5f);
  }
  // All eight texture matrices, slots 2 to 9, are copied whether or not their stages are in use.
  for (uint32_t i = 0; i < kMaxTextureStages; ++i) std::memcpy(u.textureMatrix[i], transforms_[2 + i].m, 64);
  if (vertexShader_) {
    // Planes are in clip space for vertex shaders, as in Direct3D.
    WriteUniforms(3, clipPlanes_.data(), kMaxClipPlanes * 16);
  } else {
    // A world-space plane q keeps p where p . q >= 0; in view space (p' = p V) that is
    // p' . (V^-1 q).
    Matrix inverse;
    // If the view matrix is singular, the clip planes stay zero from the zeroed struct.
    if (Invert(view, inverse)) {
      for (uint32_t i = 0; i < kMaxClipPlanes; ++i) {
        const auto& q = clipPlanes_[i];
        for (int r = 0; r < 4; ++r)
          u.clipPlanes[i][r] =
              inverse.m[r][0] * q[0] + inverse.m[r][1] * q[1] + inverse.m[r][2] * q[2] + inverse.m[r][3] * q[3];
      }
    }
  }
  u.pointParams[0] = AsFloat(renderStates_[D3DRS_POINTSIZE]);
  u.pointParams[1] = AsFloat(renderStates_[D3DRS_POINTSIZE_MIN]);
  // The maximum point size is also capped at the device's MaxPointSize.
  u.pointParams[2] = std::min(AsFloat(renderStates_[D3DRS_POINTSIZE_MAX]), caps_.MaxPointSize);
  u.pointParams[3] = float(viewport_.Height);
  u.pointScale[0] = AsFloat(renderStates_[D3DRS_POINTSCALE_A]);
  u.pointScale[1] = AsFloat(renderStates_[D3DRS_POINTSCALE_B]);
  u.pointScale[2] = AsFloat(renderStates_[D3DRS_POINTSCALE_C]);
  WriteUniforms(4, &u, sizeof(u));
}

// Keeps a copy of each block so PlaceUniforms can write it again when the ring moves on.
void Device::WriteUniforms(uint32_t binding, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uniformBlocks_[binding].assign(bytes, bytes + size);
  PlaceUniforms(binding);
}

void Device::PlaceUniforms(uint32_t binding) {
  const std::vector<uint8_t>& block = uniformBlocks_[binding];
  // The ring is split into kRingSegments equal segments, each tracked by a fence.
  const size_t segmentBytes = uniformRingSize_ / kRingSegments;
  // Rounds up to the alignment, which must be a power of two for this mask: position 300 with
  // alignment 256 becomes 512.
  size_t position = (uniformRingPos_ + uniformAlignment_ - 1) & ~(uniformAlignment_ - 1);
  // Taken when the block would cross the end of the current segment.
  if (position + block.size() > (size_t(uniformSegment_) + 1) * segmentBytes) {
    // As the vertex ring: doubled rather than waited for while GL still reads the next segment.
    if (NextSegmentBusy(uniformFences_, uniformSegment_) && uniformRingSize_ < kMaxUniformRingBytes &&
        ReplaceRing(uniformRing_, uniformRingPtr_, uniformRingSize_ * 2)) {
      DropFences(uniformFences_);
      uniformRingSize_ *= 2;
      uniformRingPos_ = 0;
      uniformSegment_ = 0;
      NoteRingBytes();
    } else {
      // Otherwise the ring moves to its next segment, and its position changes accordingly.
      NextRingSegment(uniformRingPos_, uniformSegment_, segmentBytes, uniformFences_);
    }
    // Blocks still bound stay readable: written again in the new segment (or ring).
    for (uint32_t other = 0; other < uniformBlocks_.size(); ++other)
      if (other != binding && !uniformBlocks_[other].empty()) PlaceUniforms(other);
    // Recomputed because the ring position moved, both for the switch above and for the other
    // blocks just written.
    position = (uniformRingPos_ + uniformAlignment_ - 1) & ~(uniformAlignment_ - 1);
  }
  std::memcpy(uniformRingPtr_ + position, block.data(), block.size());
  glBindBufferRange(GL_UNIFORM_BUFFER, binding, uniformRing_, GLintptr(position), GLsizeiptr(block.size()));
  // The next block starts after this one, before alignment.
  uniformRingPos_ = position + block.size();
}

// Binds a texture to every sampler unit and rewrites the GL parameters of samplers flagged in
// dirtySamplers_.
void Device::ApplyTextures() {
  for (uint32_t i = 0; i < kMaxSamplers; ++i) {
    // Units with no texture, or with one that has no GL name, sample whiteTexture_.
    GLuint name = whiteTexture_;
    if (BaseTexture* t = textures_[i]; t && t->glTexture_) {
      // Upload runs before binding so pending contents reach GL first.
      t->Upload();
      name = t->glTexture_;
    }
    if (boundTextures_[i] != name) {
      glBindTextureUnit(i, name);
      boundTextures_[i] = name;
    }
    // Sampler objects are bound to their units once; samplersBound_ skips this afterwards.
    if (!samplersBound_) glBindSampler(i, samplers_[i]);
    if (!(dirtySamplers_ & (1u << i))) continue;
    const auto& s = samplerStates_[i];
    const GLuint sampler = samplers_[i];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(s[D3DSAMP_ADDRESSU])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(s[D3DSAMP_ADDRESSV])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(AddressMode(s[D3DSAMP_ADDRESSW])));
    float border[4];
    ColorToFloats(s[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // Any filter at or above LINEAR, anisotropic included, is treated as linear.
    const bool magLinear = s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
    const bool minLinear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    GLenum minFilter;
    // Mip filter NONE samples no mip levels, POINT takes the nearest level, and anything else
    // blends between two levels.
    switch (s[D3DSAMP_MIPFILTER]) {
      case D3DTEXF_NONE:
        minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
        break;
      case D3DTEXF_POINT:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        break;
      default:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        break;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(s[D3DSAMP_MIPMAPLODBIAS]));
    // MAXMIPLEVEL names the most detailed level allowed, so it becomes GL's minimum LOD: a value
    // of 2 never samples levels 0 and 1.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(s[D3DSAMP_MAXMIPLEVEL]));
  }
  dirtySamplers_ = 0;
  samplersBound_ = true;
}

}  // namespace zarvo::gfx
