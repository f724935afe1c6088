#pragma once
// The list view as QorLv reaches it, by dispatch id: the list view's ListItems collection and
// selected item, the collection's Add, Item, Count and Clear, and a list item's Text, Index,
// SubItems and Selected. The Qt adapter and the tests' recording list answer these ids.
#include "automation/DispatchMap.h"

namespace olvix::list {

using automation::DispId;

// The list view.
constexpr DispId kListItems = 7;
constexpr DispId kSelectedItem = 13;
// Its ListItems collection.
constexpr DispId kItem = 0;   // Item(index from 1)
constexpr DispId kAdd = 1;    // Add([text]) -> the new item
constexpr DispId kCount = 2;  // Count
constexpr DispId kClear = 3;  // Clear
// A list item.
constexpr DispId kText = 0;
constexpr DispId kIndex = 1;
constexpr DispId kSubItems = 2;  // SubItems(index from 1)
constexpr DispId kSelected = 3;

}  // namespace olvix::list
