#include "shell/settings/DurConfigDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>

#include "shell/settings/ConfigControlIds.h"
#include "ui/messages/QtText.h"

namespace shell {

using namespace cfgctl;

namespace {

// How much narrower and lower the compact layout is, and how much of the window's template lies
// below the normal height (the window size rule).
constexpr int kCompactNarrower = 108;
constexpr int kCompactLower = 140;
constexpr int kTemplateExtra = 135;

QFont DialogFont() {
  QFont font;
  font.setFamilies({QStringLiteral("GulimChe"), QStringLiteral("굴림체"), QStringLiteral("NanumBarunGothic"),
                    QStringLiteral("NanumGothic")});
  font.setPointSize(9);
  return font;
}

QString Q(const char16_t* text) {
  return ui::ToQString(text);
}

// A row of widgets and fixed texts, laid out left to right.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets)
    row->addWidget(w);
  if (stretch)
    row->addStretch(1);
  return row;
}

}  // namespace

CDurConfigDlg* CDurConfigDlg::Open(CDurConfigDlg*& slot, ConfigServices services, QWidget* parent) {
  if (slot) {
    slot->show();
    slot->raise();
    slot->activateWindow();
    return slot;
  }
  auto* dialog = new CDurConfigDlg(std::move(services), parent);
  dialog->SetOwnerPointer(&slot);
  slot = dialog;
  dialog->Initialize();
  if (dialog->Destroying())
    return nullptr;
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

CDurConfigDlg::CDurConfigDlg(ConfigServices services, QWidget* parent)
    : QDialog(parent), m_form([&] {
        if (!services.showMessage) {
          services.showMessage = [this](const std::u16string& text) {
            QMessageBox::information(this, QStringLiteral("Tarvenix"), ui::ToQString(text));
          };
        }
        return std::move(services);
      }()) {
  setObjectName(QStringLiteral("CDurConfigDlg"));
  setWindowTitle(Q(u"환경설정"));
  setModal(false);
  setFont(DialogFont());
  Build();
  Measure();
}

CDurConfigDlg::~CDurConfigDlg() {
  if (m_pPassword)
    m_pPassword->clear();
  if (m_ppOwner && *m_ppOwner == this)
    *m_ppOwner = nullptr;
}

QWidget* CDurConfigDlg::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

QLabel* CDurConfigDlg::NewLabel(const char16_t* text, int id) {
  auto* l = new QLabel(Q(text), this);
  if (id)
    m_controls[id] = l;
  return l;
}

QLineEdit* CDurConfigDlg::NewEdit(int id, int chars) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QString::number(id));
  e->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * chars + 12);
  m_controls[id] = e;
  m_edits[id] = e;
  return e;
}

QCheckBox* CDurConfigDlg::NewCheck(int id, const char16_t* text) {
  auto* c = new QCheckBox(Q(text), this);
  c->setObjectName(QString::number(id));
  m_controls[id] = c;
  m_checks[id] = c;
  return c;
}

void CDurConfigDlg::SetBlock(Block which, QLayout* layout) {
  auto* w = new QWidget(this);
  layout->setContentsMargins(0, 0, 0, 0);
  w->setLayout(layout);
  m_blocks[which] = w;
}

void CDurConfigDlg::SetGroup(Block which, int id, const char16_t* title, QLayout* layout) {
  auto* g = new QGroupBox(Q(title), this);
  if (id)
    g->setObjectName(QString::number(id));
  g->setLayout(layout);
  m_blocks[which] = g;
}

void CDurConfigDlg::Build() {
  MakeControls();
  BuildServerBlocks();
  BuildScheduleGroups();
  BuildCertificateAndButtons();
  ConnectControls();
}

