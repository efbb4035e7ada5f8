/*
 * Assembles one ObjectRecord by hand, with each frame, mesh, bone, texture slot, material group,
 * track and key written field by field; nothing is loaded from a file. Quad makes every plain
 * mesh, and AddChild hangs new frames under the root. The three calls at the end run only after
 * the whole tree, every mesh and both animation sets are in place. Callers receive sole ownership
 * of the record.
 */
#include "object_samples.h"

#include <cstring>

#include "objects/module.h"

namespace zarvo::test {

using namespace objects;

namespace {

// Builds a square of half-width size in the z = 0 plane: corners run top-left, top-right,
// bottom-right, bottom-left, each with normal (0, 0, -1). Format 0x112 is 274, the position,
// normal, u, v layout the primitive tests read.
std::unique_ptr<MeshRecord> Quad(float size) {
  auto mesh = std::make_unique<MeshRecord>();
  AllocateMesh(*mesh, 0x112, 4, 6);
  WriteVertex(*mesh, 0, -size, size, 0, 0, 0, -1, 0, 0, 0);
  WriteVertex(*mesh, 1, size, size, 0, 0, 0, -1, 0, 1, 0);
  WriteVertex(*mesh, 2, size, -size, 0, 0, 0, -1, 0, 1, 1);
  WriteVertex(*mesh, 3, -size, -size, 0, 0, 0, -1, 0, 0, 1);
  const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
  // Copies 12 bytes into the six 16-bit index slots AllocateMesh reserved. The two triangles 0-1-2
  // and 2-3-0 share the diagonal from corner 0 to corner 2.
  std::memcpy(mesh->indexData.data(), indices, sizeof indices);
  // Four vertices and two triangles drawn, matching the six indices written above.
  mesh->primitiveType = 4;
  mesh->drawVertexCount = 4;
  mesh->drawPrimitiveCount = 2;
  return mesh;
}

// Replaces any child the parent already had, so a second call drops the first. Siblings must be
// linked by hand, as done for extra below. The back-pointer stays valid because the parent owns
// the child.
FrameRecord* AddChild(FrameRecord& parent, const char* name) {
  parent.child = std::make_unique<FrameRecord>();
  parent.child->parent = &parent;
  parent.child->name = name;
  return parent.child.get();
}

}  // namespace

std::unique_ptr<ObjectRecord> MakeRichRecord() {
  auto object = std::make_unique<ObjectRecord>();
  object->root = std::make_unique<FrameRecord>();
  FrameRecord& root = *object->root;
  root.name = "root";
  root.base = mathx::MatrixTranslation(0, 1, 0);
  root.offset = {1, 2, 3};
  root.rotation = {0, 45, 0};
  root.scale = {1, 2, 1};

  root.mesh = Quad(1.0f);
  MeshRecord& skin = *root.mesh;
  BoneRecord b1;
  b1.frameName = "bone1";
  b1.vertices = {0, 1, 2, 3};
  // One weight per entry of vertices, in the same order.
  b1.weights = {1.0f, 0.5f, 0.5f, 0.0f};
  b1.offset = mathx::MatrixTranslation(0, -1, 0);
  BoneRecord b2;
  b2.frameName = "BONE2";  // bound regardless of case
  b2.vertices = {1, 2, 3};
  b2.weights = {0.5f, 0.5f, 1.0f};
  // The bones are copied into the mesh, so b1 and b2 are not used afterwards.
  skin.bones = {b1, b2};
  TextureSlot slot;
  slot.imageName = "skin.png";
  slot.colourOp = 4;
  slot.addressU = 3;
  slot.coordMode = 12;
  slot.spare[0] = 7;
  // The second slot keeps default values except for its stage.
  skin.textures = {slot, TextureSlot{}};
  skin.textures[1].stage = 1;
  MaterialGroup group;
  group.name = "cloth";
  group.material = WhiteMaterial();
  group.material.Power = 12.5f;
  // Indices 3 to 5 of the quad are 2, 3, 0, so this group covers exactly the second triangle.
  group.firstIndex = 3;
  group.indexCount = 3;
  group.primitiveCount = 1;
  skin.materialGroups = {group};
  skin.useMaterialGroups = 1;
  skin.useMaterial = 1;
  skin.material.Diffuse = {0.25f, 0.5f, 0.75f, 1.0f};
  skin.wireframe = 1, skin.lighting = 0, skin.culling = 0, skin.fog = 0, skin.ambient = 0;
  skin.transparency = 1, skin.ghost = 1, skin.ghostMode = 4, skin.visible = 0, skin.noFrameMatrix = 1;
  skin.usesEffectFile = 1;
  skin.effectFileName = "glow.fx";
  skin.userValue = -42;
  skin.depthBiasOn = 1, skin.slopeScaleBias = 0.5f, skin.depthBias = -0.001f;
  skin.zRead = 0, skin.zWrite = 0, skin.alphaTestValue = 1;
  skin.useAlphaFactor = 1, skin.alphaFactor = 0x80000000u, skin.cullMode = 2, skin.mipBias = -1.5f;
  skin.cameraVisibilityMode = 1, skin.showBounds = 1;

  FrameRecord* bone1 = AddChild(root, "bone1");
  bone1->base = mathx::MatrixTranslation(0, 1, 0);
  FrameRecord* bone2 = AddChild(*bone1, "bone2");
  bone2->base = mathx::MatrixTranslation(0, 1, 0);

  // A sibling of the first child: a mesh with a declaration, vertex frames and a LOD mesh.
  bone1->sibling = std::make_unique<FrameRecord>();
  FrameRecord& extra = *bone1->sibling;
  // A sibling shares its brother's parent, so this points at root rather than bone1.
  extra.parent = &root;
  extra.name = "extra";
  extra.useOverride = 1;
  extra.overrideMatrix = mathx::MatrixScaling(2, 2, 2);
  extra.mesh = std::make_unique<MeshRecord>();
  MeshRecord& declared = *extra.mesh;
  declared.fvf = 0;
  // Six floats per vertex: three for position and three for normal, 24 bytes. Three vertices need
  // 72 bytes, or 18 floats.
  declared.vertexSize = 24;
  declared.vertexCount = 3;
  declared.vertexData.assign(72, 0);
  // Fills the 18 floats with 0, 0.25, 0.5 and so on up to 4.25, so every component can be told
  // apart after a round trip.
  for (int i = 0; i < 18; ++i) {
    const float f = float(i) * 0.25f;
    std::memcpy(declared.vertexData.data() + i * 4, &f, 4);
  }
  declared.declaration.assign(kDeclarationBytes, 0);
  const uint8_t elements[3][8] = {{0, 0, 0, 0, 2, 0, 0, 0},    // position, FLOAT3
                                  {0, 0, 12, 0, 2, 0, 3, 0},   // normal, FLOAT3
                                  {0xFF, 0, 0, 0, 17, 0, 0, 0}};  // end
  std::memcpy(declared.declaration.data(), elements, sizeof elements);
  declared.primitiveType = 4;
  declared.drawVertexCount = 3;
  declared.drawPrimitiveCount = 1;
  // These pose frames belong only to the vertex-animation list and have no parent. Their quads
  // have half-widths 1 and 2.
  for (int k = 0; k < 2; ++k) {
    auto frame = std::make_unique<FrameRecord>();
    frame->name = "pose" + std::to_string(k);
    frame->mesh = Quad(float(k + 1));
    declared.vertexAnimation.frames.push_back(std::move(frame));
  }
  extra.lodMesh1 = Quad(0.5f);

  // Two animation sets.
  object->animation = std::make_unique<AnimationSet>();
  AnimationSet& walk = *object->animation;
  walk.name = "walk";
  walk.length = 20;
  auto t1 = std::make_unique<AnimationTrack>();
  t1->frameName = "bone1";
  t1->positionKeys = {{0, {0, 0, 0}, {0.1f, 0, 0}}, {10, {1, 0, 0}, {0, 0.1f, 0}}, {20, {1, 1, 0}, {0, 0, 0}}};
  // Time 20 holds (0, sin 45°, 0, cos 45°), a 90° turn about Y.
  t1->rotationKeys = {{0, {0, 0, 0, 1}}, {20, {0, 0.70710677f, 0, 0.70710677f}}};
  t1->scaleKeys = {{0, {1, 1, 1}, {0, 0, 0}}, {20, {2, 2, 2}, {0, 0, 0}}};
  t1->interpolation = 2;
  auto t2 = std::make_unique<AnimationTrack>();
  t2->frameName = "bone2";
  MatrixKey m0, m1;
  // m0 keeps the default matrix and m1 keeps the default delta. Only the fields set here differ.
  m0.time = 0;
  m1.time = 20;
  m1.matrix = mathx::MatrixTranslation(0, 0, 5);
  m0.delta = mathx::MatrixTranslation(0, 0, 0.25f);
  t2->matrixKeys = {m0, m1};
  walk.tracks.push_back(std::move(t1));
  walk.tracks.push_back(std::move(t2));
  // Every field holds two entries; radius 1.7 sits close to the half-diagonal sqrt 3 of the ±1
  // box.
  auto bounds = std::make_shared<objects::FrameBounds>();
  bounds->min = {{-1, -1, -1}, {-2, -2, -2}};
  bounds->max = {{1, 1, 1}, {2, 2, 2}};
  bounds->centre = {{0, 0, 0}, {0, 0.5f, 0}};
  bounds->radius = {1.7f, 3.4f};
  walk.bounds = std::move(bounds);

  walk.next = std::make_unique<AnimationSet>();
  AnimationSet& baked = *walk.next;
  baked.name = "baked";
  baked.length = 2;
  auto t3 = std::make_unique<AnimationTrack>();
  t3->frameName = "extra";
  // Matrices are stored in place of keys: 2 sets × 1 matrix per set gives the two matrices below.
  // matrixIndices holds one entry per unit of the length 2.
  t3->keys = 0;
  t3->matrixIndices = {0, 1};
  t3->matrixSets = 2;
  t3->matricesPerSet = 1;
  t3->matrices = {mathx::MatrixTranslation(1, 0, 0), mathx::MatrixTranslation(2, 0, 0)};
  baked.tracks.push_back(std::move(t3));

  object->customData = {1, 2, 3, 4, 5};
  // Runs after every frame and mesh is attached, then binds tracks and bones by name against the
  // finished tree.
  RebuildObjectLists(*object);
  ResolveAnimationTracks(*object);
  ResolveBones(*object);
  return object;
}

}  // namespace zarvo::test
