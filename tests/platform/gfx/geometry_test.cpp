// Static vertex and index buffers, vertex declarations and several streams.
#include "gfx_fixture.h"

namespace zarvo::gfx::test {
namespace {

// 16 bytes: three floats and a packed ARGB colour, in the order the FVF expects.
struct ColourVertex {  // XYZ | DIFFUSE
  float x, y, z;
  uint32_t colour;
};
constexpr uint32_t kColourFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Two triangles covering pixels [l, r) x [t, b) under the pixel projection, as a list of four
// vertices and six indices.
std::array<ColourVertex, 4> Square(float l, float t, float r, float b, uint32_t colour) {
  // The -0.5 shift puts the edges on pixel boundaries under the pixel projection, so Square(0, 0,
  // 8, 8, c) fills exactly pixels 0..7. The order top-left, top-right, bottom-left, bottom-right
  // also forms a two-triangle strip, so the same vertices can be drawn as TRIANGLESTRIP.
  return {{{l - 0.5f, t - 0.5f, 0.5f, colour},
           {r - 0.5f, t - 0.5f, 0.5f, colour},
           {l - 0.5f, b - 0.5f, 0.5f, colour},
           {r - 0.5f, b - 0.5f, 0.5f, colour}}};
}
// Triangles (0, 1, 2) and (2, 1, 3) split the square along its top-right to bottom-left diagonal.
constexpr uint16_t kSquareIndices[6] = {0, 1, 2, 2, 1, 3};

class GeometryTest : public GfxTest {
 protected:
  // Draws in world space through the pixel projection, untextured, with stage 0 passing the
  // diffuse colour straight through.
  void SetUp() override {
    GfxTest::SetUp();
    SetPixelProjection();
    dev().SetTexture(0, nullptr);
    dev().SetFVF(kColourFvf);
    dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  }

  // Locks exactly sizeof(data) bytes at a byte offset and copies data in. An ASSERT failure here
  // returns only from Fill, not from the calling test.
  template <typename T>
  void Fill(Buffer& buffer, const T& data, uint32_t offset = 0) {
    void* p = nullptr;
    ASSERT_EQ(buffer.Lock(offset, sizeof(data), &p, 0), D3D_OK);
    std::memcpy(p, &data, sizeof(data));
    ASSERT_EQ(buffer.Unlock(), D3D_OK);
  }

