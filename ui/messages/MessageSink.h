#pragma once
// How the program shows a message to the user: its own message dialog (CCommonMessage: one text, one
// button, the caption "DUR 서비스"; it answers nothing) and the system message box (a text, a caption,
// buttons and an icon; it answers the id of the button the user pressed). Both are modal and run on the
// user-interface thread; the caller blocks until the user has closed them.
//
// Windows and handlers reach them through Messages(): the program installs the sink that shows real
// windows at start-up; tests install a recording fake that answers on the user's behalf.
#include <string>
#include <vector>

namespace ui {

// Flags of a system message box: one button set, at most one icon, the default button and placement.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_DEFBUTTON3 = 0x200;
inline constexpr unsigned MB_DEFMASK = 0xF00;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_TOPMOST = 0x40000;

// The id of the pressed button, as a system message box answers it.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// The caption of the message dialog, and of the system boxes whose caller names none (the program's
// title).
inline constexpr char16_t kCommonMessageCaption[] = u"DUR 서비스";
inline constexpr char16_t kProgramTitle[] = u"Tarvenix";
// The OK button of the message dialog and of the system boxes.
inline constexpr char16_t kOkButtonText[] = u"확   인";

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // The message dialog with this text (line breaks "\r\n" or "\n" break the line). Returns when the
  // user has closed it, by its button, Enter or Escape alike.
  virtual void ShowCommonMessage(const std::u16string& text) = 0;
  // A system message box; returns the id of the pressed button (IDOK ... IDNO).
  virtual int ShowMessageBox(const std::u16string& text, const std::u16string& caption, unsigned flags) = 0;
};

// The ids of a box's buttons, left to right, by the button set of its flags.
std::vector<int> ButtonIdsOf(unsigned flags);
// The id of the button that has the focus when the box opens (its default button): the first one unless
// the flags name another that the set has.
int DefaultButtonOf(unsigned flags);

// Installs the program's sink (null: back to the default, which shows real windows). The caller keeps
// ownership and uninstalls it before it goes away.
void SetMessageSink(MessageSink* sink);
// The installed sink, or the one that shows real windows.
MessageSink& Messages();

// Shorthands through Messages(): the message dialog, and a system box captioned with the program's title.
void ShowCommonMessage(const std::u16string& text);
int ShowMessageBox(const std::u16string& text, unsigned flags = MB_OK);

}  // namespace ui
