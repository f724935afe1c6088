#pragma once
// The lists of one resend run: the requests rebuilt from the unsent store (CDurItemList, which owns
// them) and the queue of entries still to send (CSendItemList), each entry only pointing at its
// request.
#include <memory>

#include "core/records/DurPtrList.h"
#include "net/transport/DurItem.h"

namespace shell {

class CDurItemList : public core::CDurPtrList<net::CDurItem> {
 public:
  ~CDurItemList() override { RemoveAll(); }
};

// One queue entry; the request stays its list's.
class CSendItem {
 public:
  explicit CSendItem(net::CDurItem* item) : m_pItem(item) {}
  virtual ~CSendItem() = default;

  net::CDurItem* m_pItem;
};

class CSendItemList : public core::CDurPtrList<CSendItem> {
 public:
  ~CSendItemList() override { RemoveAll(); }
  // The entry that points at `item`, or no position.
  Position FindItem(const net::CDurItem* item) const {
    for (Position pos = GetHeadPosition(); pos;) {
      const Position at = pos;
      if (GetNext(pos)->m_pItem == item)
        return at;
    }
    return Position();
  }
};

}  // namespace shell
