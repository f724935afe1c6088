#pragma once
// "동기화 파일 선택" (dialog 362): the chooser the sync-history window shows before a sync by hand. A
// check-box list of "전체파일" and the component groups with their version and sync status; OK
// ("동기화시작") returns the checked names. "KSIGN" and "기타" are not offered: checking one (click or
// Space) says so and leaves it unchecked, and neither is ever returned.
#include <QDialog>

#include <string>
#include <vector>

namespace ui {
class CExListCtrl;
}  // namespace ui

namespace shell {

class CSyncDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTemplateId = 362;
  static constexpr char16_t kBusyText[] =
      u"현재 동기화 작업 중입니다.\n 이 작업이 끝날때까지 기다려 주십시오.";

  struct Group {
    std::u16string key, version, status;
  };

  explicit CSyncDlg(QWidget* parent = nullptr);

  int DoModal();
  bool OnInitDialog();
  void OnOK();  // 1136 "동기화시작"

  // The "준비중" text of a group that is not offered, or empty.
  static std::u16string NotOfferedText(const std::u16string& key);

  std::vector<Group> m_groups;
  std::vector<std::u16string> m_arrChosen;
  ui::CExListCtrl& List() const { return *m_pList; }

 private:
  void OnCheckChanged(int row);

  ui::CExListCtrl* m_pList = nullptr;
  bool m_bFilling = false;
};

}  // namespace shell
