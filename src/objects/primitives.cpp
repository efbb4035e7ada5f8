// Built-in shapes: the shape builders, the vertex component table, and the commands that make
// objects from shapes, stand-alone meshes and frames of other objects.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "core/errors.h"
#include "images/image_lookups.h"
#include "objects/module.h"
#include "objects/object_errors.h"
#include "platform/gfx/device.h"
#include "platform/gfx/resources.h"

namespace zarvo::objects {

namespace {
// The box, sphere, cylinder, cone, plane and triangle commands all build with this layout.
constexpr uint32_t kFvfShape = 274;    // position, normal, one texture set
constexpr uint32_t kFvfPyramid = 338;  // position, normal, diffuse, one texture set
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr float kPi = 3.14159265358979f;
}  // namespace

// Fills a 48-entry table: entry 0 is the float count, 1 the byte size, 3 to 6 the position floats,
// 10 to 12 the normal, 13 to 15 one float each for bits 0x20, 0x40 and 0x80, and 16 + 8c + i
// component c of texture set i; absent columns hold -1. Returns whether the size agrees with the
// device's size for the FVF.
bool VertexComponents(uint32_t fvf, int table[48]) {
  std::fill(table, table + 48, -1);
  int at = 0;
  switch (fvf & 0x400E) {
    case 0x2:  // XYZ
      table[3] = 0, table[4] = 1, table[5] = 2;
      at = 3;
      break;
    case 0x4:  // XYZRHW
    case 0x4002:  // XYZW
      table[3] = 0, table[4] = 1, table[5] = 2, table[6] = 3;
      at = 4;
      break;
    case 0x6: case 0x8: case 0xA: case 0xC: case 0xE:  // XYZ and blend weights
      table[3] = 0, table[4] = 1, table[5] = 2;
      // Each blend weight adds one float after xyz: 0x6 gives at = 4 and 0xE gives 8.
      at = 3 + int(((fvf & 0xE) - 4) / 2);
      break;
    default:
      break;
  }
  if (fvf & 0x10) {
    table[10] = at, table[11] = at + 1, table[12] = at + 2;
    at += 3;
  }
  if (fvf & 0x20) table[13] = at++;
  if (fvf & 0x40) table[14] = at++;
  if (fvf & 0x80) table[15] = at++;
  // Up to eight texture sets, each sized by two bits from bit 16 up: 0 gives 2 floats, 1 gives 3,
  // 2 gives 4 and 3 gives 1.
  const int sets = std::min<int>((fvf >> 8) & 0xF, 8);
  for (int i = 0; i < sets; ++i) {
    static constexpr int kFloats[4] = {2, 3, 4, 1};
    const int n = kFloats[(fvf >> (16 + 2 * i)) & 3];
    for (int c = 0; c < n; ++c) table[16 + 8 * c + i] = at + c;
    at += n;
  }
  // For 274: xyz at 0 to 2, normal at 3 to 5 and one two-float set at 6 and 7, so 8 floats and 32
  // bytes.
  table[0] = at;
  table[1] = at * 4;
  table[2] = 0;
  return uint32_t(table[1]) == gfx::Device::VertexSize(fvf);
}

bool AllocateMesh(MeshRecord& mesh, uint32_t fvf, int vertexCount, int indexCount) {
  const uint32_t size = gfx::Device::VertexSize(fvf);
  // An FVF with no vertex size, a negative count or more indices than kMaxIndices is refused.
  if (size == 0 || vertexCount < 0 || indexCount < 0 || indexCount > kMaxIndices) return false;
  // Keeps the vertex data at or under 2 GiB: with 32-byte vertices the limit is 67,108,864
  // vertices.
  if (size_t(vertexCount) > (size_t(1) << 31) / size) return false;
  try {
    mesh.vertexData.assign(size_t(vertexCount) * size, 0);
    mesh.indexData.assign(size_t(indexCount), 0);
  } catch (const std::bad_alloc&) {
    // Running out of memory gives false instead of letting the exception escape.
    return false;
  }
  mesh.fvf = fvf;
  mesh.vertexSize = size;
  mesh.vertexCount = vertexCount;
  mesh.indexCount = indexCount;
  // Any saved copy of the old vertices no longer matches and is dropped, and verticesChanged marks
  // the new data.
  mesh.savedVertexData.clear();
  mesh.verticesChanged = 1;
  return true;
}

void WriteVertex(MeshRecord& mesh, int index, float x, float y, float z, float nx, float ny, float nz,
                 uint32_t colour, float u, float v) {
  // Indices outside the mesh are ignored.
  if (index < 0 || index >= mesh.vertexCount) return;
  int t[48];
  // The table is rebuilt on every call; put skips any component the FVF lacks.
  VertexComponents(mesh.fvf, t);
  uint8_t* base = mesh.vertexData.data() + size_t(index) * mesh.vertexSize;
  auto put = [&](int column, float value) {
    if (t[column] >= 0) std::memcpy(base + t[column] * 4, &value, 4);
  };
  put(3, x), put(4, y), put(5, z);
  put(10, nx), put(11, ny), put(12, nz);
  // Column 13 is set to 1 whenever the FVF has it.
  put(13, 1.0f);
  // The colour is copied as its raw 32 bits, not converted to a float.
  if (t[14] >= 0) std::memcpy(base + t[14] * 4, &colour, 4);
  // u and v go to components 0 and 1 of texture set 0.
  put(16, u), put(24, v);
}

namespace {

Vector3 Normalised(float x, float y, float z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  // A zero-length vector gives the zero vector instead of dividing by zero.
  return length > 0.0f ? Vector3{x / length, y / length, z / length} : Vector3{0, 0, 0};
}

void SetTriangleList(MeshRecord& mesh, int primitives) {
  // Marks a triangle list over all vertices; the sphere and cylinder set type 5 with their own
  // counts instead.
  mesh.primitiveType = 4;
  mesh.drawVertexCount = mesh.vertexCount;
  mesh.drawPrimitiveCount = primitives;
}

// The box table: per face the four corners (as 0 = min, 1 = max per axis), normal and (u, v).
struct BoxCorner {
  // For each axis 0 picks the min coordinate and 1 the max.
  uint8_t x, y, z;
  float u, v;
};
constexpr BoxCorner kBoxCorners[24] = {
    {0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, 0, 0, 1, 1}, {0, 0, 0, 0, 1},  // z = z0
    {0, 1, 1, 1, 0}, {0, 0, 1, 1, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, 0, 0},  // z = z1
    {0, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1},  // y = y1
    {0, 0, 1, 0, 1}, {0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 0, 1, 1, 1},  // y = y0
    {1, 1, 0, 0, 0}, {1, 1, 1, 1, 0}, {1, 0, 1, 1, 1}, {1, 0, 0, 0, 1},  // x = x1
    {0, 1, 0, 1, 0}, {0, 0, 0, 1, 1}, {0, 0, 1, 0, 1}, {0, 1, 1, 0, 0},  // x = x0
};
// One normal per face in the same order as kBoxCorners, so corner i uses normal i / 4.
constexpr float kBoxNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};

bool BuildBoxLike(MeshRecord& mesh, bool create, float x0, float y0, float z0, float x1, float y1, float z1,
                  uint32_t fvf, uint32_t colour, bool apex) {
  if (create && !AllocateMesh(mesh, fvf, 24, 36)) return false;
  // A mesh being reused must already hold at least 24 vertices and 36 indices.
  if (mesh.vertexCount < 24 || mesh.indexCount < 36) return false;
  for (int i = 0; i < 24; ++i) {
    const BoxCorner& c = kBoxCorners[i];
    const float* n = kBoxNormals[i / 4];
    float x = c.x ? x1 : x0, y = c.y ? y1 : y0, z = c.z ? z1 : z0;
    // With apex set, every top corner moves to x = 0, z = 0, so the box becomes a four-sided
    // pyramid whose top face shrinks to a point; the normals stay those of the box.
    if (apex && c.y) x = 0.0f, z = 0.0f;
    WriteVertex(mesh, i, x, y, z, n[0], n[1], n[2], colour, c.u, c.v);
  }
  for (int f = 0; f < 6; ++f) {
    const uint16_t b = uint16_t(4 * f);
    // Each face's quad becomes two triangles, corners 0-1-2 and 2-3-0: the third face (b = 8) uses
    // 8, 9, 10, 10, 11, 8.
    const uint16_t tri[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 3), b};
    std::copy(tri, tri + 6, mesh.indexData.begin() + 6 * f);
  }
  SetTriangleList(mesh, 12);
  mesh.verticesChanged = 1;
  return true;
}

}  // namespace

