#pragma once
// Stands for an object argument that is not one of this server's objects (another program's object,
// or one that belongs to another client). The member receiving it decides what to answer; it has
// no members of its own.
#include <string>

#include "automation/AutomationObject.h"

namespace automation {

class ForeignObject : public AutomationObject {
 public:
  explicit ForeignObject(std::u16string reference) : m_reference(std::move(reference)) {}
  const std::u16string& reference() const { return m_reference; }
  std::u16string ClassName() const override { return u"ForeignObject"; }

 protected:
  const DispatchMap& GetDispatchMap() const override;

 private:
  std::u16string m_reference;
};

}  // namespace automation
