#pragma once
// A counted reference to an automation object: holding one keeps the object alive, dropping the
// last one lets the object run its final release.
#include <cstddef>
#include <utility>

namespace automation {

class AutomationObject;

class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}
  explicit ObjectRef(AutomationObject* object);  // takes a new reference
  ObjectRef(const ObjectRef& other);
  ObjectRef(ObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ObjectRef& operator=(ObjectRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ObjectRef();

  AutomationObject* get() const { return object_; }
  AutomationObject* operator->() const { return object_; }
  AutomationObject& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() { ObjectRef().swap(*this); }
  void swap(ObjectRef& other) noexcept { std::swap(object_, other.object_); }

  friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.object_ == b.object_; }

 private:
  AutomationObject* object_ = nullptr;
};

}  // namespace automation