bool BuildBoxMesh(MeshRecord& mesh, bool create, float x0, float y0, float z0, float x1, float y1, float z1,
                  uint32_t fvf, uint32_t colour) {
  return BuildBoxLike(mesh, create, x0, y0, z0, x1, y1, z1, fvf, colour, false);
}

bool BuildSphereMesh(MeshRecord& mesh, bool create, float cx, float cy, float cz, float radius, int rings,
                     int segments, uint32_t fvf, uint32_t colour) {
  // Fewer rings or segments than this make no surface, and none at all would divide by zero.
  rings = std::max(rings, 1);
  segments = std::max(segments, 3);
  // Each row has segments + 1 vertices, the last at the first one's position but with u 0, and the
  // strip pairs each row with the next: 4 rings and 8 segments give 45 vertices and 72 indices.
  const int64_t vertices = int64_t(rings + 1) * (segments + 1);
  const int64_t indices = int64_t(rings) * (segments + 1) * 2;
  // Checked on the 64-bit count before anything is allocated, so large ring and segment counts are
  // refused before conversion to int.
  if (indices > kMaxIndices) return false;
  if (create && !AllocateMesh(mesh, fvf, int(vertices), int(indices))) return false;
  if (mesh.vertexCount < vertices || mesh.indexCount < indices) return false;
  const float ringStep = kPi / float(rings);
  const float segmentStep = 2.0f * kPi / float(segments);
  int n = 0, k = 0;
  for (int j = 0; j <= rings; ++j) {
    const float phi = float(j) * ringStep;
    const float v = float(j) / float(rings);
    for (int s = 0; s <= segments; ++s, ++n) {
      const float theta = float(s) * segmentStep;
      // phi runs from the top pole (y = radius) at j = 0 to the bottom at j = rings, and theta
      // turns about the y axis starting from +z.
      const float dx = std::sin(theta) * std::sin(phi), dy = std::cos(phi), dz = std::cos(theta) * std::sin(phi);
      const Vector3 normal = Normalised(dx, dy, dz);
      WriteVertex(mesh, n, cx + radius * dx, cy + radius * dy, cz + radius * dz, normal.x, normal.y, normal.z,
                  colour, 1.0f - float(s) / float(segments), v);
      if (j < rings) {
        // Each vertex pairs with the one below it in the next row; the last row adds no indices.
        mesh.indexData[k++] = uint16_t(n);
        mesh.indexData[k++] = uint16_t(n + segments + 1);
      }
    }
  }
  mesh.primitiveType = 5;
  mesh.drawVertexCount = mesh.vertexCount;
  // A strip of n indices makes n - 2 triangles: 72 indices give 70.
  mesh.drawPrimitiveCount = mesh.indexCount - 2;
  mesh.verticesChanged = 1;
  return true;
}

