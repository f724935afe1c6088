#pragma once
// The upper grid of the drug search pop-up: the drug pairs of the current check result (g_drugPairs),
// one row each with its number, the input drug's name and the taken drug's name. Making a name cell
// current puts the name into the pop-up's search box.
#include <QTableWidget>

namespace dialogs {

class CDrugTopGrid : public QTableWidget {
  Q_OBJECT
 public:
  static constexpr int kControlId = 1141;
  static constexpr int kHeadingHeight = 30;

  explicit CDrugTopGrid(QWidget* parent = nullptr);

  void OnSetup();
  // (Re)builds the rows from g_drugPairs.
  void Fill();

 private:
  void OnCellChange(int row, int column);
};

}  // namespace dialogs
