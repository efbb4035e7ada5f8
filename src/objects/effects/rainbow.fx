// Rainbow shading (SetRainbowShading): how directly the surface faces the viewer picks a colour
// of the image (stage 0): its left texels at the outline, its right texels where the surface
// faces the viewer.
float4x4 WorldViewProjection : WORLDVIEWPROJECTION;
float4x4 World : WORLD;
float4 EyePosition : CAMERAPOSITION;

texture RainbowTexture;
sampler2D RainbowSampler = sampler_state {
  Texture = <RainbowTexture>;
  MinFilter = Linear; MagFilter = Linear; MipFilter = None;
  AddressU = Clamp; AddressV = Clamp;
};

struct RainbowVertex {
  float4 position : POSITION;
  float3 normal : TEXCOORD0;
  float3 toEye : TEXCOORD1;
};

RainbowVertex RainbowVS(float4 position : POSITION, float3 normal : NORMAL) {
  RainbowVertex o;
  o.position = mul(position, WorldViewProjection);
  o.normal = mul(normal, (float3x3)World);
  o.toEye = EyePosition.xyz - mul(position, World).xyz;
  return o;
}

float4 RainbowPS(float3 normal : TEXCOORD0, float3 toEye : TEXCOORD1) : COLOR {
  float facing = saturate(dot(normalize(normal), normalize(toEye)));
  return tex2D(RainbowSampler, float2(facing, 0.5));
}

technique Rainbow {
  pass Colour {
    VertexShader = compile vs_2_0 RainbowVS();
    PixelShader = compile ps_2_0 RainbowPS();
  }
}
