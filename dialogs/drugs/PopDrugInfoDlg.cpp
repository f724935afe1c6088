/*
 * Runs the modeless drug search pop-up, which Open keeps to one at a time through
 * g_pPopDrugInfoDlg. OnInitDialog registers the pop-up in that pointer and sets up the grids,
 * which then reach back through it: the upper grid puts a name into the search box, and the lower
 * grid puts a code into the code box. A search refills g_drugItems and the lower grid. Closing
 * clears the pointer, and reject deletes the window.
 */
#include "dialogs/drugs/PopDrugInfoDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "dialogs/drugs/DrugBottomGrid.h"
#include "dialogs/drugs/DrugSearch.h"
#include "dialogs/drugs/DrugSearchRows.h"
#include "dialogs/drugs/DrugTopGrid.h"
#include "results/standard/DrugItems.h"
#include "ui/messages/MessageSink.h"
#include "ui/messages/QtText.h"

namespace dialogs {

CPopDrugInfoDlg* g_pPopDrugInfoDlg = nullptr;

CPopDrugInfoDlg* CPopDrugInfoDlg::Open(QWidget* parent, DrugPageOpener opener) {
  if (g_pPopDrugInfoDlg) {
    // The open one comes to the front, where the user sees it.
    g_pPopDrugInfoDlg->raise();
    g_pPopDrugInfoDlg->activateWindow();
    // Null tells the caller that no new pop-up was made.
    return nullptr;
  }
  // The caller does not own the returned pop-up; reject deletes it with deleteLater.
  auto* dialog = new CPopDrugInfoDlg(parent, std::move(opener));
  // This has to run before the grids are set up, because their OnSetup returns early while
  // g_pPopDrugInfoDlg is null.
  dialog->OnInitDialog();
  dialog->show();
  return dialog;
}

CPopDrugInfoDlg::CPopDrugInfoDlg(QWidget* parent, DrugPageOpener opener)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_openPage(DrugPageOpenerOrDefault(std::move(opener))) {
  setObjectName(QStringLiteral("CPopDrugInfoDlg"));
  setWindowTitle(QStringLiteral("DUR 약품조회"));
  setModal(false);
  auto keep = [this](int id, QWidget* widget) {
    widget->setObjectName(QString::number(id));
    m_controls[id] = widget;
  };
  m_topGrid = new CDrugTopGrid(this);
  keep(kTopGridId, m_topGrid);
  m_bottomGrid = new CDrugBottomGrid(this);
  keep(kBottomGridId, m_bottomGrid);
  const DrugSearchRow searchRow = MakeDrugSearchRow(this);
  m_editSearch = searchRow.text;
  keep(kSearchTextId, m_editSearch);
  keep(kSearchId, searchRow.search);
  const DrugCodeRow codeRow = MakeDrugCodeRow(this);
  m_editCode = codeRow.code;
  keep(kCodeId, m_editCode);
  keep(kOkId, codeRow.ok);
  keep(kCancelId, codeRow.close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_topGrid, 1);
  layout->addLayout(searchRow.layout);
  layout->addWidget(m_bottomGrid, 2);
  layout->addLayout(codeRow.layout);
  layout->addWidget(new QLabel(QStringLiteral("약품코드를 직접 입력조회도 가능합니다."), this));
  resize(460, 520);

  connect(searchRow.search, &QPushButton::clicked, this, &CPopDrugInfoDlg::OnBnClickedSearch);
  connect(codeRow.ok, &QPushButton::clicked, this, &CPopDrugInfoDlg::accept);
  connect(codeRow.close, &QPushButton::clicked, this, &CPopDrugInfoDlg::reject);
  connect(m_editSearch, &QLineEdit::textChanged, this,
          [this](const QString& text) { m_strSearch = ui::FromQString(text); });
}

CPopDrugInfoDlg::~CPopDrugInfoDlg() {
  // The pointer is cleared only when it still points here, so a newer pop-up stays registered.
  if (g_pPopDrugInfoDlg == this)
    g_pPopDrugInfoDlg = nullptr;
}

QWidget* CPopDrugInfoDlg::Control(int id) const {
  const auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

bool CPopDrugInfoDlg::OnInitDialog() {
  g_pPopDrugInfoDlg = this;
  m_topGrid->OnSetup();
  m_bottomGrid->OnSetup();
  m_topGrid->Fill();
  return true;
}

void CPopDrugInfoDlg::SetSearchText(const std::u16string& text) {
  m_editSearch->setText(ui::ToQString(text));
}

void CPopDrugInfoDlg::SetDrugCode(const std::u16string& code) {
  m_editCode->setText(ui::ToQString(code));
  m_editCode->update();
}

void CPopDrugInfoDlg::OnBnClickedSearch() {
  m_strSearch = ui::FromQString(m_editSearch->text());
  if (m_strSearch.empty()) {
    ui::ShowMessageBox(u"약품명이나 약품코드를 입력하여 주십시요.", ui::MB_OK);
    return;
  }
  m_strDrugCode.clear();
  const std::string path = MediDbPath();
  std::error_code error;
  // The file is checked here as well, so the old hits stay in g_drugItems when there is no
  // database.
  if (!std::filesystem::is_regular_file(path, error)) {
    ui::ShowMessageBox(
        u"의약품 DB가 존재하지 않습니다.\n약품정보 조회 작업 수행을 위해서는\n약품코드를 직접 입력하여 "
        u"주십시요.",
        ui::MB_OK);
    return;
  }
  // Cleared only once the database exists, so the hits SearchDrugs appends never mix with an
  // earlier search.
  results::g_drugItems.clear();
  const DrugSearchOutcome outcome = SearchDrugs(path, m_strSearch, results::g_drugItems);
  if (outcome.status == DrugSearchOutcome::kDone) {
    m_bottomGrid->Fill();
    return;
  }
  // The hits read before the failure stay in g_drugItems; the grid keeps what it showed.
  if (outcome.status == DrugSearchOutcome::kDbError)
    ui::ShowMessageBox(DrugDbErrorText(outcome), ui::MB_OK);
}

void CPopDrugInfoDlg::accept() {
  // The pop-up stays open after the page opens.
  OpenCheckedDrugPage(m_openPage, ui::FromQString(m_editCode->text()), m_strDrugCode);
}

void CPopDrugInfoDlg::reject() {
  // The window is hidden now and deleted later, so the object outlives the signal or event that
  // called reject.
  if (g_pPopDrugInfoDlg == this)
    g_pPopDrugInfoDlg = nullptr;
  hide();
  deleteLater();
}

void CPopDrugInfoDlg::closeEvent(QCloseEvent* event) {
  // Only a close from the window frame clears g_drugItems here; the 닫기 button calls reject
  // directly.
  results::g_drugItems.clear();
  if (g_pPopDrugInfoDlg == this)
    g_pPopDrugInfoDlg = nullptr;
  QDialog::closeEvent(event);  // cancels: reject()
}

}  // namespace dialogs
