/*
 * Makes the search row and the code row that the drug search dialogs share. The controls are
 * children of the owner; the layouts are left without a parent for the caller to place.
 */
#include "dialogs/drugs/DrugSearchRows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace dialogs {

DrugSearchRow MakeDrugSearchRow(QWidget* owner) {
  DrugSearchRow row;
  row.text = new QLineEdit(owner);
  row.search = new QPushButton(QStringLiteral("약품코드 검색"), owner);
  // Not auto-default, so Enter still goes to the code row's default button.
  row.search->setAutoDefault(false);
  row.layout = new QHBoxLayout;
  row.layout->addWidget(row.text, 1);
  row.layout->addWidget(row.search);
  return row;
}

DrugCodeRow MakeDrugCodeRow(QWidget* owner) {
  DrugCodeRow row;
  row.code = new QLineEdit(owner);
  row.ok = new QPushButton(QStringLiteral("약품 조회"), owner);
  // Enter in the dialog presses this button, which is connected to the dialog's accept.
  row.ok->setDefault(true);
  row.close = new QPushButton(QStringLiteral("닫기"), owner);
  row.close->setAutoDefault(false);
  row.layout = new QHBoxLayout;
  row.layout->addWidget(new QLabel(QStringLiteral("약품코드"), owner));
  row.layout->addWidget(row.code, 1);
  row.layout->addWidget(row.ok);
  row.layout->addWidget(row.close);
  return row;
}

}  // namespace dialogs
