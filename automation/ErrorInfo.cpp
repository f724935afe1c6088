/*
 * Keeps a UTF-8 copy so what() returns a pointer that lives with the exception.
 */
#include "automation/ErrorInfo.h"

#include "platform/text/Text.h"

namespace automation {

AutomationException::AutomationException(HRESULT scode, std::u16string description)
    : m_scode(scode), m_description(std::move(description)), m_utf8(plat::Utf16ToUtf8(m_description)) {}

}  // namespace automation
