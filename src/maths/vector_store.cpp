/*
 * Keeps numbered vectors and matrices as two keyed lists that must agree: kinds_ says what a
 * number holds and data_ holds its zeroed floats. KindOf and Data read them, and Create and Remove
 * always change both lists together.
 */
#include "maths/vector_store.h"

#include <memory>
#include <new>

namespace zarvo::maths {

Kind VectorStore::KindOf(int id) const {
  const int32_t* kind = kinds_.Find(id);
  // Kinds are stored as int32_t, so the stored value is cast back to Kind; a number missing from
  // the kind list reads as Kind::None.
  return kind ? static_cast<Kind>(*kind) : Kind::None;
}

float* VectorStore::Data(int id) const {
  std::vector<float>* data = data_.Find(id);
  return data ? data->data() : nullptr;
}

bool VectorStore::Create(int id, Kind kind) {
  // The test flag is consumed by a single call, so only the next Create fails and the one after it
  // runs normally.
  if (failNextCreate_) {
    failNextCreate_ = false;
    return false;
  }
  // Everything that can fail is allocated before the old item goes, so a failure leaves the
  // number as it was.
  std::unique_ptr<int32_t> kindRecord;
  std::unique_ptr<std::vector<float>> dataRecord;
  try {
    kindRecord = std::make_unique<int32_t>(static_cast<int32_t>(kind));
    dataRecord = std::make_unique<std::vector<float>>(ComponentCount(kind), 0.0f);
  } catch (const std::bad_alloc&) {
    return false;
  }
  Remove(id);
  try {
    kinds_.AddOrReplace(id, std::move(kindRecord));
    data_.AddOrReplace(id, std::move(dataRecord));
  } catch (const std::bad_alloc&) {
    // If only the kind was added, Remove drops it again so the two lists never disagree about a
    // number.
    Remove(id);
    return false;
  }
  return true;
}

void VectorStore::Remove(int id) {
  kinds_.Remove(id);
  data_.Remove(id);
}

void VectorStore::Clear() {
  kinds_.Clear();
  data_.Clear();
}

}  // namespace zarvo::maths
