/*
 * Builds the error-list dialog at a fixed size in dialog units of a 9-point font and fills it
 * once, at construction, from the lines ReadErrorLog returns for the newest three logs, one row
 * per line in that order. A click only records the row; the help button then opens that row's
 * topic, and a double click opens it at once, both through OpenErrorHelp.
 */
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
      m_opener(opener),
      m_installFolder(std::move(installFolder)),
      m_du(DialogUnitsOf(DialogFont(9))) {
  setFont(DialogFont(9));
  setWindowTitle(QStringLiteral("최근 오류코드 발생이력"));
  setFixedSize(m_du.X(201), m_du.Y(145));
  m_listError = Place(new ReportList({{QStringLiteral("발생날짜"), 80, Qt::AlignHCenter},
                                      {QStringLiteral("로그내용"), 243, Qt::AlignHCenter}},
                                     this),
                      m_du, 7, 7, 187, 113);
  m_help = Place(new QPushButton(QStringLiteral("도움말보기"), this), m_du, 45, 124, 50, 14);
  auto* close = Place(new QPushButton(QStringLiteral("닫기"), this), m_du, 105, 124, 50, 14);
  // Neither button turns into the default when it takes focus, so Enter does not press it.
  m_help->setAutoDefault(false);
  close->setAutoDefault(false);

  const std::vector<ErrorLogLine> lines = ReadErrorLog(m_installFolder, kErrorListFiles);
  for (size_t i = 0; i < lines.size(); ++i)
    m_listError->SetRow(static_cast<int>(i), {lines[i].date, lines[i].message});

  m_listError->onClick = [this](int row) {
    m_nSelRow = row;
  };
  m_listError->onDoubleClick = [this](int row) {
    OpenErrorHelp(row);
  };
  QObject::connect(m_help, &QPushButton::clicked, this, [this] { OpenErrorHelp(m_nSelRow); });
  QObject::connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void CErrorListDlg::OpenErrorHelp(int row) {
  // Column 1 holds the log text; a row of -1 or past the end reads as empty, and ErrorHelpTopic
  // decides whether any topic follows.
  if (const auto topic = ErrorHelpTopic(m_installFolder, m_listError->Text(row, 1)))
    m_opener.Open(*topic);
}

void CErrorListDlg::keyPressEvent(QKeyEvent* event) {
  if (IsSwallowedKey(*event)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace diag
