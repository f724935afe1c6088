#pragma once
// The sink that shows real windows: the message dialog as CCommonMessage, the system boxes as
// QMessageBox with the buttons, icon, default button and placement of their flags.
#include "ui/messages/MessageSink.h"

namespace ui {

class QtMessageSink : public MessageSink {
 public:
  void ShowCommonMessage(const std::u16string& text) override;
  int ShowMessageBox(const std::u16string& text, const std::u16string& caption, unsigned flags) override;
};

}  // namespace ui
