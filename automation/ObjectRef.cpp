/*
 * Every non-null pointer taken gains one reference, which the destructor gives back; a null
 * pointer is held without any call.
 */
#include "automation/ObjectRef.h"

#include "automation/AutomationObject.h"

namespace automation {

ObjectRef::ObjectRef(AutomationObject* object) : m_object(object) {
  if (m_object)
    m_object->AddRef();
}

ObjectRef::ObjectRef(const ObjectRef& other) : m_object(other.m_object) {
  if (m_object)
    m_object->AddRef();
}

ObjectRef::~ObjectRef() {
  if (m_object)
    m_object->Release();
}

}  // namespace automation
