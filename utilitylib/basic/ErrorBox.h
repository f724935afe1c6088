#pragma once
// The message boxes with which the library reports errors it catches: a QMessageBox when a
// QApplication runs on this thread (with Qt's Korean texts, installed into that application unless
// it translates them itself), else a line on standard error. Tests install their own sink.
#include <functional>
#include <string>

namespace olvix {

using ErrorBoxSink =
    std::function<void(const std::u16string& text, const std::u16string& title, bool critical)>;

void ShowErrorBox(const std::u16string& text, const std::u16string& title, bool critical);
// Replaces the sink (an empty function restores the default); returns the previous one.
ErrorBoxSink SetErrorBoxSink(ErrorBoxSink sink);

}  // namespace olvix
