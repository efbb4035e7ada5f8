// Small model files made by the tests, byte by byte from the published layouts.
#pragma once

#include <zlib.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace zarvo::models::test {

// Appends each value to data little-endian, low byte first; the builders below count their offsets
// in the same bytes they write through it, so a header offset equals the position where that
// section starts.
class Bytes {
 public:
  std::vector<uint8_t> data;
  void U8(uint8_t v) { data.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  void I16(int16_t v) { U16(uint16_t(v)); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(uint32_t(v)); }
  // The float's bit pattern is copied out through memcpy and written as a 32-bit integer, so 1.0f
  // comes out as the bytes 00 00 80 3F.
  void F32(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void F64(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    for (int i = 0; i < 8; ++i) U8(uint8_t(u >> (8 * i)));
  }
  // Writes exactly `field` bytes: shorter strings are padded with zeros, so Text("ab", 4) gives
  // 'a', 'b', 0, 0, and longer ones are cut at `field` with no terminator.
  void Text(const std::string& s, size_t field) {
    for (size_t i = 0; i < field; ++i) U8(i < s.size() ? uint8_t(s[i]) : 0);
  }
  void Raw(const std::string& s) { data.insert(data.end(), s.begin(), s.end()); }
  size_t size() const { return data.size(); }
  // Overwrites four bytes in place, little-endian; `at` + 4 must not pass the end of data, as
  // nothing here checks it.
  void PatchI32(size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) data[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
  }
};

// The same X file in the binary encoding: names, strings, runs of integers (one integer list)
// and of numbers with a point or exponent (one float list); separators inside runs dropped, a
// string's terminator kept. floatBytes 4 or 8.
inline std::vector<uint8_t> TextXToBinary(const std::string& text, int floatBytes = 4) {
  Bytes out;
  // The output header is always the 16 bytes "xof 0303bin 0032" or "...0064", and the text's own
  // first 16 bytes are skipped, so the text's header must be exactly 16 bytes long.
  out.Raw(std::string("xof 0303bin ") + (floatBytes == 8 ? "0064" : "0032"));
  std::string body = text.substr(16);
  size_t i = 0;
  std::vector<uint32_t> ints;
  std::vector<double> floats;
  // Writes any pending integer run as token 6 and any pending float run as token 7, each as a
  // 32-bit count followed by the values; it runs before every non-number token so a run ends
  // there.
  auto flush = [&] {
    if (!ints.empty()) {
      out.U16(6);
      out.U32(uint32_t(ints.size()));
      for (uint32_t v : ints) out.U32(v);
      ints.clear();
    }
    if (!floats.empty()) {
      out.U16(7);
      out.U32(uint32_t(floats.size()));
      for (double v : floats) floatBytes == 8 ? out.F64(v) : out.F32(float(v));
      floats.clear();
    }
  };
  while (i < body.size()) {
    const char c = body[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#' || body.compare(i, 2, "//") == 0) {
      // A comment with no newline after it makes find return npos, which ends the loop.
      i = body.find('\n', i);
    } else if (c == ';' || c == ',') {
      ++i;
      // Separators become tokens 20 and 19 only outside a run; inside a run they are dropped, so
      // "1, 2;" adds two integers and no separator tokens.
      if (ints.empty() && floats.empty()) out.U16(c == ';' ? 20 : 19);
    } else if (c == '{' || c == '}') {
      flush();
      out.U16(c == '{' ? 10 : 11);
      ++i;
    } else if (c == '<') {
      flush();
      // The GUID's text is not parsed: token 5 is always followed by the bytes 0 to 15.
      i = body.find('>', i) + 1;
      out.U16(5);
      for (int k = 0; k < 16; ++k) out.U8(uint8_t(k));
    } else if (c == '"') {
      flush();
      const size_t e = body.find('"', i + 1);
      out.U16(2);
      out.U32(uint32_t(e - i - 1));
      out.Raw(body.substr(i + 1, e - i - 1));
      i = e + 1;
      out.U16(20);
      if (i < body.size() && body[i] == ';') ++i;
    } else {
      size_t e = i;
      while (e < body.size() && !std::isspace(static_cast<unsigned char>(body[e])) &&
             std::string(";,{}\"<").find(body[e]) == std::string::npos)
        ++e;
      const std::string word = body.substr(i, e - i);
      i = e;
      // Any word containing '.', 'e', 'E' or '-' is a float, so "-3" joins the float run while
      // "12" joins the integer run; switching kinds flushes the other run first, so "1 2 0.5"
      // gives an integer list [1, 2] and then a float list [0.5].
      if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.') {
        if (word.find_first_of(".eE-") == std::string::npos) {
          if (!floats.empty()) flush();
          ints.push_back(uint32_t(std::stoul(word)));
        } else {
          if (!ints.empty()) flush();
          floats.push_back(std::stod(word));
        }
      } else {
        flush();
        // These keywords get fixed tokens; every other word is written as a name: token 1, its
        // length, then its bytes.
        if (word == "template") {
          out.U16(31);
        } else if (word == "DWORD" || word == "FLOAT" || word == "array" || word == "STRING") {
          out.U16(word == "DWORD" ? 41 : word == "FLOAT" ? 42 : word == "array" ? 52 : 49);
        } else {
          out.U16(1);
          out.U32(uint32_t(word.size()));
          out.Raw(word);
        }
      }
    }
  }
  flush();
  return out.data;
}

// MSZIP: blocks of at most `block` bytes, each raw deflate with the previous output as its
// dictionary.
inline std::vector<uint8_t> CompressX(const std::vector<uint8_t>& plainFile, size_t block = 32768) {
  Bytes out;
  std::string header(plainFile.begin(), plainFile.begin() + 16);
  // Bytes 8 to 11 of the header name the encoding; they become "bzip" for a binary file and "tzip"
  // otherwise, and a 32-bit size of the whole plain file, header included, follows.
  header.replace(8, 4, header.substr(8, 4) == "bin " ? "bzip" : "tzip");
  out.Raw(header);
  out.U32(uint32_t(plainFile.size()));
  const uint8_t* body = plainFile.data() + 16;
  const size_t n = plainFile.size() - 16;
  // Each block is raw deflate with negative window bits, so it has no zlib wrapper, and its
  // dictionary is up to 32768 bytes of plain input before it; with n = 600 and block = 256 the
  // blocks are 256, 256 and 88 bytes, and the third block's dictionary is 512 bytes.
  for (size_t at = 0; at < n; at += block) {
    const size_t len = std::min(block, n - at);
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (at > 0) {
      const size_t dict = std::min<size_t>(at, 32768);
      deflateSetDictionary(&z, body + at - dict, uInt(dict));
    }
    // deflateBound plus slack lets a single deflate call with Z_FINISH complete the block.
    std::vector<uint8_t> packed(deflateBound(&z, uLong(len)) + 16);
    z.next_in = const_cast<Bytef*>(body + at);
    z.avail_in = uInt(len);
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    out.U16(uint16_t(len));
    // The packed length counts the two bytes of "CK", which come before the deflate data.
    out.U16(uint16_t(packed.size() + 2));
    out.Raw("CK");
    out.data.insert(out.data.end(), packed.begin(), packed.end());
  }
  return out.data;
}

struct Md2Frame {
  float scale[3];
  float translate[3];
  std::string name;
  std::vector<uint8_t> verts;  // x, y, z, normal index per vertex
};

inline std::vector<uint8_t> BuildMd2(int skinW, int skinH, const std::vector<std::string>& skins,
                                     const std::vector<int16_t>& st, const std::vector<int16_t>& tris,
                                     const std::vector<Md2Frame>& frames, int numXyz) {
  Bytes b;
  // Each frame holds six floats (24 bytes) and a 16-byte name, which is 40 bytes, plus 4 bytes per
  // vertex; with numXyz = 4 this gives 56.
  const int frameSize = 40 + 4 * numXyz;
  // A 68-byte header, then skins, texture coordinates, triangles and frames placed back to back;
  // SmallMd2 gives 68, 196, 216, 240 and an end of 408.
  const int ofsSkins = 68;
  const int ofsSt = ofsSkins + 64 * int(skins.size());
  const int ofsTris = ofsSt + 2 * int(st.size());
  const int ofsFrames = ofsTris + 2 * int(tris.size());
  const int ofsEnd = ofsFrames + frameSize * int(frames.size());
  b.Raw("IDP2");
  // Version 8, then sizes and counts (st pairs = st.size() / 2; triangles = tris.size() / 6, three
  // vertex and three st indices each), a zero count, then six offsets, of which the fifth and the
  // end both equal ofsEnd.
  for (int v : {8, skinW, skinH, frameSize, int(skins.size()), numXyz, int(st.size() / 2), int(tris.size() / 6), 0,
                int(frames.size()), ofsSkins, ofsSt, ofsTris, ofsFrames, ofsEnd, ofsEnd})
    b.I32(v);
  for (const std::string& s : skins) b.Text(s, 64);
  for (int16_t v : st) b.I16(v);
  for (int16_t v : tris) b.I16(v);
  for (const Md2Frame& f : frames) {
    for (float v : f.scale) b.F32(v);
    for (float v : f.translate) b.F32(v);
    b.Text(f.name, 16);
    for (uint8_t v : f.verts) b.U8(v);
  }
  return b.data;
}

}  // namespace zarvo::models::test

