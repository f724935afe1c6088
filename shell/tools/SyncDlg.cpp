/*
 * Fills a check-box list with a "전체파일" row followed by one row per group, and puts the names of
 * the checked rows in m_arrChosen when "동기화시작" is pressed. The constructor builds the list and
 * buttons and sends every check-state change of the model to OnCheckChanged. DoModal runs
 * OnInitDialog before exec, so the rows exist when the dialog shows. NotOfferedText is the single
 * rule that both the check handler and OnOK use to turn groups away.
 */
#include "shell/tools/SyncDlg.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "net/updates/SyncClaim.h"
#include "ui/controls/ExListCtrl.h"
#include "ui/messages/MessageSink.h"

namespace shell {

CSyncDlg::CSyncDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("동기화 파일 선택"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Version and status start empty, so those columns stay blank unless m_groups is changed before
  // OnInitDialog copies it into the rows.
  for (const char16_t* key :
       {u"DURMASTERDB", u"TARVENIX", u"HELP", u"CERT", u"ORBALITH", u"MEDIDB", u"KSIGN", u"기타"})
    m_groups.push_back({key, {}, {}});
  auto* layout = new QVBoxLayout(this);
  m_pList = new ui::CExListCtrl(this);
  layout->addWidget(m_pList, 1);
  auto* buttons = new QHBoxLayout;
  auto* start = new QPushButton(QStringLiteral("동기화시작"), this);
  auto* close = new QPushButton(QStringLiteral("닫기"), this);
  start->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(start);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  resize(560, 330);
  connect(start, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_pList->model(), &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex& topLeft, const QModelIndex&, const QList<int>& roles) {
            // Only the top-left row is looked at, so a change that spans several rows is handled
            // for its first row alone.
            if (roles.contains(Qt::CheckStateRole))
              OnCheckChanged(topLeft.row());
          });
}

std::u16string CSyncDlg::NotOfferedText(const std::u16string& key) {
  if (key == u"KSIGN")
    return u"KSIGN 모듈에 대한 다운로드 서비스를 준비중입니다.";
  if (key == u"기타")
    return u"기타 모듈에 대한 다운로드 서비스를 준비중입니다.";
  return {};
}

int CSyncDlg::DoModal() {
  OnInitDialog();
  return exec();
}

bool CSyncDlg::OnInitDialog() {
  m_bFilling = true;
  const ui::ExListColumnSetup columns[] = {
      {u"  ", 1, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
      {u"동기화 파일명", 20, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
      {u"현재 버전", 10, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
      {u"동기화 여부", 20, Qt::AlignCenter, ui::CExListCtrl::kSortText, {}},
  };
  layout()->activate();  // the list's width is shared among the columns
  m_pList->SetColumns(columns, true);
  m_pList->DeleteAllItems();
  // Row 0 is "전체파일", so group i lands in row i + 1, and OnOK reads column 1 of every row, this one
  // included.
  int row = m_pList->AddRow(u"");
  m_pList->SetItemText(row, 1, u"전체파일");
  for (const Group& group : m_groups) {
    row = m_pList->AddRow(u"");
    m_pList->SetItemText(row, 1, group.key);
    m_pList->SetItemText(row, 2, group.version);
    m_pList->SetItemText(row, 3, group.status);
  }
  m_bFilling = false;
  return true;
}

void CSyncDlg::OnCheckChanged(int row) {
  if (m_bFilling || !m_pList->GetCheck(row))
    return;
  const std::u16string text = NotOfferedText(m_pList->GetItemText(row, 1));
  if (text.empty())
    return;
  // Unchecking here raises dataChanged again, but the row is now unchecked, so the handler returns
  // at its first test and does not loop.
  m_pList->SetCheck(row, false);
  ui::Messages().ShowMessageBox(text, ui::kProgramTitle, ui::MB_OK);
}

void CSyncDlg::OnOK() {
  // While a sync runs, the dialog stays open and chooses nothing, so the user can wait and press
  // again.
  if (net::IsSyncRunning()) {
    ui::Messages().ShowMessageBox(kBusyText, ui::kProgramTitle, ui::MB_OK);
    return;
  }
  m_arrChosen.clear();
  for (int row = 0; row < m_pList->GetItemCount(); ++row) {
    if (!m_pList->GetCheck(row))
      continue;
    const std::u16string name = m_pList->GetItemText(row, 1);
    if (!NotOfferedText(name).empty())
      break;
    m_arrChosen.push_back(name);
  }
  accept();
}

}  // namespace shell