namespace {

bool BuildCylinder(MeshRecord& mesh, float size) {
  if (!AllocateMesh(mesh, kFvfShape, 62, 0)) return false;
  const float r = size / 2.0f;
  for (int i = 0; i <= 30; ++i) {
    // The step is 2 pi / 30, so 31 columns close the loop with the first and last at the same
    // angle, while u steps by 1/30 from 1 down to 0.
    const float theta = float(i) * 0.20943952f;
    const float x = std::sin(theta) * r, z = std::cos(theta) * r;
    const Vector3 n = Normalised(std::sin(theta), 0.0f, std::cos(theta));
    const float u = 1.0f - float(i) * 0.033333335f;
    // Even vertices form the top edge and odd ones the bottom, so the strip zigzags round the
    // side; no end caps are built.
    WriteVertex(mesh, 2 * i, x, size / 2.0f, z, n.x, n.y, n.z, kWhite, u, 0.0f);
    WriteVertex(mesh, 2 * i + 1, x, -size / 2.0f, z, n.x, n.y, n.z, kWhite, u, 1.0f);
  }
  mesh.primitiveType = 5;
  mesh.drawVertexCount = 62;
  // 62 strip vertices make 60 triangles.
  mesh.drawPrimitiveCount = 60;
  return true;
}

bool BuildCone(MeshRecord& mesh, float size) {
  if (!AllocateMesh(mesh, kFvfShape, 23, 33)) return false;
  const float r = size / 2.0f;
  // The side leans out by the radius over the height: its outward normal is
  // (h sin t, r, h cos t) normalised, whatever the size (the height is twice the radius).
  int vertex = 0;
  for (int i = 0; i <= 11; ++i) {
    // The step is 2 pi / 11, so i = 11 comes back to the angle of i = 0.
    const float theta = float(i) * 0.5711987f;
    const float x = std::sin(theta) * r, z = std::cos(theta) * r;
    const Vector3 n = Normalised(std::sin(theta), 0.5f, std::cos(theta));
    // The closing base vertex at i = 11 gets u 0; the others step by 1/11 down from 1.
    const float u = i <= 10 ? 1.0f - float(i) * 0.09090909f : 0.0f;
    // Apex vertices exist only for i up to 10, so vertices alternate apex and base and end with
    // the extra base vertex 22: 11 + 12 = 23.
    if (i <= 10) WriteVertex(mesh, vertex++, 0.0f, size / 2.0f, 0.0f, n.x, n.y, n.z, kWhite, u, 0.0f);
    WriteVertex(mesh, vertex++, x, -size / 2.0f, z, n.x, n.y, n.z, kWhite, u, 1.0f);
  }
  for (int i = 0; i <= 10; ++i) {
    // Triangle i joins apex 2i, base 2i + 1 and the next base 2i + 3; for i = 10 the next base is
    // the closing vertex 22.
    const int apex = 2 * i, base = 2 * i + 1, nextBase = i < 10 ? 2 * i + 3 : 22;
    mesh.indexData[3 * i] = uint16_t(apex);
    mesh.indexData[3 * i + 1] = uint16_t(base);
    mesh.indexData[3 * i + 2] = uint16_t(nextBase);
  }
  // No base cap is built: 33 indices make 11 triangles.
  SetTriangleList(mesh, 11);
  return true;
}

struct PlaneVertex {
  float x, y, u, v;  // x, y in half sizes
};

bool BuildPlane(MeshRecord& mesh, float width, float height, bool facing) {
  if (!AllocateMesh(mesh, kFvfShape, 6, 0)) return false;
  // Each table holds two triangles; the facing table runs u left to right instead of right to
  // left, splits the quad along the other diagonal and gets a -z normal instead of +z.
  static constexpr PlaneVertex kPlane[6] = {{-1, 1, 1, 0}, {1, 1, 0, 0},  {-1, -1, 1, 1},
                                            {1, 1, 0, 0},  {1, -1, 0, 1}, {-1, -1, 1, 1}};
  static constexpr PlaneVertex kFacing[6] = {{-1, 1, 0, 0}, {1, 1, 1, 0},  {1, -1, 1, 1},
                                             {1, -1, 1, 1}, {-1, -1, 0, 1}, {-1, 1, 0, 0}};
  const PlaneVertex* table = facing ? kFacing : kPlane;
  // Half sizes, so a width of 4 spans x from -2 to 2; the plane lies at z = 0.
  const float a = width / 2.0f, b = height / 2.0f, nz = facing ? -1.0f : 1.0f;
  for (int i = 0; i < 6; ++i)
    WriteVertex(mesh, i, table[i].x * a, table[i].y * b, 0.0f, 0.0f, 0.0f, nz, kWhite, table[i].u, table[i].v);
  SetTriangleList(mesh, 2);
  return true;
}

bool BuildTriangle(MeshRecord& mesh, const float p[9]) {
  if (!AllocateMesh(mesh, kFvfShape, 3, 0)) return false;
  // The three corners get fixed u, v of (0,0), (1,0) and (1,1) whatever their positions.
  static constexpr float kUv[3][2] = {{0, 0}, {1, 0}, {1, 1}};
  for (int i = 0; i < 3; ++i)
    WriteVertex(mesh, i, p[3 * i], p[3 * i + 1], p[3 * i + 2], 0.0f, 0.0f, -1.0f, kWhite, kUv[i][0], kUv[i][1]);
  SetTriangleList(mesh, 1);
  return true;
}

// Removes an object whose shape could not be built.
void Abandon(int id, ErrorCode code) {
  // The error is raised before the half-built object is deleted.
  RaiseRuntimeError(code);
  DeleteObject3D(id);
}

// What every shape command does after building: finalise, an untextured slot on every mesh,
// and the collision type of box-like shapes.
void CompleteShape(int id, ObjectRecord& object, float sizeHint, bool boxLike, bool doubleSided) {
  // When finalising fails, no texture slot, culling change or collision type is applied.
  if (!FinaliseObject(id, object, sizeHint)) return;
  for (MeshRecord* mesh : object.meshList) {
    // Each mesh gets one untextured slot, and double-sided shapes (planes and triangles) have
    // culling turned off.
    SetMeshTexture(*mesh, 0);
    if (doubleSided) mesh->culling = 0;
  }
  if (boxLike) object.collision.collisionType = 2;
}

}  // namespace

