#include "automation/ErrorInfo.h"

#include "platform/Text.h"

namespace automation {

AutomationException::AutomationException(HRESULT scode, std::u16string description)
    : scode_(scode), description_(std::move(description)), utf8_(plat::Utf16ToUtf8(description_)) {}

}  // namespace automation
