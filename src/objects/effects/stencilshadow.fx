// Zarvo's shadow-volume effect: the volume is extruded away from light 0 on the graphics
// card. The shadow mesh holds every triangle of the caster twice (a near copy, end 0, and a
// far copy turned over, end 1) and a quad on each of its edges joining the two, each vertex
// with its triangle's normal. Triangles facing the light are stretched into a prism; the
// others collapse onto their near copies, where their faces cancel in the stencil count.
float4x4 World : World;
float4x4 WorldIT : WorldInverseTranspose;
float4x4 ViewProjection : ViewProjection;
// Set by the engine for each mesh: the light's direction (w = 0) or position (w = 1), and
// how far the near end sits inside the object (x) and how long the volume is (y).
float4 ShadowLight = {0, -1, 0, 0};
float2 ShadowReach = {0.001, 1000};

struct VolumeVertex {
  float4 position : POSITION;
  float3 normal : NORMAL;
  float2 end : TEXCOORD0;
};

float4 Extrude(float4 position, float3 normal, float end) {
  float4 world = mul(float4(position.xyz, 1), World);
  float3 facing = mul(normal, (float3x3)WorldIT);
  float3 away = ShadowLight.w > 0.5 ? normalize(world.xyz - ShadowLight.xyz) : normalize(ShadowLight.xyz);
  float lit = dot(facing, away) < 0 ? 1 : 0;
  world.xyz += away * (ShadowReach.x + ShadowReach.y * end * lit);
  return mul(world, ViewProjection);
}

float4 VolumeVS(VolumeVertex v) : POSITION { return Extrude(v.position, v.normal, v.end.x); }

// Colour writes are off while volumes are counted; the colour does not matter.
float4 VolumePS() : COLOR { return float4(0, 0, 0, 0); }

technique ShadowVolume {
  pass Extrude {
    VertexShader = compile vs_2_0 VolumeVS();
    PixelShader = compile ps_2_0 VolumePS();
  }
}