void BuildBoundMeshes(FrameRecord& frame) {
  // Frames without a mesh or with no vertices get no bound meshes.
  if (!frame.mesh || frame.mesh->vertexCount <= 0) return;
  const CollisionShape& b = frame.mesh->bounds;
  auto box = std::make_unique<MeshRecord>();
  auto sphere = std::make_unique<MeshRecord>();
  // Bound coordinates and the radius are scaled by 1.01; both meshes use FVF 2 (position only) and
  // colour 0, the sphere coarse at 5 rings and 8 segments. If either build fails the frame keeps
  // its old bound meshes.
  if (!BuildBoxMesh(*box, true, b.min.x * 1.01f, b.min.y * 1.01f, b.min.z * 1.01f, b.max.x * 1.01f,
                    b.max.y * 1.01f, b.max.z * 1.01f, 2, 0) ||
      !BuildSphereMesh(*sphere, true, b.centre.x, b.centre.y, b.centre.z, b.radius * 1.01f, 5, 8, 2, 0))
    return;
  for (MeshRecord* m : {box.get(), sphere.get()}) {
    m->wireframe = 1;
    m->lighting = 0;
    m->culling = 0;
    ComputeMeshBounds(*m);
  }
  // Old bound meshes are taken out of the buffers before the new ones replace and free them.
  if (frame.boundBoxMesh) RemoveMeshFromBuffers(*frame.boundBoxMesh);
  if (frame.boundSphereMesh) RemoveMeshFromBuffers(*frame.boundSphereMesh);
  frame.boundBoxMesh = std::move(box);
  frame.boundSphereMesh = std::move(sphere);
}

