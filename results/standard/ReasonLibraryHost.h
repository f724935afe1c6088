#pragma once
// What the result windows open of the dialogs above them: the reason library, the drug-information
// page of one drug, and the drug search pop-up. The dialogs install their implementation at start-up;
// tests install fakes. While none is installed, HeadlessReasonLibrary shows nothing.
#include <string>

class QWidget;

namespace results {

// The message the reason library sends its opener when it goes: reload the reason lists.
inline constexpr unsigned WM_POPUP_RELOADREASONS = 0x465;

// A window that shows registered or recent reasons and reloads them when the library closes.
class ReasonListOwner {
 public:
  virtual ~ReasonListOwner() = default;
  // WM_POPUP_RELOADREASONS: called once as the library closes, before its modal loop returns.
  virtual void ReloadReasonLists() = 0;
};

class ReasonLibraryHost {
 public:
  virtual ~ReasonLibraryHost() = default;
  // Runs the reason library "사유관리" modally; `owner` (may be null) reloads its lists as it closes.
  // Returns how the modal loop ended.
  virtual int RunReasonLibrary(ReasonListOwner* owner) = 0;
  // The drug-information page of `drugCode`, modal, centred and on top; true once it was shown.
  virtual bool ShowMediInfo(const std::u16string& drugCode) = 0;
  // The drug search pop-up "DUR 약품조회", modeless with `parent` as its parent window; while one is
  // open, nothing happens. True when a pop-up was opened.
  virtual bool OpenDrugSearch(QWidget* parent) = 0;
};

class HeadlessReasonLibrary : public ReasonLibraryHost {
 public:
  static constexpr int kNotShown = -1;
  int RunReasonLibrary(ReasonListOwner* owner) override;
  bool ShowMediInfo(const std::u16string& drugCode) override;
  bool OpenDrugSearch(QWidget* parent) override;
};

// Installs the dialogs (null: back to the headless ones). The caller keeps ownership.
void SetReasonLibraryHost(ReasonLibraryHost* host);
// The installed dialogs, or the headless ones.
ReasonLibraryHost& ReasonLibrary();

}  // namespace results
