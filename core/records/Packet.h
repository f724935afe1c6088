#pragma once
// One message body: the tables it carries, in order, and its serialised text.
//
// Wire form: 0x01, then each table (see CItemMsg). A body ends at a NUL byte or at the end of the
// received bytes, whichever comes first.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/records/ItemMsg.h"

namespace core {

class CPacket {
 public:
  static constexpr size_t npos = std::string_view::npos;

  CPacket() = default;
  virtual ~CPacket();
  CPacket(const CPacket&) = delete;
  CPacket& operator=(const CPacket&) = delete;

  // Appends a table (the packet owns it from now on) and makes it the last item. Returns the table.
  CItemMsg* AddItem(std::unique_ptr<CItemMsg> item);

  // Serialises every table into the text member and returns it. Walks the tables with the packet's
  // cursor, which is left past the last table: readers rewind before they walk.
  const std::string& Build();
  const std::string& GetText() const { return m_strText; }

  // Replaces the tables with those read from a received body. A body that does not begin with 0x01
  // has no tables; an incomplete tail after the last complete table is dropped. Never reads beyond
  // `body`.
  void Parse(std::string_view body);
  // After Parse: whether the body read as whole tables, every byte of it: it began with 0x01, held no
  // NUL, left no incomplete tail and every table had well-formed counts. An empty body is not whole.
  bool ParsedWhole() const { return m_bParsedWhole; }
  // Whether every table can be written in the body's counts (CItemMsg::FitsCounts).
  bool FitsCounts() const;

  // Cuts the run of one table out of `body` at `pos`: the bytes up to and including the next 0x01.
  // Returns the position after that 0x01, or npos when the body ends first (the run is incomplete).
  static size_t CutItem(std::string_view body, size_t pos, std::string& run);

  int GetItemCount() const { return m_items.GetCount(); }
  // Cursor to the first table.
  void Rewind() { m_items.Rewind(); }
  // Table at the cursor, the cursor advanced; null past the last table.
  CItemMsg* Next() { return m_items.Next(); }
  // The table most recently added or parsed (not owned by the caller); null when there is none.
  CItemMsg* GetLastItem() const { return m_pLastItem; }

  const CItemMsgList& Items() const { return m_items; }

  // Removes (deletes) every table.
  void RemoveAll();

 private:
  CItemMsgList m_items;
  std::string m_strText;
  CItemMsg* m_pLastItem = nullptr;
  bool m_bParsedWhole = false;
};

}  // namespace core
