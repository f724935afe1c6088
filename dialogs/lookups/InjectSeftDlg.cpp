/*
 * Builds the three-tab medication-history window. The dialog is its own session's MediHistoryUi.
 * ShowHistory sets up the tabs, fonts and columns, fills each list from the session's medication,
 * allergy and herbal data, shows the birth date and runs the window modally. The column tables
 * give each heading a minimum width, which is widened to fit the heading and a sample text in the
 * list's font. AskSmsCode and ShowWebPage hand the consent steps to the SMS code dialog and the
 * temporary certification page.
 */
#include "dialogs/lookups/InjectSeftDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "dialogs/lookups/InjectSMS.h"
#include "dialogs/lookups/LookupWidgets.h"
#include "dialogs/lookups/MediHistNTmpCert.h"
#include "dialogs/lookups/MediHistoryPages.h"
#include "platform/text/Text.h"
#include "ui/controls/MultilineList.h"
#include "ui/messages/QtText.h"

namespace dialogs {

namespace {

// A column's heading, its width in the original font, and what it must show on one line whatever font
// stands in for that one: a date, a code, a number (nothing for the columns of words, which wrap).
struct Column {
  const char16_t* heading;
  int width;
  const char16_t* fits = nullptr;
};

// These texts are only measured by SetColumns; they are never shown.
constexpr char16_t kDate[] = u"0000/00/00";
constexpr char16_t kCode[] = u"000000WWW";
constexpr char16_t kAmount[] = u"000.000";
constexpr char16_t kPeriod[] = u"0000/00/00 ~ 0000/00/00";

// Nine medication columns match kMedicationColumns. The allergy and herbal tables have three
// columns each, matching kEntryColumns.
constexpr Column kMedicationHeadings[] = {
    {u"조제일자", 65, kDate},   {u"성분명", 130},         {u"성분코드", 65, kCode},
    {u"함량", 60, kAmount},     {u"투약량", 60, kAmount}, {u"투여횟수", 60, kAmount},
    {u"투여일수", 60, kAmount}, {u"약품명", 130},         {u"약품코드", 65, kCode}};
constexpr Column kAllergyHeadings[] = {
    {u"알러지/부작용 정보내용", 445}, {u"등록일", 70, kDate}, {u"등록자", 150}};
constexpr Column kHerbalHeadings[] = {
    {u"한약 등 복용정보", 445}, {u"복용기간", 150, kPeriod}, {u"등록일", 70, kDate}};

// Both arrays are indexed by tab position, in the same order as m_pages.
constexpr const char16_t* kTabTexts[] = {u"투약이력조회", u"알러지·부작용 조회", u"한약 등 복용정보 조회"};
constexpr const char16_t* kHeadings[] = {u"님의 개인투약이력 정보입니다.", u"님의 알러지·부작용 정보입니다.",
                                         u"님의 한약 등 복용 정보입니다."};

// The widths follow the list's font: never narrower than the original ones, and wide enough for the
// heading and for what the column must show on one line.
template <size_t N>
void SetColumns(ui::CMultilineList& list, const Column (&columns)[N]) {
  // The row count is set to zero here; Fill sets it from the rows later.
  list.SetSize(static_cast<int>(N), 0);
  for (size_t c = 0; c < N; ++c) {
    // For example, an original width of 65, a heading needing 80 and a date needing 72 give 80.
    int width = std::max(columns[c].width, list.WidthForHeading(columns[c].heading));
    if (columns[c].fits != nullptr)
      width = std::max(width, list.WidthForText(columns[c].fits));
    list.SetColHeading(static_cast<int>(c), columns[c].heading);
    list.SetColWidth(static_cast<int>(c), width);
  }
}

void Fill(ui::CMultilineList& list, const PageRows& rows) {
  // The column count is kept and the row count comes from `rows`. A row shorter than the column
  // count leaves its remaining cells unset.
  list.SetSize(list.GetColumnCount(), static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c)
      list.SetCellText(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
  }
}

}  // namespace

CInjectSeftSubDlg::CInjectSeftSubDlg(int templateId, QWidget* parent)
    : QWidget(parent), m_nTemplateId(templateId) {
  setObjectName(QString::number(templateId));
  m_pList = Numbered(new ui::CMultilineList(this), kList);
  m_pList->SetDlgCtrlID(kList);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_pList);
}

