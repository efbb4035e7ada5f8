// A small skinned, animated X file whose every value is known, and a generated larger one.
#pragma once

#include <string>

namespace zarvo::models::test {

inline const char* kSkinnedX = R"(xof 0303txt 0032
// comment lines of both kinds
# are skipped
template Unknown {
 <01234567-89ab-cdef-0123-456789abcdef>
 DWORD x;
 FLOAT y;
}
Header { 1; 0; 1; }
AnimTicksPerSecond { 30; }
Material Red {
 1.0;0.0;0.0;1.0;;
 10.5;
 0.5;0.25;0.125;;
 0.0;0.0;0.0;;
 TextureFilename { "skins\\red skin.bmp"; }
}
Frame Root {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,5.0,1.0;; }
 Frame Bone1 {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
  Frame Bone2 {
   FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,2.0,0.0,1.0;; }
  }
 }
 Mesh Quad {
  4;
  -1.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;2.0;0.0;, -1.0;2.0;0.0;;
  2;
  3;0,1,2;, 3;0,2,3;;
  MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }
  MeshTextureCoords { 4; 0.0;1.0;, 1.0;1.0;, 1.0;0.0;, 0.0;0.0;; }
  MeshVertexColors { 2; 0;1.0;0.0;0.0;1.0;;, 3;0.0;0.0;1.0;0.5;;; }
  MeshMaterialList {
   2; 2; 0, 1;;
   { Red }
   Material { 0.0;1.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }
  }
  XSkinMeshHeader { 2; 2; 2; }
  SkinWeights {
   "Bone1";
   4;
   0,1,2,3;
   1.0,1.0,0.25,0.25;
   1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;;
  }
  SkinWeights {
   "Bone2";
   2;
   2,3;
   0.75,0.75;
   1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-2.0,0.0,1.0;;
  }
  UnknownThing { 1; 2; 3; }
 }
}
AnimationSet Walk {
 Animation {
  { Bone1 }
  AnimationKey { 0; 2; 0;4;1.0,0.0,0.0,0.0;;, 30;4;0.5,0.5,0.5,0.5;;; }
  AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 30;3;0.0,1.0,0.0;;; }
  AnimationOptions { 1; 0; }
 }
 Animation BoneTwoAnim {
  { Bone2 }
  AnimationKey { 1; 1; 15;3;2.0,2.0,2.0;;; }
  AnimationKey { 4; 1; 10;16;1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 3.0,4.0,5.0,1.0;;; }
 }
}
)";

// A textured quad, 80 x 80 units facing the viewer at z = 10, texture coordinates (0, 0) at its
// top-left corner, its material naming `texture` (as the file spells it: backslashes doubled);
// its frame "Quad" moves 100 units right over 20 frames.
inline std::string TexturedQuadX(const std::string& texture) {
  return R"(xof 0303txt 0032
Frame Quad {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,10,1;; }
 Mesh QuadMesh {
  4; -40;40;0;, 40;40;0;, 40;-40;0;, -40;-40;0;;
  1; 4;0,1,2,3;;
  MeshNormals { 1; 0;0;-1;; 1; 4;0,0,0,0;; }
  MeshTextureCoords { 4; 0;0;, 1;0;, 1;1;, 0;1;; }
  MeshMaterialList { 1; 1; 0;; Material { 0.2;0.4;0.6;1;; 5; 0;0;0;; 0;0;0;; TextureFilename { ")" +
         texture + R"("; } } }
 }
}
AnimationSet Slide {
 Animation { { Quad } AnimationKey { 2; 2; 0;3;0,0,10;;, 20;3;100,0,10;;; } }
}
)";
}

// A flat grid of n x n vertices: large enough that its compressed form needs several blocks.
inline std::string GridX(int n) {
  std::string s = "xof 0303txt 0032\nFrame Grid {\n Mesh GridMesh {\n  " + std::to_string(n * n) + ";\n";
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      s += "  " + std::to_string(x) + ".5;" + std::to_string(y) + ".25;0.0;" + (x == n - 1 && y == n - 1 ? ";" : ",") +
           "\n";
    }
  }
  const int faces = (n - 1) * (n - 1);
  s += "  " + std::to_string(faces) + ";\n";
  int k = 0;
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      const int a = y * n + x;
      s += "  4;" + std::to_string(a) + "," + std::to_string(a + 1) + "," + std::to_string(a + n + 1) + "," +
           std::to_string(a + n) + ";" + (++k == faces ? ";" : ",") + "\n";
    }
  }
  s += " }\n}\n";
  return s;
}

}  // namespace zarvo::models::test
