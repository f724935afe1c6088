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
  ObjectRef(ObjectRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ObjectRef& operator=(ObjectRef other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~ObjectRef();

  AutomationObject* get() const { return m_object; }
  AutomationObject* operator->() const { return m_object; }
  AutomationObject& operator*() const { return *m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  void reset() { ObjectRef().swap(*this); }
  void swap(ObjectRef& other) noexcept { std::swap(m_object, other.m_object); }

  friend bool operator==(const ObjectRef& a, const ObjectRef& b) { return a.m_object == b.m_object; }

 private:
  AutomationObject* m_object = nullptr;
};

}  // namespace automation
