// Walks of the entity tree that work at any depth a program builds: they keep their own stack
// instead of recursing, and visit entities in the order the recursive walks of the tree always
// have (render order, collision order and "first found" answers depend on it).
#pragma once

#include <utility>
#include <vector>

#include "engine/core/entity.h"

// A stack that keeps its first kNear entries in place and only allocates beyond them: most
// trees are shallow, and the walks below run for every matrix refresh.
template <class T>
class WalkStack {
 public:
  bool empty() const { return size_ == 0; }
  T& back() { return size_ <= kNear ? near_[size_ - 1] : far_.back(); }
  void push_back(const T& value) {
    if (size_ < kNear) {
      near_[size_] = value;
    } else {
      far_.push_back(value);
    }
    ++size_;
  }
  void pop_back() {
    if (size_ > kNear) far_.pop_back();
    --size_;
  }

 private:
  static constexpr std::size_t kNear = 32;
  T near_[kNear];
  std::vector<T> far_;
  std::size_t size_ = 0;
};

// Calls visit(e) for each descendant e of root, depth first: each entity before its own
// descendants, children in order. Stops when visit returns false; returns whether the walk
// went through. visit may change the entities, but not the children lists still to be walked.
template <class Visit>
bool VisitDescendants(const TEntity* root, Visit&& visit) {
  if (root->child_list.empty()) return true;
  using Range = std::pair<EntityList::const_iterator, EntityList::const_iterator>;
  WalkStack<Range> stack;
  stack.push_back({root->child_list.begin(), root->child_list.end()});
  while (!stack.empty()) {
    Range& range = stack.back();
    if (range.first == range.second) {
      stack.pop_back();
      continue;
    }
    TEntity* entity = *range.first++;
    if (!visit(entity)) return false;
    if (!entity->child_list.empty()) {
      stack.push_back({entity->child_list.begin(), entity->child_list.end()});
    }
  }
  return true;
}

// Calls visit(e) for the ancestors of entity and then entity itself, the root first: the order
// a global matrix is built in.
template <class Visit>
void VisitFromRoot(const TEntity* entity, Visit&& visit) {
  constexpr int kNear = 32;  // the entity and its nearest ancestors, kept in place
  const TEntity* near[kNear];
  int n = 0;
  const TEntity* e = entity;
  for (; e != nullptr && n < kNear; e = e->parent) near[n++] = e;
  if (e != nullptr) {
    std::vector<const TEntity*> far;
    for (; e != nullptr; e = e->parent) far.push_back(e);
    for (auto it = far.rbegin(); it != far.rend(); ++it) visit(*it);
  }
  while (n > 0) visit(near[--n]);
}
