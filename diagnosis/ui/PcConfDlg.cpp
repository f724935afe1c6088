#include "diagnosis/ui/PcConfDlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "diagnosis/ErrorLog.h"

namespace diag {
namespace {

// Each field's edit box in dialog units: x, y, width (all kFieldHeight high). The label sits at x 24 on
// its row.
struct FieldPlace {
  PcField field;
  int x, y, width;
};
constexpr FieldPlace kPlaces[] = {
    {kCpu, 85, 18, 278},
    {kMemory, 85, 32, 108},
    {kOs, 85, 46, 278},
    {kIpAddress, 85, 60, 108},
    {kAdminCode, 92, 87, 101},
    {kComVersion, 92, 101, 101},
    {kInstallFolder, 92, 115, 89},
    {kBroker, 92, 129, 101},
    {kCryptoVersion, 92, 143, 101},
    {kProgramVersion, 92, 157, 101},
    {kCertDate, 92, 171, 89},
};

// Heights in dialog units. A Qt edit box and the label beside it need more than the original's 12 and 8
// to show their text whole in the pages' font, so the rows are 14 units apart and their boxes meet.
constexpr int kFieldHeight = 14;
constexpr int kLabelHeight = 9;

QPushButton* SmallButton(QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("..."), parent);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

CPCConfDlg::CPCConfDlg(Opener& opener, const CDiagSettings& settings, const PcEnvironment& env,
                       QWidget* parent)
    : DialogPage(8, parent), m_opener(opener), m_settings(settings) {
  Place(new QGroupBox(QStringLiteral("PC환경"), this), Du(), 13, 9, 359, 66);
  Place(new QGroupBox(QStringLiteral("DUR환경"), this), Du(), 13, 76, 186, 122);
  Place(new QGroupBox(QStringLiteral("최근 에러Log 기록"), this), Du(), 203, 76, 176, 122);
  for (const FieldPlace& place : kPlaces) {
    const size_t index = static_cast<size_t>(place.field);
    Place(new QLabel(QString::fromStdU16String(PcFieldLabels()[index]), this), Du(), 24, place.y + 2,
          place.x - 26, kLabelHeight);
    auto* edit = Place(new QLineEdit(this), Du(), place.x, place.y, place.width, kFieldHeight);
    edit->setReadOnly(true);
    m_fields[index] = edit;
  }
  m_folder = Place(SmallButton(this), Du(), 181, 115, 12, kFieldHeight);
  m_cert = Place(SmallButton(this), Du(), 181, 171, 12, kFieldHeight);
  m_listLog = Place(new ReportList({{QStringLiteral("발생날짜"), 60, Qt::AlignLeft},
                                    {QStringLiteral("로그내용"), 350, Qt::AlignLeft}},
                                   this),
                    Du(), 207, 86, 167, 109);
  FillInfo(env);

  QObject::connect(m_folder, &QPushButton::clicked, this, [this] { OnBnClickedOpenFolder(); });
  QObject::connect(m_cert, &QPushButton::clicked, this, [this] { OnBnClickedOpenCert(); });
  m_listLog->onDoubleClick = [this](int row) {
    OnNMDblclkLogList(row);
  };
}

void CPCConfDlg::FillInfo(const PcEnvironment& env) {
  m_listLog->setRowCount(0);
  for (size_t i = 0; i < env.fields.size(); ++i) {
    m_fields[i]->setText(QString::fromStdU16String(env.fields[i]));
    m_fields[i]->setCursorPosition(0);
  }
  for (size_t i = 0; i < env.errors.size(); ++i)
    m_listLog->SetRow(static_cast<int>(i), {env.errors[i].date, env.errors[i].message});
}

void CPCConfDlg::OnBnClickedOpenFolder() {
  m_opener.Open(m_settings.InstallFolder());
}

void CPCConfDlg::OnBnClickedOpenCert() {
  m_opener.Open(m_settings.InstallFile("viViru.der"));
}

void CPCConfDlg::OnNMDblclkLogList(int row) {
  if (const auto file = ErrorLogFile(m_settings.InstallFolder(), m_listLog->Text(row, 0)))
    m_opener.Open(*file);
}

}  // namespace diag
