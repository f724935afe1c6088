#include "net/transport/DurItemDump.h"

#include <algorithm>
#include <set>

#include "net/transport/DurItem.h"

using namespace core;

namespace net {

namespace {

struct IdentityColumn {
  int column;
  DumpMask mask;
};

// The identity columns of a request's first table, by message code.
std::vector<IdentityColumn> RequestIdentityColumns(const std::string& msgCode) {
  if (msgCode == "N0100" || msgCode == "N0200" || msgCode == "N0300" || msgCode == "N0400")
    return {{1, DumpMask::ResidentNumber}, {2, DumpMask::Name}};
  if (msgCode == "N0130" || msgCode == "N0500")
    return {{1, DumpMask::ResidentNumber}};
  // The look-ups: the patient, and the consent parameter or the code the patient received; the
  // allergy look-up also carries the entry text the user typed.
  if (msgCode == "N1400")
    return {{0, DumpMask::ResidentNumber}, {4, DumpMask::Secret}};
  if (msgCode == "R0100")
    return {{0, DumpMask::ResidentNumber}, {4, DumpMask::Secret}, {5, DumpMask::Length}};
  return {};
}

// The look-ups whose answers are health data: medication history with allergies and herbal use,
// allergy and side-effect entries, infectious-disease results.
bool RepliesWithHealthData(const std::string& msgCode) {
  return msgCode == "N1400" || msgCode == "R0100" || msgCode == "N1500";
}

// A look-up's consent status row (SMS flag, consent, parameter, web address, channel) hides its
// parameter. Every one-table medication-history reply may be one; an allergy reply is one except for
// the entry list (request type "1").
std::vector<IdentityColumn> ReplySecretColumns(const CDurItem& item) {
  if (item.m_reply.GetItemCount() != 1)
    return {};
  if (item.m_strMsgCode == "N1400")
    return {{2, DumpMask::Secret}};
  if (item.m_strMsgCode == "R0100") {
    const CItemMsg* first = item.m_request.GetItemCount() > 0 ? item.m_request.Items().GetHead() : nullptr;
    if (first == nullptr || first->GetRow(0).GetAt(3) != "1")
      return {{2, DumpMask::Secret}};
  }
  return {};
}

bool IsDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool LooksLikeResidentNumber(const std::string& field) {
  if (field.size() == 13)
    return IsDigits(field);
  if (field.size() == 14 && field[6] == '-')
    return IsDigits(std::string_view(field).substr(0, 6)) && IsDigits(std::string_view(field).substr(7));
  return false;
}

const CItemMsg* FirstTable(const CPacket& packet) {
  return packet.GetItemCount() > 0 ? packet.Items().GetHead() : nullptr;
}

// The identity values that the request carries in its marked columns (any row).
void CollectIdentity(const CDurItem& item, std::set<std::string>& numbers, std::set<std::string>& names,
                     std::set<std::string>& secrets) {
  const CItemMsg* first = FirstTable(item.m_request);
  if (!first)
    return;
  for (const IdentityColumn& id : RequestIdentityColumns(item.m_strMsgCode)) {
    for (int r = 0; r < first->GetRowCount(); ++r) {
      const CDataMsg& row = first->GetRow(r);
      if (id.mask == DumpMask::Length || id.column >= row.GetSize() || row.GetAt(id.column).empty())
        continue;
      // The look-ups' placeholder parameter "0" is no secret, and would hide every zero of a reply.
      if (id.mask == DumpMask::Secret && row.GetAt(id.column) == "0")
        continue;
      (id.mask == DumpMask::Name     ? names
       : id.mask == DumpMask::Secret ? secrets
                                     : numbers)
          .insert(row.GetAt(id.column));
    }
  }
}

}  // namespace

std::vector<DumpTable> MaskedDumpTables(const CDurItem& item, const CPacket& packet) {
  std::set<std::string> numbers, names, secrets;
  CollectIdentity(item, numbers, names, secrets);
  const bool isRequest = &packet == &item.m_request;

  std::vector<DumpTable> tables;
  for (auto pos = packet.Items().GetHeadPosition(); pos;) {
    const CItemMsg* table = packet.Items().GetNext(pos);
    DumpTable t;
    t.columnCount = table->GetColumnCount();
    const size_t columns = static_cast<size_t>(std::max(0, t.columnCount));
    t.masks.assign(columns, DumpMask::None);
    if (tables.empty()) {
      for (const IdentityColumn& id :
           isRequest ? RequestIdentityColumns(item.m_strMsgCode) : ReplySecretColumns(item))
        if (static_cast<size_t>(id.column) < columns)
          t.masks[static_cast<size_t>(id.column)] = id.mask;
    }
    for (int r = 0; r < table->GetRowCount(); ++r) {
      const CDataMsg& row = table->GetRow(r);
      t.rows.push_back(row.Values());
      for (size_t c = 0; c < columns && c < static_cast<size_t>(row.GetSize()); ++c) {
        const std::string& field = row.GetAt(static_cast<int>(c));
        if (t.masks[c] == DumpMask::ResidentNumber || t.masks[c] == DumpMask::Secret ||
            t.masks[c] == DumpMask::Length)
          continue;
        if (secrets.count(field)) {
          t.masks[c] = DumpMask::Secret;
        } else if (LooksLikeResidentNumber(field) || numbers.count(field)) {
          t.masks[c] = DumpMask::ResidentNumber;
        } else if (t.masks[c] == DumpMask::None && names.count(field)) {
          t.masks[c] = DumpMask::Name;
        }
      }
    }
    // Of a health answer only the shape is dumped: counts, and each field's length.
    if (!isRequest && RepliesWithHealthData(item.m_strMsgCode)) {
      for (DumpMask& mask : t.masks) {
        if (mask != DumpMask::Secret)
          mask = DumpMask::Length;
      }
    }
    tables.push_back(std::move(t));
  }
  return tables;
}

void DumpRequest(const CDurItem& item) {
  DumpDurItem(MaskedDumpTables(item, item.m_request));
}

void DumpReply(const CDurItem& item) {
  DumpDurItem(MaskedDumpTables(item, item.m_reply));
}

}  // namespace net
