#pragma once
// A window as a user sees it on a real X server (the grab programs run under xvfb-run): grabbed from
// the screen into a PNG, then checked: every control shows its text whole (ControlsCutOff), every
// cell of its lists and grids too (CellsCutOff, each view drawn as `fitOf` says), and, from a given
// control, Tab goes round every control and comes back (WalkTab).
#include <QAbstractItemView>
#include <QHeaderView>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/widgets/FitCheck.h"
#include "tests/support/widgets/ScreenGrab.h"
#include "tests/ui/support/TabOrder.h"

namespace uitest {

using CellFitOf = std::function<CellFit(const QAbstractItemView&)>;

inline std::vector<std::string> GrabAndCheck(QWidget& window, const std::string& path,
                                             const CellFitOf& fitOf = {}, QWidget* tabFrom = nullptr) {
  std::string unseen;
  if (GrabFromScreen(window, path, unseen).isNull())
    return {unseen};
  std::vector<std::string> problems;
  for (const std::string& problem : ControlsCutOff(window))
    problems.push_back(path + ": cut off: " + problem);
  for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
    if (!view->isVisibleTo(&window) || view->window() != &window ||
        qobject_cast<QHeaderView*>(view) != nullptr)
      continue;
    for (const std::string& problem : CellsCutOff(*view, fitOf ? fitOf(*view) : CellFit()))
      problems.push_back(path + ": cell cut off: " + problem);
  }
  if (tabFrom != nullptr) {
    const TabWalk walk = WalkTab(window, tabFrom);
    std::string visited;
    for (const std::string& name : walk.visited)
      visited += name + " ";
    if (!walk.cameBack)
      problems.push_back(path + ": Tab never came back: " + visited);
    for (const std::string& missed : walk.missed)
      problems.push_back(path + ": Tab never reached " + missed + " (went " + visited + ")");
  }
  return problems;
}

}  // namespace uitest
