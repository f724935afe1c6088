#pragma once
// The lower grid of the drug search pop-up: the hits of its last search (g_drugItems), one row each
// with code, name and ingredient code. Filling it puts the first hit's code into the pop-up's code
// box, and so does making another row current.
#include <QTableWidget>

namespace dialogs {

class CDrugBottomGrid : public QTableWidget {
  Q_OBJECT
 public:
  static constexpr int kControlId = 1140;
  static constexpr int kHeadingHeight = 30;

  explicit CDrugBottomGrid(QWidget* parent = nullptr);

  void OnSetup();
  // (Re)builds the rows from g_drugItems.
  void Fill();

 private:
  void OnRowChange(int row);
};

}  // namespace dialogs
