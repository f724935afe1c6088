/*
 * Stores wire fields and rows in vectors and frames them for sending. Out-of-range reads get a
 * shared empty field or row, or null from ElementAt, and Add returns the new element's index.
 * CDataMsg::Build clears its cached text and fills it through AppendTo, which writes each field
 * with NUL, 0x01 and 0x10 turned into spaces, then a 0x10 terminator.
 */
#include "core/DataMsg.h"

#include <utility>

namespace {

// Returned by reference for out-of-range indexes, so they must live for the whole program.
const std::string kNoField;
const CDataMsg kNoRow;

// Appends one outgoing field: the framing bytes cannot travel inside a field.
void AppendField(std::string& out, const std::string& field)
{
    // Only the bytes just appended are scanned: "a", 0x10, "b" goes out as "a b" followed by one
    // 0x10.
    const size_t start = out.size();
    out += field;
    for (size_t i = start; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '\x00' || c == '\x01' || c == '\x10') {
            out[i] = ' ';
        }
    }
    out += '\x10';
}

}  // namespace

int CStringArrayA::Add(std::string value)
{
    m_values.push_back(std::move(value));
    return static_cast<int>(m_values.size()) - 1;
}

const std::string& CStringArrayA::GetAt(int index) const
{
    if (index < 0 || index >= GetSize()) {
        return kNoField;
    }
    return m_values[static_cast<size_t>(index)];
}

bool CStringArrayA::SetAt(int index, std::string value)
{
    if (index < 0 || index >= GetSize()) {
        return false;
    }
    m_values[static_cast<size_t>(index)] = std::move(value);
    return true;
}

void CStringArrayA::Reserve(int count)
{
    if (count > 0) {
        m_values.reserve(static_cast<size_t>(count));
    }
}

void CStringArrayA::Assign(const CStringArrayA& other)
{
    // Assigning to itself would clear the source before copying it, so it returns early.
    if (&other == this) {
        return;
    }
    m_values.clear();
    m_values.reserve(other.m_values.size());
    for (const std::string& value : other.m_values) {
        m_values.push_back(value);
    }
}

const std::string& CDataMsg::Build()
{
    m_strText.clear();
    AppendTo(m_strText);
    return m_strText;
}

void CDataMsg::AppendTo(std::string& out) const
{
    for (const std::string& field : Values()) {
        AppendField(out, field);
    }
}

int CDataMsgArray::Add(const CDataMsg& row)
{
    m_rows.push_back(row);
    return static_cast<int>(m_rows.size()) - 1;
}

int CDataMsgArray::Add(CDataMsg&& row)
{
    m_rows.push_back(std::move(row));
    return static_cast<int>(m_rows.size()) - 1;
}

const CDataMsg& CDataMsgArray::GetAt(int index) const
{
    if (index < 0 || index >= GetSize()) {
        return kNoRow;
    }
    return m_rows[static_cast<size_t>(index)];
}

CDataMsg* CDataMsgArray::ElementAt(int index)
{
    if (index < 0 || index >= GetSize()) {
        return nullptr;
    }
    return &m_rows[static_cast<size_t>(index)];
}

void CDataMsgArray::Reserve(int count)
{
    if (count > 0) {
        m_rows.reserve(static_cast<size_t>(count));
    }
}