void CDurConfigDlg::MakeControls() {
  // Made in the order Tab goes through them.
  NewEdit(kRefDbFileName, 12);
  NewEdit(kRefDbVersion, 12);
  for (const auto& [host, port] : {std::pair{kHost1, kPort1}, {kHost2, kPort2}, {kBroHost1, kBroPort1}}) {
    NewEdit(host, 22);
    NewEdit(port, 6);
  }
  NewCheck(kBroker, u"Broker와 연결");
  NewEdit(kTimeOutConnect, 6);
  NewEdit(kTimeOut, 6);
  NewEdit(kCertTime, 4);
  NewCheck(kStartCert, u"시작시 공인인증창 표시");
  NewCheck(kLog, u"로그생성");
  NewCheck(kWindowsStartRun, u"로그인시 자동실행");
  NewEdit(kSyncDbClock, 3);
  NewCheck(kSyncUser, u"청구 S/W 요구시");
  NewEdit(kSendRetryCycle, 4);
  NewCheck(kSendUser, u"청구 S/W 요구시");
  NewCheck(kSendLogin, u"시작시");
  NewCheck(kSendExitMsg, u"종료시 메세지 표시");
  NewEdit(kAlimiRetryCycle, 4);
  NewEdit(kAlimiWinTimeout, 4);
  NewCheck(kUseAlimi, u"알리미 사용");
  NewCheck(kStandardResultWindow, u"표준 팝업창 표시");
  NewCheck(kLedOnOff, u"정보아이콘 점멸 ON/OFF");
  NewCheck(kOldVio, u"구 팝업창사용");
  NewCheck(kFullMenu, u"전체 메뉴 보기");
  NewCheck(kCertAutoLogin, u"인증서 자동 로그인");

  const QFontMetrics metrics(font());
  const int digitWidth = metrics.horizontalAdvance(QLatin1Char('0'));
  m_pCertPath = new QPlainTextEdit(this);
  m_pCertPath->setObjectName(QString::number(kCertPath));
  m_pCertPath->setReadOnly(true);
  m_pCertPath->setTabChangesFocus(true);
  m_pCertPath->setFixedHeight(metrics.lineSpacing() * 2 + 12);
  m_pCertPath->setMinimumWidth(digitWidth * 30);
  m_controls[kCertPath] = m_pCertPath;
  auto* choose = new QPushButton(Q(u"인증서 선택"), this);
  choose->setObjectName(QString::number(kSelectCertificate));
  m_controls[kSelectCertificate] = choose;
  m_pPassword = new QLineEdit(this);
  m_pPassword->setObjectName(QString::number(kCertPassword));
  m_pPassword->setEchoMode(QLineEdit::Password);
  m_pPassword->setMinimumWidth(digitWidth * 20);
  m_controls[kCertPassword] = m_pPassword;

  m_pOk = new QPushButton(Q(u"저장 종료"), this);
  m_pOk->setObjectName(QString::number(kOk));
  m_pOk->setDefault(true);
  m_controls[kOk] = m_pOk;
  m_pCancel = new QPushButton(Q(u"취소"), this);
  m_pCancel->setObjectName(QString::number(kCancel));
  m_pCancel->setAutoDefault(false);
  m_controls[kCancel] = m_pCancel;

  for (int id : kNumberEdits)
    m_edits[id]->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edits[id]));
}