CInjectSeftDlg::CInjectSeftDlg(const std::string& juminNo, const std::string& adminCode,
                               const std::string& licenseNo, QWidget* parent)
    : QDialog(parent), m_session(juminNo, adminCode, licenseNo, *this) {
  setObjectName(QStringLiteral("CInjectSeftDlg"));
  setWindowTitle(QStringLiteral("세리반"));
  resize(760, 480);

  m_pSupport = Numbered(new QLabel(ui::ToQString(kSupportCentreLine), this), kSupportLine);
  auto* birthLabel = Numbered(new QLabel(QStringLiteral("생년월일:"), this), kBirthLabel);
  m_pBirthDate = Numbered(new QLabel(this), kBirthDate);
  // This heading text is replaced by kHeadings whenever the tab changes.
  m_pHeading = Numbered(new QLabel(QStringLiteral("님의 개인투약이력정보입니다."), this), kHeading);
  m_pTabs = Numbered(new QTabWidget(this), kTabs);
  auto* close = Numbered(new QPushButton(QStringLiteral("닫기"), this), kClose);

  auto* patient = new QHBoxLayout;
  patient->addWidget(birthLabel);
  patient->addWidget(m_pBirthDate);
  patient->addWidget(m_pHeading, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_pSupport, 1);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(patient);
  layout->addWidget(m_pTabs, 1);
  layout->addLayout(bottom);

  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

// The result of exec is dropped; the window has nothing to return.
void CInjectSeftDlg::ShowHistory() {
  OnInitDialog();
  exec();
}

bool CInjectSeftDlg::AskSmsCode(const SmsCodeRequest& request, std::u16string& code) {
  return RunSmsCodeDialog(request, code);
}

bool CInjectSeftDlg::ShowWebPage(const std::u16string& address) {
  CMediHistNTmpCert page(address);
  // Only kNotShown counts as failure; every other result of the page is true.
  return page.DoModal() != CMediHistNTmpCert::kNotShown;
}

bool CInjectSeftDlg::OnInitDialog() {
  SetupTabs();
  // Fonts are set before the columns because SetColumns measures headings and sample texts in the
  // list's font.
  SetupFonts();
  SetupColumns();
  FillPages();
  // The birth date is the first six characters of the patient number. A shorter number shows
  // whatever it has, because substr clamps the count.
  m_pBirthDate->setText(
      ui::ToQString(std::u16string_view(plat::Cp949ToUtf16(m_session.Record().JuminNo)).substr(0, 6)));
  return true;
}

void CInjectSeftDlg::SetupTabs() {
  // The guard stops a second ShowHistory from adding the tabs and the connection again. Fonts,
  // columns and rows are still reapplied each time.
  if (m_pages[0] != nullptr)
    return;
  m_pages[0] = new CInjectSeftSub1Dlg(m_pTabs);
  m_pages[1] = new CInjectSeftSub2Dlg(m_pTabs);
  m_pages[2] = new CInjectSeftSub3Dlg(m_pTabs);
  for (int i = 0; i < 3; ++i)
    m_pTabs->addTab(m_pages[i], ui::ToQString(kTabTexts[i]));
  m_pTabs->setCurrentIndex(0);
  m_pCurrent = m_pages[0];
  connect(m_pTabs, &QTabWidget::currentChanged, this, &CInjectSeftDlg::OnTcnSelchangeTab);
}

void CInjectSeftDlg::SetupFonts() {
  m_pSupport->setFont(LookupFont(18, 700));
  m_pBirthDate->setFont(LookupFont(15, 700));
  // Every page's list gets the same font.
  for (CInjectSeftSubDlg* page : m_pages)
    page->List()->setFont(ListFont());
}

void CInjectSeftDlg::SetupColumns() {
  SetColumns(*m_pages[0]->List(), kMedicationHeadings);
  SetColumns(*m_pages[1]->List(), kAllergyHeadings);
  SetColumns(*m_pages[2]->List(), kHerbalHeadings);
}

void CInjectSeftDlg::FillPages() {
  Fill(*m_pages[0]->List(), MedicationRows(m_session.Medication()));
  Fill(*m_pages[1]->List(), AllergyRows(m_session.Allergies()));
  Fill(*m_pages[2]->List(), HerbalRows(m_session.Herbals()));
}

void CInjectSeftDlg::OnTcnSelchangeTab(int tab) {
  // Indexes outside 0..2, such as -1 when no tab is current, are ignored and leave the current
  // page as it was.
  if (tab < 0 || tab > 2)
    return;
  m_pCurrent = m_pages[tab];
  m_pHeading->setText(ui::ToQString(kHeadings[tab]));
}

}  // namespace dialogs