namespace zarvo::models::test {

struct Md3Surface {
  std::string name;
  std::vector<std::string> shaders;
  std::vector<int32_t> tris;
  std::vector<float> st;                   // s, t per vertex
  std::vector<std::vector<int16_t>> xyzn;  // per frame: x, y, z, packed normal per vertex
};

struct Md3Tag {
  std::string name;
  float origin[3];
  float axis[9];
};

inline std::vector<uint8_t> BuildMd3(const std::vector<std::string>& frameNames,
                                     const std::vector<std::vector<Md3Tag>>& tags,
                                     const std::vector<Md3Surface>& surfaces) {
  Bytes b;
  const int numFrames = int(frameNames.size());
  // numTags comes from the first frame's list, and the header and offsets assume every frame lists
  // that many tags.
  const int numTags = tags.empty() ? 0 : int(tags[0].size());
  // The header is 108 bytes, each frame 56 bytes (ten floats and a 16-byte name) and each tag 112
  // bytes (a 64-byte name and twelve floats); for SmallMd3 the surfaces start at 108 + 112 + 448 =
  // 668.
  const int ofsFrames = 108;
  const int ofsTags = ofsFrames + 56 * numFrames;
  const int ofsSurfaces = ofsTags + 112 * numFrames * numTags;
  b.Raw("IDP3");
  b.I32(15);
  b.Text("model", 64);
  for (int v : {0, numFrames, numTags, int(surfaces.size()), 0, ofsFrames, ofsTags, ofsSurfaces, 0}) b.I32(v);
  for (const std::string& n : frameNames) {
    for (int i = 0; i < 10; ++i) b.F32(0);
    b.Text(n, 16);
  }
  for (const auto& frame : tags) {
    for (const Md3Tag& t : frame) {
      b.Text(t.name, 64);
      for (float v : t.origin) b.F32(v);
      for (float v : t.axis) b.F32(v);
    }
  }
  for (const Md3Surface& s : surfaces) {
    // Surface offsets are relative to the surface's own 108-byte header; for the body surface of
    // SmallMd3 they come to shaders 108, triangles 176, st 188, xyzn 212 and end 260.
    const int nv = int(s.st.size() / 2);
    const int ofsShaders = 108;
    const int ofsTris = ofsShaders + 68 * int(s.shaders.size());
    const int ofsSt = ofsTris + 4 * int(s.tris.size());
    const int ofsXyz = ofsSt + 8 * nv;
    const int ofsEnd = ofsXyz + 8 * nv * numFrames;
    b.Raw("IDP3");
    b.Text(s.name, 64);
    for (int v :
         {0, numFrames, int(s.shaders.size()), nv, int(s.tris.size() / 3), ofsTris, ofsShaders, ofsSt, ofsXyz, ofsEnd})
      b.I32(v);
    for (size_t i = 0; i < s.shaders.size(); ++i) {
      b.Text(s.shaders[i], 64);
      // Each shader's index field is written as its position in the list.
      b.I32(int32_t(i));
    }
    for (int32_t v : s.tris) b.I32(v);
    for (float v : s.st) b.F32(v);
    // The xyzn values are written unchecked, so each frame needs 4 * nv shorts and there must be
    // numFrames frames, or the offsets above will not match the data.
    for (const auto& frame : s.xyzn) {
      for (int16_t v : frame) b.I16(v);
    }
  }
  return b.data;
}

struct MdlFrame {
  std::string name;
  std::vector<uint8_t> verts;  // x, y, z, normal index per vertex
};

// Quake MDL: skins (group 0 single pictures, or one group of several), texture coordinates
// (onseam, s, t), triangles (facesfront, 3 indices), frames (simple, or a group when
// `groupFrames` is set: all frames then form one group).
inline std::vector<uint8_t> BuildMdl(int skinW, int skinH, const std::vector<std::vector<uint8_t>>& skins,
                                     bool groupSkins, const std::vector<int32_t>& st, const std::vector<int32_t>& tris,
                                     const std::vector<MdlFrame>& frames, bool groupFrames, const float scale[3],
                                     const float translate[3]) {
  Bytes b;
  // Each vertex takes three ints in st and each triangle four in tris, so the counts are the sizes
  // divided by 3 and by 4.
  const int numVerts = int(st.size() / 3);
  b.Raw("IDPO");
  b.I32(6);
  for (int i = 0; i < 3; ++i) b.F32(scale[i]);
  for (int i = 0; i < 3; ++i) b.F32(translate[i]);
  b.F32(1);
  for (int i = 0; i < 3; ++i) b.F32(0);
  // With grouping on, the header counts a single skin and a single frame, and the group gives the
  // real count after its type word 1.
  const int numSkins = groupSkins ? 1 : int(skins.size());
  const int numFrames = groupFrames ? 1 : int(frames.size());
  for (int v : {numSkins, skinW, skinH, numVerts, int(tris.size() / 4), numFrames, 0, 0}) b.I32(v);
  b.F32(1);
  if (groupSkins) {
    b.I32(1);
    b.I32(int32_t(skins.size()));
    // Interval floats run 0.1, 0.2 and so on, one per skin; each skin then follows as skinW *
    // skinH index bytes.
    for (size_t i = 0; i < skins.size(); ++i) b.F32(0.1f * float(i + 1));
    for (const auto& s : skins) b.data.insert(b.data.end(), s.begin(), s.end());
  } else {
    for (const auto& s : skins) {
      b.I32(0);
      b.data.insert(b.data.end(), s.begin(), s.end());
    }
  }
  for (int32_t v : st) b.I32(v);
  for (int32_t v : tris) b.I32(v);
  // A simple frame has two 4-byte bounding vertices written as zero, a 16-byte name, then 4 bytes
  // per vertex.
  auto simple = [&](const MdlFrame& f) {
    b.U32(0);
    b.U32(0);
    b.Text(f.name, 16);
    for (uint8_t v : f.verts) b.U8(v);
  };
  // The group has type 1, a count, two zero bounding words and the intervals; its frames follow
  // with no type word of their own.
  if (groupFrames) {
    b.I32(1);
    b.I32(int32_t(frames.size()));
    b.U32(0);
    b.U32(0);
    for (size_t i = 0; i < frames.size(); ++i) b.F32(0.1f * float(i + 1));
    for (const MdlFrame& f : frames) simple(f);
  } else {
    for (const MdlFrame& f : frames) {
      b.I32(0);
      simple(f);
    }
  }
  return b.data;
}

}  // namespace zarvo::models::test
