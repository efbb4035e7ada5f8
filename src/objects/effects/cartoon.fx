// Cartoon shading (SetCartoonShading): how directly light 0 falls on a pixel picks a band of
// the shade texture (stage 0: a row of colours, dark on the left, bright on the right), and how
// directly the surface faces the viewer picks a texel of the edge texture (stage 1: its left
// texels draw the outline). Both are multiplied with the vertex colour.
float4x4 WorldViewProjection : WORLDVIEWPROJECTION;
float4x4 World : WORLD;
float4 LightDirection < string UIDirectional = "Light direction"; > = {0, -1, 0, 0};
float4 EyePosition : CAMERAPOSITION;

texture ShadeTexture;
texture EdgeTexture;

sampler2D ShadeSampler = sampler_state {
  Texture = <ShadeTexture>;
  MinFilter = Point; MagFilter = Point; MipFilter = None;
  AddressU = Clamp; AddressV = Clamp;
};
sampler2D EdgeSampler = sampler_state {
  Texture = <EdgeTexture>;
  MinFilter = Point; MagFilter = Point; MipFilter = None;
  AddressU = Clamp; AddressV = Clamp;
};

struct CartoonVertex {
  float4 position : POSITION;
  float4 colour : COLOR0;
  float3 normal : TEXCOORD0;
  float3 toEye : TEXCOORD1;
};

CartoonVertex CartoonVS(float4 position : POSITION, float3 normal : NORMAL, float4 colour : COLOR0) {
  CartoonVertex o;
  o.position = mul(position, WorldViewProjection);
  float4 world = mul(position, World);
  o.normal = mul(normal, (float3x3)World);
  o.toEye = EyePosition.xyz - world.xyz;
  o.colour = colour;
  return o;
}

float4 CartoonPS(float4 colour : COLOR0, float3 normal : TEXCOORD0, float3 toEye : TEXCOORD1) : COLOR {
  float3 n = normalize(normal);
  float lit = saturate(dot(n, -normalize(LightDirection.xyz)));
  float facing = saturate(dot(n, normalize(toEye)));
  // Texel centres: a band holds lit values from its left edge up to its right edge.
  float4 shade = tex2D(ShadeSampler, float2(lit, 0.5));
  float4 edge = tex2D(EdgeSampler, float2(facing, 0.5));
  return shade * edge * colour;
}

technique Cartoon {
  pass Shade {
    VertexShader = compile vs_2_0 CartoonVS();
    PixelShader = compile ps_2_0 CartoonPS();
  }
}
