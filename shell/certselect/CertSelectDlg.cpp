/*
 * Lists the certificate candidates the caller found, shows the details of the selected one, lets
 * the user add more from a chosen folder, and accepts only a certificate that is currently valid.
 * Each row keeps, as user data, the index of its candidate in m_found. m_found grows with every
 * batch and keeps duplicates too, and the selection, the details and the accepted index all go
 * through that index. In login mode the password is tried through the unlock callback before the
 * dialog closes. Messages and the folder picker go through replaceable CertSelectUi callbacks,
 * with Qt defaults.
 */
#include "shell/certselect/CertSelectDlg.h"

#include <QColor>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <iterator>

#include "net/certificates/CryptoToolkit.h"
#include "ui/messages/QtText.h"

namespace shell {

namespace {

// The order must match the header labels and the setText calls; kColumnCount stays last as the
// count.
enum Column {
  kMediaColumn,
  kUserColumn,
  kPurposeColumn,
  kIssuerColumn,
  kExpiryColumn,
  kColumnCount
};

QString T(const char16_t* text) {
  return ui::ToQString(text);
}

// "YYYY-MM-DD" of a "YYYY-MM-DD HH:MM:SS" time.
QString Day(const std::string& time) {
  // A string shorter than ten characters is returned whole, since substr stops at the end.
  return QString::fromStdString(time.substr(0, 10));
}

}  // namespace

CertSelectDlg::CertSelectDlg(const std::vector<net::CertCandidate>& found,
                             const net::CertSelectorOptions& options, net::CertSelector::Unlock unlock,
                             CertSelectUi ui, QWidget* parent)
    : QDialog(parent),
      m_texts(options.korean ? kKoreanCertTexts : kEnglishCertTexts),
      m_options(options),
      m_unlock(std::move(unlock)),
      m_ui(std::move(ui)) {
  setObjectName(QStringLiteral("CertSelectDlg"));
  setWindowTitle(T(m_texts.title));
  setModal(true);
  QFont font;
  font.setFamilies({QStringLiteral("NanumBarunGothic"), QStringLiteral("NanumGothic")});
  font.setPointSize(9);
  setFont(font);
  // Without a caller-supplied message function, a plain information box is used.
  if (!m_ui.showMessage) {
    m_ui.showMessage = [](QWidget* over, const QString& caption, const QString& text) {
      QMessageBox::information(over, caption, text);
    };
  }
  if (!m_ui.pickFolder) {
    // Qt's own folder dialog, which speaks Korean with Qt's Korean texts, never the desktop's, which
    // speaks the user's locale; as a list of names, without the kinds and dates the locale words.
    m_ui.pickFolder = [](QWidget* over, const QString& title) {
      QFileDialog picker(over, title);
      picker.setFileMode(QFileDialog::Directory);
      picker.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
      picker.setViewMode(QFileDialog::List);
      return picker.exec() == QDialog::Accepted ? picker.selectedFiles().value(0) : QString();
    };
  }

  auto* top = new QVBoxLayout(this);
  // A logo is shown only when a path is given and the image loads; otherwise no picture row is
  // added and nothing is reported.
  if (!options.logoPath.empty()) {
    const QPixmap logo(QString::fromStdString(options.logoPath));
    if (!logo.isNull()) {
      auto* picture = new QLabel(this);
      picture->setPixmap(logo);
      picture->setAlignment(Qt::AlignCenter);
      top->addWidget(picture);
    }
  }
  auto* heading = new QHBoxLayout;
  heading->addWidget(new QLabel(T(m_texts.prompt), this), 1);
  m_pBrowse = new QPushButton(T(m_texts.browse), this);
  m_pBrowse->setAutoDefault(false);
  // The browse button appears only when the options supply a browse callback; AddFolder checks the
  // callback again.
  m_pBrowse->setVisible(static_cast<bool>(m_options.browse));
  heading->addWidget(m_pBrowse);
  top->addLayout(heading);

  m_pList = new QTreeWidget(this);
  m_pList->setRootIsDecorated(false);
  m_pList->setUniformRowHeights(true);
  m_pList->setAllColumnsShowFocus(true);
  m_pList->setColumnCount(kColumnCount);
  m_pList->setHeaderLabels({T(m_texts.columnMedia), T(m_texts.columnUser), T(m_texts.columnPurpose),
                            T(m_texts.columnIssuer), T(m_texts.columnExpiry)});
  m_pList->header()->setStretchLastSection(false);
  top->addWidget(m_pList, 1);
  m_pEmpty = new QLabel(T(m_texts.noneFound), this);
  m_pEmpty->setWordWrap(true);
  top->addWidget(m_pEmpty);

  auto* details = new QGroupBox(T(m_texts.details), this);
  auto* detailsBox = new QVBoxLayout(details);
  m_pDetails = new QPlainTextEdit(details);
  m_pDetails->setReadOnly(true);
  m_pDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Seven text lines high, plus 14 pixels for the frame and margins.
  m_pDetails->setFixedHeight(m_pDetails->fontMetrics().lineSpacing() * 7 + 14);
  detailsBox->addWidget(m_pDetails);
  top->addWidget(details);

  auto* passwordRow = new QHBoxLayout;
  auto* passwordLabel = new QLabel(T(m_texts.password), this);
  m_pPassword = new QLineEdit(this);
  m_pPassword->setEchoMode(QLineEdit::Password);
  passwordRow->addWidget(passwordLabel);
  passwordRow->addWidget(m_pPassword, 1);
  top->addLayout(passwordRow);
  const bool login = m_options.mode == net::CertSelectorOptions::Mode::Login;
  passwordLabel->setVisible(login);
  m_pPassword->setVisible(login);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_pOk = new QPushButton(T(m_texts.ok), this);
  // OK is the only default button (browse and cancel have autoDefault off), so Enter always goes
  // to accept.
  m_pOk->setDefault(true);
  auto* cancel = new QPushButton(T(m_texts.cancel), this);
  cancel->setAutoDefault(false);
  buttons->addWidget(m_pOk);
  buttons->addWidget(cancel);
  top->addLayout(buttons);

  connect(m_pOk, &QPushButton::clicked, this, &CertSelectDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CertSelectDlg::reject);
  connect(m_pBrowse, &QPushButton::clicked, this, &CertSelectDlg::Browse);
  connect(m_pList, &QTreeWidget::currentItemChanged, this, &CertSelectDlg::ShowDetails);

  // With no rows, no currentItemChanged fires, so the explicit ShowDetails call is what leaves the
  // pane empty.
  AddRows(found);
  if (m_pList->topLevelItemCount() > 0)
    m_pList->setCurrentItem(m_pList->topLevelItem(0));
  ShowDetails();
  FitColumns();
}

CertSelectDlg::~CertSelectDlg() {
  // The typed password does not outlive the dialog in its field.
  m_pPassword->clear();
}

QString CertSelectDlg::Purpose(uint32_t keyUsage) const {
  QStringList names;
  // Each set bit picks the name at that bit position, and bits beyond the table are ignored:
  // keyUsage 0b101 gives names 0 and 2 joined by ", ".
  for (size_t bit = 0; bit < std::size(m_texts.usages); ++bit) {
    if (keyUsage & (1u << bit))
      names << T(m_texts.usages[bit]);
  }
  return names.join(QStringLiteral(", "));
}

void CertSelectDlg::AddRows(const std::vector<net::CertCandidate>& candidates) {
  for (const net::CertCandidate& c : candidates) {
    // Every candidate is appended, duplicates too, so indices given out earlier stay valid. For
    // example, batches [A,B] then [B,C] give m_found A,B,B,C with rows for indices 0, 1 and 3.
    const size_t index = m_found.size();
    m_found.push_back(c);
    bool listed = false;
    for (size_t i = 0; i < index; ++i)
      listed = listed || m_found[i].certPath == c.certPath;
    if (listed)
      continue;  // the same file found again: one row, the first index
    auto* item = new QTreeWidgetItem(m_pList);
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(index));
    item->setText(kMediaColumn, T(c.media == net::CertCandidate::Media::RemovableDisk ? m_texts.removableDisk
                                                                                      : m_texts.hardDisk));
    item->setText(kUserColumn, QString::fromStdString(c.commonName.empty() ? c.subject : c.commonName));
    item->setText(kPurposeColumn, Purpose(c.keyUsage));
    item->setText(kIssuerColumn, QString::fromStdString(c.issuerName.empty() ? c.issuer : c.issuerName));
    QString expiry = Day(c.notAfter);
    // expired also covers certificates that are not yet valid; the suffix tells the two apart, and
    // the whole row turns red.
    if (c.expired) {
      expiry += QStringLiteral(" (") + T(c.notYetValid ? m_texts.notYetValid : m_texts.expired) +
                QStringLiteral(")");
      for (int column = 0; column < kColumnCount; ++column)
        item->setForeground(column, QColor(0xB0, 0x20, 0x20));
    }
    item->setText(kExpiryColumn, expiry);
  }
  // The "none found" note shows exactly when the list has no rows, after each batch.
  m_pEmpty->setVisible(m_pList->topLevelItemCount() == 0);
}

