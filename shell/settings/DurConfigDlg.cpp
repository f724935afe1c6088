/*
 * The settings window as a Qt view over CDurConfigForm. It makes one widget for each shown key of
 * the form's key table, plus the fixed file, certificate and button controls, groups them into
 * blocks by area, and arranges the blocks in the full or the compact layout. Every user action
 * goes through Run. Run copies the controls into the form, calls the form's handler and, unless
 * deletion was requested in the meantime, copies the form's values, captions, enabled and visible
 * states and layout back. Open keeps at most one window per owner slot, and Cancel clears that
 * slot before asking m_deletion for deletion.
 */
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
#include <tuple>
#include <vector>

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

QString Q(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// A row of widgets and fixed texts, laid out left to right.
QHBoxLayout* Row(const std::vector<QWidget*>& widgets, bool stretch = true) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets)
    row->addWidget(w);
  if (stretch)
    row->addStretch(1);
  return row;
}

}  // namespace

// When the slot already holds a window, that window is only brought forward. A new window goes
// into the slot before Initialize, because the form's Open may show a message. When deletion was
// requested during Initialize, the window is not shown and nullptr is returned.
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

// The services reach the form through a lambda that first supplies a default showMessage, an
// information box over this window. Build must come before Measure, because Measure arranges the
// blocks that Build made.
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

// The typed password is cleared from its box, and the owner's slot is emptied only if it still
// points at this window.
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

// An id of 0 keeps the label out of m_controls, so the form's enabled and visible states never
// reach it.
QLabel* CDurConfigDlg::NewLabel(std::u16string_view text, int id) {
  auto* l = new QLabel(Q(text), this);
  if (id)
    m_controls[id] = l;
  return l;
}

// The object name is the control's number. The minimum width is `chars` digit widths plus 12
// pixels; for example, 12 chars with a 7-pixel digit give 96.
QLineEdit* CDurConfigDlg::NewEdit(int id, int chars) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QString::number(id));
  e->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')) * chars + 12);
  m_controls[id] = e;
  m_edits[id] = e;
  return e;
}

