/*
 * Builds the allergy list window and ties it to its AllergySession, which calls back through
 * AllergyUi to show the window, open the edit window, ask for an SMS code or show a web page.
 * Inquire runs in the session first; only after the service has answered does ShowEntries
 * initialise the window and run its modal loop. Each button passes a request type ("2" register,
 * "3" modify, "4" delete) and the selected row to the session. It then refills the list from the
 * session's rows, whatever the edit's outcome.
 */
#include "dialogs/lookups/AllergySeftDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "dialogs/lookups/AllergyIdentifierRow.h"
#include "dialogs/lookups/AllergySeftModDlg.h"
#include "dialogs/lookups/InjectSMS.h"
#include "dialogs/lookups/LookupWidgets.h"
#include "dialogs/lookups/MediHistNTmpCert.h"
#include "ui/controls/MultilineList.h"
#include "ui/messages/QtText.h"

namespace dialogs {

namespace {

struct Column {
  const char16_t* heading;
  int width;
};

// The key and the permission are there for the buttons, not for the eye.
constexpr Column kEntryColumns[] = {
    {u"알러지/부작용 정보내용", 445}, {u"등록일", 70}, {u"등록자", 150}, {u"SNO", 0}, {u"AUTH_YN", 0}};
// Index of the registration date in kEntryColumns; only this column is widened for its text.
constexpr int kDateColumn = 1;
// The widest date the column shows: a row registered in this window, "yyyy.mm.dd".
constexpr char16_t kWidestDate[] = u"0000.00.00";

}  // namespace

CAllergySeftDlg::CAllergySeftDlg(const std::string& juminNo, const std::string& adminCode,
                                 const std::string& licenseNo, QWidget* parent, const plat::Clock& clock)
    : QDialog(parent), m_session(juminNo, adminCode, licenseNo, *this, clock) {
  setObjectName(QStringLiteral("CAllergySeftDlg"));
  setWindowTitle(QStringLiteral("알러지/부작용 정보 내역"));
  resize(720, 420);

  QGridLayout* ids = MakeAllergyIdentifierRow(this, m_pValues);
  m_pList = Numbered(new ui::CMultilineList(this), kList);
  m_pList->SetDlgCtrlID(kList);
  m_pSupport = Numbered(new QLabel(ui::ToQString(kSupportCentreLine), this), kSupportLine);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_pSupport, 1);
  const struct {
    int id;
    const char* text;
    void (CAllergySeftDlg::*handler)();
  } commands[] = {{kRegister, "등록", &CAllergySeftDlg::OnBnClickedRegister},
                  {kModify, "수정", &CAllergySeftDlg::OnBnClickedModify},
                  {kDelete, "삭제", &CAllergySeftDlg::OnBnClickedDelete},
                  {kClose, "닫기", &CAllergySeftDlg::OnBnClickedClose}};
  for (const auto& command : commands) {
    auto* button = Numbered(new QPushButton(QString::fromUtf8(command.text), this), command.id);
    // No button is auto-default, so Enter in the list does not press one.
    button->setAutoDefault(false);
    buttons->addWidget(button);
    // Each button's click goes straight to the handler named by the member pointer in its table
    // entry.
    connect(button, &QPushButton::clicked, this, command.handler);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(ids);
  layout->addWidget(m_pList, 1);
  layout->addLayout(buttons);
}

void CAllergySeftDlg::ShowEntries() {
  // Fonts, columns, rows and identifiers are set before the modal loop starts. The loop's result
  // is dropped, and Inquire reports 0 afterwards.
  OnInitDialog();
  exec();
}

int CAllergySeftDlg::EditEntry(const std::string& type, std::u16string& text) {
  CAllergySeftModDlg edit(*this);
  edit.m_strMode = type;
  edit.m_strText = text;
  const int result = edit.DoModal();
  // The caller's text changes only on a successful save. The result goes back either way, so the
  // session skips its local update when it is not kSaved.
  if (result == CAllergySeftModDlg::kSaved)
    text = edit.m_strText;
  return result;
}

bool CAllergySeftDlg::AskSmsCode(const SmsCodeRequest& request, std::u16string& code) {
  return RunSmsCodeDialog(request, code);
}

bool CAllergySeftDlg::ShowWebPage(const std::u16string& address) {
  CMediHistNTmpCert page(address);
  // Any ending other than kNotShown counts as shown.
  return page.DoModal() != CMediHistNTmpCert::kNotShown;
}

bool CAllergySeftDlg::OnInitDialog() {
  SetupFonts();
  SetupColumns();
  FillList();
  ShowAllergyIdentifiers(m_pValues, m_session.Record());
  return true;
}

void CAllergySeftDlg::SetupFonts() {
  m_pSupport->setFont(LookupFont(18, 700));
  for (QLabel* value : m_pValues)
    value->setFont(LookupFont(15, 700));
  m_pList->setFont(ListFont());
}

void CAllergySeftDlg::SetupColumns() {
  // Fixes the column count with no rows yet; FillList sizes the rows later.
  m_pList->SetSize(kColumns, 0);
  for (int c = 0; c < kColumns; ++c) {
    m_pList->SetColHeading(c, kEntryColumns[c].heading);
    int width = kEntryColumns[c].width;
    // A date keeps its one line in the list's font (a wrapped date reads as two numbers).
    if (c == kDateColumn)
      width = std::max(width, m_pList->WidthForText(kWidestDate));
    m_pList->SetColWidth(c, width);
  }
}

void CAllergySeftDlg::FillList() {
  const auto rows = m_session.Rows();
  // The list is resized to the current row count on every fill, so a deleted row disappears; with
  // no entries the list becomes empty.
  m_pList->SetSize(kColumns, static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c)
      m_pList->SetCellText(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
  }
}

void CAllergySeftDlg::Edit(const std::string& type) {
  // The selected row goes to the session unchanged; the session treats a negative row as no
  // selection.
  m_session.EditEntry(type, m_pList->GetSelectedRow());
  FillList();
}

void CAllergySeftDlg::OnBnClickedRegister() {
  Edit("2");
}

void CAllergySeftDlg::OnBnClickedModify() {
  Edit("3");
}

void CAllergySeftDlg::OnBnClickedDelete() {
  Edit("4");
}

void CAllergySeftDlg::OnBnClickedClose() {
  // Ends the modal loop with 0, which ShowEntries ignores.
  done(0);
}

}  // namespace dialogs
