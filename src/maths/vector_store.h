// VectorStore: numbered vectors and matrices in one number space.
//
// Two keyed lists share the numbers: the kind list says what a number holds, the data list
// holds its floats (2, 3 or 4 components, or 16 for a matrix, rows one after another).
#pragma once

#include <cstdint>
#include <vector>

#include "common/idlist.h"

namespace zarvo::maths {

enum class Kind : int32_t { None = 0, Vector2 = 1, Vector3 = 2, Vector4 = 3, Matrix = 4 };

constexpr int ComponentCount(Kind kind) {
  switch (kind) {
    case Kind::Vector2:
      return 2;
    case Kind::Vector3:
      return 3;
    case Kind::Vector4:
      return 4;
    case Kind::Matrix:
      return 16;
    default:
      return 0;
  }
}

class VectorStore {
 public:
  // What the number holds (Kind::None for nothing).
  Kind KindOf(int id) const;
  // The number's floats, or null when it holds nothing.
  float* Data(int id) const;
  bool Exists(int id) const { return KindOf(id) != Kind::None; }

  // Replaces whatever the number held with a zeroed item of the kind. Returns false, with the
  // store unchanged, when the memory cannot be had.
  bool Create(int id, Kind kind);
  // Removes the item of any kind; nothing happens when there is none.
  void Remove(int id);
  void Clear();
  std::size_t Count() const { return kinds_.Count(); }

  // Makes the next Create fail as if memory had run out (for tests of that path).
  void FailNextCreateForTesting() { failNextCreate_ = true; }

 private:
  IdList<int32_t> kinds_;
  IdList<std::vector<float>> data_;
  bool failNextCreate_ = false;
};

}  // namespace zarvo::maths
