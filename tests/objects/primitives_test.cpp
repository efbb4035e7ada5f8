// The built-in shapes: counts, vertex and index orders, and the finalising rules.
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "object_fixture.h"
#include "zarvo/objects.h"

namespace zarvo::test {
namespace {

// Eight floats with no padding, so memcmp can compare a Vertex against a literal bit for bit.
struct Vertex {
  float x, y, z, nx, ny, nz, u, v;
};

// Vertex i of a mesh in format 274 (position, normal, u, v) or 338 (with a colour before u, v).
Vertex ReadVertex(const objects::MeshRecord& mesh, int i) {
  // Assumes vertexData holds vertexSize bytes per vertex and that i is in range. No bounds check
  // is made.
  const float* f = reinterpret_cast<const float*>(mesh.vertexData.data() + size_t(i) * mesh.vertexSize);
  // In format 338 a colour takes float slot 6, byte 24 as the pyramid test reads it, which pushes
  // u and v to slots 7 and 8.
  const int uv = mesh.fvf == 338 ? 7 : 6;
  return {f[0], f[1], f[2], f[3], f[4], f[5], f[uv], f[uv + 1]};
}

TEST_F(ObjectTest, ShapesHaveTheirCounts) {
  // For the strip type 5, primitives are two fewer than the elements drawn: 62 vertices give 60
  // and 312 indices give 310. For type 4 they are a third of the count: 36 / 3 = 12 and 33 / 3 =
  // 11.
  struct Case {
    const char* name;
    std::function<void(int)> make;
    int vertices, indices, type, primitives;
    uint32_t fvf;
    int collisionType;
  } cases[] = {
      {"box", [](int id) { CreateBoxObject(id, 2, 4, 6); }, 24, 36, 4, 12, 274, 2},
      {"sphere", [](int id) { CreateSphereObjectDefault(id, 10); }, 169, 312, 5, 310, 274, 1},
      {"cylinder", [](int id) { CreateCylinderObject(id, 4); }, 62, 0, 5, 60, 274, 2},
      {"cone", [](int id) { CreateConeObject(id, 4); }, 23, 33, 4, 11, 274, 1},
      {"plane", [](int id) { CreatePlaneObject(id, 4, 2); }, 6, 0, 4, 2, 274, 2},
      {"plane", [](int id) { CreateFacingPlaneObject(id, 4, 2); }, 6, 0, 4, 2, 274, 2},
      {"triangle", [](int id) { CreateTriangleObject(id, 0, 0, 0, 1, 0, 0, 1, 1, 0); }, 3, 0, 4, 1, 274, 2},
      {"pyramid", [](int id) { CreatePyramidObject(id, 4); }, 24, 36, 4, 12, 338, 2},
  };
  // Ids count up from 1 in table order, making the plane 5, the facing plane 6 and the triangle 7,
  // as the checks after the loop expect.
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(id);
    ASSERT_EQ(errorCode(), 0);
    objects::ObjectRecord* o = object(id);
    ASSERT_NE(o, nullptr);
    // Both plane commands name their root "plane".
    EXPECT_EQ(o->root->name, c.name);
    const objects::MeshRecord& m = firstMesh(id);
    EXPECT_EQ(m.vertexCount, c.vertices);
    EXPECT_EQ(m.indexCount, c.indices);
    EXPECT_EQ(m.primitiveType, c.type);
    EXPECT_EQ(m.drawPrimitiveCount, c.primitives);
    EXPECT_EQ(m.drawVertexCount, c.vertices);
    EXPECT_EQ(m.fvf, c.fvf);
    EXPECT_EQ(o->collision.collisionType, c.collisionType);
    ASSERT_EQ(m.textures.size(), 1u);  // one untextured slot
    EXPECT_EQ(m.textures[0].imageId, 0);
    ++id;
  }
  EXPECT_EQ(GetObjectAngleY(5), 180.0f);  // the plane turns; the facing plane does not
  EXPECT_EQ(GetObjectAngleY(6), 0.0f);
  EXPECT_EQ(firstMesh(5).culling, 0);
  EXPECT_EQ(firstMesh(7).culling, 0);
  EXPECT_EQ(firstMesh(1).culling, 1);
}

// A box of 2 × 4 × 6 has half-extents 1, 2, 3, and these appear as the coordinates below.
TEST_F(ObjectTest, BoxFacesFollowTheTable) {
  CreateBoxObject(1, 2, 4, 6);
  const objects::MeshRecord& m = firstMesh(1);
  struct Expected {
    int index;
    Vertex v;
  } expected[] = {
      {0, {-1, 2, -3, 0, 0, -1, 0, 0}},  {2, {1, -2, -3, 0, 0, -1, 1, 1}}, {5, {-1, -2, 3, 0, 0, 1, 1, 1}},
      {7, {1, 2, 3, 0, 0, 1, 0, 0}},     {10, {1, 2, -3, 0, 1, 0, 1, 1}},  {13, {-1, -2, -3, 0, -1, 0, 0, 0}},
      {18, {1, -2, 3, 1, 0, 0, 1, 1}},   {21, {-1, -2, -3, -1, 0, 0, 1, 1}}, {23, {-1, 2, 3, -1, 0, 0, 0, 0}},
  };
  for (const Expected& e : expected) {
    const Vertex v = ReadVertex(m, e.index);
    // A bitwise compare means -0.0 would not match 0.0. Signs of zero count.
    EXPECT_EQ(std::memcmp(&v, &e.v, sizeof v), 0) << "vertex " << e.index;
  }
  // Face k uses vertices 4k to 4k + 3 in the pattern 0, 1, 2, 2, 3, 0. The sixth face starts at
  // 20.
  const std::vector<uint16_t> firstFace{0, 1, 2, 2, 3, 0}, lastFace{20, 21, 22, 22, 23, 20};
  EXPECT_EQ(std::vector<uint16_t>(m.indexData.begin(), m.indexData.begin() + 6), firstFace);
  EXPECT_EQ(std::vector<uint16_t>(m.indexData.end() - 6, m.indexData.end()), lastFace);
}

TEST_F(ObjectTest, PyramidPutsTheTopCornersAtTheApex) {
  CreatePyramidObject(1, 4);
  const objects::MeshRecord& m = firstMesh(1);
  for (int i = 0; i < 24; ++i) {
    const Vertex v = ReadVertex(m, i);
    // Size 4 puts base corners at x, z = ±2 and the apex at y = 2. Any vertex above zero therefore
    // counts as a top corner.
    const bool apex = v.y > 0;
    if (apex) {
      EXPECT_EQ(v.x, 0.0f) << i;
      EXPECT_EQ(v.z, 0.0f) << i;
      EXPECT_EQ(v.y, 2.0f) << i;
    } else {
      EXPECT_EQ(std::fabs(v.x), 2.0f) << i;
      EXPECT_EQ(std::fabs(v.z), 2.0f) << i;
    }
    uint32_t colour;
    std::memcpy(&colour, m.vertexData.data() + size_t(i) * m.vertexSize + 24, 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
  }
  // Exactly these 12 of the 24 vertices must sit at the apex.
  for (int i : {0, 1, 4, 7, 8, 9, 10, 11, 16, 17, 20, 23}) EXPECT_GT(ReadVertex(m, i).y, 0.0f) << i;
}

TEST_F(ObjectTest, SphereRunsFromPoleToPole) {
  CreateSphereObject(1, 10, 4, 6);
  const objects::MeshRecord& m = firstMesh(1);
  // (rings + 1) × (segments + 1) vertices: 5 × 7 = 35, ending at index 34. Size 10 gives radius 5.
  ASSERT_EQ(m.vertexCount, 5 * 7);
  const Vertex top = ReadVertex(m, 0), bottom = ReadVertex(m, 34);
  EXPECT_NEAR(top.y, 5.0f, 1e-5f);
  EXPECT_NEAR(bottom.y, -5.0f, 1e-5f);
  // Vertex 3 has k = 3 of S = 6, so u = 1 - 3 / 6 = 0.5.
  EXPECT_NEAR(ReadVertex(m, 3).u, 0.5f, 1e-6f);  // u = 1 - k / S
  // Vertex 7 starts row 1 of 4 rings, so v = 1 / 4.
  EXPECT_NEAR(ReadVertex(m, 7).v, 0.25f, 1e-6f);
  // Ring 1, segment 1: phi = 45 degrees, theta = 60 degrees.
  const Vertex v = ReadVertex(m, 8);
  // Vertex 8 is row 1, column 1, with theta = 360 / 6 and phi = 180 / 4. x = r sin theta sin phi
  // and z = r cos theta sin phi.
  EXPECT_NEAR(v.x, 5 * std::sin(1.0471976f) * std::sin(0.7853982f), 1e-4f);
  EXPECT_NEAR(v.z, 5 * std::cos(1.0471976f) * std::sin(0.7853982f), 1e-4f);
  // The first triangle joins pole vertex 0 to vertex 7 on the next row and to vertex 1.
  EXPECT_EQ(m.indexData[0], 0);
  EXPECT_EQ(m.indexData[1], 7);
  EXPECT_EQ(m.indexData[2], 1);
  CreateSphereObject(2, 10, 1, 8);
  // 1 ring and 8 segments give 2 × 9 = 18.
  EXPECT_EQ(firstMesh(2).vertexCount, 18);
}

TEST_F(ObjectTest, SpheresWithoutRingsOrSegmentsStillMakeASurface) {
  CreateSphereObject(1, 10, 0, 0);
  EXPECT_EQ(errorCode(), 0);
  EXPECT_EQ(firstMesh(1).vertexCount, 2 * 4);  // one ring, three segments
  for (int i = 0; i < firstMesh(1).vertexCount; ++i) EXPECT_FALSE(std::isnan(ReadVertex(firstMesh(1), i).x));
  CreateSphereObject(2, 10, 300, 300);  // more indices than 16 bits reach
  EXPECT_EQ(errorCode(), 7029);
  // A failed build leaves no object behind under the id.
  EXPECT_EQ(ObjectExists(2), 0);
}

TEST_F(ObjectTest, CylinderClosesItsSeam) {
  CreateCylinderObject(1, 4);
  const objects::MeshRecord& m = firstMesh(1);
  // The vertices alternate top and bottom: 60 and 61 are the last pair, and 60 repeats vertex 0's
  // position with u = 0 instead of 1.
  const Vertex first = ReadVertex(m, 0), last = ReadVertex(m, 60);
  EXPECT_NEAR(last.x, first.x, 1e-5f);
  EXPECT_NEAR(last.z, first.z, 1e-5f);
  EXPECT_EQ(first.y, 2.0f);
  EXPECT_EQ(ReadVertex(m, 61).y, -2.0f);
  EXPECT_NEAR(last.u, 0.0f, 1e-5f);
  EXPECT_EQ(first.u, 1.0f);
}

TEST_F(ObjectTest, ConeSideNormalsLeanByItsShape) {
  for (float size : {0.5f, 4.0f, 300.0f}) {
    CreateConeObject(1, size);
    const objects::MeshRecord& m = firstMesh(1);
    // Height 2r: the side normal is (2 sin t, 1, 2 cos t) / sqrt 5 at any size.
    for (int i = 0; i < 23; ++i) {
      const Vertex v = ReadVertex(m, i);
      // 1 / sqrt 5 ≈ 0.447, whatever the size.
      EXPECT_NEAR(v.ny, 1.0f / std::sqrt(5.0f), 1e-5f) << size << " " << i;
      EXPECT_NEAR(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz, 1.0f, 1e-5f);
    }
    EXPECT_EQ(ReadVertex(m, 0).y, size / 2);
    // Indices 30 to 32 form the 11th and last triangle.
    EXPECT_EQ(m.indexData[30], 20);
    EXPECT_EQ(m.indexData[31], 21);
    EXPECT_EQ(m.indexData[32], 22);
    // Frees id 1 for the next size, since shape commands refuse an id already in use.
    DeleteObject3D(1);
  }
}

TEST_F(ObjectTest, PlanesAndTriangleKeepTheirVertexOrder) {
  CreatePlaneObject(1, 4, 2);
  CreateFacingPlaneObject(2, 4, 2);
  CreateTriangleObject(3, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  const Vertex p = ReadVertex(firstMesh(1), 2), f = ReadVertex(firstMesh(2), 2), t = ReadVertex(firstMesh(3), 1);
  const auto same = [](const Vertex& a, const Vertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // The plane's vertex 2 sits at (-2, -1) facing +z, while the facing plane's sits at (2, -1)
  // facing -z: mirrored in x.
  EXPECT_TRUE(same(p, Vertex{-2, -1, 0, 0, 0, 1, 1, 1}));
  EXPECT_TRUE(same(f, Vertex{2, -1, 0, 0, 0, -1, 1, 1}));
  // Vertex 1 takes the second point (4, 5, 6) with u, v = (1, 0).
  EXPECT_TRUE(same(t, Vertex{4, 5, 6, 0, 0, -1, 1, 0}));
}

std::vector<float> g_sizes;
// Only the last argument is kept; the hook runs once per finished object, in creation order.
void RecordSize(float, float, float, float size) { g_sizes.push_back(size); }

TEST_F(ObjectTest, FinalisingHandsTheCameraASizeHint) {
  g_sizes.clear();
  objects::SetModelCreatedHook(&RecordSize);
  CreateBoxObject(1, 2, 4, 6);
  CreateSphereObjectDefault(2, 10);
  CreateCylinderObject(3, 4);
  CreateConeObject(4, 4);
  CreatePlaneObject(5, 2, 6);
  CreateTriangleObject(6, 1, 0, 0, 4, 0, 0, 0, 1, 0);
  CreatePyramidObject(7, 6);
  CreateObjectFromLimb(8, 1, 0, 0);
  EXPECT_EQ(g_sizes, (std::vector<float>{1.5f, 5.0f, 4.0f, 2.0f, 2.0f, 3.0f, 3.0f, object(8)->collision.radius}));
  // The limb copy of the 2 × 4 × 6 box reaches its corner (1, 2, 3), so the radius is sqrt 14 ≈
  // 3.742.
  EXPECT_NEAR(object(8)->collision.radius, std::sqrt(1.0f + 4.0f + 9.0f), 1e-5f);
}

TEST_F(ObjectTest, ShapeCommandsOnAnExistingIdBuildNothing) {
  CreateBoxObject(1, 1, 1, 1);
  CreatePlaneObject(1, 5, 5);
  // 7007 is reported and the box stays as it was.
  EXPECT_EQ(errorCode(), 7007);
  EXPECT_EQ(object(1)->root->name, "box");
  EXPECT_EQ(firstMesh(1).vertexCount, 24);
}

TEST_F(ObjectTest, BlankMeshesAreLimitedTo16BitIndices) {
  CreateBoxObject(1, 1, 1, 1);
  ResetObjectToBlankMesh(1, 274, 100, 65535);
  EXPECT_EQ(errorCode(), 0);
  // 65535 indices / 3 = 21845 triangles. The reset also clears the root's name.
  EXPECT_EQ(firstMesh(1).drawPrimitiveCount, 21845);
  EXPECT_EQ(object(1)->root->name, "");
  ResetObjectToBlankMesh(1, 274, 100, 65536);
  EXPECT_EQ(errorCode(), 7002);
  // The refused call leaves the previous mesh in place.
  EXPECT_EQ(firstMesh(1).indexCount, 65535);
  // And no more vertices than 16-bit indices reach.
  for (int vertices : {65536, 22000001, INT_MAX}) {
    // Clearing first means each pass sees only its own error.
    clearError();
    ResetObjectToBlankMesh(1, 0x7FFFFFFF, vertices, 3);
    EXPECT_EQ(errorCode(), 7002);
    // Each refused count, INT_MAX included, leaves the 100-vertex mesh untouched.
    EXPECT_EQ(firstMesh(1).vertexCount, 100);
  }
  clearError();
  ResetObjectToBlankMesh(1, 274, 65535, 0);
  EXPECT_EQ(errorCode(), 0);
  // With no indices the triangle count comes from the vertices: 65535 / 3 = 21845.
  EXPECT_EQ(firstMesh(1).drawPrimitiveCount, 21845);
}

TEST_F(ObjectTest, ObjectsFromFrames) {
  CreateBoxObject(1, 2, 2, 2);
  SetObjectRotation(1, 0, 90, 0);
  CreateObjectFromLimb(2, 1, 0, 0);
  EXPECT_EQ(object(2)->root->name, "limbmesh");
  // The copy carries the source's turn: box vertex 0 (-1, 1, -1) turned 90 degrees about Y is
  // (x cos + z sin, y, -x sin + z cos) = (-1, 1, 1), and its normal (0, 0, -1) becomes (-1, 0, 0).
  const Vertex v = ReadVertex(firstMesh(2), 0);
  EXPECT_NEAR(v.x, -1.0f, 1e-5f);
  EXPECT_NEAR(v.z, 1.0f, 1e-5f);
  EXPECT_NEAR(v.nx, -1.0f, 1e-5f);
  clearError();
  CreateObjectFromLimb(3, 1, 1, 0);
  // A box has no frame 1, so the copy fails with 7023.
  EXPECT_EQ(errorCode(), 7023);
  // A frame without a mesh in an object without meshes.
  objects::CreateObjectRecord(4, "empty");
  object(4)->root->mesh.reset();
  // Rebuilt so the object's lists match the tree after the mesh was removed.
  objects::RebuildObjectLists(*object(4));
  clearError();
  CreateObjectFromLimb(5, 4, 0, 0);
  EXPECT_EQ(errorCode(), 7023);
  EXPECT_EQ(ObjectExists(5), 0);
  // With the subtree: every frame below comes along.
  objects::CreateObjectWithFrames(6, "chain", 3);
  objects::BuildBoxMesh(*object(6)->frameList[2]->mesh, true, 0, 0, 0, 1, 1, 1, 274, 0xFFFFFFFFu);
  // Copying from frame 1 with its subtree brings frames 1 and 2.
  CreateObjectFromLimb(7, 6, 1, 1);
  EXPECT_EQ(object(7)->frameList.size(), 2u);
  EXPECT_EQ(object(7)->meshList.size(), 2u);
}

}  // namespace
}  // namespace zarvo::test
