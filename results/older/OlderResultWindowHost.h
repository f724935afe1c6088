#pragma once
// The older result window as the check path reaches it (check::ResultWindowHost), and the choice
// between the two result windows by [Option] OldVio.
//
// OlderResultWindowHost runs CVioDlg modally with a request's findings and flags and answers
// kConfirmed exactly when the window ended with IDOK. ResultWindowsByOldVio is the host the program
// installs: a request whose olderWindow flag is set (the check path sets it from OldVio = 1) goes to
// the older window, every other request to the standard one.
#include "check/hosts/ResultWindowHost.h"
#include "results/older/VioDlg.h"

namespace results {

class OlderResultWindowHost : public check::ResultWindowHost {
 public:
  // Every window gets `services` (tests inject timers, workers, the prompt and paths).
  explicit OlderResultWindowHost(CVioDlg::Services services = {}) : m_services(std::move(services)) {}
  int ShowModal(check::ResultWindowRequest& request) override;

  // The window's inputs from a request.
  static void SetInputs(CVioDlg& window, check::ResultWindowRequest& request);

 private:
  CVioDlg::Services m_services;
};

class ResultWindowsByOldVio : public check::ResultWindowHost {
 public:
  // Neither host is owned; both must outlive this one.
  ResultWindowsByOldVio(check::ResultWindowHost& standard, check::ResultWindowHost& older)
      : m_standard(standard), m_older(older) {}
  int ShowModal(check::ResultWindowRequest& request) override;

 private:
  check::ResultWindowHost& m_standard;
  check::ResultWindowHost& m_older;
};

}  // namespace results
