// Objects built in code for the object-file and animation tests.
#pragma once

#include <memory>

#include "objects/object_records.h"

namespace zarvo::test {

// A record that uses every part of the object file: a frame tree with a child chain and
// siblings, a skinned mesh with two bones, textures and material groups, a mesh with a vertex
// declaration, vertex-animation frames and a LOD mesh, two animation sets (keys of every kind,
// spline interpolation, pre-computed matrices, per-frame bounds) and custom data. The lists
// are built and the tracks bound.
std::unique_ptr<objects::ObjectRecord> MakeRichRecord();

}  // namespace zarvo::test
