#pragma once
// A drop-down list whose items carry check marks. An item's check state is its item data (0
// unchecked, non-zero checked); the closed box shows the texts of the checked items in list order,
// joined by ", ". While the list is open, a press on an item or Space toggles it and keeps the list
// open; every such toggle is reported to the owner as `command` (control id, code 1). The box never
// takes an item as its selection (its current index stays -1).
#include <QComboBox>

#include <cstdint>
#include <string>

namespace ui {

class CCheckComboBox : public QComboBox {
  Q_OBJECT
 public:
  static constexpr int kNotifySelChange = 1;
  static constexpr int kError = -1;

  explicit CCheckComboBox(QWidget* parent = nullptr);

  void SetDlgCtrlID(int id) { m_nID = id; }
  int GetDlgCtrlID() const { return m_nID; }

  // Appends an unchecked item; returns its index.
  int AddString(const std::u16string& text);
  // Both return 0, or kError for an index that does not exist.
  int SetCheck(int index, bool check);
  int SetCheckAll(bool check);
  // The item data (the check state); kError for an index that does not exist.
  std::intptr_t GetItemData(int index) const;
  // The joined texts of the checked items.
  std::u16string GetWindowText() const;

 signals:
  // Sent on every toggle by the user: (control id, kNotifySelChange).
  void command(int id, int code);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Toggle(int index);

  int m_nID = 0;
};

}  // namespace ui
