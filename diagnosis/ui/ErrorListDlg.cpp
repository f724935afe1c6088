#include "diagnosis/ui/ErrorListDlg.h"

#include <QKeyEvent>
#include <QPushButton>

#include "diagnosis/ErrorLog.h"
#include "diagnosis/ui/DialogPage.h"

namespace diag {
namespace {

constexpr int kErrorListFiles = 3;

}  // namespace

CErrorListDlg::CErrorListDlg(Opener& opener, std::string installFolder, QWidget* parent)
    : QDialog(parent),
      opener_(opener),
      installFolder_(std::move(installFolder)),
      du_(DialogUnitsOf(DialogFont(9))) {
  setFont(DialogFont(9));
  setWindowTitle(QStringLiteral("최근 오류코드 발생이력"));
  setFixedSize(du_.X(201), du_.Y(145));
  m_listError = Place(new ReportList({{QStringLiteral("발생날짜"), 80, Qt::AlignHCenter},
                                      {QStringLiteral("로그내용"), 243, Qt::AlignHCenter}},
                                     this),
                      du_, 7, 7, 187, 113);
  help_ = Place(new QPushButton(QStringLiteral("도움말보기"), this), du_, 45, 124, 50, 14);
  auto* close = Place(new QPushButton(QStringLiteral("닫기"), this), du_, 105, 124, 50, 14);
  help_->setAutoDefault(false);
  close->setAutoDefault(false);

  const std::vector<ErrorLogLine> lines = ReadErrorLog(installFolder_, kErrorListFiles);
  for (size_t i = 0; i < lines.size(); ++i)
    m_listError->SetRow(static_cast<int>(i), {lines[i].date, lines[i].message});

  m_listError->onClick = [this](int row) {
    m_nSelRow = row;
  };
  m_listError->onDoubleClick = [this](int row) {
    OpenErrorHelp(row);
  };
  QObject::connect(help_, &QPushButton::clicked, this, [this] { OpenErrorHelp(m_nSelRow); });
  QObject::connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CErrorListDlg::OpenErrorHelp(int row) {
  if (const auto topic = ErrorHelpTopic(installFolder_, m_listError->Text(row, 1)))
    opener_.Open(*topic);
}

void CErrorListDlg::keyPressEvent(QKeyEvent* event) {
  if (IsSwallowedKey(*event)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace diag
