#pragma once
// A QTreeWidget (top-level items, one column per sub-item) as the list view that QorLv drives: it
// answers the list view's dispatch ids (ListContract.h) with its ListItems collection and list
// items. An item object whose row has been removed answers a disconnected-object error.
#include "automation/ObjectRef.h"

class QTreeWidget;

namespace olvix {

automation::ObjectRef WrapTreeWidget(QTreeWidget* tree);

}  // namespace olvix
