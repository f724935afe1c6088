#pragma once
// How the check path shows the findings of a check in a result window and learns whether the user
// confirmed the reasons entered there. The result windows install a host at start-up; tests install
// scripted fakes. While none is installed, HeadlessResultWindows answers: no window can be shown, so
// nothing is ever confirmed. A program whose windows nobody can see (no display) installs
// NoDisplayResultWindows: the check path then opens no window and answers as with the window switched
// off.
#include <atomic>
#include <cstdint>
#include <string>

#include "check/records/CheckResults.h"

namespace check {

// What a result window is given before it is shown.
struct ResultWindowRequest {
  C점검결과모음* results = nullptr;  // the reasons the user gave are written back on confirmation
  bool olderWindow = false;          // [Option] OldVio: the older window instead of the standard one
  int classCode = 0;                 // the prescription class code as a number
  bool first = false;                // always off from the client object
  bool test = false;
  bool pregnant = false;    // the request's PAT_PW_YN is "Y"
  std::string requestKind;  // "M" or "P" (wire text)
  std::u16string residentNo;
  std::u16string licenseNo;
  bool infectiousDisease = false;  // on only for the infectious-disease check
};

class ResultWindowHost {
 public:
  static constexpr int kConfirmed = 1;  // IDOK: the user confirmed the reasons for sending

  virtual ~ResultWindowHost() = default;
  // False when no user can see a window: the check path does not call ShowModal then.
  virtual bool CanShow() const { return true; }
  // Shows the window modally and returns how it was closed (kConfirmed or another value). Runs a modal
  // loop, so other calls may arrive before it returns.
  virtual int ShowModal(ResultWindowRequest& request) = 0;
};

class HeadlessResultWindows : public ResultWindowHost {
 public:
  static constexpr int kNotShown = -1;
  int ShowModal(ResultWindowRequest& request) override;
};

class NoDisplayResultWindows : public ResultWindowHost {
 public:
  bool CanShow() const override { return false; }
  int ShowModal(ResultWindowRequest& request) override;
};

void SetResultWindowHost(ResultWindowHost* host);
// The installed host, or the headless one.
ResultWindowHost& ResultWindows();

// The tick count (plat::Clock::TickCount) at which the last result window was opened; the windows
// read it to time how long they were open.
extern std::atomic<uint64_t> g_tickResultWindow;

}  // namespace check
