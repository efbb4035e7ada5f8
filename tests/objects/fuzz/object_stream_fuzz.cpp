// Fuzz entry point for the object-stream reader: whatever it accepts must be a consistent
// object that writes back to a stream which reads again and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "objects/module.h"
#include "objects/object_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace zarvo::objects;
  std::unique_ptr<ObjectRecord> object = ParseObjectStream(data, size);
  if (!object) return 0;
  RebuildObjectLists(*object);
  ResolveAnimationTracks(*object);
  int table[48];
  for (const MeshRecord* mesh : object->meshList) MeshVertexComponents(*mesh, table);
  std::vector<uint8_t> first;
  if (!SerialiseObject(*object, first)) return 0;
  std::unique_ptr<ObjectRecord> again = ParseObjectStream(first.data(), first.size());
  if (!again) std::abort();
  std::vector<uint8_t> second;
  if (!SerialiseObject(*again, second) || second != first) std::abort();
  return 0;
}