QCheckBox* CDurConfigDlg::NewCheck(int id, std::u16string_view text) {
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

void CDurConfigDlg::SetGroup(Block which, int id, std::u16string_view title, QLayout* layout) {
  auto* g = new QGroupBox(Q(title), this);
  if (id)
    g->setObjectName(QString::number(id));
  g->setLayout(layout);
  m_blocks[which] = g;
}

// The controls come first, because the block builders take them from m_edits, m_checks and
// m_controls. The connections come last, once every control exists.
void CDurConfigDlg::Build() {
  MakeControls();
  BuildFileBlock();
  BuildAreas();
  BuildCertificateAndButtons();
  ConnectControls();
}

// Keys with control id 0 have no control, and kNone takes every area. The stable sort by area,
// line and column keeps the table order for keys at the same place.
std::vector<const core::SettingKey*> CDurConfigDlg::ShownKeys(core::SettingArea area) const {
  std::vector<const core::SettingKey*> shown;
  for (const core::SettingKey& k : m_form.Keys()) {
    if (k.control.id != 0 && (area == core::SettingArea::kNone || k.control.area == area))
      shown.push_back(&k);
  }
  std::stable_sort(shown.begin(), shown.end(), [](const core::SettingKey* a, const core::SettingKey* b) {
    return std::tuple(a->control.area, a->control.line, a->control.column) <
           std::tuple(b->control.area, b->control.line, b->control.column);
  });
  return shown;
}

void CDurConfigDlg::MakeControls() {
  // Made in the order Tab goes through them: the shown-only file fields, the keys' controls area by
  // area and line by line, then the rest.
  NewEdit(kRefDbFileName, 12);
  NewEdit(kRefDbVersion, 12);
  for (const core::SettingKey* k : ShownKeys(core::SettingArea::kNone)) {
    if (k->field.kind == core::SettingField::Kind::kSwitch) {
      NewCheck(k->control.id, k->control.label);
      continue;
    }
    QLineEdit* edit = NewEdit(k->control.id, k->control.width);
    // The pattern admits only digits, and it also admits an empty box.
    if (k->field.kind == core::SettingField::Kind::kNumber)
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  }
  NewCheck(kFullMenu, u"전체 메뉴 보기");
  NewCheck(kCertAutoLogin, u"인증서 자동 로그인");

  const QFontMetrics metrics(font());
  const int digitWidth = metrics.horizontalAdvance(QLatin1Char('0'));
  m_pCertPath = new QPlainTextEdit(this);
  m_pCertPath->setObjectName(QString::number(kCertPath));
  m_pCertPath->setReadOnly(true);
  m_pCertPath->setTabChangesFocus(true);
  // Two text lines high; Tab moves on from it instead of being typed into it.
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
  // OK is the default button and Cancel is not auto-default, so Enter goes to OK.
  m_pOk->setDefault(true);
  m_controls[kOk] = m_pOk;
  m_pCancel = new QPushButton(Q(u"취소"), this);
  m_pCancel->setObjectName(QString::number(kCancel));
  m_pCancel->setAutoDefault(false);
  m_controls[kCancel] = m_pCancel;
}

void CDurConfigDlg::BuildFileBlock() {
  auto* grid = new QGridLayout;
  grid->addWidget(NewLabel(u"DB파일 이름"), 0, 0);
  grid->addWidget(m_edits[kRefDbFileName], 0, 1);
  grid->addWidget(NewLabel(u"기준 DB 버전"), 1, 0);
  grid->addWidget(m_edits[kRefDbVersion], 1, 1);
  grid->setColumnStretch(2, 1);
  SetBlock(kFiles, grid);
}

// A switch is its check box alone, since the box carries its own text. Any other key gives its
// label when it has one, then its edit, then its unit when it has one.
std::vector<QWidget*> CDurConfigDlg::ControlWithTexts(const core::SettingKey& k) {
  if (k.field.kind == core::SettingField::Kind::kSwitch)
    return {m_checks[k.control.id]};
  std::vector<QWidget*> widgets;
  if (!k.control.label.empty())
    widgets.push_back(NewLabel(k.control.label));
  widgets.push_back(m_edits[k.control.id]);
  if (!k.control.unit.empty())
    widgets.push_back(NewLabel(k.control.unit));
  return widgets;
}

QLayout* CDurConfigDlg::GridOf(const std::vector<const core::SettingKey*>& keys, int stretchColumn) {
  // A line is a row: a box in column 0 has its label before it (grid column 0) and its unit after it, a
  // box in column 1 stands after them (a port beside its host); a check box spans the rest of its row.
  auto* grid = new QGridLayout;
  for (const core::SettingKey* k : keys) {
    const core::SettingControl& c = k->control;
    if (k->field.kind == core::SettingField::Kind::kSwitch) {
      // A check box in column c spans 3 - c grid columns, so one in column 0 spans all three.
      grid->addWidget(m_checks[c.id], c.line, c.column, 1, 3 - c.column);
    } else if (c.column > 0) {
      grid->addWidget(m_edits[c.id], c.line, 1 + c.column);
    } else {
      int column = 0;
      for (QWidget* w : ControlWithTexts(*k)) {
        // Reaching the edit sets the column to 1, so an edit without a label still lands in grid
        // column 1, with its unit in column 2.
        if (w == m_edits[c.id])
          column = 1;
        grid->addWidget(w, c.line, column++);
      }
    }
  }
  grid->setColumnStretch(stretchColumn, 1);
  return grid;
}

QLayout* CDurConfigDlg::LinesOf(const std::vector<const core::SettingKey*>& keys, bool labelAbove,
                                bool keepToTop) {
  // One line under the other, the controls of a line side by side; with `labelAbove` a box's label
  // stands on a line of its own above it.
  auto* box = new QVBoxLayout;
  // The keys arrive sorted by ShownKeys, so the keys of one line are consecutive; `next` stops at
  // the first key of the following line.
  for (size_t first = 0, next = 0; first < keys.size(); first = next) {
    std::vector<QWidget*> line;
    for (next = first; next < keys.size() && keys[next]->control.line == keys[first]->control.line; ++next) {
      std::vector<QWidget*> widgets = ControlWithTexts(*keys[next]);
      // The first widget is a label only when it is not the edit itself. Switches are skipped
      // here, because their text is on the check box.
      if (labelAbove && widgets.front() != m_edits[keys[next]->control.id] &&
          keys[next]->field.kind != core::SettingField::Kind::kSwitch) {
        box->addWidget(widgets.front());
        widgets.erase(widgets.begin());
      }
      line.insert(line.end(), widgets.begin(), widgets.end());
    }
    // A single widget goes into the column without a row, so it gets no trailing stretch.
    if (line.size() == 1)
      box->addWidget(line.front());
    else
      box->addLayout(Row(line));
  }
  if (keepToTop)
    box->addStretch(1);
  return box;
}

void CDurConfigDlg::BuildAreas() {
  enum class Style {
    kGrid,
    kLines,
    kLabelAbove
  };
  struct Area {
    core::SettingArea area;
    Block block;
    Style style;
    int groupId;            // the group box's number; 0: no group box
    const char16_t* title;  // the group box's title
    int stretchColumn;      // a grid's column that takes the spare width
  };
  // Each area maps to a block, a layout style and an optional group box. A groupId of 0 makes a
  // plain block instead of a group box.
  const Area areas[] = {
      {core::SettingArea::kServers, kServers, Style::kGrid, 0, nullptr, 1},
      {core::SettingArea::kTimes, kTimes, Style::kGrid, 0, nullptr, 3},
      {core::SettingArea::kStartup, kChecks, Style::kLines, 0, nullptr, 0},
      {core::SettingArea::kClock, kClock, Style::kLabelAbove, 0, nullptr, 0},
      {core::SettingArea::kSync, kSyncGroup, Style::kLines, 1110, u"DB 동기화  설정", 0},
      {core::SettingArea::kResend, kResendGroup, Style::kLines, 1111, u"미전송 내역 송신 설정", 0},
      {core::SettingArea::kNotice, kNoticeGroup, Style::kGrid, 1125, u"알리미 설정", 3},
      {core::SettingArea::kPopup, kPopupGroup, Style::kLines, 1144, u"표준 팝업창 설정", 0},
  };
  for (const Area& area : areas) {
    const std::vector<const core::SettingKey*> keys = ShownKeys(area.area);
    // The switches beside the time-outs keep to the top of their place.
    QLayout* layout = area.style == Style::kGrid ? GridOf(keys, area.stretchColumn)
                                                 : LinesOf(keys, area.style == Style::kLabelAbove,
                                                           area.area == core::SettingArea::kStartup);
    if (area.groupId != 0)
      SetGroup(area.block, area.groupId, area.title, layout);
    else
      SetBlock(area.block, layout);
  }
}

void CDurConfigDlg::BuildCertificateAndButtons() {
  {
    auto* grid = new QGridLayout;
    grid->addWidget(m_checks[kCertAutoLogin], 0, 0, 1, 3);
    // The path label and the choose button keep to the top, because the path box is two lines
    // high.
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

// textEdited and clicked fire only on user action, not on setText or setChecked from code, so
// PushToControls does not set the handlers off again.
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
  // A widget holds only one layout, so the old one is deleted first. The blocks survive, because
  // they are children of the dialog and not of the layout.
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
    // Row 7 takes the spare height, which keeps the buttons at the bottom.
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

// Arranges the compact layout and then the full one only to read their size hints. m_normal takes
// the larger of the full size and the compact size plus 108 by 140. Example: a compact hint of 480
// by 400 and a full hint of 600 by 520 give 600 by 540, and the window starts at 600 by 675.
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
  // With m_bArranged cleared, the first PushToControls arranges the form's layout and fixes the
  // size.
  m_bArranged = false;
}

// The Scope covers the form's Open; when deletion was requested during it, the controls are never
// filled.
void CDurConfigDlg::Initialize() {
  const ui::DeleteWhenIdle::Scope handling(m_deletion);
  m_form.Open();  // may show a message
  if (m_deletion.Requested())
    return;
  PushToControls();
}

void CDurConfigDlg::PullFromControls() {
  for (const auto& [id, e] : m_edits) {
    // The database file fields only show values, so they are never sent to the form.
    if (id != kRefDbFileName && id != kRefDbVersion)
      m_form.SetText(id, ui::FromQString(e->text()));
  }
  for (const auto& [id, c] : m_checks)
    m_form.SetChecked(id, c->isChecked());
  QByteArray typed = m_pPassword->text().toUtf8();
  // A password the form refuses is emptied both in the box and in the form. The UTF-8 copy is then
  // overwritten with zero bytes.
  if (!m_form.SetPassword(std::string_view(typed.constData(), static_cast<size_t>(typed.size())))) {
    m_pPassword->clear();
    m_form.SetPassword({});
  }
  typed.fill('\0');
}

void CDurConfigDlg::PushToControls() {
  for (const auto& [id, e] : m_edits) {
    const QString text = ui::ToQString(m_form.Text(id));
    // The text is set only when it differs, and with signals blocked, so a box the user is typing
    // in keeps its cursor.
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
  // The box is emptied when the form holds no typed password, and the placeholder shows when the
  // saved password is kept.
  if (!m_form.HasTypedPassword())
    m_pPassword->clear();
  m_pPassword->setPlaceholderText(m_form.KeepsSavedPassword() ? Q(u"저장된 암호 (변경하지 않음)")
                                                              : QString());
  m_pCancel->setText(ui::ToQString(m_form.Caption(kCancel)));

  // Every registered control, including labels that have an id, takes its enabled and visible
  // state from the form.
  for (const auto& [id, w] : m_controls) {
    w->setEnabled(m_form.Enabled(id));
    w->setVisible(m_form.Visible(id));
  }
  // The automatic-login group stands or falls with its controls.
  m_blocks[kCertGroup]->setVisible(m_form.Visible(kCertAutoLogin));

  const CDurConfigForm::Layout layout = m_form.CurrentLayout();
  // The layout and the fixed size change only on the first push or when the form's layout changes.
  // Example: with m_normal at 600 by 540, the compact window is 492 by 400.
  if (!m_bArranged || layout != m_arranged) {
    Arrange(layout);
    const bool compact = layout == CDurConfigForm::Layout::Compact;
    const QSize size(m_normal.width() - (compact ? kCompactNarrower : 0),
                     m_normal.height() - (compact ? kCompactLower : 0));
    setFixedSize(size);
    // Centred on the screen whenever the size changes.
    if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      // Example: a 1920 by 1040 work area at (0,0) and a 600 by 540 window give the position (660,
      // 250).
      move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
    }
  }
}

// Wraps one form event inside m_deletion's Scope: the controls go into the form, the event runs,
// and the form's state comes back into the controls.
template <typename Event>
void CDurConfigDlg::Run(Event event) {
  const ui::DeleteWhenIdle::Scope handling(m_deletion);
  PullFromControls();
  event();  // may show messages
  // After a deletion request the window is going away, so the controls are not refilled.
  if (m_deletion.Requested())
    return;
  PushToControls();
}

void CDurConfigDlg::accept() {
  // A hidden or disabled OK does nothing, even when Enter reaches it as the default button.
  if (!m_form.Visible(kOk) || !m_form.Enabled(kOk))
    return;
  Run([this] { m_form.OnOK(); });
  // The window stays open until the main frame closes it in answer to the saved settings.
}

// Escape and the Cancel button both end in Cancel.
void CDurConfigDlg::reject() {
  Cancel();
}

// The title bar's close button also cancels, and accepting the event lets the window close.
void CDurConfigDlg::closeEvent(QCloseEvent* event) {
  Cancel();
  event->accept();
}

void CDurConfigDlg::Cancel() {
  // m_bClosing makes the form's OnCancel run at most once, whether the call comes through reject,
  // closeEvent or both.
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
  // The window hides at once and only asks m_deletion for its deletion.
  m_ppOwner = nullptr;
  hide();
  m_deletion.Request();
}

}  // namespace shell
