// The object table, the render list, instances, copies, deletion and the hooks other modules
// call.
#include <memory>
#include <string>
#include <vector>

#include "images/image_lookups.h"
#include "object_fixture.h"
#include "zarvo/images.h"
#include "zarvo/memoryblocks.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

using objects::ObjectRecord;

TEST_F(ObjectTest, CreationChecksTheIdRange) {
  struct Case {
    int id;
    int error;
  } cases[] = {{22000000, 0}, {22000001, 7006}, {0, 7006}, {-1, 7006}, {1, 0}, {1, 7007}};
  for (const Case& c : cases) {
    clearError();
    CreateBoxObject(c.id, 1, 1, 1);
    EXPECT_EQ(errorCode(), c.error) << "object " << c.id;
  }
  EXPECT_EQ(ObjectExists(22000000), 1);
  EXPECT_EQ(state().objects.size(), 2u);  // the largest ID costs one entry, not a table of that size
}

TEST_F(ObjectTest, TableGrowsByFiftyOrToTheIdPlusFive) {
  EXPECT_EQ(state().tableLength, 0);
  CreateBoxObject(1, 1, 1, 1);
  EXPECT_EQ(state().tableLength, 51);
  CreateBoxObject(500, 1, 1, 1);
  EXPECT_EQ(state().tableLength, 505);
  CreateBoxObject(30, 1, 1, 1);
  EXPECT_EQ(state().tableLength, 505);
  CreateBoxObject(505, 1, 1, 1);
  EXPECT_EQ(state().tableLength, 555);
}

