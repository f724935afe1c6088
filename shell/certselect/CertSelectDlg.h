#pragma once
// The certificate selection window: the user's certificates (hard disk and removable disks, and any
// folder the user browses to) with their user, purpose, issuer and expiry, the chosen one's details,
// and in the login mode a masked password box. An expired certificate, or one not valid yet, is marked
// and refused with words of its own (one not valid yet may mean the computer's clock is behind). OK in the
// login mode tries the password through the certificate layer's `unlock` (which opens signPri.key and
// checks that it belongs to the certificate); a wrong password is said and the window stays. The
// window never sees a private key and keeps no password: the typed one is wiped after each try.
#include <QDialog>
#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

#include "net/certificates/CertSelector.h"
#include "shell/certselect/CertSelectTexts.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace shell {

// What the window asks of the desktop; tests answer for the user.
struct CertSelectUi {
  // A message over the window with an OK button; default: a standard message box.
  std::function<void(QWidget* parent, const QString& caption, const QString& text)> showMessage;
  // The folder the user browses to, or an empty text when cancelled; default: the folder dialog.
  std::function<QString(QWidget* parent, const QString& title)> pickFolder;
};

class CertSelectDlg : public QDialog {
  Q_OBJECT
 public:
  CertSelectDlg(const std::vector<net::CertCandidate>& found, const net::CertSelectorOptions& options,
                net::CertSelector::Unlock unlock, CertSelectUi ui, QWidget* parent = nullptr);
  ~CertSelectDlg() override;

  // The confirmed certificate's index in the layer's list (after accept()).
  size_t Chosen() const { return m_chosen; }
  // Selects the row of the certificate with this index; false when it is not listed.
  bool SelectCandidate(size_t index);
  // The index of the selected row's certificate, or -1.
  long SelectedCandidate() const;
  // Reads a browsed folder's certificates into the list (what [찾아보기...] does with the chosen
  // folder); false when it holds none.
  bool AddFolder(const QString& folder);

  QTreeWidget* List() const { return m_pList; }
  QLineEdit* Password() const { return m_pPassword; }
  QPlainTextEdit* Details() const { return m_pDetails; }
  QPushButton* OkButton() const { return m_pOk; }
  QPushButton* BrowseButton() const { return m_pBrowse; }
  const CertSelectTexts& Texts() const { return m_texts; }

 public slots:
  void accept() override;

 private:
  void AddRows(const std::vector<net::CertCandidate>& candidates);
  void ShowDetails();
  void Browse();
  void Message(const char16_t* text);
  QString Purpose(uint32_t keyUsage) const;
  void FitColumns();

  const CertSelectTexts& m_texts;
  net::CertSelectorOptions m_options;
  net::CertSelector::Unlock m_unlock;
  CertSelectUi m_ui;
  std::vector<net::CertCandidate> m_found;  // as the layer counts them
  size_t m_chosen = 0;

  QLabel* m_pEmpty = nullptr;
  QTreeWidget* m_pList = nullptr;
  QPlainTextEdit* m_pDetails = nullptr;
  QLineEdit* m_pPassword = nullptr;
  QPushButton* m_pBrowse = nullptr;
  QPushButton* m_pOk = nullptr;
};

}  // namespace shell
