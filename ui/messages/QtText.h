#pragma once
// Wide text (UTF-16) crosses into Qt widgets as QString here, and nowhere else.
#include <QString>

#include <string>
#include <string_view>

namespace ui {

inline QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::u16string FromQString(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

}  // namespace ui
