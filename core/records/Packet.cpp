#include "core/records/Packet.h"

#include <cstring>
#include <utility>

namespace core {

namespace {

constexpr char kTableEnd = '\x01';

// Runs of a received body are read in place; a run is the bytes up to and including the next 0x01.
// Returns the position after the run, or npos when the body ends (or holds a NUL) first.
// `body` is already cut at its first NUL.
size_t FindRunEnd(std::string_view body, size_t pos) {
  if (pos >= body.size()) {
    return CPacket::npos;
  }
  const void* end = std::memchr(body.data() + pos, kTableEnd, body.size() - pos);
  return end ? static_cast<size_t>(static_cast<const char*>(end) - body.data()) + 1 : CPacket::npos;
}

// A body ends at its first NUL byte.
std::string_view UpToNul(std::string_view body) {
  if (body.empty()) {
    return body;
  }
  const void* nul = std::memchr(body.data(), '\0', body.size());
  return nul ? body.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - body.data())) : body;
}

}  // namespace

CPacket::~CPacket() {
  m_items.RemoveAll();
}

CItemMsg* CPacket::AddItem(std::unique_ptr<CItemMsg> item) {
  CItemMsg* added = item.get();
  m_items.AddTail(std::move(item));
  m_pLastItem = added;
  return added;
}

const std::string& CPacket::Build() {
  m_strText.clear();
  m_strText += kTableEnd;
  m_items.Rewind();
  while (CItemMsg* item = m_items.Next()) {
    item->AppendTo(m_strText);
  }
  // A null entry stops the walk early; either way the cursor is left past the last table.
  m_items.SetCursor({});
  return m_strText;
}

size_t CPacket::CutItem(std::string_view body, size_t pos, std::string& run) {
  run.clear();
  body = UpToNul(body);
  if (pos >= body.size()) {
    return npos;
  }
  const size_t end = FindRunEnd(body, pos);
  if (end == npos) {
    run.assign(body.data() + pos, body.size() - pos);
    return npos;
  }
  run.assign(body.data() + pos, end - pos);
  return end;
}

void CPacket::Parse(std::string_view body) {
  RemoveAll();
  const size_t received = body.size();
  body = UpToNul(body);
  m_bParsedWhole = !body.empty() && body.size() == received && body[0] == kTableEnd;
  if (body.empty() || body[0] != kTableEnd) {
    return;
  }
  size_t pos = 1;
  for (;;) {
    const size_t end = FindRunEnd(body, pos);
    if (end == npos) {
      m_bParsedWhole = m_bParsedWhole && pos == body.size();
      return;  // incomplete tail: no table
    }
    auto item = std::make_unique<CItemMsg>();
    // The body is cut at its first NUL and the run ends at its first 0x01: its content is the
    // run without that last byte.
    item->ParseCut(body.substr(pos, end - pos), body.substr(pos, end - pos - 1));
    m_bParsedWhole = m_bParsedWhole && !item->IsMalformed();
    AddItem(std::move(item));
    pos = end;
  }
}

bool CPacket::FitsCounts() const {
  for (auto pos = m_items.GetHeadPosition(); pos;) {
    const CItemMsg* item = m_items.GetNext(pos);
    if (item && !item->FitsCounts())
      return false;
  }
  return true;
}

void CPacket::RemoveAll() {
  m_items.RemoveAll();
  m_pLastItem = nullptr;
  m_bParsedWhole = false;
}

}  // namespace core