void SetMeshTexture(MeshRecord& mesh, int image) {
  // Image 0 keeps the slot's defaults, leaving the mesh untextured but with one slot.
  TextureSlot slot;
  slot.imageId = image;
  if (image != 0) {
    slot.texture = images::GetImageBaseTexture(image);
    slot.colourOp = 4;  // modulate the texture with the lit colour
    slot.colourArg1 = 2;
    slot.colourArg2 = 0;
  }
  // The slot list always ends with exactly one slot, dropping any others.
  mesh.textures.assign(1, slot);
}

}  // namespace zarvo::objects

// ---- commands -------------------------------------------------------------------------------

#include "zarvo/objects.h"

namespace zarvo {

using namespace objects;

void CreateBoxObject(int id, float width, float height, float depth) {
  ObjectRecord* object = CreateObjectRecord(id, "box");
  if (!object) return;
  // Centred on the origin: a width of 2 spans x from -1 to 1.
  if (!BuildBoxMesh(*object->root->mesh, true, -width / 2, -height / 2, -depth / 2, width / 2, height / 2,
                    depth / 2, kFvfShape, kWhite))
    return Abandon(id, kErrMeshAllocation);
  // The size hint is the mean of the half width and half height; depth plays no part.
  CompleteShape(id, *object, (width / 2 + height / 2) / 2, true, false);
}

void CreateSphereObject(int id, float diameter, int rings, int segments) {
  ObjectRecord* object = CreateObjectRecord(id, "sphere");
  if (!object) return;
  // BuildSphereMesh raises the ring and segment counts to at least 1 and 3.
  if (!BuildSphereMesh(*object->root->mesh, true, 0, 0, 0, diameter / 2, rings, segments, kFvfShape, kWhite))
    return Abandon(id, kErrSphereAllocation);
  CompleteShape(id, *object, diameter / 2, false, false);
}

void CreateCylinderObject(int id, float size) {
  ObjectRecord* object = CreateObjectRecord(id, "cylinder");
  if (!object) return;
  if (!BuildCylinder(*object->root->mesh, size)) return Abandon(id, kErrMeshAllocation);
  CompleteShape(id, *object, size, true, false);
}

void CreateConeObject(int id, float size) {
  ObjectRecord* object = CreateObjectRecord(id, "cone");
  if (!object) return;
  if (!BuildCone(*object->root->mesh, size)) return Abandon(id, kErrMeshAllocation);
  CompleteShape(id, *object, size / 2, false, false);
}

void CreatePlaneObject(int id, float width, float height) {
  ObjectRecord* object = CreateObjectRecord(id, "plane");
  if (!object) return;
  if (!BuildPlane(*object->root->mesh, width, height, false)) return Abandon(id, kErrMeshAllocation);
  CompleteShape(id, *object, (width / 2 + height / 2) / 2, true, true);
  // The plane is turned 180 degrees about y only if the object still exists after CompleteShape.
  if (FindObject(id)) {
    object->transform.angle.y = 180.0f;
    UpdateObjectMatrices(*object);
  }
}

void CreateFacingPlaneObject(int id, float width, float height) {
  ObjectRecord* object = CreateObjectRecord(id, "plane");
  if (!object) return;
  if (!BuildPlane(*object->root->mesh, width, height, true)) return Abandon(id, kErrMeshAllocation);
  CompleteShape(id, *object, (width / 2 + height / 2) / 2, true, true);
}

void CreateTriangleObject(int id, float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                          float z3) {
  ObjectRecord* object = CreateObjectRecord(id, "triangle");
  if (!object) return;
  const float p[9] = {x1, y1, z1, x2, y2, z2, x3, y3, z3};
  if (!BuildTriangle(*object->root->mesh, p)) return Abandon(id, kErrMeshAllocation);
  CompleteShape(id, *object, x2 - x1, true, true);
}

void CreatePyramidObject(int id, float size) {
  ObjectRecord* object = CreateObjectRecord(id, "pyramid");
  if (!object) return;
  // Built as a box from -a to a whose top corners meet at (0, a, 0); its FVF adds a diffuse
  // colour.
  const float a = size / 2;
  if (!BuildBoxLike(*object->root->mesh, true, -a, -a, -a, a, a, a, kFvfPyramid, kWhite, true))
    return Abandon(id, kErrMeshAllocation);
  CompleteShape(id, *object, size / 2, true, false);
}

void CreateObjectFromMesh(int id, int mesh, int image) {
  // The object ID is checked first, then the mesh ID range and presence, before any object record
  // is made.
  if (!CheckNewObject(id)) return;
  if (mesh < 1 || mesh > kMaxMeshId) return RaiseRuntimeError(kErrMeshIdRange);
  auto it = State().meshes.find(mesh);
  if (it == State().meshes.end() || !it->second) return RaiseRuntimeError(kErrMeshMissing);
  ObjectRecord* object = CreateObjectRecord(id, "mesh");
  if (!object) return;
  object->root->mesh = CopyMesh(*it->second);
  if (!FinaliseObject(id, *object, -1.0f)) return;
  // Every mesh gets the given image, or an untextured slot when it is 0.
  for (MeshRecord* m : object->meshList) SetMeshTexture(*m, image);
}

namespace {

// A copy of a mesh with positions moved and normals turned by a matrix.
std::unique_ptr<MeshRecord> TransformedCopy(const MeshRecord& source, const mathx::Matrix& m) {
  auto mesh = CopyMesh(source);
  int t[48];
  VertexComponents(mesh->fvf, t);
  for (int i = 0; i < mesh->vertexCount; ++i) {
    // Floats are addressed through the component table, so any FVF with position or normal works;
    // other components are left as copied.
    float* v = reinterpret_cast<float*>(mesh->vertexData.data() + size_t(i) * mesh->vertexSize);
    if (t[3] >= 0) {
      const Vector3 p = mathx::TransformCoord(Vector3{v[t[3]], v[t[4]], v[t[5]]}, m);
      v[t[3]] = p.x, v[t[4]] = p.y, v[t[5]] = p.z;
    }
    if (t[10] >= 0) {
      // Normals are normalised again after the transform, so a scaling matrix does not change
      // their length.
      const Vector3 n = mathx::Normalize(mathx::TransformNormal(Vector3{v[t[10]], v[t[11]], v[t[12]]}, m));
      v[t[10]] = n.x, v[t[11]] = n.y, v[t[12]] = n.z;
    }
  }
  mesh->savedVertexData.clear();
  return mesh;
}

}  // namespace

void CreateObjectFromLimb(int id, int sourceId, int frame, int copySubtree) {
  ObjectRecord* found = CheckObjectOrInstance(sourceId);
  if (!found) return;
  ObjectRecord& source = found->Frames();
  FrameRecord* from = CheckFrame(source, frame);
  if (!from) return;
  if (!CheckNewObject(id)) return;
  if (!copySubtree) {
    // Falls back to the source's first main mesh when the frame has no mesh of its own.
    const MeshRecord* mesh = from->mesh ? from->mesh.get() : (source.meshList.empty() ? nullptr : source.meshList[0]);
    if (!mesh) return RaiseRuntimeError(kErrFrameMissing);
    ObjectRecord* object = CreateObjectRecord(id, "limbmesh");
    if (!object) return RaiseRuntimeError(kErrMeshAllocation);
    // The frame's combined matrix and the source's scale and rotation are baked into the copied
    // vertices.
    object->root->mesh =
        TransformedCopy(*mesh, mathx::MatrixMultiply(from->combined, source.transform.scaleRotation));
    FinaliseObject(id, *object, -1.0f);
    return;
  }
  ObjectRecord* object = CreateObjectRecord(id, "limbmesh");
  if (!object) return RaiseRuntimeError(kErrMeshAllocation);
  const std::string name = "limbmesh";
  // The subtree is copied under the new root, which is then renamed and detached from the source's
  // hierarchy before the lists are rebuilt.
  CopyFrameTree(*from, *object->root, false);
  object->root->name = name;
  object->root->parent = nullptr;
  RebuildObjectLists(*object);
  if (!object->root->mesh) {
    // The frame had no mesh of its own: the root takes the largest mesh of the source.
    const MeshRecord* largest = nullptr;
    for (const MeshRecord* m : source.meshList)
      if (!largest || m->vertexCount > largest->vertexCount) largest = m;
    // The lists are rebuilt again because the root now holds a mesh.
    if (largest) object->root->mesh = CopyMesh(*largest);
    RebuildObjectLists(*object);
  }
  // Bones are kept only where the copy has the frame they follow.
  for (MeshRecord* mesh : object->meshList) {
    std::erase_if(mesh->bones, [&](const BoneRecord& bone) {
      return std::none_of(object->frameList.begin(), object->frameList.end(), [&](const FrameRecord* f) {
        // Frame names compare case-insensitively, here and in the animation tracks below.
        return strcasecmp(f->name.c_str(), bone.frameName.c_str()) == 0;
      });
    });
  }
  // The animation is rebuilt with only the tracks whose frame names exist in the copy; name and
  // length carry over.
  if (source.animation) {
    auto set = std::make_unique<AnimationSet>();
    set->name = source.animation->name;
    set->length = source.animation->length;
    for (const auto& track : source.animation->tracks) {
      const bool present = std::any_of(object->frameList.begin(), object->frameList.end(), [&](const FrameRecord* f) {
        return strcasecmp(f->name.c_str(), track->frameName.c_str()) == 0;
      });
      if (!present) continue;
      auto copy = std::make_unique<AnimationTrack>();
      copy->frameName = track->frameName;
      copy->keys = track->keys;
      // The matrices are taken through TrackData rather than straight from the track.
      copy->matrices = TrackData(*track).matrices;
      set->tracks.push_back(std::move(copy));
    }
    object->animation = std::move(set);
  }
  FinaliseObject(id, *object, -1.0f);
}

void ResetObjectToBlankMesh(int id, int fvf, int vertexCount, int indexCount) {
  ObjectRecord* object = CheckObject(id);
  // Missing objects and instances are left unchanged.
  if (!object || object->instanceSource) return;
  auto mesh = std::make_unique<MeshRecord>();
  // A mesh of 16-bit indices holds no more vertices than they can reach (and a count from a
  // careless program would otherwise ask for gigabytes that every frame then draws).
  if (vertexCount > kMaxIndices || !AllocateMesh(*mesh, uint32_t(fvf), vertexCount, indexCount))
    return RaiseRuntimeError(kErrMeshAllocation);
  // A triangle list: 30 indices give 10 triangles, and with no indices 12 vertices give 4.
  mesh->primitiveType = 4;
  mesh->drawVertexCount = vertexCount;
  // Without indices the vertices themselves make the triangles.
  mesh->drawPrimitiveCount = indexCount > 0 ? indexCount / 3 : vertexCount / 3;
  WalkFrames(object->root.get(), [](FrameRecord* f) {
    // Every mesh a frame holds is taken out of the buffers before the old tree is replaced and
    // freed.
    for (std::unique_ptr<MeshRecord>* m :
         {&f->mesh, &f->shadowMesh, &f->boundBoxMesh, &f->boundSphereMesh, &f->lodMesh1, &f->lodMesh2})
      if (*m) RemoveMeshFromBuffers(**m);
  });
  // Instances of this object draw its frames: they get the new single frame.
  object->meshList.clear();
  object->frameList.clear();
  object->animation.reset();
  object->root = std::make_unique<FrameRecord>();
  object->root->mesh = std::move(mesh);
  if (!FinaliseObject(id, *object, 100.0f)) return;
  object->collision.collisionType = 2;
  // Each instance gets one visibility entry per frame of the new tree, every one set to 255.
  for (auto& [otherId, other] : State().objects)
    if (other->instanceSource == object) other->limbVisibility.assign(object->frameList.size(), 255);
  RequestResort();
}

}  // namespace zarvo