void CertSelectDlg::FitColumns() {
  int total = 0;
  for (int column = 0; column < kColumnCount; ++column) {
    m_pList->resizeColumnToContents(column);
    // Each column gets 12 pixels beyond its contents; the list's minimum width is their sum plus
    // both frame edges and 4.
    m_pList->setColumnWidth(column, m_pList->columnWidth(column) + 12);
    total += m_pList->columnWidth(column);
  }
  m_pList->setMinimumWidth(total + 2 * m_pList->frameWidth() + 4);
}

long CertSelectDlg::SelectedCandidate() const {
  const QTreeWidgetItem* item = m_pList->currentItem();
  // -1 when no row is current; otherwise the m_found index stored in the row.
  return item ? static_cast<long>(item->data(0, Qt::UserRole).toULongLong()) : -1;
}

// False when no row carries this index, as for a duplicate that was given no row.
bool CertSelectDlg::SelectCandidate(size_t index) {
  for (int row = 0; row < m_pList->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = m_pList->topLevelItem(row);
    if (item->data(0, Qt::UserRole).toULongLong() == index) {
      m_pList->setCurrentItem(item);
      return true;
    }
  }
  return false;
}

void CertSelectDlg::ShowDetails() {
  const long index = SelectedCandidate();
  if (index < 0) {
    m_pDetails->clear();
    return;
  }
  const net::CertCandidate& c = m_found[static_cast<size_t>(index)];
  const QString separator = QStringLiteral(": ");
  QStringList lines;
  lines << T(m_texts.detailUser) + separator + QString::fromStdString(c.subject);
  lines << T(m_texts.detailIssuer) + separator + QString::fromStdString(c.issuer);
  lines << T(m_texts.detailSerial) + separator + QString::fromStdString(c.serial);
  QString validity = QString::fromStdString(c.notBefore) + QStringLiteral(" ~ ") +
                     QString::fromStdString(c.notAfter) + QStringLiteral(" (UTC)");
  if (c.expired)
    validity += QStringLiteral(" ") + T(c.notYetValid ? m_texts.notYetValid : m_texts.expired);
  lines << T(m_texts.detailValidity) + separator + validity;
  lines << T(m_texts.detailPurpose) + separator + Purpose(c.keyUsage);
  QStringList policies;
  for (const std::string& oid : c.policies)
    policies << QString::fromStdString(oid);
  lines << T(m_texts.detailPolicies) + separator + policies.join(QStringLiteral(", "));
  lines << T(m_texts.detailFile) + separator + QString::fromStdString(c.certPath);
  m_pDetails->setPlainText(lines.join(QLatin1Char('\n')));
}

