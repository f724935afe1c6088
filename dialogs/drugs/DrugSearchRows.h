#pragma once
// The two rows both drug search dialogs show under their lists: the search row (text box and
// "약품코드 검색") and the code row ("약품코드", code box, "약품 조회" as the default button, "닫기").
// The dialog numbers the controls, lays the rows out and connects the buttons.
#include <QHBoxLayout>

class QLineEdit;
class QPushButton;
class QWidget;

namespace dialogs {

struct DrugSearchRow {
  QLineEdit* text = nullptr;
  QPushButton* search = nullptr;
  QHBoxLayout* layout = nullptr;
};

struct DrugCodeRow {
  QLineEdit* code = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* close = nullptr;
  QHBoxLayout* layout = nullptr;
};

// The controls are children of `owner`, made in tab order; the layout is for the caller to place.
DrugSearchRow MakeDrugSearchRow(QWidget* owner);
DrugCodeRow MakeDrugCodeRow(QWidget* owner);

}  // namespace dialogs