void CDurConfigDlg::BuildServerBlocks() {
  {
    auto* grid = new QGridLayout;
    grid->addWidget(NewLabel(u"DB파일 이름"), 0, 0);
    grid->addWidget(m_edits[kRefDbFileName], 0, 1);
    grid->addWidget(NewLabel(u"기준 DB 버전"), 1, 0);
    grid->addWidget(m_edits[kRefDbVersion], 1, 1);
    grid->setColumnStretch(2, 1);
    SetBlock(kFiles, grid);
  }
  {
    auto* grid = new QGridLayout;
    const std::pair<const char16_t*, std::pair<int, int>> rows[] = {{u"기준 DB 서버", {kHost1, kPort1}},
                                                                    {u"DUR 서버", {kHost2, kPort2}},
                                                                    {u"BROKER", {kBroHost1, kBroPort1}}};
    int r = 0;
    for (const auto& [text, fields] : rows) {
      grid->addWidget(NewLabel(text), r, 0);
      grid->addWidget(m_edits[fields.first], r, 1);
      grid->addWidget(m_edits[fields.second], r, 2);
      ++r;
    }
    grid->addWidget(m_checks[kBroker], r, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    SetBlock(kServers, grid);
  }
  {
    auto* grid = new QGridLayout;
    const std::pair<const char16_t*, std::pair<int, const char16_t*>> rows[] = {
        {u"연결 Timeout", {kTimeOutConnect, u"mS"}},
        {u"소켓 Timeout", {kTimeOut, u"mS"}},
        {u"공인인증주기", {kCertTime, u"분"}}};
    int r = 0;
    for (const auto& [text, field] : rows) {
      grid->addWidget(NewLabel(text), r, 0);
      grid->addWidget(m_edits[field.first], r, 1);
      grid->addWidget(NewLabel(field.second), r, 2);
      ++r;
    }
    grid->setColumnStretch(3, 1);
    SetBlock(kTimes, grid);
  }
  {
    auto* box = new QVBoxLayout;
    for (int id : {kStartCert, kLog, kWindowsStartRun})
      box->addWidget(m_checks[id]);
    box->addStretch(1);
    SetBlock(kChecks, box);
  }
  {
    auto* box = new QVBoxLayout;
    box->addWidget(NewLabel(u"24시간 가동 컴퓨터용 예약시각"));
    box->addLayout(Row({m_edits[kSyncDbClock], NewLabel(u"시 ( 0 ~ 23 )")}));
    SetBlock(kClock, box);
  }
}

void CDurConfigDlg::BuildScheduleGroups() {
  {
    auto* box = new QVBoxLayout;
    box->addWidget(m_checks[kSyncUser]);
    SetGroup(kSyncGroup, 1110, u"DB 동기화  설정", box);
  }
  {
    auto* box = new QVBoxLayout;
    box->addLayout(Row({NewLabel(u"서버 접속 재시도 주기"), m_edits[kSendRetryCycle], NewLabel(u"분")}));
    box->addLayout(Row({m_checks[kSendUser], m_checks[kSendLogin]}));
    box->addWidget(m_checks[kSendExitMsg]);
    SetGroup(kResendGroup, 1111, u"미전송 내역 송신 설정", box);
  }
  {
    auto* grid = new QGridLayout;
    grid->addWidget(NewLabel(u"서버 접속 재시도 주기"), 0, 0);
    grid->addWidget(m_edits[kAlimiRetryCycle], 0, 1);
    grid->addWidget(NewLabel(u"분"), 0, 2);
    grid->addWidget(NewLabel(u"알리미 윈도우 Timeout"), 1, 0);
    grid->addWidget(m_edits[kAlimiWinTimeout], 1, 1);
    grid->addWidget(NewLabel(u"분"), 1, 2);
    grid->addWidget(m_checks[kUseAlimi], 2, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    SetGroup(kNoticeGroup, 1125, u"알리미 설정", grid);
  }
  {
    auto* box = new QVBoxLayout;
    for (int id : {kStandardResultWindow, kLedOnOff, kOldVio})
      box->addWidget(m_checks[id]);
    SetGroup(kPopupGroup, 1144, u"표준 팝업창 설정", box);
  }
}

void CDurConfigDlg::BuildCertificateAndButtons() {
  {
    auto* grid = new QGridLayout;
    grid->addWidget(m_checks[kCertAutoLogin], 0, 0, 1, 3);
    grid->addWidget(NewLabel(u"인증서 경로", kCertPathLabel), 1, 0, Qt::AlignTop);
    grid->addWidget(m_pCertPath, 1, 1);
    grid->addWidget(m_controls[kSelectCertificate], 1, 2, Qt::AlignTop);
    grid->addWidget(NewLabel(u"인증서 암호", kCertPasswordLabel), 2, 0);
    grid->addWidget(m_pPassword, 2, 1);
    grid->setColumnStretch(1, 1);
    SetGroup(kCertGroup, 0, u"인증서 자동 로그인", grid);
  }
  {
    auto* row = new QHBoxLayout;
    row->addWidget(m_checks[kFullMenu]);
    row->addStretch(1);
    row->addWidget(m_pOk);
    row->addWidget(m_pCancel);
    SetBlock(kButtons, row);
  }
}

void CDurConfigDlg::ConnectControls() {
  // Every change of a value goes to the form at once, so the broker switch takes effect immediately.
  for (const auto& [id, e] : m_edits)
    connect(e, &QLineEdit::textEdited, this, [this] { Run([this] { m_form.OnSettingChanged(); }); });
  for (const auto& [id, c] : m_checks) {
    const int which = id;
    connect(c, &QCheckBox::clicked, this, [this, which] {
      Run([this, which] {
        if (which == kFullMenu)
          m_form.OnFullMenu();
        else if (which == kCertAutoLogin)
          m_form.OnCertAutoLogin();
        else
          m_form.OnSettingChanged();
      });
    });
  }
  connect(static_cast<QPushButton*>(m_controls[kSelectCertificate]), &QPushButton::clicked, this,
          [this] { Run([this] { m_form.OnSelectCertificate(); }); });
  connect(m_pOk, &QPushButton::clicked, this, &CDurConfigDlg::accept);
  connect(m_pCancel, &QPushButton::clicked, this, &CDurConfigDlg::reject);
}

void CDurConfigDlg::Arrange(CDurConfigForm::Layout layout) {
  delete this->layout();
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(11, 11, 11, 11);
  grid->setHorizontalSpacing(16);
  auto add = [&](Block which, int row, int column, int columnSpan = 1) {
    grid->addWidget(m_blocks[which], row, column, 1, columnSpan);
  };
  if (layout == CDurConfigForm::Layout::Full) {
    add(kFiles, 0, 0, 2);
    add(kServers, 1, 0, 2);
    add(kTimes, 2, 0);
    add(kChecks, 2, 1);
    add(kClock, 3, 0, 2);
    add(kSyncGroup, 4, 0);
    add(kPopupGroup, 4, 1);
    add(kResendGroup, 5, 0);
    add(kNoticeGroup, 5, 1);
    add(kCertGroup, 6, 0, 2);
    grid->setRowStretch(7, 1);
    add(kButtons, 8, 0, 2);
  } else {
    // Two columns: the servers and their options on the left, the schedules on the right.
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    for (Block b : {kFiles, kServers, kTimes, kChecks})
      left->addWidget(m_blocks[b]);
    for (Block b : {kClock, kSyncGroup, kResendGroup, kNoticeGroup, kPopupGroup})
      right->addWidget(m_blocks[b]);
    left->addStretch(1);
    right->addStretch(1);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    add(kButtons, 1, 0, 2);
  }
  m_arranged = layout;
  m_bArranged = true;
}

void CDurConfigDlg::Measure() {
  // The normal size holds the full layout with every control of it shown, and leaves the compact
  // layout (without the old-window switch and the automatic login) its 108 x 140 pixels less.
  auto hint = [this](CDurConfigForm::Layout layout) {
    const bool compact = layout == CDurConfigForm::Layout::Compact;
    m_checks[kOldVio]->setVisible(!compact);
    m_blocks[kCertGroup]->setVisible(!compact);
    m_checks[kFullMenu]->setVisible(true);
    Arrange(layout);
    this->layout()->activate();
    return this->layout()->totalSizeHint();
  };
  const QSize compact = hint(CDurConfigForm::Layout::Compact);
  const QSize full = hint(CDurConfigForm::Layout::Full);
  m_normal = QSize(std::max(full.width(), compact.width() + kCompactNarrower),
                   std::max(full.height(), compact.height() + kCompactLower));
  // The template is taller than the normal height, as the size rule counts from it.
  resize(m_normal.width(), m_normal.height() + kTemplateExtra);
  m_bArranged = false;
}

void CDurConfigDlg::Initialize() {
  const ui::DeleteWhenIdle::Scope handling(m_deletion);
  m_form.Open();  // may show a message
  if (m_deletion.Requested())
    return;
  PushToControls();
}

void CDurConfigDlg::PullFromControls() {
  for (const auto& [id, e] : m_edits) {
    if (id != kRefDbFileName && id != kRefDbVersion)
      m_form.SetText(id, ui::FromQString(e->text()));
  }
  for (const auto& [id, c] : m_checks)
    m_form.SetChecked(id, c->isChecked());
  QByteArray typed = m_pPassword->text().toUtf8();
  if (!m_form.SetPassword(std::string_view(typed.constData(), static_cast<size_t>(typed.size())))) {
    m_pPassword->clear();
    m_form.SetPassword({});
  }
  typed.fill('\0');
}

void CDurConfigDlg::PushToControls() {
  for (const auto& [id, e] : m_edits) {
    const QString text = ui::ToQString(m_form.Text(id));
    if (e->text() != text) {
      const QSignalBlocker quiet(e);
      e->setText(text);
    }
  }
  for (const auto& [id, c] : m_checks) {
    const QSignalBlocker quiet(c);
    c->setChecked(m_form.Checked(id));
  }
  const QString path = ui::ToQString(m_form.Text(kCertPath));
  if (m_pCertPath->toPlainText() != path)
    m_pCertPath->setPlainText(path);
  if (!m_form.HasTypedPassword())
    m_pPassword->clear();
  m_pPassword->setPlaceholderText(m_form.KeepsSavedPassword() ? Q(u"저장된 암호 (변경하지 않음)")
                                                              : QString());
  m_pCancel->setText(ui::ToQString(m_form.Caption(kCancel)));

  for (const auto& [id, w] : m_controls) {
    w->setEnabled(m_form.Enabled(id));
    w->setVisible(m_form.Visible(id));
  }
  // The automatic-login group stands or falls with its controls.
  m_blocks[kCertGroup]->setVisible(m_form.Visible(kCertAutoLogin));

  const CDurConfigForm::Layout layout = m_form.CurrentLayout();
  if (!m_bArranged || layout != m_arranged) {
    Arrange(layout);
    const bool compact = layout == CDurConfigForm::Layout::Compact;
    const QSize size(m_normal.width() - (compact ? kCompactNarrower : 0),
                     m_normal.height() - (compact ? kCompactLower : 0));
    setFixedSize(size);
    // Centred on the screen whenever the size changes.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    }
  }
}

template <typename Event>
void CDurConfigDlg::Run(Event event) {
  const ui::DeleteWhenIdle::Scope handling(m_deletion);
  PullFromControls();
  event();  // may show messages
  if (m_deletion.Requested())
    return;
  PushToControls();
}

void CDurConfigDlg::accept() {
  if (!m_form.Visible(kOk) || !m_form.Enabled(kOk))
    return;
  Run([this] { m_form.OnOK(); });
  // The window stays open until the main frame closes it in answer to the saved settings.
}

void CDurConfigDlg::reject() {
  Cancel();
}

void CDurConfigDlg::closeEvent(QCloseEvent* event) {
  Cancel();
  event->accept();
}

void CDurConfigDlg::Cancel() {
  if (m_bClosing)
    return;
  m_bClosing = true;
  Run([this] { m_form.OnCancel(); });
  PostDestroy();
}

void CDurConfigDlg::PostDestroy() {
  m_bClosing = true;
  // From now on the owner opens a new window.
  if (m_ppOwner && *m_ppOwner == this)
    *m_ppOwner = nullptr;
  m_ppOwner = nullptr;
  hide();
  m_deletion.Request();
}

}  // namespace shell