bool CertSelectDlg::AddFolder(const QString& folder) {
  if (!m_options.browse || folder.isEmpty())
    return false;
  // The folder reaches the browse callback as UTF-8 bytes.
  const QByteArray path = folder.toUtf8();
  const std::vector<net::CertCandidate> more = m_options.browse(std::string(path.constData(), path.size()));
  // An empty result leaves the list unchanged and makes Browse show the "none in folder" message.
  if (more.empty())
    return false;
  const size_t first = m_found.size();
  AddRows(more);
  FitColumns();
  // The first certificate of the folder (or its row found earlier) becomes the selection.
  for (size_t i = 0; i < first; ++i) {
    if (m_found[i].certPath == more.front().certPath)
      return SelectCandidate(i);
  }
  return SelectCandidate(first);
}

void CertSelectDlg::Browse() {
  const QString folder = m_ui.pickFolder(this, T(m_texts.browseTitle));
  // A cancelled picker returns an empty path, and nothing further happens.
  if (folder.isEmpty())
    return;
  if (!AddFolder(folder))
    Message(m_texts.noneInFolder);
}

void CertSelectDlg::Message(const char16_t* text) {
  m_ui.showMessage(this, T(m_texts.title), T(text));
}

void CertSelectDlg::accept() {
  const long index = SelectedCandidate();
  if (index < 0) {
    Message(m_texts.chooseOne);
    return;
  }
  // Expired or not-yet-valid certificates are refused with a matching message, and the dialog
  // stays open.
  if (const net::CertCandidate& c = m_found[static_cast<size_t>(index)]; c.expired) {
    Message(c.notYetValid ? m_texts.refuseNotYetValid : m_texts.refuseExpired);
    return;
  }
  if (m_options.mode == net::CertSelectorOptions::Mode::Login) {
    if (m_pPassword->text().isEmpty()) {
      Message(m_texts.typePassword);
      return;
    }
    // The password is copied into the SecretString, the temporary bytes are zeroed and the field
    // is cleared, so after any attempt the user must type it again.
    QByteArray typed = m_pPassword->text().toUtf8();
    const net::SecretString password(std::string_view(typed.constData(), static_cast<size_t>(typed.size())));
    typed.fill('\0');
    m_pPassword->clear();
    // Without an unlock callback, or with a password that SecretString finds not valid, the
    // attempt counts as a wrong password; the callback gets the m_found index.
    const bool opened = password.Valid() && m_unlock && m_unlock(static_cast<size_t>(index), password);
    if (!opened) {
      Message(m_texts.wrongPassword);
      m_pPassword->setFocus();
      return;
    }
  }
  // The m_found index is recorded only after every check has passed.
  m_chosen = static_cast<size_t>(index);
  QDialog::accept();
}

}  // namespace shell
