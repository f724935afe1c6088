/*
 * Builds the about box as a parentless dialog with one plain-text version label and an OK button.
 * DoModal fills the label from the current settings through OnInitDialog before it runs the
 * dialog, so every showing reads the settings anew.
 */
#include "shell/boxes/AboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "core/settings/DurCfg.h"
#include "ui/messages/QtText.h"

namespace shell {

CAboutDlg::CAboutDlg() : QDialog(nullptr) {
  setObjectName(QStringLiteral("CAboutDlg"));
  setWindowTitle(QStringLiteral("Tarvenix 정보"));
  auto* layout = new QVBoxLayout(this);
  m_version = new QLabel(this);
  m_version->setObjectName(QStringLiteral("1089"));
  m_version->setTextFormat(Qt::PlainText);
  layout->addWidget(m_version);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}

std::u16string CAboutDlg::FormatVersion(const std::u16string& programVersion,
                                        const std::u16string& buildVersion) {
  std::u16string version = programVersion.substr(0, 6);
  // The pad count is never negative, because substr has already cut the text to at most six
  // characters: "123" becomes "000123" and "1234567" becomes "123456".
  version.insert(0, 6 - version.size(), u'0');
  return u"버전: " + version + u" (빌드:" + buildVersion.substr(0, 8) + u")";
}

bool CAboutDlg::OnInitDialog() {
  const auto cfg = core::g_cfgDur.Get();
  // Without a second version entry the program part is empty and shows as "000000".
  const std::u16string program = cfg->m_arrVersion.size() >= 2 ? cfg->m_arrVersion[1] : std::u16string();
  m_version->setText(ui::ToQString(FormatVersion(program, cfg->m_strComVersion)));
  return true;
}

int CAboutDlg::DoModal() {
  OnInitDialog();
  return exec();
}

}  // namespace shell
