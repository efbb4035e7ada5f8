// The module's state and the operand checks every command goes through.
#pragma once

#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "maths/vector_services.h"
#include "maths/vector_store.h"
#include "platform/mathx/mathx.h"

namespace zarvo {
struct CoreData;
}

namespace zarvo::maths {

struct MathsState {
  VectorStore store;
  CoreData* core = nullptr;
  // Set by PassCoreData: only then do missing operands raise their numbered error.
  bool coreDataPassed = false;
};

// The state, made on first use so that commands issued before start-up find an empty store.
MathsState& State();

CameraMatricesFn CameraMatricesSource();
mathx::Viewport CurrentViewport();

// Which code a missing matrix operand raises: 7801 in the vector families (and the
// world / view / projection getters), 7802 in the other matrix commands.
enum class Family { Vector, Matrix };

struct Operand {
  int id;
  Kind kind;
  const char* word;  // how the message names it: "vector a", "result matrix"...
};

// First every operand's kind (another kind: 7801, no message), then each operand's presence
// in order (missing: the family's code once PassCoreData has run, and the message
// "<command> - <word> does not exist"). Fills data[i] for operand i and returns true only
// when all are good.
bool Resolve(const char* command, Family family, std::initializer_list<Operand> operands, float** data);

// Items are stored as plain float arrays; the maths types have exactly that layout.
template <typename T>
T Load(const float* p) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0);
  T value;
  std::memcpy(static_cast<void*>(&value), p, sizeof(T));
  return value;
}

template <typename T>
void Store(float* p, const T& value) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0);
  std::memcpy(p, &value, sizeof(T));
}

static_assert(sizeof(mathx::Vector2) == 2 * sizeof(float));
static_assert(sizeof(mathx::Vector3) == 3 * sizeof(float));
static_assert(sizeof(mathx::Vector4) == 4 * sizeof(float));
static_assert(sizeof(mathx::Matrix) == 16 * sizeof(float));

}  // namespace zarvo::maths
