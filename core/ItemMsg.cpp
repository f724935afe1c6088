#include "core/ItemMsg.h"

#include <cstring>
#include <utility>

#include "platform/Text.h"

namespace {

constexpr char kTableEnd = '\x01';
constexpr char kFieldEnd = '\x10';

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Value of `width` ASCII digits at the start of `text`, or -1 when any of them is not a digit.
int ReadCount(std::string_view text, size_t width)
{
    if (text.size() < width) {
        return -1;
    }
    int value = 0;
    for (size_t i = 0; i < width; ++i) {
        if (!IsAsciiDigit(text[i])) {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The part of a run that can hold counts and fields: up to its first 0x01 or NUL. Fields never hold
// 0x01, so the table's closing byte is never taken for a field.
std::string_view TableContent(std::string_view text)
{
    if (const void* end = std::memchr(text.data(), kTableEnd, text.size())) {
        text = text.substr(0, static_cast<size_t>(static_cast<const char*>(end) - text.data()));
    }
    if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
        text = text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
    }
    return text;
}

}  // namespace

void CItemMsg::AddRow(const CStringArrayA& row)
{
    m_arrData.Add(CDataMsg(row));
    m_nColumnCount = row.GetSize();
}

const std::string& CItemMsg::Build()
{
    m_strText.clear();
    AppendTo(m_strText);
    return m_strText;
}

void CItemMsg::AppendTo(std::string& out) const
{
    if (m_arrData.GetSize() > 0) {
        out += plat::FormatC("%03d%02d", m_arrData.GetSize(), m_nColumnCount);
        for (const CDataMsg& row : m_arrData.Rows()) {
            row.AppendTo(out);
        }
    }
    out += kTableEnd;
}

size_t CItemMsg::ReadField(std::string_view text, size_t pos, std::string& field)
{
    field.clear();
    for (size_t i = pos; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kFieldEnd) {
            field.assign(text.data() + pos, i - pos);
            return i + 1;
        }
        if (c == '\0') {
            field.assign(text.data() + pos, i - pos);
            return npos;
        }
    }
    if (pos < text.size()) {
        field.assign(text.data() + pos, text.size() - pos);
    }
    return npos;
}

size_t CItemMsg::Parse(std::string_view text)
{
    m_arrData.RemoveAll();
    if (!text.empty() && text[0] == kTableEnd) {
        m_nColumnCount = 0;
        return 1;
    }
    size_t length = 0;
    while (length < 5 && length < text.size() && text[length] != '\0') {
        ++length;
    }
    if (length < 5) {
        return npos;  // too short for the counts: no rows, column count unchanged
    }

    const std::string_view content = TableContent(text);
    const int rows = ReadCount(content, 3);
    const int columns = content.size() >= 3 ? ReadCount(content.substr(3), 2) : -1;
    if (rows < 0 || columns < 0) {
        m_nColumnCount = 0;
        return npos;
    }
    m_nColumnCount = columns;

    // The content holds neither NUL nor 0x01, so fields are simply the runs between 0x10 bytes.
    const char* const data = content.data();
    size_t pos = 5;
    m_arrData.Reserve(rows);
    for (int r = 0; r < rows; ++r) {
        CDataMsg row;
        row.Reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (pos >= content.size()) {
                pos = npos;  // the text ran out: this field and every further one are empty
                row.Add(std::string());
                continue;
            }
            const void* end = std::memchr(data + pos, kFieldEnd, content.size() - pos);
            const size_t stop = end ? static_cast<size_t>(static_cast<const char*>(end) - data) : content.size();
            row.Add(std::string(data + pos, stop - pos));
            pos = end ? stop + 1 : npos;
        }
        m_arrData.Add(std::move(row));
    }
    return pos;
}
