// The X reader on files made here: every value of a skinned, animated file, the same file in
// the binary and compressed encodings, and the ways a file can be wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "model_builders.h"
#include "platform/models/model_files.h"
#include "xfile_samples.h"

namespace zarvo::models {
namespace {

// Copies text byte for byte so the samples can be handed to the byte-based reader.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Expects success and prints the reader's reason if not. The scene is still returned, so the
// caller's own comparisons report what went wrong.
Scene Read(const std::vector<uint8_t>& data) {
  Scene s;
  std::string why;
  EXPECT_EQ(ReadXFile(data, s, &why), ModelResult::Ok) << why;
  return s;
}

Matrix Translation(float x, float y, float z) {
  Matrix m;
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}

// Top-level frames become children of s.root, so Root is root.children[0]. Material Red is
// declared at top level and reached only through the mesh's { Red } reference.
TEST(XFileReader, SkinnedAnimatedFileReadsEveryValue) {
  const Scene s = Read(Bytes(test::kSkinnedX));
  EXPECT_EQ(s.ticksPerSecond, 30u);
  ASSERT_EQ(s.root.children.size(), 1u);
  const Frame& root = s.root.children[0];
  EXPECT_EQ(root.name, "Root");
  EXPECT_EQ(root.transform, Translation(0, 0, 5));
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].name, "Bone1");
  ASSERT_EQ(root.children[0].children.size(), 1u);
  EXPECT_EQ(root.children[0].children[0].name, "Bone2");
  EXPECT_EQ(root.children[0].children[0].transform, Translation(0, 2, 0));

