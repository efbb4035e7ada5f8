#version 450
// Position through the matrix in c0..c3 (one column each); the colour from c4.
layout(location = 0) in vec3 position;
layout(location = 0) out vec4 diffuse;
layout(std140, binding = 1) uniform VertexConstants { vec4 c[256]; ivec4 i[16]; bool b[16]; } vsConst;
void main() {
  vec4 p = vec4(position, 1.0);
  gl_Position = vec4(dot(p, vsConst.c[0]), dot(p, vsConst.c[1]), dot(p, vsConst.c[2]), dot(p, vsConst.c[3]));
  diffuse = vsConst.c[4];
}
