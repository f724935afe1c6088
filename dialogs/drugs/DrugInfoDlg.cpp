/*
 * Builds the modal drug search from a search row, a hit list and a code row, each kept by its
 * number in m_controls so Control can return it. A search reads the drug database into a local
 * vector and lists every hit. A click on a row copies its code into the code box. accept checks
 * that box and opens the page through m_openPage without closing the dialog. DoModal, not exec,
 * has to start it so that the list columns exist before the loop runs.
 */
#include "dialogs/drugs/DrugInfoDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <vector>

#include "dialogs/drugs/DrugSearch.h"
#include "dialogs/drugs/DrugSearchRows.h"
#include "ui/controls/ExListCtrl.h"
#include "ui/messages/MessageSink.h"
#include "ui/messages/QtText.h"

namespace dialogs {

CDrugInfoDlg::CDrugInfoDlg(QWidget* parent, DrugPageOpener opener)
    : QDialog(parent), m_openPage(DrugPageOpenerOrDefault(std::move(opener))) {
  setObjectName(QStringLiteral("CDrugInfoDlg"));
  setWindowTitle(QStringLiteral("약품조회"));
  // Each control also takes its number as its object name, so it can be found either by name or
  // through Control.
  auto keep = [this](int id, QWidget* widget) {
    widget->setObjectName(QString::number(id));
    m_controls[id] = widget;
  };
  const DrugSearchRow searchRow = MakeDrugSearchRow(this);
  m_editSearch = searchRow.text;
  keep(kSearchTextId, m_editSearch);
  keep(kSearchId, searchRow.search);
  m_list = new ui::CExListCtrl(this);
  // Tab goes on to the code box and the buttons; the arrows move between the hits.
  m_list->setTabKeyNavigation(false);
  keep(kListId, m_list);
  const DrugCodeRow codeRow = MakeDrugCodeRow(this);
  m_editCode = codeRow.code;
  keep(kCodeId, m_editCode);
  keep(kOkId, codeRow.ok);
  keep(kCancelId, codeRow.close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(searchRow.layout);
  layout->addWidget(m_list, 1);
  layout->addLayout(codeRow.layout);
  layout->addWidget(new QLabel(QStringLiteral("약품코드를 직접 입력하셔도 됩니다."), this));
  resize(560, 420);

  connect(searchRow.search, &QPushButton::clicked, this, &CDrugInfoDlg::OnBnClickedSearch);
  connect(codeRow.ok, &QPushButton::clicked, this, &CDrugInfoDlg::accept);
  connect(codeRow.close, &QPushButton::clicked, this, &CDrugInfoDlg::reject);
  // Only a click copies a code; moving through the list with the arrow keys leaves the code box as
  // it is.
  connect(m_list, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { OnNmClickList(index.row()); });
}

CDrugInfoDlg::~CDrugInfoDlg() = default;

QWidget* CDrugInfoDlg::Control(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

int CDrugInfoDlg::DoModal() {
  OnInitDialog();
  return exec();
}

bool CDrugInfoDlg::OnInitDialog() {
  // The columns are set on the first call only, so a second DoModal keeps them and only moves the
  // focus.
  if (!m_bInitialized) {
    const std::array<ui::ExListColumnSetup, 3> columns = {{
        {u"약품코드", 20, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
        {u"약품명", 30, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
        {u"성분코드", 20, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
    }};
    m_list->SetColumns(columns, false);
    // Shared out once the dialog is laid out, and again whenever it is resized.
    m_list->SetColumnsFitted(true);
    m_bInitialized = true;
  }
  m_editSearch->setFocus();
  return false;  // the focus was set here
}

void CDrugInfoDlg::OnBnClickedSearch() {
  const std::u16string text = ui::FromQString(m_editSearch->text());
  if (text.empty()) {
    ui::ShowMessageBox(u"약품명이나 약품코드를 입력하세요.", ui::MB_OK);
    return;
  }
  // The chosen code and the old hits are dropped before the database is touched, so a missing
  // database leaves an empty list.
  m_strDrugCode.clear();
  m_list->DeleteAllItems();
  std::vector<results::CDrugItem> hits;
  const DrugSearchOutcome outcome = SearchDrugs(MediDbPath(), text, hits);
  if (outcome.status == DrugSearchOutcome::kNoDatabase) {
    ui::ShowMessageBox(
        u"의약품 DB가 존재하지 않습니다.\n약품정보 조회 작업 수행을 위해서는\n약품코드를 직접 입력하세요.",
        ui::MB_OK);
    return;
  }
  for (const results::CDrugItem& hit : hits) {
    const int row = m_list->AddRow(hit.m_strCode);
    m_list->SetItemText(row, 1, hit.m_strName);
    m_list->SetItemText(row, 2, hit.m_strIngredient);
  }
  // On a database error, the hits read before the failure are still listed, and then its code and
  // message are shown.
  if (outcome.status == DrugSearchOutcome::kDbError)
    ui::ShowMessageBox(DrugDbErrorText(outcome), ui::MB_OK);
}

void CDrugInfoDlg::OnNmClickList(int row) {
  // A row outside the list is ignored.
  if (row >= 0 && row < m_list->GetItemCount())
    m_editCode->setText(ui::ToQString(m_list->GetItemText(row, 0)));
}

void CDrugInfoDlg::accept() {
  // QDialog::accept is never called, so the dialog stays open. A refused code leaves m_strDrugCode
  // unchanged.
  OpenCheckedDrugPage(m_openPage, ui::FromQString(m_editCode->text()), m_strDrugCode);
}

}  // namespace dialogs
