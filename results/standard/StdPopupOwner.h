#pragma once
// What the standard result window's grids ask of the window that holds them: it takes their messages
// (StdPopupMessages.h), fills the detail grid's record, and tells the worker what it needs of the
// window. Tests give the grids a recording owner.
#include "platform/threads/Messages.h"
#include "results/rules/ResultRows.h"

namespace results {

class StdPopupOwner {
 public:
  virtual ~StdPopupOwner() = default;
  // A message sent by a grid; handled before the call returns. Returns 0.
  virtual plat::LParam SendMessage(unsigned id, plat::WParam wParam, plat::LParam lParam) = 0;
  // Button 1 "완료(전송)" is disabled: a finding forbids the prescription.
  virtual void DisableSendButton() = 0;
  // The window's input flag of a check without reasons, and check box 1138 "사유코드 R 적용(입원코드)".
  virtual bool NoReasons() const = 0;
  virtual bool CodeRChecked() const = 0;
  // Fills the detail grid's record from the result grid's row; 0 when there is no such row.
  virtual int FillDetailRecord(DetailRecord* record) = 0;
  // The window leaves the topmost band and is shown again where it is, so that a page opened by the
  // detail grid comes in front.
  virtual void LeaveTopmost() = 0;
};

}  // namespace results
