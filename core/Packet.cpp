#include "core/Packet.h"

#include <utility>

namespace {

constexpr char kTableEnd = '\x01';

// Runs of a received body are read in place; a run is the bytes up to and including the next 0x01.
// Returns the position after the run, or npos when the body ends (or holds a NUL) first.
size_t FindRunEnd(std::string_view body, size_t pos)
{
    for (size_t i = pos; i < body.size(); ++i) {
        if (body[i] == kTableEnd) {
            return i + 1;
        }
        if (body[i] == '\0') {
            return CPacket::npos;
        }
    }
    return CPacket::npos;
}

}  // namespace

CPacket::~CPacket()
{
    m_items.RemoveAll();
}

CItemMsg* CPacket::AddItem(std::unique_ptr<CItemMsg> item)
{
    CItemMsg* added = item.get();
    m_items.AddTail(std::move(item));
    m_pLastItem = added;
    return added;
}

const std::string& CPacket::Build()
{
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

size_t CPacket::CutItem(std::string_view body, size_t pos, std::string& run)
{
    run.clear();
    if (pos >= body.size() || body[pos] == '\0') {
        return npos;
    }
    const size_t end = FindRunEnd(body, pos);
    if (end == npos) {
        size_t stop = pos;
        while (stop < body.size() && body[stop] != '\0') {
            ++stop;
        }
        run.assign(body.data() + pos, stop - pos);
        return npos;
    }
    run.assign(body.data() + pos, end - pos);
    return end;
}

void CPacket::Parse(std::string_view body)
{
    RemoveAll();
    if (body.empty() || body[0] != kTableEnd) {
        return;
    }
    size_t pos = 1;
    for (;;) {
        const size_t end = FindRunEnd(body, pos);
        if (end == npos) {
            return;  // incomplete tail: no table
        }
        auto item = std::make_unique<CItemMsg>();
        item->Parse(body.substr(pos, end - pos));
        AddItem(std::move(item));
        pos = end;
    }
}

void CPacket::RemoveAll()
{
    m_items.RemoveAll();
    m_pLastItem = nullptr;
}
