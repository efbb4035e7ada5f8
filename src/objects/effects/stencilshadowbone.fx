// Zarvo's shadow-volume effect for skinned meshes: as stencilshadow.fx, with each vertex first
// moved by up to four bones of the mesh's palette (bone numbers in TEXCOORD1, weights in
// TEXCOORD2; a vertex no bone moves stays where it is).
float4x4 World : World;
float4x4 WorldIT : WorldInverseTranspose;
float4x4 ViewProjection : ViewProjection;
float4x4 Palette[40] : BoneMatrixPalette;
float4 ShadowLight = {0, -1, 0, 0};
float2 ShadowReach = {0.001, 1000};

struct VolumeVertex {
  float4 position : POSITION;
  float3 normal : NORMAL;
  float2 end : TEXCOORD0;
  float4 bones : TEXCOORD1;
  float4 weights : TEXCOORD2;
};

float4 VolumeVS(VolumeVertex v) : POSITION {
  float4 position = float4(v.position.xyz, 1);
  float3 normal = v.normal;
  if (dot(v.weights, float4(1, 1, 1, 1)) > 0.0001) {
    float3 p = float3(0, 0, 0);
    float3 n = float3(0, 0, 0);
    for (int k = 0; k < 4; ++k) {
      float4x4 bone = Palette[(int)v.bones[k]];
      p += mul(position, bone).xyz * v.weights[k];
      n += mul(v.normal, (float3x3)bone) * v.weights[k];
    }
    position = float4(p, 1);
    normal = n;
  }
  float4 world = mul(position, World);
  float3 facing = mul(normal, (float3x3)WorldIT);
  float3 away = ShadowLight.w > 0.5 ? normalize(world.xyz - ShadowLight.xyz) : normalize(ShadowLight.xyz);
  float lit = dot(facing, away) < 0 ? 1 : 0;
  world.xyz += away * (ShadowReach.x + ShadowReach.y * v.end.x * lit);
  return mul(world, ViewProjection);
}

float4 VolumePS() : COLOR { return float4(0, 0, 0, 0); }

technique ShadowVolume {
  pass Extrude {
    VertexShader = compile vs_2_0 VolumeVS();
    PixelShader = compile ps_2_0 VolumePS();
  }
}
