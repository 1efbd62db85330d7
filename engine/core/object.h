// Reference counting for the engine's shared objects: surfaces, brushes, textures and
// collision trees derive from TObject and are held through Ref<T>. An object is deleted when
// the last Ref to it goes. Class functions return objects nobody holds yet (count 0); whoever
// stores one takes a Ref. Objects handed to a program by a command (CreateBrush, LoadTexture,
// GetEntityBrush ...) carry one extra "user" reference that FreeBrush / FreeTexture drop.
#pragma once

#include <utility>

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  void Retain() { ++ref_count_; }
  void Release() {
    if (--ref_count_ <= 0) delete this;
  }
  int RefCount() const { return ref_count_; }

  // The reference a program holds on an object a command returned to it.
  void HoldForUser() {
    if (!user_held_) {
      user_held_ = true;
      Retain();
    }
  }
  // Drops the program's reference; the object lives on while anything else holds it.
  void DropUserHold() {
    if (user_held_) {
      user_held_ = false;
      Release();
    }
  }

 private:
  int ref_count_ = 0;
  bool user_held_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* p) : p_(p) {  // NOLINT(google-explicit-constructor): a Ref stands in for a plain pointer
    if (p_) p_->Retain();
  }
  Ref(const Ref& o) : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  template <class U>
  Ref(const Ref<U>& o) : Ref(o.get()) {}  // NOLINT(google-explicit-constructor)
  ~Ref() {
    if (p_) p_->Release();
  }
  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  operator T*() const { return p_; }  // NOLINT(google-explicit-constructor)

 private:
  T* p_ = nullptr;
};