  // Row-major index y * kWidth + x into a ReadTarget result, with alpha dropped.
  uint32_t At(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) { return Rgb(pixels[y * kWidth + x]); }
};

TEST_F(GeometryTest, StaticBuffersDrawFromGlWithoutCopies) {
  for (Pool pool : {D3DPOOL_DEFAULT, D3DPOOL_MANAGED}) {
    // Both pools must draw the same, and SCOPED_TRACE tags each failure with the pool.
    SCOPED_TRACE(pool);
    std::unique_ptr<VertexBuffer> vb;
    std::unique_ptr<IndexBuffer> ib;
    // Two squares in one buffer: the second is drawn with a base vertex of 4.
    ASSERT_EQ(dev().CreateVertexBuffer(8 * sizeof(ColourVertex), D3DUSAGE_WRITEONLY, kColourFvf, pool, &vb), D3D_OK);
    ASSERT_EQ(dev().CreateIndexBuffer(sizeof kSquareIndices, D3DUSAGE_WRITEONLY, FMT_INDEX16, pool, &ib), D3D_OK);
    Fill(*vb, Square(0, 0, 8, 8, 0xFFFF0000u));
    // The second square starts at vertex 4, byte offset 4 * 16 = 64.
    Fill(*vb, Square(16, 0, 24, 8, 0xFF00FF00u), 4 * sizeof(ColourVertex));
    Fill(*ib, kSquareIndices);
    EXPECT_EQ(vb->Data() == nullptr, pool == D3DPOOL_DEFAULT);  // write-only default pool: GL only
    dev().SetStreamSource(0, vb.get(), 0, sizeof(ColourVertex));
    dev().SetIndices(ib.get());
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // vertexBytesCopied is sampled before the draws; the same value afterwards means no vertex
    // data was copied to draw.
    const uint64_t copied = dev().Stats().vertexBytesCopied;
    ASSERT_EQ(dev().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    // Base vertex 4 adds 4 to every index, so the same six indices draw the green square from
    // vertices 4..7.
    ASSERT_EQ(dev().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(dev().Stats().vertexBytesCopied, copied);
    auto pixels = ReadTarget();
    EXPECT_EQ(At(pixels, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(pixels, 7, 7), 0xFF0000u);
    // (8, 8) lies just outside the red square and keeps the black clear.
    EXPECT_EQ(At(pixels, 8, 8), 0u);
    EXPECT_EQ(At(pixels, 20, 4), 0x00FF00u);
    // A later lock replaces what the next draw reads; strips and fans come straight from GL too.
    Fill(*vb, Square(0, 0, 8, 8, 0xFF0000FFu));
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    // Strip draws of two triangles read vertices 0..3 and then 4..7, without the index buffer.
    ASSERT_EQ(dev().DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    ASSERT_EQ(dev().DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2), D3D_OK);
    pixels = ReadTarget();
    EXPECT_EQ(At(pixels, 3, 3), 0x0000FFu);
    EXPECT_EQ(At(pixels, 20, 4), 0x00FF00u);
    EXPECT_EQ(dev().Stats().vertexBytesCopied, copied);
    // Reading past the end is refused.
    EXPECT_EQ(dev().DrawPrimitive(D3DPT_TRIANGLESTRIP, 5, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 1, 2), D3DERR_INVALIDCALL);
  }
}

TEST_F(GeometryTest, DynamicVerticesWithStaticIndicesAndTheReverse) {
  std::unique_ptr<VertexBuffer> dynamicVb, staticVb;
  std::unique_ptr<IndexBuffer> dynamicIb, staticIb;
  // Dynamic and static buffers are paired both ways, so each draw combines one of each kind.
  ASSERT_EQ(dev().CreateVertexBuffer(4 * sizeof(ColourVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kColourFvf,
                                     D3DPOOL_DEFAULT, &dynamicVb),
            D3D_OK);
  ASSERT_EQ(dev().CreateVertexBuffer(4 * sizeof(ColourVertex), D3DUSAGE_WRITEONLY, kColourFvf, D3DPOOL_DEFAULT,
                                     &staticVb),
            D3D_OK);
  // 12 bytes hold the six 16-bit indices of kSquareIndices.
  ASSERT_EQ(dev().CreateIndexBuffer(12, D3DUSAGE_DYNAMIC, FMT_INDEX16, D3DPOOL_DEFAULT, &dynamicIb), D3D_OK);
  ASSERT_EQ(dev().CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, FMT_INDEX16, D3DPOOL_DEFAULT, &staticIb), D3D_OK);
  Fill(*dynamicVb, Square(2, 2, 6, 6, 0xFFFFFF00u));
  Fill(*staticVb, Square(10, 2, 14, 6, 0xFF00FFFFu));
  Fill(*dynamicIb, kSquareIndices);
  Fill(*staticIb, kSquareIndices);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  dev().SetStreamSource(0, dynamicVb.get(), 0, sizeof(ColourVertex));
  dev().SetIndices(staticIb.get());
  ASSERT_EQ(dev().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  dev().SetStreamSource(0, staticVb.get(), 0, sizeof(ColourVertex));
  dev().SetIndices(dynamicIb.get());
  ASSERT_EQ(dev().DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
  const auto pixels = ReadTarget();
  EXPECT_EQ(At(pixels, 4, 4), 0xFFFF00u);
  EXPECT_EQ(At(pixels, 12, 4), 0x00FFFFu);
  // x = 8 lies between the yellow square (2..5) and the cyan one (10..13), so it stays black.
  EXPECT_EQ(At(pixels, 8, 4), 0u);
}

TEST_F(GeometryTest, DeclarationDrawEqualsItsFvfTwin) {
  struct Vertex {  // XYZ | DIFFUSE | TEX1
    float x, y, z;
    uint32_t colour;
    float u, v;
  };
  // Red grows with x and blue with y over a 0x202020 base, so every texel differs; x * 60u is
  // computed before the shift.
  auto texture = MakeTexture(4, 4, [](uint32_t x, uint32_t y) { return 0xFF202020u | (x * 60u << 16) | (y * 60u); });
  dev().SetTexture(0, texture.get());
  dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Each vertex colour is modulated with the texture, so any difference in how colours or
  // coordinates are read changes the pixels compared against withFvf.
  const Vertex tri[3] = {{-0.5f, -0.5f, 0.5f, 0xFFFFFFFFu, 0, 0},
                         {40.5f, 2.5f, 0.5f, 0xFF8080FFu, 1, 0},
                         {3.5f, 30.5f, 0.5f, 0xFFFF8000u, 0, 1}};
  const uint32_t fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  auto draw = [&] {
    dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    EXPECT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Vertex)), D3D_OK);
    return ReadTarget();
  };
  dev().SetFVF(fvf);
  const auto withFvf = draw();
  // A lit pixel inside the triangle shows the FVF draw drew something, so the later equality
  // checks do not compare two blank frames.
  EXPECT_NE(At(withFvf, 5, 5), 0u);

  std::vector<VertexElement> elements;
  // The FVF turns into four elements: position, colour at byte 12, a FLOAT2 texture coordinate,
  // and the end marker.
  ASSERT_TRUE(Device::DeclarationFromFvf(fvf, &elements));
  ASSERT_EQ(elements.size(), 4u);
  EXPECT_EQ(elements[1].Usage, D3DDECLUSAGE_COLOR);
  EXPECT_EQ(elements[1].Offset, 12);
  EXPECT_EQ(elements[2].Type, D3DDECLTYPE_FLOAT2);
  std::unique_ptr<VertexDeclaration> declaration;
  ASSERT_EQ(dev().CreateVertexDeclaration(elements.data(), &declaration), D3D_OK);
  ASSERT_EQ(dev().SetVertexDeclaration(declaration.get()), D3D_OK);
  // Starting at 1 shows that GetFVF wrote 0, because setting a declaration clears the current FVF.
  uint32_t current = 1;
  dev().GetFVF(&current);
  EXPECT_EQ(current, 0u);
  EXPECT_EQ(draw(), withFvf);

  // The same through a static buffer, and through two streams: positions and texture
  // coordinates in stream 0, colours in stream 1.
  std::unique_ptr<VertexBuffer> vb, positions, colours;
  // The buffer has FVF 0. Its layout comes from the declaration still set, read with a 24-byte
  // stride.
  ASSERT_EQ(dev().CreateVertexBuffer(sizeof tri, D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  Fill(*vb, tri);
  dev().SetStreamSource(0, vb.get(), 0, sizeof(Vertex));
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(dev().DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  EXPECT_EQ(ReadTarget(), withFvf);

  struct PositionUv {
    float x, y, z, u, v;
  };
  const PositionUv pu[3] = {{-0.5f, -0.5f, 0.5f, 0, 0}, {40.5f, 2.5f, 0.5f, 1, 0}, {3.5f, 30.5f, 0.5f, 0, 1}};
  const uint32_t c[3] = {0xFFFFFFFFu, 0xFF8080FFu, 0xFFFF8000u};
  // Positions sit in a managed buffer with a 20-byte stride and colours in a dynamic one with a
  // 4-byte stride, so one draw joins two pools and two strides.
  ASSERT_EQ(dev().CreateVertexBuffer(sizeof pu, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &positions), D3D_OK);
  ASSERT_EQ(dev().CreateVertexBuffer(sizeof c, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &colours), D3D_OK);
  Fill(*positions, pu);
  Fill(*colours, c);
  const VertexElement split[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                 {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
                                 {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                                 D3DDECL_END()};
  std::unique_ptr<VertexDeclaration> twoStreams;
  ASSERT_EQ(dev().CreateVertexDeclaration(split, &twoStreams), D3D_OK);
  dev().SetVertexDeclaration(twoStreams.get());
  dev().SetStreamSource(0, positions.get(), 0, sizeof(PositionUv));
  dev().SetStreamSource(1, colours.get(), 0, 4);
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(dev().DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  EXPECT_EQ(ReadTarget(), withFvf);

  // Colours as four floats and texture coordinates as normalised shorts read the same values.
  struct Packed {
    float x, y, z;
    float r, g, b, a;
    int16_t u, v;
  };
  // 128 / 255 reproduces the 0x80 bytes of tri's colours, and 32767 is 1.0 as a normalised short.
  const Packed packed[3] = {{-0.5f, -0.5f, 0.5f, 1, 1, 1, 1, 0, 0},
                            {40.5f, 2.5f, 0.5f, 128 / 255.0f, 128 / 255.0f, 1, 1, 32767, 0},
                            {3.5f, 30.5f, 0.5f, 1, 128 / 255.0f, 0, 1, 0, 32767}};
  // The offsets follow Packed: 12 bytes of position, then 16 bytes of colour, so texture
  // coordinates start at byte 28.
  const VertexElement packedElements[] = {
      {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
      {0, 12, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
      {0, 28, D3DDECLTYPE_SHORT2N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
      D3DDECL_END()};
  std::unique_ptr<VertexDeclaration> packedDeclaration;
  ASSERT_EQ(dev().CreateVertexDeclaration(packedElements, &packedDeclaration), D3D_OK);
  dev().SetVertexDeclaration(packedDeclaration.get());
  dev().Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  ASSERT_EQ(dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, packed, sizeof(Packed)), D3D_OK);
  const auto packedPixels = ReadTarget();
  // Float colours and normalised coordinates may round one step away, so each of the blue, green
  // and red bytes may differ by 1.
  for (uint32_t i = 0; i < packedPixels.size(); ++i)
    for (int shift : {0, 8, 16})
      ASSERT_NEAR(int(packedPixels[i] >> shift & 0xFF), int(withFvf[i] >> shift & 0xFF), 1) << i;

  // Setting a format replaces the declaration.
  dev().SetFVF(fvf);
  // set starts non-null, so a null read back shows that SetFVF cleared the declaration.
  VertexDeclaration* set = declaration.get();
  dev().GetVertexDeclaration(&set);
  EXPECT_EQ(set, nullptr);
}

TEST_F(GeometryTest, DeclarationsAreChecked) {
  std::unique_ptr<VertexDeclaration> d;
  // Each array up to oddOffset has one fault: a repeated POSITION 0, type 40, stream 9, or a
  // FLOAT3 at byte offset 2.
  const VertexElement twice[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                 {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                 D3DDECL_END()};
  const VertexElement badType[] = {{0, 0, 40, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  const VertexElement badStream[] = {{9, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  const VertexElement oddOffset[] = {{0, 2, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  for (const VertexElement* bad : {twice, badType, badStream, oddOffset}) {
    EXPECT_EQ(dev().CreateVertexDeclaration(bad, &d), D3DERR_INVALIDCALL);
    // A refused declaration leaves d null.
    EXPECT_EQ(d, nullptr);
  }
  std::vector<VertexElement> endless(MAXD3DDECLLENGTH + 1, VertexElement{});
  // Usage i / 16 with index i % 16 makes every element's pair distinct. The only remaining cause
  // of refusal is the length, one over MAXD3DDECLLENGTH with no end marker.
  for (size_t i = 0; i < endless.size(); ++i) endless[i].UsageIndex = uint8_t(i % 16), endless[i].Usage = uint8_t(i / 16);
  EXPECT_EQ(dev().CreateVertexDeclaration(endless.data(), &d), D3DERR_INVALIDCALL);

  const VertexElement ok[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                              {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_TANGENT, 0},
                              D3DDECL_END()};
  ASSERT_EQ(dev().CreateVertexDeclaration(ok, &d), D3D_OK);
  uint32_t count = 0;
  // With a null array, GetDeclaration reports only the count, which includes the end marker: 2
  // elements plus 1.
  ASSERT_EQ(d->GetDeclaration(nullptr, &count), D3D_OK);
  EXPECT_EQ(count, 3u);
  VertexElement back[3];
  ASSERT_EQ(d->GetDeclaration(back, &count), D3D_OK);
  EXPECT_EQ(back[1].Usage, D3DDECLUSAGE_TANGENT);
  // The end marker's stream is 0xFF.
  EXPECT_EQ(back[2].Stream, 0xFF);
  // A declaration that goes away while set leaves nothing dangling.
  dev().SetVertexDeclaration(d.get());
  // d is destroyed while still set, so GetVertexDeclaration must then return null.
  d.reset();
  VertexDeclaration* current = nullptr;
  dev().GetVertexDeclaration(&current);
  EXPECT_EQ(current, nullptr);
}

TEST_F(GfxTest, CapsSizeSharedBuffersSanely) {
  DeviceCaps caps;
  ASSERT_EQ(dev().GetDeviceCaps(&caps), D3D_OK);
  // A buffer of MaxVertexIndex vertices of 64 bytes stays below 100 MB, and still takes the
  // million-triangle meshes of the benchmark.
  EXPECT_LT(uint64_t(caps.MaxVertexIndex) * 64, uint64_t(100) << 20);
  EXPECT_GE(caps.MaxVertexIndex, 1000000u);
  EXPECT_GE(caps.MaxPrimitiveCount, 1000000u);
  EXPECT_EQ(caps.MaxStreams, kMaxStreams);
}

}  // namespace
}  // namespace zarvo::gfx::test
