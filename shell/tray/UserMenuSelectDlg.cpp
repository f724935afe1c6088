/*
 * Lets the user move table commands between a list of all commands and a chosen list. m_arrIds is
 * both input and output: DoModal fills the lists from it before exec. OnOK rewrites it, in the
 * chosen list's order, only when at least one command is chosen, so cancel leaves it as it was.
 * Each list item carries its command id in Qt::UserRole.
 */
#include "shell/tray/UserMenuSelectDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text/Text.h"
#include "shell/tray/TrayMenu.h"
#include "ui/messages/MessageSink.h"

namespace shell {

namespace {

QString Q(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

}  // namespace

CUserMenuSelectDlg::CUserMenuSelectDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("사용자 메뉴 선택창"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("원하는 메뉴를 선택하세요."), this), 0, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("전체 메뉴"), this), 1, 0);
  grid->addWidget(new QLabel(QStringLiteral("선택 메뉴"), this), 1, 2);
  m_all = new QListWidget(this);
  m_chosen = new QListWidget(this);
  for (QListWidget* list : {m_all, m_chosen})
    list->setSelectionMode(QAbstractItemView::MultiSelection);
  grid->addWidget(m_all, 2, 0);
  // The arrow layout has no parent widget; addLayout makes the grid its owner.
  auto* arrows = new QVBoxLayout;
  auto* add = new QPushButton(QStringLiteral("▶"), this);
  auto* remove = new QPushButton(QStringLiteral("◀"), this);
  arrows->addStretch();
  arrows->addWidget(add);
  arrows->addWidget(remove);
  arrows->addStretch();
  grid->addLayout(arrows, 2, 1);
  grid->addWidget(m_chosen, 2, 2);
  auto* note = new QLabel(
      QStringLiteral(
          "다음 메뉴는 사용자 부가기능 메뉴의 하위 메뉴로 들어갑니다.\n\n[약품 조회], [감염병 조회], "
          "[개인투약 이력 조회]\n[심사 기준 조회], [급여 기준 정보 조회]\n[DUR 대상 의약품 조회], "
          "[DUR 자료실], [DUR 공지사항]"),
      this);
  QFont bold = note->font();
  bold.setBold(true);
  note->setFont(bold);
  grid->addWidget(note, 3, 0, 1, 3);
  auto* ok = new QPushButton(QStringLiteral("확인"), this);
  auto* cancel = new QPushButton(QStringLiteral("취소"), this);
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  grid->addLayout(buttons, 4, 0, 1, 3);
  connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CUserMenuSelectDlg::DoModal() {
  OnInitDialog();
  return exec();
}

bool CUserMenuSelectDlg::OnInitDialog() {
  m_all->clear();
  m_chosen->clear();
  for (const auto& row : UserMenuTable()) {
    auto* item = new QListWidgetItem(Q(row.name), m_all);
    item->setData(Qt::UserRole, static_cast<int>(row.id));
  }
  // Chosen items follow the order of m_arrIds. An id that is not in the table shows no item and is
  // gone from m_arrIds after OK.
  for (int id : m_arrIds) {
    for (const auto& row : UserMenuTable()) {
      if (static_cast<int>(row.id) != id)
        continue;
      auto* item = new QListWidgetItem(Q(row.name), m_chosen);
      item->setData(Qt::UserRole, id);
    }
  }
  return true;
}

void CUserMenuSelectDlg::OnAdd() {
  for (int i = 0; i < m_all->count(); ++i) {
    QListWidgetItem* item = m_all->item(i);
    if (!item->isSelected())
      continue;
    // Matching the exact text keeps a command already chosen from being added twice. The new copy
    // stays selected in the chosen list.
    if (m_chosen->findItems(item->text(), Qt::MatchExactly).isEmpty()) {
      auto* copy = new QListWidgetItem(item->text(), m_chosen);
      copy->setData(Qt::UserRole, item->data(Qt::UserRole));
      copy->setSelected(true);
    }
    item->setSelected(false);
  }
}

void CUserMenuSelectDlg::OnRemove() {
  // Walking from the end keeps takeItem from shifting the indices still to be visited.
  for (int i = m_chosen->count() - 1; i >= 0; --i) {
    QListWidgetItem* item = m_chosen->item(i);
    if (!item->isSelected())
      continue;
    // The removed command is selected again in the all-commands list, where a further ▶ would
    // bring it back.
    for (QListWidgetItem* same : m_all->findItems(item->text(), Qt::MatchExactly))
      same->setSelected(true);
    delete m_chosen->takeItem(i);
  }
}

void CUserMenuSelectDlg::OnOK() {
  if (m_chosen->count() == 0) {
    // An empty choice shows kNothingChosen and keeps the dialog open with m_arrIds unchanged.
    ui::Messages().ShowMessageBox(kNothingChosen, ui::kProgramTitle, ui::MB_OK);
    return;
  }
  m_arrIds.clear();
  for (int i = 0; i < m_chosen->count(); ++i)
    m_arrIds.push_back(m_chosen->item(i)->data(Qt::UserRole).toInt());
  accept();
}

}  // namespace shell
