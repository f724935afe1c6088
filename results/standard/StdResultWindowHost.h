#pragma once
// The result windows as the check path reaches them (check::ResultWindowHost): each request runs the
// standard result window CVioDlg_2 modally with the request's findings and flags, and answers
// kConfirmed exactly when the window ended with IDOK. The program reaches it through
// ResultWindowsByOldVio, which sends requests for the older window ([Option] OldVio) elsewhere; should
// one come here all the same, it is shown in the standard window with a log line.
#include "check/hosts/ResultWindowHost.h"
#include "results/standard/VioDlg2.h"

namespace results {

class StdResultWindowHost : public check::ResultWindowHost {
 public:
  // Every window gets `services` (tests inject timers, workers, openers and paths).
  explicit StdResultWindowHost(CVioDlg_2::Services services = {}) : m_services(std::move(services)) {}
  int ShowModal(check::ResultWindowRequest& request) override;

  // The window's inputs from a request.
  static void SetInputs(CVioDlg_2& window, check::ResultWindowRequest& request);

 private:
  CVioDlg_2::Services m_services;
};

}  // namespace results