TEST_F(ObjectTest, ExistsNeverRaises) {
  CreateBoxObject(7, 1, 1, 1);
  for (int id : {0, -5, 22000001, 2147483647, 8}) EXPECT_EQ(ObjectExists(id), 0) << id;
  EXPECT_EQ(ObjectExists(7), 1);
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(ObjectTest, CommandsOnMissingObjectsRaise) {
  HideObject(3);
  EXPECT_EQ(errorCode(), 7008);
  clearError();
  SetObjectPosition(0, 1, 2, 3);
  EXPECT_EQ(errorCode(), 7006);
}

TEST_F(ObjectTest, RootFrameNamesOf256CharactersAreDropped) {
  const std::string longest(255, 'a');
  objects::CreateObjectRecord(1, longest.c_str());
  objects::CreateObjectRecord(2, std::string(256, 'b').c_str());
  EXPECT_EQ(object(1)->root->name, longest);
  EXPECT_EQ(object(2)->root->name, "");
}

TEST_F(ObjectTest, RenderListKeepsCreationOrder) {
  for (int id : {3, 1, 2}) CreateBoxObject(id, 1, 1, 1);
  EXPECT_EQ(state().renderList, (std::vector<int>{3, 1, 2}));
  InstanceObject(9, 3);
  DeleteObject3D(1);
  EXPECT_EQ(state().renderList, (std::vector<int>{3, 2, 9}));
}

TEST_F(ObjectTest, FramesChainInPreOrder) {
  objects::CreateObjectWithFrames(1, "chain", 4);
  ObjectRecord* o = object(1);
  ASSERT_EQ(o->frameList.size(), 4u);
  ASSERT_EQ(o->meshList.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(o->frameList[i]->index, i);
  EXPECT_EQ(o->frameList[1]->parent, o->frameList[0]);
  EXPECT_EQ(o->frameList[3]->parent, o->frameList[2]);
  // A very long chain is freed without recursion.
  objects::CreateObjectWithFrames(2, "long", 50000);
  EXPECT_EQ(object(2)->frameList.size(), 50000u);
  DeleteObject3D(2);
  EXPECT_EQ(ObjectExists(2), 0);
}

// A frame, its child subtree, then its siblings: a spine of 100 frames (each the child of the
// one before) with a leaf sibling beside each is visited down the spine, then the leaves from
// the deepest up. Past the 64th level the frames still to visit no longer fit the walk's fixed
// stack.
TEST(WalkFramesTest, VisitsInPreOrderAtAnyDepth) {
  constexpr int kDepth = 100;
  auto root = std::make_unique<objects::FrameRecord>();
  objects::FrameRecord* spine = root.get();
  spine->index = 0;
  for (int i = 0; i < kDepth; ++i) {
    spine->sibling = std::make_unique<objects::FrameRecord>();
    spine->sibling->index = 1000 + i;
    if (i + 1 == kDepth) break;
    spine->child = std::make_unique<objects::FrameRecord>();
    spine->child->index = i + 1;
    spine = spine->child.get();
  }
  std::vector<int> visited;
  objects::WalkFrames(root.get(), [&](objects::FrameRecord* f) { visited.push_back(f->index); });
  std::vector<int> expected;
  for (int i = 0; i < kDepth; ++i) expected.push_back(i);
  for (int i = kDepth; i-- > 0;) expected.push_back(1000 + i);
  EXPECT_EQ(visited, expected);

  visited.clear();
  objects::WalkFrames(nullptr, [&](objects::FrameRecord* f) { visited.push_back(f->index); });
  EXPECT_TRUE(visited.empty());
}

TEST_F(ObjectTest, InstancesGoWithTheirSource) {
  CreateBoxObject(1, 1, 1, 1);
  InstanceObject(2, 1);
  InstanceObject(3, 2);  // the plain check passes no instance by default
  EXPECT_EQ(ObjectExists(3), 0);
  SetInstanceCommands(1);
  InstanceObject(3, 2);  // an instance of an instance shares the first source
  ASSERT_NE(object(3), nullptr);
  ASSERT_EQ(object(3)->instanceSource, object(1));
  EXPECT_EQ(object(2)->limbVisibility, std::vector<uint8_t>{255});
  DeleteObject3D(2);
  EXPECT_EQ(ObjectExists(1), 1);
  EXPECT_EQ(ObjectExists(3), 1);
  DeleteObject3D(1);
  EXPECT_EQ(ObjectExists(3), 0);
  EXPECT_TRUE(state().renderList.empty());
  CreateBoxObject(3, 1, 1, 1);  // the instance's ID is free again
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(ObjectTest, PlainCheckCommandsSkipInstancesUnlessAllowed) {
  CreateBoxObject(1, 1, 1, 1);
  InstanceObject(2, 1);
  SetObjectWireframe(2, 1);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(firstMesh(1).wireframe, 0);
  HideObject(2);  // the instance check lets instances through
  EXPECT_EQ(object(2)->visible, 0);
  SetInstanceCommands(1);
  SetObjectWireframe(2, 1);
  EXPECT_EQ(firstMesh(1).wireframe, 1);
}

std::vector<std::pair<int, int>> g_calls;
void Record(int id, int value) { g_calls.push_back({id, value}); }
void DeleteSelfAndOther(int id, int value) {
  g_calls.push_back({id, value});
  DeleteObject3D(id);
  DeleteObject3D(value);
}

TEST_F(ObjectTest, DeletionCallbacksRunInOrderAndStopAt25) {
  g_calls.clear();
  CreateBoxObject(4, 1, 1, 1);
  for (int i = 0; i < 26; ++i) AddObjectDeletionCallback(4, &Record, 100 + i);
  DeleteObject3D(4);
  ASSERT_EQ(g_calls.size(), 25u);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(g_calls[i], std::make_pair(4, 100 + i));
}

TEST_F(ObjectTest, DeletionCallbacksMayDeleteObjects) {
  g_calls.clear();
  CreateBoxObject(1, 1, 1, 1);
  CreateBoxObject(2, 1, 1, 1);
  InstanceObject(3, 1);
  AddObjectDeletionCallback(1, &DeleteSelfAndOther, 2);
  DeleteObject3D(1);
  EXPECT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(GetObjectCount(), 0);
}

void RecordCount(int id, int) { g_calls.push_back({id, GetObjectCount()}); }

// A range is deleted in one sweep; each deletion still sees the ones before it done.
TEST_F(ObjectTest, DeletingARangeLeavesTheRightObjectsDrawable) {
  g_calls.clear();
  for (int id : {1, 2, 3, 4, 5, 6, 15}) CreateBoxObject(id, 1, 1, 1);
  InstanceObject(20, 3);
  InstanceObject(21, 15);
  AddObjectDeletionCallback(4, &RecordCount, 0);
  DrawObjects();
  ASSERT_NE(firstMesh(1).buffer.ref, nullptr);
  DeleteObjectRange(2, 5);
  // When 4 goes, 2, 3 and 3's instance 20 are gone: 1, 4, 5, 6, 15 and 21 are left.
  EXPECT_EQ(g_calls, (std::vector<std::pair<int, int>>{{4, 6}}));
  EXPECT_EQ(state().renderList, (std::vector<int>{1, 6, 15, 21}));
  for (int id : {2, 3, 4, 5, 20}) EXPECT_EQ(ObjectExists(id), 0) << id;
  DrawObjects();
  for (int id : {1, 6, 15}) EXPECT_NE(firstMesh(id).buffer.ref, nullptr) << id;
  EXPECT_EQ(errorCode(), 0);
}

void InstanceTwoAndRecord(int id, int value) {
  g_calls.push_back({id, value});
  InstanceObject(12, 2);
  AddObjectDeletionCallback(12, &Record, 0);
}

// A source takes the instances that were there when the deletion began right after itself; one
// a callback made meanwhile goes after everything else.
TEST_F(ObjectTest, InstancesMadeDuringADeletionGoLast) {
  g_calls.clear();
  SetInstanceCommands(1);
  for (int id : {1, 2, 3}) CreateBoxObject(id, 1, 1, 1);
  InstanceObject(10, 2);
  InstanceObject(11, 1);
  AddObjectDeletionCallback(1, &InstanceTwoAndRecord, 0);
  for (int id : {2, 3, 10, 11}) AddObjectDeletionCallback(id, &Record, 0);
  DeleteObjectRange(1, 3);
  std::vector<int> order;
  for (const auto& [id, value] : g_calls) order.push_back(id);
  EXPECT_EQ(order, (std::vector<int>{1, 11, 2, 10, 3, 12}));
  EXPECT_EQ(GetObjectCount(), 0);
  EXPECT_EQ(errorCode(), 0);
}

// Objects deleted one at a time between creations and draws leave the render list, the draw
// lists and the visible count exactly as they were less the deleted ones; a source still takes
// its instance with it. Untextured boxes all sort alike, so they draw in creation order.
TEST_F(ObjectTest, DeletingOneAtATimeAmongCreationsAndDrawsLeavesTheRightObjectsDrawable) {
  UsePerspectiveView();
  auto place = [](int id) {
    CreateBoxObject(id, 1, 1, 1);
    SetObjectPosition(id, float(id) - 5.0f, 0, 20);
  };
  for (int id = 1; id <= 6; ++id) place(id);
  InstanceObject(9, 2);
  SetObjectPosition(9, 4, 2, 20);
  DrawObjects();
  EXPECT_EQ(DrawnIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 9}));
  EXPECT_EQ(GetVisibleObjectCount(), 7);
  DeleteObject3D(1);
  EXPECT_EQ(GetVisibleObjectCount(), 6);
  EXPECT_EQ(DrawnIds(), (std::vector<int>{2, 3, 4, 5, 6, 9}));
  place(7);
  DeleteObject3D(6);
  EXPECT_EQ(GetVisibleObjectCount(), 5);
  EXPECT_EQ(state().renderList, (std::vector<int>{2, 3, 4, 5, 9, 7}));
  DrawObjects();
  EXPECT_EQ(DrawnIds(), (std::vector<int>{2, 3, 4, 5, 9, 7}));
  DeleteObject3D(2);  // with its instance
  EXPECT_EQ(ObjectExists(9), 0);
  EXPECT_EQ(GetVisibleObjectCount(), 4);
  place(2);
  DrawObjects();
  EXPECT_EQ(DrawnIds(), (std::vector<int>{3, 4, 5, 7, 2}));
  for (int id : {3, 4, 5, 7, 2}) EXPECT_NE(firstMesh(id).buffer.ref, nullptr) << id;
  for (int id : {5, 2, 3, 7, 4}) DeleteObject3D(id);
  EXPECT_EQ(GetObjectCount(), 0);
  EXPECT_EQ(GetVisibleObjectCount(), 0);
  DrawObjects();
  EXPECT_EQ(DrawnIds(), std::vector<int>{});
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(ObjectTest, RangeDeletionTakesAnyBounds) {
  for (int id : {1, 5, 9, 22000000}) CreateBoxObject(id, 1, 1, 1);
  DeleteObjectRange(0, 5);
  DeleteObjectRange(9, 5);
  EXPECT_EQ(GetObjectCount(), 4);
  DeleteObjectRange(-2000000000, 5);
  EXPECT_EQ(state().renderList, (std::vector<int>{9, 22000000}));
  DeleteObjectRange(6, 2147483647);
  EXPECT_EQ(GetObjectCount(), 0);
  EXPECT_EQ(errorCode(), 0);
}

TEST_F(ObjectTest, ClonesAreIndependentCopies) {
  CreateBoxObject(1, 2, 2, 2);
  SetObjectPosition(1, 5, 6, 7);
  InstanceObject(2, 1);
  SetInstanceCommands(1);
  CloneObject(3, 2, 0);  // a clone of an instance copies the source's frames
  ObjectRecord* clone = object(3);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->instanceSource, nullptr);
  ASSERT_EQ(clone->meshList.size(), 1u);
  EXPECT_NE(clone->meshList[0], &firstMesh(1));
  EXPECT_EQ(clone->meshList[0]->vertexData, firstMesh(1).vertexData);
  EXPECT_EQ(clone->root->name, "box");
  DeleteObject3D(1);
  EXPECT_EQ(clone->meshList[0]->vertexCount, 24);
  EXPECT_EQ(GetObjectPositionX(3), 0.0f);  // copied from the instance's own transform
}

TEST_F(ObjectTest, DeletingAnImageEmptiesEverySlotThatHeldIt) {
  MakeSolidImage(5, 4, 4, 0xFF102030u);
  MakeSolidImage(6, 4, 4, 0xFF405060u);
  CreateBoxObject(1, 1, 1, 1);
  TextureObject(1, 5);
  objects::MeshRecord& mesh = firstMesh(1);
  objects::MaterialGroup group;
  group.imageId = 5;
  group.texture = images::GetImageBaseTexture(5);
  mesh.materialGroups.push_back(group);
  mesh.textures.push_back(mesh.textures[0]);
  mesh.textures[1].stage = 1;
  mesh.textures[1].imageId = 6;
  mesh.textures[1].texture = images::GetImageBaseTexture(6);
  mesh.textures[1].secondTexture = images::GetImageBaseTexture(5);
  MakeMeshFromObject(8, 1);
  state().meshes[8]->textures = mesh.textures;

  DeleteImage(5);
  EXPECT_EQ(mesh.textures[0].imageId, 0);
  EXPECT_EQ(mesh.textures[0].texture, nullptr);
  EXPECT_EQ(mesh.textures[1].imageId, 6);
  EXPECT_EQ(mesh.textures[1].secondTexture, nullptr);
  EXPECT_EQ(mesh.materialGroups[0].texture, nullptr);
  EXPECT_EQ(state().meshes[8]->textures[0].texture, nullptr);
  UsePerspectiveView();
  SetObjectPosition(1, 0, 0, 5);
  DrawObjects();  // nothing left points at the freed texture
}

TEST_F(ObjectTest, ReloadingAnImageRebindsItsSlots) {
  MakeSolidImage(5, 4, 4, 0xFF102030u);
  CreateFacingPlaneObject(1, 2, 2);
  TextureObject(1, 5);
  SetObjectLighting(1, 0);
  SetObjectPosition(1, 0, 0, 2);
  MakeSolidImage(5, 4, 4, 0xFF00FF00u);  // replaces the image without telling objects
  UsePerspectiveView();
  DrawObjects();
  EXPECT_TRUE(NearRgb(ReadPixel(320, 240), {0, 255, 0}, 0));
}

TEST_F(ObjectTest, MeshesTravelThroughMemoryBlocks) {
  CreateBoxObject(1, 2, 2, 2);
  MakeMeshFromObject(3, 1);
  MakeMemoryBlockFromMesh(1, 3);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(ReadMemoryBlockDword(1, 0), 274u);
  EXPECT_EQ(ReadMemoryBlockDword(1, 4), 32u);
  EXPECT_EQ(ReadMemoryBlockDword(1, 8), 36u);  // the 36 indices expanded into vertices
  MakeMeshFromMemoryBlock(4, 1);
  ASSERT_EQ(MeshExists(4), 1);
  EXPECT_EQ(state().meshes[4]->vertexCount, 36);
  EXPECT_EQ(state().meshes[4]->drawPrimitiveCount, 12);
  CreateObjectFromMesh(2, 4, 0);
  EXPECT_EQ(object(2)->root->name, "mesh");
  EXPECT_EQ(firstMesh(2).vertexCount, 36);
  clearError();
  MakeMemoryBlockFromMesh(2, 77);
  EXPECT_EQ(errorCode(), 7003);
}

TEST_F(ObjectTest, ObjectFromMeshChecksTheMesh) {
  struct Case {
    int mesh;
    int error;
  } cases[] = {{0, 7001}, {22000001, 7001}, {12, 7003}};
  for (const Case& c : cases) {
    clearError();
    CreateObjectFromMesh(1, c.mesh, 0);
    EXPECT_EQ(errorCode(), c.error);
    EXPECT_EQ(ObjectExists(1), 0);
  }
}

TEST_F(ObjectTest, DeletingBetweenPassesLeavesNothingDangling) {
  MakeSolidImage(5, 4, 4, 0xFF102030u);
  for (int id = 1; id <= 4; ++id) {
    CreateBoxObject(id, 1, 1, 1);
    SetObjectPosition(id, float(id), 0, 10);
    TextureObject(id, 5);
  }
  SetObjectTransparency(2, 2);
  SetObjectLocked(3, 1);
  InstanceObject(5, 1);
  UsePerspectiveView();
  objects::ObjectsPreUpdate();
  objects::DrawObjectsMainPass();  // the draw lists now hold every object
  DeleteObject3D(1);               // with its instance
  DeleteObject3D(2);
  DeleteImage(5);
  objects::DrawObjectsSortedPass();
  objects::DrawObjectsOverlayPass();
  EXPECT_EQ(DrawnIds(), (std::vector<int>{4, 3}));
  DrawObjects();
  EXPECT_EQ(DrawnIds(), (std::vector<int>{4, 3}));
}

TEST_F(ObjectTest, ShutdownFreesEverything) {
  CreateBoxObject(1, 1, 1, 1);
  InstanceObject(2, 1);
  UsePerspectiveView();
  DrawObjects();
  StopEngine();
  ASSERT_EQ(StartEngine(0, 640, 480, nullptr), 0);
  EXPECT_EQ(ObjectExists(1), 0);
  EXPECT_EQ(state().tableLength, 0);
}

}  // namespace
}  // namespace zarvo::test
