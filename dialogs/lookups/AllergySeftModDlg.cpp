/*
 * Builds the edit window of one allergy entry and runs it modally for the list window, whose
 * session does the saving. DoModal sets the fonts, the identifiers and the text from m_strText
 * before the loop starts. "저장" dispatches on m_strMode and closes only when the session returns 0.
 * Before closing it copies the saved text into m_strText for the caller.
 */
#include "dialogs/lookups/AllergySeftModDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/lookups/AllergyIdentifierRow.h"
#include "dialogs/lookups/AllergySeftDlg.h"
#include "dialogs/lookups/LookupWidgets.h"
#include "ui/messages/MessageSink.h"
#include "ui/messages/QtText.h"

namespace dialogs {

// The list window is both the Qt parent and the source of the session and of the record whose
// identifiers are shown.
CAllergySeftModDlg::CAllergySeftModDlg(CAllergySeftDlg& parent) : QDialog(&parent), m_parent(parent) {
  setObjectName(QStringLiteral("CAllergySeftModDlg"));
  setWindowTitle(QStringLiteral("알러지/부작용 정보"));
  resize(560, 320);

  QGridLayout* ids = MakeAllergyIdentifierRow(this, m_pValues);
  auto* label = Numbered(new QLabel(QStringLiteral("알러지/부작용 정보 내용"), this), 1128);
  m_pText = Numbered(new QPlainTextEdit(this), kText);
  // Tab goes on to "저장" and "닫기" (a tab character is no part of an entry).
  m_pText->setTabChangesFocus(true);
  auto* save = Numbered(new QPushButton(QStringLiteral("저장"), this), kSave);
  auto* close = Numbered(new QPushButton(QStringLiteral("닫기"), this), kClose);
  save->setAutoDefault(false);
  close->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(ids);
  layout->addWidget(label);
  layout->addWidget(m_pText, 1);
  layout->addLayout(buttons);

  connect(save, &QPushButton::clicked, this, &CAllergySeftModDlg::OnBnClickedSave);
  // This result differs from kSaved, so the list window keeps the old text and skips its update.
  connect(close, &QPushButton::clicked, this, [this] { done(ui::IDOK); });
}

void CAllergySeftModDlg::reject() {
  // Replaces QDialog's own rejection so that Escape and the close box also differ from kSaved.
  done(ui::IDCANCEL);
}

int CAllergySeftModDlg::DoModal() {
  OnInitDialog();
  return exec();
}

bool CAllergySeftModDlg::OnInitDialog() {
  SetupFonts();
  ShowAllergyIdentifiers(m_pValues, m_parent.Session().Record());
  m_pText->setPlainText(ui::ToQString(m_strText));
  return true;
}

void CAllergySeftModDlg::SetupFonts() {
  for (QLabel* value : m_pValues)
    value->setFont(LookupFont(15, 700));
  m_pText->setFont(LookupFont(16, 500));
}

void CAllergySeftModDlg::OnBnClickedSave() {
  int result = 0;
  // Any mode other than "2" or "3" makes the button do nothing and leaves the window open.
  if (m_strMode == "2")
    result = SaveRegister();
  else if (m_strMode == "3")
    result = SaveModify();
  else
    return;
  // A non-zero code, from a refused text or a failed request, keeps the window open with the typed
  // text for another try.
  if (result == 0)
    done(kSaved);
}

int CAllergySeftModDlg::SaveRegister() {
  return SaveEntry("2", ui::FromQString(m_pText->toPlainText()));
}

int CAllergySeftModDlg::SaveModify() {
  return SaveEntry("3", ui::FromQString(m_pText->toPlainText()));
}

int CAllergySeftModDlg::SaveEntry(const std::string& type, const std::u16string& text) {
  const int code = m_parent.Session().SaveEntry(type, text);
  // m_strText takes the new text only when the session accepted it.
  if (code == 0)
    m_strText = text;
  return code;
}

}  // namespace dialogs