  // Mesh Quad follows Bone1 inside Root, so it belongs to Root and not to a bone frame.
  ASSERT_EQ(root.meshes.size(), 1u);
  const Mesh& m = root.meshes[0];
  EXPECT_EQ(m.name, "Quad");
  const std::vector<Vec3> positions{{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}};
  EXPECT_EQ(m.positions, positions);
  EXPECT_EQ(m.faceSizes, (std::vector<uint32_t>{3, 3}));
  // "3;0,1,2;, 3;0,2,3;;" splits into a size per face and one flat list of corners.
  EXPECT_EQ(m.faceIndices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  // One shared normal, indexed per corner.
  EXPECT_EQ(m.normals, (std::vector<Vec3>{{0, 0, -1}}));
  // The MeshNormals face list "3;0,0,0;, 3;0,0,0;;" flattens to six corners, all pointing at
  // normal 0.
  EXPECT_EQ(m.normalIndices, (std::vector<uint32_t>(6, 0)));
  EXPECT_EQ(m.texCoords, (std::vector<Vec2>{{0, 1}, {1, 1}, {1, 0}, {0, 0}}));
  // There are four coordinates for four vertices, so they are kept per vertex and no index list is
  // made.
  EXPECT_TRUE(m.texCoordIndices.empty());
  // Colours for vertices 0 and 3; the others white.
  ASSERT_EQ(m.vertexColors.size(), 4u);
  // Each MeshVertexColors entry is a vertex index followed by RGBA. Vertices left out read as
  // opaque white.
  EXPECT_EQ(m.vertexColors[0], (ColorRGBA{1, 0, 0, 1}));
  EXPECT_EQ(m.vertexColors[1], (ColorRGBA{1, 1, 1, 1}));
  EXPECT_EQ(m.vertexColors[3], (ColorRGBA{0, 0, 1, 0.5f}));

  // The material list "2; 2; 0, 1;;" gives two materials and two faces, one material each. The
  // backslashes are kept as the file spells them: the file holds two, and so does the expected
  // string.
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_EQ(m.materials[0].name, "Red");
  EXPECT_EQ(m.materials[0].diffuse, (ColorRGBA{1, 0, 0, 1}));
  EXPECT_EQ(m.materials[0].power, 10.5f);
  EXPECT_EQ(m.materials[0].specular, (Vec3{0.5f, 0.25f, 0.125f}));
  EXPECT_EQ(m.materials[0].textureFiles, (std::vector<std::string>{"skins\\\\red skin.bmp"}));
  EXPECT_EQ(m.materials[1].diffuse, (ColorRGBA{0, 1, 0, 1}));
  EXPECT_TRUE(m.materials[1].textureFiles.empty());
  EXPECT_EQ(m.faceMaterials, (std::vector<uint32_t>{0, 1}));

  // The skin weights are kept in file order. Bone2's offset has "0.0,-2.0,0.0,1.0" in its last
  // row, which gives Translation(0, -2, 0).
  ASSERT_EQ(m.skinWeights.size(), 2u);
  EXPECT_EQ(m.skinWeights[0].boneName, "Bone1");
  EXPECT_EQ(m.skinWeights[0].vertices, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(m.skinWeights[0].weights, (std::vector<float>{1, 1, 0.25f, 0.25f}));
  EXPECT_EQ(m.skinWeights[0].offset, Matrix{});
  EXPECT_EQ(m.skinWeights[1].boneName, "Bone2");
  EXPECT_EQ(m.skinWeights[1].vertices, (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(m.skinWeights[1].weights, (std::vector<float>{0.75f, 0.75f}));
  EXPECT_EQ(m.skinWeights[1].offset, Translation(0, -2, 0));

  // Key types map as follows: 0 is rotation (4 values), 1 is scale, 2 is position (3 values), and
  // 4 is matrix (16 values). AnimationOptions with first value 1 makes Walk's first animation
  // open. BoneTwoAnim has no options and reads as closed.
  ASSERT_EQ(s.animationSets.size(), 1u);
  const AnimationSet& set = s.animationSets[0];
  EXPECT_EQ(set.name, "Walk");
  ASSERT_EQ(set.animations.size(), 2u);
  const Animation& a = set.animations[0];
  EXPECT_EQ(a.frameName, "Bone1");
  ASSERT_EQ(a.rotationKeys.size(), 2u);
  // The file key "30;4;0.5,0.5,0.5,0.5" becomes (0.5, −0.5, −0.5, −0.5).
  EXPECT_EQ(a.rotationKeys[1].time, 30u);
  // The file holds (w, x, y, z) for column vectors: the engine's key is its conjugate.
  EXPECT_EQ(a.rotationKeys[1].value, (Quaternion{0.5f, -0.5f, -0.5f, -0.5f}));
  ASSERT_EQ(a.positionKeys.size(), 2u);
  EXPECT_EQ(a.positionKeys[1].value, (Vec3{0, 1, 0}));
  EXPECT_FALSE(a.closed);
  const Animation& b = set.animations[1];
  EXPECT_EQ(b.name, "BoneTwoAnim");
  EXPECT_EQ(b.frameName, "Bone2");
  ASSERT_EQ(b.scaleKeys.size(), 1u);
  EXPECT_EQ(b.scaleKeys[0].time, 15u);
  EXPECT_EQ(b.scaleKeys[0].value, (Vec3{2, 2, 2}));
  ASSERT_EQ(b.matrixKeys.size(), 1u);
  EXPECT_EQ(b.matrixKeys[0].time, 10u);
  EXPECT_EQ(b.matrixKeys[0].value, Translation(3, 4, 5));
  EXPECT_TRUE(b.closed);

  // Three frames: Root, Bone1 and Bone2, with the holder s.root not counted. There are two bones,
  // one per SkinWeights entry.
  const SceneCounts c = CountScene(s);
  EXPECT_EQ(c.frames, 3u);
  EXPECT_EQ(c.meshes, 1u);
  EXPECT_EQ(c.vertices, 4u);
  EXPECT_EQ(c.bones, 2u);
  EXPECT_EQ(c.animations, 2u);
}

// Each encoding is made from the same text, and the whole scene must compare equal to the text
// read. The binary form is also made with a second argument of 8, and compression is applied to
// both binary and text.
TEST(XFileReader, BinaryAndCompressedEncodingsReadTheSame) {
  const Scene text = Read(Bytes(test::kSkinnedX));
  const std::vector<uint8_t> binary = test::TextXToBinary(test::kSkinnedX);
  EXPECT_EQ(Read(binary), text);
  EXPECT_EQ(Read(test::TextXToBinary(test::kSkinnedX, 8)), text);
  EXPECT_EQ(Read(test::CompressX(binary)), text);
  EXPECT_EQ(Read(test::CompressX(Bytes(test::kSkinnedX))), text);
}

// A 60 × 60 grid gives 3600 vertices and 59 × 59 faces. Its text is over three 32 KiB blocks, so
// later blocks must be able to refer back to earlier data. positions[61] is x = 1, y = 1, written
// as "1.5;1.25".
TEST(XFileReader, CompressedBlocksReferToEarlierBlocks) {
  const std::string grid = test::GridX(60);
  ASSERT_GT(grid.size(), 3u * 32768u);
  const Scene plain = Read(Bytes(grid));
  const std::vector<uint8_t> packed = test::CompressX(Bytes(grid));
  EXPECT_LT(packed.size(), grid.size() / 4);
  const Scene unpacked = Read(packed);
  EXPECT_EQ(unpacked, plain);
  const SceneCounts c = CountScene(unpacked);
  EXPECT_EQ(c.vertices, 3600u);
  EXPECT_EQ(c.faces, 59u * 59u);
  EXPECT_EQ(unpacked.root.children[0].meshes[0].positions[61], (Vec3{1.5f, 1.25f, 0}));
  EXPECT_EQ(Read(test::CompressX(test::TextXToBinary(grid), 1000)), plain);
}

// A top-level Mesh is attached to s.root and can be named from a frame, which gets an equal copy.
// A frame name that starts with a digit, 3DSFrame, is accepted.
TEST(XFileReader, NamedMeshesReferencedFromFramesAndTopLevelMeshes) {
  const std::string text = R"(xof 0303txt 0032
Mesh Shared { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }
Frame A { { Shared } }
Frame 3DSFrame { }
)";
  const Scene s = Read(Bytes(text));
  ASSERT_EQ(s.root.meshes.size(), 1u);
  ASSERT_EQ(s.root.children.size(), 2u);
  ASSERT_EQ(s.root.children[0].meshes.size(), 1u);
  EXPECT_EQ(s.root.children[0].meshes[0], s.root.meshes[0]);
  EXPECT_EQ(s.root.children[1].name, "3DSFrame");
}

// The reader gives back each mesh's numbers once it is read, unless a reference reads it again.
TEST(XFileReader, AMeshNamedInOneFrameReadsWholeFromALaterReference) {
  // ReadXFileTaking takes the buffer, and the moved-from vector is left empty. Kept is read inside
  // A, and C's later { Kept } must still give the whole mesh with its normals. The last check
  // makes sure the taking reader and the copying reader agree.
  const std::string text = R"(xof 0303txt 0032
Frame A { Mesh Kept { 3; 0;0;0;, 2.5;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;-1;; 1; 3;0,0,0;; } } }
Frame B { Mesh { 4; 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;; 1; 4.0;0,1,2,3;; } }
Frame C { { Kept } }
)";
  std::vector<uint8_t> bytes = Bytes(text);
  Scene s;
  std::string why;
  ASSERT_EQ(ReadXFileTaking(std::move(bytes), s, &why), ModelResult::Ok) << why;
  EXPECT_TRUE(bytes.empty());
  ASSERT_EQ(s.root.children.size(), 3u);
  const Mesh& kept = s.root.children[0].meshes.at(0);
  EXPECT_EQ(kept.positions, (std::vector<Vec3>{{0, 0, 0}, {2.5f, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(kept.normals, (std::vector<Vec3>{{0, 0, -1}}));
  EXPECT_EQ(kept.normalIndices, (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(s.root.children[2].meshes.at(0), kept);
  // A count written as a float is still a count.
  const Mesh& quad = s.root.children[1].meshes.at(0);
  EXPECT_EQ(quad.faceSizes, (std::vector<uint32_t>{4}));
  EXPECT_EQ(quad.faceIndices, (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(s, Read(Bytes(text)));
}

// A text file is read a piece at a time: numbers, comments and strings that cross the pieces
// read as they do from the whole file.
TEST(XFileReader, ATextFileReadInPiecesReadsAsTheWholeFile) {
  // The pid keeps paths apart when test runs overlap. load writes the text, reads it back through
  // LoadXFile's path-based reading and deletes the file, whatever the result.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("zarvo_pieces_" + std::to_string(getpid()) + ".x")).string();
  auto load = [&](const std::string& text, Scene& s, std::string* why) {
    std::ofstream(path, std::ios::binary) << text;
    const ModelResult r = LoadXFile(path, s, why);
    std::filesystem::remove(path);
    return r;
  };
  // A comment line of 1.5 MiB of dashes is put right after the header, so comment text crosses
  // piece boundaries. The whole file is over 3 MiB. A 200 × 200 grid gives 40000 vertices, the
  // last at (199.5, 199.25, 0).
  std::string grid = test::GridX(200);
  grid.insert(grid.find('\n') + 1, "# " + std::string(1536 * 1024, '-') + "\n// and another\n");
  ASSERT_GT(grid.size(), 3u << 20);
  Scene streamed;
  std::string why;
  ASSERT_EQ(load(grid, streamed, &why), ModelResult::Ok) << why;
  EXPECT_EQ(CountScene(streamed).vertices, 40000u);
  EXPECT_EQ(CountScene(streamed).faces, 199u * 199u);
  EXPECT_EQ(streamed.root.children.at(0).meshes.at(0).positions.back(), (Vec3{199.5f, 199.25f, 0}));
  EXPECT_EQ(streamed, Read(Bytes(grid)));

  // A string longer than any may be, crossing into the next piece, is refused as from memory.
  const std::string longName = "xof 0303txt 0032\nMaterial { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" +
                               std::string(70000, 'a') + "\"; } }";
  // A 70000-character texture name must be refused both from the file and from memory. A file that
  // stops inside the header ("xof ") is refused. A binary header with no body reads as an empty
  // scene.
  Scene s;
  EXPECT_EQ(load(longName, s, &why), ModelResult::InvalidData);
  EXPECT_EQ(ReadXFile(Bytes(longName), s), ModelResult::InvalidData);
  EXPECT_EQ(load("xof ", s, &why), ModelResult::InvalidData);
  EXPECT_EQ(load(std::string("xof 0303bin 0032"), s, &why), ModelResult::Ok) << why;
}

// There are three elements of four numbers each, then 12 DWORDs: 2 vertices × (3 + 2 + 1). The
// first vertex's 0, 0, 1.0f give normal (0, 0, 1), and 1.0f, 0 give texture coordinate (1, 0). The
// colours are ARGB, so 0x7F00FF00 has alpha 127/255. The raw declaration and data are kept as
// well.
TEST(XFileReader, DeclDataGivesNormalsTexCoordsAndColours) {
  // Two vertices; elements: NORMAL float3, TEXCOORD0 float2, COLOR0 D3DCOLOR. 1.0f = 1065353216.
  const std::string text = R"(xof 0303txt 0032
Mesh { 2; 0;0;0;, 1;0;0;; 0;;
 DeclData { 3; 2;0;3;0;, 1;0;5;0;, 4;0;10;0;;
  12; 0,0,1065353216, 1065353216,0, 4294901760,
      0,1065353216,0, 0,1065353216, 2130771712; }
})";
  const Scene s = Read(Bytes(text));
  const Mesh& m = s.root.meshes.at(0);
  EXPECT_EQ(m.normals, (std::vector<Vec3>{{0, 0, 1}, {0, 1, 0}}));
  EXPECT_EQ(m.texCoords, (std::vector<Vec2>{{1, 0}, {0, 1}}));
  ASSERT_EQ(m.vertexColors.size(), 2u);
  EXPECT_EQ(m.vertexColors[0], (ColorRGBA{1, 0, 0, 1}));            // 0xFFFF0000
  EXPECT_EQ(m.vertexColors[1], (ColorRGBA{0, 1, 0, 127 / 255.f}));  // 0x7F00FF00
  EXPECT_EQ(m.declaration.size(), 3u);
  EXPECT_EQ(m.declarationData.size(), 12u);
}

// Before each read ticksPerSecond is set to 99. A refusal must return the stated code, give a
// reason, and leave that value alone. "compressed without blocks" is the tzip header with nothing
// after it. "count beyond data" claims 4000000000 vertices but supplies one.
TEST(XFileReader, BadFilesAreRefusedWithAReason) {
  const std::string head = "xof 0303txt 0032\n";
  const struct {
    const char* what;
    std::string file;
    ModelResult result;
  } cases[] = {
      {"empty", "", ModelResult::InvalidData},
      {"other magic", "xyz 0303txt 0032", ModelResult::InvalidData},
      {"unknown encoding", "xof 0303abc 0032", ModelResult::Unsupported},
      {"bad float size", "xof 0303txt 0016", ModelResult::InvalidData},
      {"unclosed object", head + "Frame A { Frame B { }", ModelResult::InvalidData},
      {"unclosed string", head + "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"abc; } }",
       ModelResult::InvalidData},
      {"index beyond vertices", head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }", ModelResult::InvalidData},
      {"count beyond data", head + "Mesh { 4000000000; 0;0;0;; 0;; }", ModelResult::InvalidData},
      {"negative count", head + "Mesh { -1; 0;; }", ModelResult::InvalidData},
      {"normals of other faces",
       head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }",
       ModelResult::InvalidData},
      {"texture coordinates short",
       head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshTextureCoords { 2; 0;0;, 1;1;; } }",
       ModelResult::InvalidData},
      {"unknown material",
       head + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; MeshMaterialList { 1; 1; 0;; { Nope } } }",
       ModelResult::InvalidData},
      {"bad key type", head + "AnimationSet { Animation { {A} AnimationKey { 7; 1; 0;1;0;;; } } }",
       ModelResult::InvalidData},
      {"key value count", head + "AnimationSet { Animation { {A} AnimationKey { 0; 1; 0;3;0,0,0;;; } } }",
       ModelResult::InvalidData},
      {"skin weights without bone",
       head + "Mesh { 1; 0;0;0;; 0;; SkinWeights { 0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }", ModelResult::InvalidData},
      {"unclosed template", head + "template T { <1-2-3-4-5> DWORD x;", ModelResult::InvalidData},
      {"brace inside template", head + "template T { { } }", ModelResult::InvalidData},
      {"stray token", head + "Frame A { [ }", ModelResult::InvalidData},
      {"decl data size", head + "Mesh { 2; 0;0;0;, 1;0;0;; 0;; DeclData { 1; 2;0;3;0;; 3; 0,0,0; } }",
       ModelResult::InvalidData},
      {"compressed without blocks", "xof 0303tzip0032", ModelResult::InvalidData},
  };
  for (const auto& c : cases) {
    Scene s;
    s.ticksPerSecond = 99;
    std::string why;
    EXPECT_EQ(ReadXFile(Bytes(c.file), s, &why), c.result) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
    EXPECT_EQ(s.ticksPerSecond, 99u) << c.what << ": a failed read leaves the scene alone";
  }
}

// 100000 unclosed frames would also fail as an unclosed object. Checking that the reason mentions
// "deep" shows the depth limit caught it first.
TEST(XFileReader, NestingBeyondTheLimitIsRefused) {
  std::string deep = "xof 0303txt 0032\n";
  for (int i = 0; i < 100000; ++i) deep += "Frame {";
  Scene s;
  std::string why;
  EXPECT_EQ(ReadXFile(Bytes(deep), s, &why), ModelResult::InvalidData);
  EXPECT_NE(why.find("deep"), std::string::npos) << why;
}

// model.xml is expected to give Unsupported rather than NotFound, even though no such file is made
// here.
TEST(XFileReader, MissingFileIsNotFound) {
  Scene s;
  EXPECT_EQ(LoadXFile("/nonexistent/model.x", s), ModelResult::NotFound);
  EXPECT_EQ(LoadModelFile("/nonexistent/model.md2", s), ModelResult::NotFound);
  std::string why;
  EXPECT_EQ(LoadModelFile("model.xml", s, &why), ModelResult::Unsupported);
}

}  // namespace
}  // namespace zarvo::models
