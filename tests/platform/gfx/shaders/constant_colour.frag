#version 450
// c0 times the texture of stage 1; bool register 3 sets green, int register 2's y is blue.
layout(location = 3) in vec4 texCoord0;
layout(location = 0) out vec4 colour;
layout(binding = 1) uniform sampler2D stage1;
layout(std140, binding = 2) uniform PixelConstants { vec4 c[224]; ivec4 i[16]; bool b[16]; } psConst;
void main() {
  colour = psConst.c[0] * texture(stage1, texCoord0.xy);
  if (psConst.b[3]) colour.g = 1.0;
  colour.b = float(psConst.i[2].y) / 255.0;
}
