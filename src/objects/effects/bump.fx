// Bump mapping (SetBumpMapping): the object's texture (stage 0) lit by light 0 through a normal
// map (stage 1). The normal map holds tangent-space normals as colours (0..255 for -1..1): red
// along the direction in which u grows, green along v, blue out of the surface. The meshes
// carry tangents and binormals (texture sets 1 and 2).
float4x4 WorldViewProjection : WORLDVIEWPROJECTION;
float4x4 World : WORLD;
float4 LightDirection < string UIDirectional = "Light direction"; > = {0, -1, 0, 0};

texture BaseTexture;
texture BumpTexture;

sampler2D BaseSampler = sampler_state { Texture = <BaseTexture>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; };
sampler2D BumpSampler = sampler_state { Texture = <BumpTexture>; MinFilter = Linear; MagFilter = Linear; MipFilter = Linear; };

struct BumpVertex {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float3 tangent : TEXCOORD1;
  float3 binormal : TEXCOORD2;
  float3 normal : TEXCOORD3;
};

BumpVertex BumpVS(float4 position : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0,
                  float3 tangent : TANGENT, float3 binormal : BINORMAL) {
  BumpVertex o;
  o.position = mul(position, WorldViewProjection);
  o.uv = uv;
  o.tangent = mul(tangent, (float3x3)World);
  o.binormal = mul(binormal, (float3x3)World);
  o.normal = mul(normal, (float3x3)World);
  return o;
}

float4 BumpPS(float2 uv : TEXCOORD0, float3 tangent : TEXCOORD1, float3 binormal : TEXCOORD2,
              float3 normal : TEXCOORD3) : COLOR {
  float3 t = tex2D(BumpSampler, uv).rgb * 2.0 - 1.0;
  float3 n = normalize(t.x * normalize(tangent) + t.y * normalize(binormal) + t.z * normalize(normal));
  float lit = saturate(dot(n, -normalize(LightDirection.xyz)));
  float4 base = tex2D(BaseSampler, uv);
  return float4(base.rgb * lit, base.a);
}

technique Bump {
  pass Light {
    VertexShader = compile vs_2_0 BumpVS();
    PixelShader = compile ps_2_0 BumpPS();
  }
}
