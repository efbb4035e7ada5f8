// Numbers and records of the Direct3D 9 interface, with the platform's published values, for
// the graphics stand-in (see device.h). Programs and stored files carry these numbers.
#pragma once

#include <cstdint>

#include "platform/gfx/formats.h"

struct SDL_Window;

namespace zarvo::gfx {

// Results. Failures are negative, as HRESULTs are.
using HRESULT = int32_t;
// MakeResult keeps the 32-bit pattern and reads it as signed, so any pattern with the top bit set
// becomes negative and Failed reports it; 0x8876086C (D3DERR_INVALIDCALL) is negative, while
// 0x0876086F has the top bit clear and stays positive.
constexpr HRESULT MakeResult(uint32_t v) { return static_cast<HRESULT>(v); }
constexpr HRESULT D3D_OK = 0;
// Its top bit is clear, so Succeeded is true and Failed false for this code even though it is not
// D3D_OK; a test written as == D3D_OK would treat it as an error.
constexpr HRESULT D3DOK_NOAUTOGEN = MakeResult(0x0876086Fu);
constexpr HRESULT D3DERR_WASSTILLDRAWING = MakeResult(0x8876021Cu);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeResult(0x8876017Cu);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MakeResult(0x88760827u);
constexpr HRESULT D3DERR_INVALIDDEVICE = MakeResult(0x88760865u);
constexpr HRESULT D3DERR_NOTFOUND = MakeResult(0x88760866u);
constexpr HRESULT D3DERR_MOREDATA = MakeResult(0x88760867u);
constexpr HRESULT D3DERR_DEVICELOST = MakeResult(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = MakeResult(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeResult(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = MakeResult(0x8876086Cu);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
// Only the sign is tested, so every non-negative value counts as success, not just D3D_OK.
constexpr bool Failed(HRESULT hr) { return hr < 0; }
constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

constexpr uint32_t D3D_SDK_VERSION = 32;
constexpr uint32_t D3DADAPTER_DEFAULT = 0;

// The enums here fix uint32_t as the underlying type, so their values fit the 32-bit fields and
// arguments that carry them unchanged.
enum DeviceType : uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3, D3DDEVTYPE_NULLREF = 4 };

// Behaviour flags of CreateDevice.
constexpr uint32_t D3DCREATE_FPU_PRESERVE = 0x02;
// Each flag is a separate bit, so several can be or'ed into one behaviour word, e.g.
// D3DCREATE_MULTITHREADED | D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x44.
constexpr uint32_t D3DCREATE_MULTITHREADED = 0x04;
constexpr uint32_t D3DCREATE_PUREDEVICE = 0x10;
constexpr uint32_t D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40;
constexpr uint32_t D3DCREATE_MIXED_VERTEXPROCESSING = 0x80;

enum SwapEffect : uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
constexpr uint32_t D3DPRESENT_INTERVAL_DEFAULT = 0;
constexpr uint32_t D3DPRESENT_INTERVAL_ONE = 1;
// This uses the top bit, apart from the small counts 0 and 1 above, so a check for it cannot be
// confused with an interval count.
constexpr uint32_t D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr uint32_t D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr uint32_t D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x2;
enum MultiSampleType : uint32_t { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_NONMASKABLE = 1 };
enum BackBufferType : uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };

enum Pool : uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };

// Usage bits are distinct powers of two and are or'ed into the Usage fields of SurfaceDesc,
// VolumeDesc and the buffer descs, e.g. D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP = 0x401.
constexpr uint32_t D3DUSAGE_RENDERTARGET = 0x1;
constexpr uint32_t D3DUSAGE_DEPTHSTENCIL = 0x2;
constexpr uint32_t D3DUSAGE_WRITEONLY = 0x8;
constexpr uint32_t D3DUSAGE_SOFTWAREPROCESSING = 0x10;
constexpr uint32_t D3DUSAGE_DONOTCLIP = 0x20;
constexpr uint32_t D3DUSAGE_POINTS = 0x40;
constexpr uint32_t D3DUSAGE_DYNAMIC = 0x200;
constexpr uint32_t D3DUSAGE_AUTOGENMIPMAP = 0x400;

// The Type fields of the desc records below default to the matching value here: SURFACE, VOLUME,
// VERTEXBUFFER and INDEXBUFFER.
enum ResourceType : uint32_t {
  D3DRTYPE_SURFACE = 1,
  D3DRTYPE_VOLUME = 2,
  D3DRTYPE_TEXTURE = 3,
  D3DRTYPE_VOLUMETEXTURE = 4,
  D3DRTYPE_CUBETEXTURE = 5,
  D3DRTYPE_VERTEXBUFFER = 6,
  D3DRTYPE_INDEXBUFFER = 7,
};

// Lock flags are separate bits and may be combined, e.g. D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK =
// 0x2800.
constexpr uint32_t D3DLOCK_READONLY = 0x10;
constexpr uint32_t D3DLOCK_NOSYSLOCK = 0x800;
constexpr uint32_t D3DLOCK_NOOVERWRITE = 0x1000;
constexpr uint32_t D3DLOCK_DISCARD = 0x2000;
constexpr uint32_t D3DLOCK_DONOTWAIT = 0x4000;
constexpr uint32_t D3DLOCK_NO_DIRTY_UPDATE = 0x8000;

// Bits select which buffers a clear touches; colour and depth together is D3DCLEAR_TARGET |
// D3DCLEAR_ZBUFFER = 0x3.
constexpr uint32_t D3DCLEAR_TARGET = 0x1;
constexpr uint32_t D3DCLEAR_ZBUFFER = 0x2;
constexpr uint32_t D3DCLEAR_STENCIL = 0x4;

enum TextureFilterType : uint32_t {
  D3DTEXF_NONE = 0,
  D3DTEXF_POINT = 1,
  D3DTEXF_LINEAR = 2,
  D3DTEXF_ANISOTROPIC = 3,
};

enum PrimitiveType : uint32_t {
  D3DPT_POINTLIST = 1,
  D3DPT_LINELIST = 2,
  D3DPT_LINESTRIP = 3,
  D3DPT_TRIANGLELIST = 4,
  D3DPT_TRIANGLESTRIP = 5,
  D3DPT_TRIANGLEFAN = 6,
};

// Render states.
enum RenderStateType : uint32_t {
  // The values are sparse indices, not a dense range: numbers with no name (1 to 6, 10 to 13 and
  // others) are skipped, yet they still fall inside kRenderStateCount.
  D3DRS_ZENABLE = 7,
  D3DRS_FILLMODE = 8,
  D3DRS_SHADEMODE = 9,
  D3DRS_ZWRITEENABLE = 14,
  D3DRS_ALPHATESTENABLE = 15,
  D3DRS_LASTPIXEL = 16,
  D3DRS_SRCBLEND = 19,
  D3DRS_DESTBLEND = 20,
  D3DRS_CULLMODE = 22,
  D3DRS_ZFUNC = 23,
  D3DRS_ALPHAREF = 24,
  D3DRS_ALPHAFUNC = 25,
  D3DRS_DITHERENABLE = 26,
  D3DRS_ALPHABLENDENABLE = 27,
  D3DRS_FOGENABLE = 28,
  D3DRS_SPECULARENABLE = 29,
  D3DRS_FOGCOLOR = 34,
  D3DRS_FOGTABLEMODE = 35,
  D3DRS_FOGSTART = 36,
  D3DRS_FOGEND = 37,
  D3DRS_FOGDENSITY = 38,
  D3DRS_RANGEFOGENABLE = 48,
  D3DRS_STENCILENABLE = 52,
  D3DRS_STENCILFAIL = 53,
  D3DRS_STENCILZFAIL = 54,
  D3DRS_STENCILPASS = 55,
  D3DRS_STENCILFUNC = 56,
  D3DRS_STENCILREF = 57,
  D3DRS_STENCILMASK = 58,
  D3DRS_STENCILWRITEMASK = 59,
  D3DRS_TEXTUREFACTOR = 60,
  // Only the ends of the first wrap range are named; the values 129 to 134 between them belong to
  // the same run of eight and carry no name here.
  D3DRS_WRAP0 = 128,
  D3DRS_WRAP7 = 135,
  D3DRS_CLIPPING = 136,
  D3DRS_LIGHTING = 137,
  D3DRS_AMBIENT = 139,
  D3DRS_FOGVERTEXMODE = 140,
  D3DRS_COLORVERTEX = 141,
  D3DRS_LOCALVIEWER = 142,
  D3DRS_NORMALIZENORMALS = 143,
  D3DRS_DIFFUSEMATERIALSOURCE = 145,
  D3DRS_SPECULARMATERIALSOURCE = 146,
  D3DRS_AMBIENTMATERIALSOURCE = 147,
  D3DRS_EMISSIVEMATERIALSOURCE = 148,
  D3DRS_VERTEXBLEND = 151,
  D3DRS_CLIPPLANEENABLE = 152,
  D3DRS_POINTSIZE = 154,
  D3DRS_POINTSIZE_MIN = 155,
  D3DRS_POINTSPRITEENABLE = 156,
  D3DRS_POINTSCALEENABLE = 157,
  D3DRS_POINTSCALE_A = 158,
  D3DRS_POINTSCALE_B = 159,
  D3DRS_POINTSCALE_C = 160,
  D3DRS_MULTISAMPLEANTIALIAS = 161,
  D3DRS_MULTISAMPLEMASK = 162,
  D3DRS_PATCHEDGESTYLE = 163,
  D3DRS_DEBUGMONITORTOKEN = 165,
  D3DRS_POINTSIZE_MAX = 166,
  D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
  D3DRS_COLORWRITEENABLE = 168,
  D3DRS_TWEENFACTOR = 170,
  D3DRS_BLENDOP = 171,
  D3DRS_POSITIONDEGREE = 172,
  D3DRS_NORMALDEGREE = 173,
  D3DRS_SCISSORTESTENABLE = 174,
  D3DRS_SLOPESCALEDEPTHBIAS = 175,
  D3DRS_ANTIALIASEDLINEENABLE = 176,
  D3DRS_MINTESSELLATIONLEVEL = 178,
  D3DRS_MAXTESSELLATIONLEVEL = 179,
  D3DRS_ADAPTIVETESS_X = 180,
  D3DRS_ADAPTIVETESS_Y = 181,
  D3DRS_ADAPTIVETESS_Z = 182,
  D3DRS_ADAPTIVETESS_W = 183,
  D3DRS_ENABLEADAPTIVETESSELLATION = 184,
  D3DRS_TWOSIDEDSTENCILMODE = 185,
  D3DRS_CCW_STENCILFAIL = 186,
  D3DRS_CCW_STENCILZFAIL = 187,
  D3DRS_CCW_STENCILPASS = 188,
  D3DRS_CCW_STENCILFUNC = 189,
  D3DRS_COLORWRITEENABLE1 = 190,
  D3DRS_COLORWRITEENABLE2 = 191,
  D3DRS_COLORWRITEENABLE3 = 192,
  D3DRS_BLENDFACTOR = 193,
  D3DRS_SRGBWRITEENABLE = 194,
  D3DRS_DEPTHBIAS = 195,
  // As with WRAP0 to WRAP7, only the ends are named; 199 to 204 lie between them.
  D3DRS_WRAP8 = 198,
  D3DRS_WRAP15 = 205,
  D3DRS_SEPARATEALPHABLENDENABLE = 206,
  D3DRS_SRCBLENDALPHA = 207,
  D3DRS_DESTBLENDALPHA = 208,
  D3DRS_BLENDOPALPHA = 209,
};
// This is one more than the largest value, D3DRS_BLENDOPALPHA = 209, so an array of
// kRenderStateCount entries can be indexed directly by any RenderStateType.
constexpr uint32_t kRenderStateCount = 210;

enum ZBufferType : uint32_t { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum FillMode : uint32_t { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum ShadeMode : uint32_t { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
enum Cull : uint32_t { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum CmpFunc : uint32_t {
  // The comparison functions start at 1, so a zeroed field holds none of them.
  D3DCMP_NEVER = 1,
  D3DCMP_LESS = 2,
  D3DCMP_EQUAL = 3,
  D3DCMP_LESSEQUAL = 4,
  D3DCMP_GREATER = 5,
  D3DCMP_NOTEQUAL = 6,
  D3DCMP_GREATEREQUAL = 7,
  D3DCMP_ALWAYS = 8,
};
enum Blend : uint32_t {
  D3DBLEND_ZERO = 1,
  D3DBLEND_ONE = 2,
  D3DBLEND_SRCCOLOR = 3,
  D3DBLEND_INVSRCCOLOR = 4,
  D3DBLEND_SRCALPHA = 5,
  D3DBLEND_INVSRCALPHA = 6,
  D3DBLEND_DESTALPHA = 7,
  D3DBLEND_INVDESTALPHA = 8,
  D3DBLEND_DESTCOLOR = 9,
  D3DBLEND_INVDESTCOLOR = 10,
  D3DBLEND_SRCALPHASAT = 11,
  D3DBLEND_BOTHSRCALPHA = 12,
  D3DBLEND_BOTHINVSRCALPHA = 13,
  D3DBLEND_BLENDFACTOR = 14,
  D3DBLEND_INVBLENDFACTOR = 15,
};
enum BlendOp : uint32_t {
  D3DBLENDOP_ADD = 1,
  D3DBLENDOP_SUBTRACT = 2,
  D3DBLENDOP_REVSUBTRACT = 3,
  D3DBLENDOP_MIN = 4,
  D3DBLENDOP_MAX = 5,
};
enum StencilOp : uint32_t {
  D3DSTENCILOP_KEEP = 1,
  D3DSTENCILOP_ZERO = 2,
  D3DSTENCILOP_REPLACE = 3,
  D3DSTENCILOP_INCRSAT = 4,
  D3DSTENCILOP_DECRSAT = 5,
  D3DSTENCILOP_INVERT = 6,
  D3DSTENCILOP_INCR = 7,
  D3DSTENCILOP_DECR = 8,
};
enum MaterialColorSource : uint32_t { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };
enum FogMode : uint32_t { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
// Channels are one bit each; writing all four is 1 | 2 | 4 | 8 = 0xF.
constexpr uint32_t D3DCOLORWRITEENABLE_RED = 1, D3DCOLORWRITEENABLE_GREEN = 2, D3DCOLORWRITEENABLE_BLUE = 4,
                   D3DCOLORWRITEENABLE_ALPHA = 8;

// Texture-stage states.
enum TextureStageStateType : uint32_t {
  // These values are also sparse, e.g. 12 to 21 have no name; kTextureStageStateCount sits one
  // past the largest, D3DTSS_CONSTANT = 32.
  D3DTSS_COLOROP = 1,
  D3DTSS_COLORARG1 = 2,
  D3DTSS_COLORARG2 = 3,
  D3DTSS_ALPHAOP = 4,
  D3DTSS_ALPHAARG1 = 5,
  D3DTSS_ALPHAARG2 = 6,
  D3DTSS_BUMPENVMAT00 = 7,
  D3DTSS_BUMPENVMAT01 = 8,
  D3DTSS_BUMPENVMAT10 = 9,
  D3DTSS_BUMPENVMAT11 = 10,
  D3DTSS_TEXCOORDINDEX = 11,
  D3DTSS_BUMPENVLSCALE = 22,
  D3DTSS_BUMPENVLOFFSET = 23,
  D3DTSS_TEXTURETRANSFORMFLAGS = 24,
  D3DTSS_COLORARG0 = 26,
  D3DTSS_ALPHAARG0 = 27,
  D3DTSS_RESULTARG = 28,
  D3DTSS_CONSTANT = 32,
};
constexpr uint32_t kTextureStageStateCount = 33;
// Eight texture stages and eight samplers: the per-stage and per-sampler state tables use these as
// their outer sizes.
constexpr uint32_t kMaxTextureStages = 8;
// The largest side of a volume texture: what every OpenGL 4.5 implementation offers.
constexpr uint32_t kMaxVolumeExtent = 2048;

enum TextureOp : uint32_t {
  // Operations run from 1 to 26 with no gaps, so 0 is not an operation.
  D3DTOP_DISABLE = 1,
  D3DTOP_SELECTARG1 = 2,
  D3DTOP_SELECTARG2 = 3,
  D3DTOP_MODULATE = 4,
  D3DTOP_MODULATE2X = 5,
  D3DTOP_MODULATE4X = 6,
  D3DTOP_ADD = 7,
  D3DTOP_ADDSIGNED = 8,
  D3DTOP_ADDSIGNED2X = 9,
  D3DTOP_SUBTRACT = 10,
  D3DTOP_ADDSMOOTH = 11,
  D3DTOP_BLENDDIFFUSEALPHA = 12,
  D3DTOP_BLENDTEXTUREALPHA = 13,
  D3DTOP_BLENDFACTORALPHA = 14,
  D3DTOP_BLENDTEXTUREALPHAPM = 15,
  D3DTOP_BLENDCURRENTALPHA = 16,
  D3DTOP_PREMODULATE = 17,
  D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
  D3DTOP_MODULATECOLOR_ADDALPHA = 19,
  D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
  D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
  D3DTOP_BUMPENVMAP = 22,
  D3DTOP_BUMPENVMAPLUMINANCE = 23,
  D3DTOP_DOTPRODUCT3 = 24,
  D3DTOP_MULTIPLYADD = 25,
  D3DTOP_LERP = 26,
};
// Texture arguments.
constexpr uint32_t D3DTA_SELECTMASK = 0x0F;
// The low four bits (D3DTA_SELECTMASK) pick the source and the 0x10 and 0x20 bits above them
// modify it, e.g. D3DTA_TEXTURE | D3DTA_COMPLEMENT = 0x12, and 0x12 & D3DTA_SELECTMASK gives back
// 0x02. D3DTA_DIFFUSE is 0, so an argument with no source bits selects it.
constexpr uint32_t D3DTA_DIFFUSE = 0x00;
constexpr uint32_t D3DTA_CURRENT = 0x01;
constexpr uint32_t D3DTA_TEXTURE = 0x02;
constexpr uint32_t D3DTA_TFACTOR = 0x03;
constexpr uint32_t D3DTA_SPECULAR = 0x04;
constexpr uint32_t D3DTA_TEMP = 0x05;
constexpr uint32_t D3DTA_CONSTANT = 0x06;
constexpr uint32_t D3DTA_COMPLEMENT = 0x10;
constexpr uint32_t D3DTA_ALPHAREPLICATE = 0x20;
// Texture transform flags (D3DTSS_TEXTURETRANSFORMFLAGS): how many of the transformed
// coordinates the stage uses, and whether it divides by the last one.
constexpr uint32_t D3DTTFF_DISABLE = 0;
// The counts use the low bits and D3DTTFF_PROJECTED is bit 8 above them, so three projected
// coordinates is D3DTTFF_COUNT3 | D3DTTFF_PROJECTED = 259.
constexpr uint32_t D3DTTFF_COUNT1 = 1, D3DTTFF_COUNT2 = 2, D3DTTFF_COUNT3 = 3, D3DTTFF_COUNT4 = 4;
constexpr uint32_t D3DTTFF_PROJECTED = 256;
// Texture coordinate generation, or'ed into D3DTSS_TEXCOORDINDEX above the set index.
constexpr uint32_t D3DTSS_TCI_PASSTHRU = 0x00000;
// The mode sits at bit 16 and up while the coordinate-set index stays in the low bits, e.g. set 1
// with camera-space normals is 0x10000 | 1 = 0x10001.
constexpr uint32_t D3DTSS_TCI_CAMERASPACENORMAL = 0x10000;
constexpr uint32_t D3DTSS_TCI_CAMERASPACEPOSITION = 0x20000;
constexpr uint32_t D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000;
constexpr uint32_t D3DTSS_TCI_SPHEREMAP = 0x40000;

// Sampler states.
enum SamplerStateType : uint32_t {
  // Sampler states run 1 to 13 without gaps; kSamplerStateCount = 14 is one past the last, so a
  // table indexed by the value leaves entry 0 unused.
  D3DSAMP_ADDRESSU = 1,
  D3DSAMP_ADDRESSV = 2,
  D3DSAMP_ADDRESSW = 3,
  D3DSAMP_BORDERCOLOR = 4,
  D3DSAMP_MAGFILTER = 5,
  D3DSAMP_MINFILTER = 6,
  D3DSAMP_MIPFILTER = 7,
  D3DSAMP_MIPMAPLODBIAS = 8,
  D3DSAMP_MAXMIPLEVEL = 9,
  D3DSAMP_MAXANISOTROPY = 10,
  D3DSAMP_SRGBTEXTURE = 11,
  D3DSAMP_ELEMENTINDEX = 12,
  D3DSAMP_DMAPOFFSET = 13,
};
constexpr uint32_t kSamplerStateCount = 14;
constexpr uint32_t kMaxSamplers = 8;
enum TextureAddress : uint32_t {
  D3DTADDRESS_WRAP = 1,
  D3DTADDRESS_MIRROR = 2,
  D3DTADDRESS_CLAMP = 3,
  D3DTADDRESS_BORDER = 4,
  D3DTADDRESS_MIRRORONCE = 5,
};

// Flexible vertex format bits.
constexpr uint32_t D3DFVF_RESERVED0 = 0x001;
// The mask covers bits 1 to 3 and bit 14, so fvf & D3DFVF_POSITION_MASK yields exactly one of the
// position constants below. Compare it with == rather than testing bits: D3DFVF_XYZB1 (0x6)
// contains the bit of D3DFVF_XYZRHW (0x4), and D3DFVF_XYZW (0x4002) contains that of D3DFVF_XYZ.
constexpr uint32_t D3DFVF_POSITION_MASK = 0x400E;
constexpr uint32_t D3DFVF_XYZ = 0x002;
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
constexpr uint32_t D3DFVF_XYZB1 = 0x006;
constexpr uint32_t D3DFVF_XYZB2 = 0x008;
constexpr uint32_t D3DFVF_XYZB3 = 0x00A;
constexpr uint32_t D3DFVF_XYZB4 = 0x00C;
constexpr uint32_t D3DFVF_XYZB5 = 0x00E;
constexpr uint32_t D3DFVF_XYZW = 0x4002;
constexpr uint32_t D3DFVF_NORMAL = 0x010;
constexpr uint32_t D3DFVF_PSIZE = 0x020;
constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr uint32_t D3DFVF_SPECULAR = 0x080;
// The coordinate-set count is (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, e.g.
// D3DFVF_TEX2 = 0x200 gives 2.
constexpr uint32_t D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr uint32_t D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr uint32_t D3DFVF_TEX0 = 0x000;
constexpr uint32_t D3DFVF_TEX1 = 0x100;
constexpr uint32_t D3DFVF_TEX2 = 0x200;
constexpr uint32_t D3DFVF_TEX3 = 0x300;
constexpr uint32_t D3DFVF_TEX4 = 0x400;
constexpr uint32_t D3DFVF_TEX5 = 0x500;
constexpr uint32_t D3DFVF_TEX6 = 0x600;
constexpr uint32_t D3DFVF_TEX7 = 0x700;
constexpr uint32_t D3DFVF_TEX8 = 0x800;
constexpr uint32_t D3DFVF_LASTBETA_UBYTE4 = 0x1000;
constexpr uint32_t D3DFVF_LASTBETA_D3DCOLOR = 0x8000;
// Coordinate-set sizes: 2 bits per set from bit 16 (0: 2 floats, 1: 3, 2: 4, 3: 1).
constexpr uint32_t D3DFVF_TEXTUREFORMAT2 = 0, D3DFVF_TEXTUREFORMAT1 = 3, D3DFVF_TEXTUREFORMAT3 = 1,
                   D3DFVF_TEXTUREFORMAT4 = 2;
// The size code is shifted to bits 16 + 2 * set, e.g. D3DFVF_TEXCOORDSIZE1(0) = 3 << 16 = 0x30000
// and D3DFVF_TEXCOORDSIZE3(1) = 1 << 18 = 0x40000.
constexpr uint32_t D3DFVF_TEXCOORDSIZE1(int set) { return D3DFVF_TEXTUREFORMAT1 << (set * 2 + 16); }
// Two floats has code 0, so this returns 0 for any set: a set whose two bits are clear reads as
// two floats.
constexpr uint32_t D3DFVF_TEXCOORDSIZE2(int) { return D3DFVF_TEXTUREFORMAT2; }
constexpr uint32_t D3DFVF_TEXCOORDSIZE3(int set) { return D3DFVF_TEXTUREFORMAT3 << (set * 2 + 16); }
constexpr uint32_t D3DFVF_TEXCOORDSIZE4(int set) { return D3DFVF_TEXTUREFORMAT4 << (set * 2 + 16); }

// Vertex declarations.
enum DeclType : uint8_t {
  // The declaration enums use uint8_t, so their values fit the one-byte fields of VertexElement.
  D3DDECLTYPE_FLOAT1 = 0,
  D3DDECLTYPE_FLOAT2 = 1,
  D3DDECLTYPE_FLOAT3 = 2,
  D3DDECLTYPE_FLOAT4 = 3,
  D3DDECLTYPE_D3DCOLOR = 4,
  D3DDECLTYPE_UBYTE4 = 5,
  D3DDECLTYPE_SHORT2 = 6,
  D3DDECLTYPE_SHORT4 = 7,
  D3DDECLTYPE_UBYTE4N = 8,
  D3DDECLTYPE_SHORT2N = 9,
  D3DDECLTYPE_SHORT4N = 10,
  D3DDECLTYPE_USHORT2N = 11,
  D3DDECLTYPE_USHORT4N = 12,
  D3DDECLTYPE_UDEC3 = 13,
  D3DDECLTYPE_DEC3N = 14,
  D3DDECLTYPE_FLOAT16_2 = 15,
  D3DDECLTYPE_FLOAT16_4 = 16,
  D3DDECLTYPE_UNUSED = 17,
};
enum DeclMethod : uint8_t {
  D3DDECLMETHOD_DEFAULT = 0,
  D3DDECLMETHOD_PARTIALU = 1,
  D3DDECLMETHOD_PARTIALV = 2,
  D3DDECLMETHOD_CROSSUV = 3,
  D3DDECLMETHOD_UV = 4,
  D3DDECLMETHOD_LOOKUP = 5,
  D3DDECLMETHOD_LOOKUPPRESAMPLED = 6,
};
enum DeclUsage : uint8_t {
  D3DDECLUSAGE_POSITION = 0,
  D3DDECLUSAGE_BLENDWEIGHT = 1,
  D3DDECLUSAGE_BLENDINDICES = 2,
  D3DDECLUSAGE_NORMAL = 3,
  D3DDECLUSAGE_PSIZE = 4,
  D3DDECLUSAGE_TEXCOORD = 5,
  D3DDECLUSAGE_TANGENT = 6,
  D3DDECLUSAGE_BINORMAL = 7,
  D3DDECLUSAGE_TESSFACTOR = 8,
  D3DDECLUSAGE_POSITIONT = 9,
  D3DDECLUSAGE_COLOR = 10,
  D3DDECLUSAGE_FOG = 11,
  D3DDECLUSAGE_DEPTH = 12,
  D3DDECLUSAGE_SAMPLE = 13,
};
// One element of a declaration, 8 bytes as Direct3D lays it out; a list ends with
// D3DDECL_END().
struct VertexElement {
  // Fields are 2 + 2 + 1 + 1 + 1 + 1 bytes with nothing to pad, giving the 8-byte layout; Type,
  // Method and Usage hold DeclType, DeclMethod and DeclUsage values.
  uint16_t Stream = 0;
  uint16_t Offset = 0;
  uint8_t Type = D3DDECLTYPE_FLOAT3;
  uint8_t Method = D3DDECLMETHOD_DEFAULT;
  uint8_t Usage = D3DDECLUSAGE_POSITION;
  uint8_t UsageIndex = 0;
};
// The end marker has Stream 0xFF and Type D3DDECLTYPE_UNUSED, with every other field 0; a scan
// over a declaration stops when it meets it.
constexpr VertexElement D3DDECL_END() { return VertexElement{0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}; }
constexpr uint32_t MAXD3DDECLLENGTH = 64;
constexpr uint32_t kMaxStreams = 4;

// User clip planes.
constexpr uint32_t kMaxClipPlanes = 6;
// Plane i is bit 1 << i, so enabling all kMaxClipPlanes = 6 planes is 0x3F.
constexpr uint32_t D3DCLIPPLANE0 = 1, D3DCLIPPLANE1 = 2, D3DCLIPPLANE2 = 4, D3DCLIPPLANE3 = 8,
                   D3DCLIPPLANE4 = 16, D3DCLIPPLANE5 = 32;

enum TransformStateType : uint32_t {
  // Texture transforms follow from D3DTS_TEXTURE0 = 16, so stage n is 16 + n and stage 7 gives
  // D3DTS_TEXTURE7 = 23.
  D3DTS_VIEW = 2,
  D3DTS_PROJECTION = 3,
  D3DTS_TEXTURE0 = 16,
  D3DTS_TEXTURE7 = 23,
  D3DTS_WORLD = 256,
  D3DTS_WORLD1 = 257,
  D3DTS_WORLD2 = 258,
  D3DTS_WORLD3 = 259,
};
// World matrices start at 256: D3DTS_WORLD is D3DTS_WORLDMATRIX(0) and D3DTS_WORLD3 is
// D3DTS_WORLDMATRIX(3) = 259. With kMaxWorldMatrices = 256, indices 0 to 255 map to 256 to 511.
constexpr uint32_t D3DTS_WORLDMATRIX(uint32_t index) { return index + 256; }
constexpr uint32_t kMaxWorldMatrices = 256;

// D3DRS_VERTEXBLEND values: the number of weights each vertex carries (one matrix more is
// blended, its weight the rest to 1), or one matrix with weight 1.
enum VertexBlendFlags : uint32_t {
  // The weight counts 1 to 3 are plain numbers, while D3DVBF_TWEENING (255) and D3DVBF_0WEIGHTS
  // (256) lie well above them.
  D3DVBF_DISABLE = 0,
  D3DVBF_1WEIGHTS = 1,
  D3DVBF_2WEIGHTS = 2,
  D3DVBF_3WEIGHTS = 3,
  D3DVBF_TWEENING = 255,
  D3DVBF_0WEIGHTS = 256,
};

enum StateBlockType : uint32_t { D3DSBT_ALL = 1, D3DSBT_PIXELSTATE = 2, D3DSBT_VERTEXSTATE = 3 };

// Caps bits this device reports.
constexpr uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
// Caps bits are or'ed into the matching DeviceCaps fields; a capability counts as reported only
// when its bit is set.
constexpr uint32_t D3DDEVCAPS_HWRASTERIZATION = 0x00080000;
constexpr uint32_t D3DDEVCAPS_DRAWPRIMITIVES2EX = 0x00008000;
constexpr uint32_t D3DPTEXTURECAPS_ALPHA = 0x4;
constexpr uint32_t D3DPTEXTURECAPS_MIPMAP = 0x4000;
constexpr uint32_t D3DPTFILTERCAPS_MINFPOINT = 0x100, D3DPTFILTERCAPS_MINFLINEAR = 0x200,
                   D3DPTFILTERCAPS_MIPFPOINT = 0x10000, D3DPTFILTERCAPS_MIPFLINEAR = 0x20000,
                   D3DPTFILTERCAPS_MAGFPOINT = 0x1000000, D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000;
constexpr uint32_t D3DPTADDRESSCAPS_WRAP = 1, D3DPTADDRESSCAPS_MIRROR = 2, D3DPTADDRESSCAPS_CLAMP = 4,
                   D3DPTADDRESSCAPS_BORDER = 8, D3DPTADDRESSCAPS_INDEPENDENTUV = 0x10,
                   D3DPTADDRESSCAPS_MIRRORONCE = 0x20;
constexpr uint32_t D3DPTEXTURECAPS_PROJECTED = 0x400, D3DPTEXTURECAPS_CUBEMAP = 0x800,
                   D3DPTEXTURECAPS_VOLUMEMAP = 0x2000, D3DPTEXTURECAPS_MIPVOLUMEMAP = 0x8000,
                   D3DPTEXTURECAPS_MIPCUBEMAP = 0x10000;
constexpr uint32_t D3DPRASTERCAPS_DEPTHBIAS = 0x04000000, D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS = 0x02000000,
                   D3DPRASTERCAPS_SCISSORTEST = 0x01000000, D3DPRASTERCAPS_ZTEST = 0x10,
                   D3DPRASTERCAPS_FOGVERTEX = 0x80, D3DPRASTERCAPS_FOGTABLE = 0x100;
constexpr uint32_t D3DVTXPCAPS_TEXGEN = 0x1, D3DVTXPCAPS_MATERIALSOURCE7 = 0x2,
                   D3DVTXPCAPS_DIRECTIONALLIGHTS = 0x8, D3DVTXPCAPS_POSITIONALLIGHTS = 0x10,
                   D3DVTXPCAPS_LOCALVIEWER = 0x20, D3DVTXPCAPS_TEXGEN_SPHEREMAP = 0x100;
constexpr uint32_t D3DFVFCAPS_PSIZE = 0x00100000;
constexpr uint32_t D3DPMISCCAPS_CULLNONE = 0x10, D3DPMISCCAPS_CULLCW = 0x20, D3DPMISCCAPS_CULLCCW = 0x40,
                   D3DPMISCCAPS_CLIPPLANESCALEDPOINTS = 0x100, D3DPMISCCAPS_CLIPTLVERTS = 0x200;
constexpr uint32_t D3DDTCAPS_UBYTE4 = 0x1, D3DDTCAPS_UBYTE4N = 0x2, D3DDTCAPS_SHORT2N = 0x4,
                   D3DDTCAPS_SHORT4N = 0x8, D3DDTCAPS_USHORT2N = 0x10, D3DDTCAPS_USHORT4N = 0x20,
                   D3DDTCAPS_UDEC3 = 0x40, D3DDTCAPS_DEC3N = 0x80, D3DDTCAPS_FLOAT16_2 = 0x100,
                   D3DDTCAPS_FLOAT16_4 = 0x200;
// Shader versions as the caps report them.
constexpr uint32_t D3DVS_VERSION(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
// The major version sits in bits 8 to 15 and the minor in the low byte, above a fixed top half
// (0xFFFF for pixel shaders, 0xFFFE for vertex), e.g. D3DPS_VERSION(2, 0) = 0xFFFF0200. Within one
// kind, a higher version compares greater: D3DPS_VERSION(3, 0) > D3DPS_VERSION(2, 0).
constexpr uint32_t D3DPS_VERSION(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }
constexpr uint32_t D3DCAPS2_FULLSCREENGAMMA = 0x20000;
constexpr uint32_t D3DCAPS2_CANAUTOGENMIPMAP = 0x40000000;

// 32-bit ARGB colour.
using Color = uint32_t;

struct Rect {
  // The edges are signed, unlike Box's unsigned ones, so a rectangle can reach past the left or
  // top edge.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Point {
  int32_t x = 0, y = 0;
};

struct Viewport {
  // MinZ and MaxZ default to 0 and 1, the full depth range; the origin and size default to zero.
  uint32_t X = 0, Y = 0, Width = 0, Height = 0;
  float MinZ = 0.0f, MaxZ = 1.0f;
};

// Row-major, row vectors (v * M), as Direct3D keeps matrices.
struct Matrix {
  // Defaults to identity. Because points are row vectors multiplied on the left, a translation
  // sits in the fourth row, m[3][0..2].
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct ColorValue {
  // Components are floats, all zero by default, alpha included.
  float r = 0, g = 0, b = 0, a = 0;
};
struct Material {
  ColorValue Diffuse, Ambient, Specular, Emissive;
  float Power = 0;
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
};

enum LightType : uint32_t { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };
struct Light {
  // A default light is directional, with zero colours, range and attenuation.
  LightType Type = D3DLIGHT_DIRECTIONAL;
  ColorValue Diffuse, Specular, Ambient;
  Vector3 Position, Direction;
  float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
};
constexpr uint32_t kMaxActiveLights = 8;

struct DisplayMode {
  uint32_t Width = 0, Height = 0, RefreshRate = 0;
  gfx::Format Format = FMT_UNKNOWN;
};

struct AdapterIdentifier {
  // The name arrays are zero-filled, so one left unwritten reads as an empty string.
  char Driver[512] = {};
  char Description[512] = {};
  char DeviceName[32] = {};
  int64_t DriverVersion = 0;
  uint32_t VendorId = 0, DeviceId = 0, SubSysId = 0, Revision = 0;
  uint8_t DeviceIdentifier[16] = {};
  uint32_t WHQLLevel = 0;
};

struct PresentParameters {
  uint32_t BackBufferWidth = 0;
  uint32_t BackBufferHeight = 0;
  Format BackBufferFormat = FMT_UNKNOWN;
  uint32_t BackBufferCount = 0;
  gfx::MultiSampleType MultiSampleType = D3DMULTISAMPLE_NONE;
  uint32_t MultiSampleQuality = 0;
  gfx::SwapEffect SwapEffect = D3DSWAPEFFECT_DISCARD;
  SDL_Window* hDeviceWindow = nullptr;
  // Windowed and EnableAutoDepthStencil are 32-bit ints used as true or false; the default is
  // windowed with no automatic depth buffer.
  int32_t Windowed = 1;
  int32_t EnableAutoDepthStencil = 0;
  Format AutoDepthStencilFormat = FMT_UNKNOWN;
  uint32_t Flags = 0;
  uint32_t FullScreen_RefreshRateInHz = 0;
  uint32_t PresentationInterval = 0;
};

struct SurfaceDesc {
  gfx::Format Format = FMT_UNKNOWN;
  gfx::ResourceType Type = D3DRTYPE_SURFACE;
  uint32_t Usage = 0;
  gfx::Pool Pool = D3DPOOL_DEFAULT;
  gfx::MultiSampleType MultiSampleType = D3DMULTISAMPLE_NONE;
  uint32_t MultiSampleQuality = 0;
  uint32_t Width = 0, Height = 0;
};

struct LockedRect {
  // Pitch is the signed byte step from one row to the next, so pixel (x, y) starts at pBits + y *
  // Pitch + x * bytes per pixel.
  int32_t Pitch = 0;
  void* pBits = nullptr;
};

// One level of a volume texture.
struct VolumeDesc {
  gfx::Format Format = FMT_UNKNOWN;
  gfx::ResourceType Type = D3DRTYPE_VOLUME;
  uint32_t Usage = 0;
  gfx::Pool Pool = D3DPOOL_DEFAULT;
  uint32_t Width = 0, Height = 0, Depth = 0;
};

// A box of texels: [Left, Right) x [Top, Bottom) x [Front, Back).
struct Box {
  // Example: Box{0, 0, 4, 4, 0, 1} covers 4 x 4 x 1 = 16 texels.
  uint32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Front = 0, Back = 0;
};

// A locked box: rows RowPitch bytes apart, slices SlicePitch bytes apart.
struct LockedBox {
  // Texel (x, y, z) starts at pBits + z * SlicePitch + y * RowPitch + x * bytes per texel.
  int32_t RowPitch = 0;
  int32_t SlicePitch = 0;
  void* pBits = nullptr;
};

struct VertexBufferDesc {
  gfx::Format Format = FMT_UNKNOWN;  // always FMT_VERTEXDATA in Direct3D; unknown here
  gfx::ResourceType Type = D3DRTYPE_VERTEXBUFFER;
  uint32_t Usage = 0;
  gfx::Pool Pool = D3DPOOL_DEFAULT;
  uint32_t Size = 0;
  // FVF holds the vertex-format bits defined above.
  uint32_t FVF = 0;
};

struct IndexBufferDesc {
  // Defaults to 16-bit indices, with Size counted in bytes of the buffer.
  gfx::Format Format = FMT_INDEX16;
  gfx::ResourceType Type = D3DRTYPE_INDEXBUFFER;
  uint32_t Usage = 0;
  gfx::Pool Pool = D3DPOOL_DEFAULT;
  uint32_t Size = 0;
};

struct GammaRamp {
  // Each channel has 256 entries of 16 bits, so a ramp is 3 * 256 * 2 = 1536 bytes.
  uint16_t red[256] = {};
  uint16_t green[256] = {};
  uint16_t blue[256] = {};
};

// The part of the device capabilities record the engine reads; field names as Direct3D's.
struct DeviceCaps {
  // Every field defaults to zero, so a caps bit or limit left unfilled reads as not supported.
  gfx::DeviceType DeviceType = D3DDEVTYPE_HAL;
  uint32_t AdapterOrdinal = 0;
  uint32_t Caps = 0, Caps2 = 0, Caps3 = 0;
  uint32_t PresentationIntervals = 0;
  uint32_t CursorCaps = 0;
  uint32_t DevCaps = 0;
  uint32_t PrimitiveMiscCaps = 0, RasterCaps = 0, ZCmpCaps = 0, SrcBlendCaps = 0, DestBlendCaps = 0,
           AlphaCmpCaps = 0, ShadeCaps = 0, TextureCaps = 0, TextureFilterCaps = 0,
           CubeTextureFilterCaps = 0, VolumeTextureFilterCaps = 0, TextureAddressCaps = 0,
           VolumeTextureAddressCaps = 0, LineCaps = 0;
  uint32_t MaxTextureWidth = 0, MaxTextureHeight = 0, MaxVolumeExtent = 0, MaxTextureRepeat = 0,
           MaxTextureAspectRatio = 0, MaxAnisotropy = 0;
  float MaxVertexW = 0;
  float GuardBandLeft = 0, GuardBandTop = 0, GuardBandRight = 0, GuardBandBottom = 0;
  float ExtentsAdjust = 0;
  uint32_t StencilCaps = 0, FVFCaps = 0, TextureOpCaps = 0;
  uint32_t MaxTextureBlendStages = 0, MaxSimultaneousTextures = 0;
  uint32_t VertexProcessingCaps = 0, MaxActiveLights = 0, MaxUserClipPlanes = 0, MaxVertexBlendMatrices = 0,
           MaxVertexBlendMatrixIndex = 0;
  float MaxPointSize = 0;
  uint32_t MaxPrimitiveCount = 0, MaxVertexIndex = 0, MaxStreams = 0, MaxStreamStride = 0;
  uint32_t VertexShaderVersion = 0, MaxVertexShaderConst = 0, PixelShaderVersion = 0;
  float PixelShader1xMaxValue = 0;
  uint32_t DevCaps2 = 0;
  uint32_t NumSimultaneousRTs = 0;
  uint32_t DeclTypes = 0;
};

}  // namespace zarvo::gfx
