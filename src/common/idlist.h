// Keyed list from integer ID to record, shared by the numbered-resource stores.
//
// A doubly linked list of (key, record) nodes kept in insertion order. Lookups return the
// first node with a key. AddOrReplace walks from the head and replaces the record of a node
// with the same key; it gives up early once the key falls strictly between a node's key and
// the next node's key (stores add IDs mostly in ascending order, so a key in such a gap is
// taken to be new) and then appends at the tail.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>

namespace zarvo {

template <typename Record>
class IdList {
 public:
  struct Node {
    int key = 0;
    std::unique_ptr<Record> record;
    Node* prev = nullptr;
    Node* next = nullptr;
  };

  IdList() = default;
  IdList(const IdList&) = delete;
  IdList& operator=(const IdList&) = delete;
  ~IdList() { Clear(); }

  // The first record with the key, or null.
  Record* Find(int key) const {
    auto it = first_.find(key);
    return it == first_.end() ? nullptr : it->second->record.get();
  }
  bool Contains(int key) const { return Find(key) != nullptr; }

  // Stores the record under the key (see the rule above) and returns it.
  Record* AddOrReplace(int key, std::unique_ptr<Record> record) {
    // A key with no node cannot be matched by the walk, so new keys skip it.
    for (Node* n = first_.count(key) ? head_ : nullptr; n; n = n->next) {
      if (n->key == key) {
        n->record = std::move(record);
        return n->record.get();
      }
      if (n->next && n->key < key && key < n->next->key) break;
    }
    auto* node = new Node{key, std::move(record), tail_, nullptr};
    (tail_ ? tail_->next : head_) = node;
    tail_ = node;
    first_.emplace(key, node);  // keeps an earlier node with the key as the first
    ++count_;
    return node->record.get();
  }

  // Unlinks the first node with the key and hands its record back to the caller (null when
  // there is none), so that the owner can release what the record holds.
  std::unique_ptr<Record> Remove(int key) {
    auto it = first_.find(key);
    if (it == first_.end()) return nullptr;
    Node* n = it->second;
    // A later node with the same key (left by the early give-up) becomes the first.
    Node* later = n->next;
    while (later && later->key != key) later = later->next;
    if (later) it->second = later;
    else first_.erase(it);
    (n->prev ? n->prev->next : head_) = n->next;
    (n->next ? n->next->prev : tail_) = n->prev;
    std::unique_ptr<Record> record = std::move(n->record);
    delete n;
    --count_;
    return record;
  }

  void Clear() {
    Node* n = head_;
    while (n) {
      Node* next = n->next;
      delete n;
      n = next;
    }
    head_ = tail_ = nullptr;
    first_.clear();
    count_ = 0;
  }

  std::size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  Node* Head() const { return head_; }
  Node* Tail() const { return tail_; }

  // Visits (key, record) in insertion order. The visitor may not change the list.
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    for (Node* n = head_; n; n = n->next) fn(n->key, *n->record);
  }

 private:
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  std::unordered_map<int, Node*> first_;  // key -> its first node in list order
  std::size_t count_ = 0;
};

}  // namespace zarvo
