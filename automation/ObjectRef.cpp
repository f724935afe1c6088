#include "automation/ObjectRef.h"

#include "automation/AutomationObject.h"

namespace automation {

ObjectRef::ObjectRef(AutomationObject* object) : object_(object) {
  if (object_)
    object_->AddRef();
}

ObjectRef::ObjectRef(const ObjectRef& other) : object_(other.object_) {
  if (object_)
    object_->AddRef();
}

ObjectRef::~ObjectRef() {
  if (object_)
    object_->Release();
}

}  // namespace automation
