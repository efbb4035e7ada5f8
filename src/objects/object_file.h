// The object file (".zvm"): an object as a tree of tagged blocks. The same byte stream serves
// saving, loading, cloning and the model converters, which build an ObjectRecord in memory and
// serialise it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "objects/object_records.h"

namespace zarvo::objects {

// Block codes this engine adds to the Part's file. Readers that do not know them skip them by
// their size, so files stay readable by older readers.
enum ExtensionBlock : uint32_t {
  kBlockMoreAnimation = 601,   // object: a further animation set (its set block list)
  kBlockFrameBounds = 610,     // animation set: per-frame bounds (count, then min, max, centre, radius)
  kBlockInterpolation = 620,   // animation track: interpolation mode
  kBlockUseAlphaFactor = 630,  // mesh: byte flag
  kBlockAlphaFactor = 631,     // mesh: alpha factor
  kBlockCullMode = 632,        // mesh
  kBlockMipBias = 633,         // mesh: float
  kBlockCameraVisibility = 634,
  kBlockShowBounds = 635,
  kBlockHardwareSkinning = 636,
  kBlockLodMesh1 = 640,        // frame: mesh block list
  kBlockLodMesh2 = 641,
  kBlockOverride = 642,        // frame: byte flag, then 16 floats
  kBlockImageId = 650,         // texture slot or material group: image ID (cloning only)
};

struct SerialiseOptions {
  // Image IDs are numbers of the running program: a clone keeps them, a file does not.
  bool keepImageIds = false;
  // Write the saved (undeformed) vertices of skinned and vertex-animated meshes, so that a
  // pose applied by skinning is not stored as the mesh's own shape.
  bool restPose = true;
};

// Appends the object's stream to out. Fails (out unchanged) when the object is inconsistent
// (vertex or index arrays that do not match their counts, a name longer than a block holds).
bool SerialiseObject(const ObjectRecord& object, std::vector<uint8_t>& out, const SerialiseOptions& options = {});

// A new record from a stream, or null when the stream is not a complete, consistent object
// (wrong magic, a block that runs past its list or the buffer, counts that do not match their
// data, indices outside the vertices). The frame and mesh lists are not built yet.
std::unique_ptr<ObjectRecord> ParseObjectStream(const uint8_t* data, size_t size);

// Reads a whole file (through the media-path hooks) into out.
bool LoadObjectStream(const char* file, std::vector<uint8_t>& out);

// Makes object id from a stream: ID checks (7006, 7007), 7018 when the stream is not an
// object, then the object is finalised. Returns the object or null.
ObjectRecord* CreateObjectFromStream(int id, const uint8_t* data, size_t size);

}  // namespace zarvo::objects
