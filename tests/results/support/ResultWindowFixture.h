#pragma once
// What the standard result window's tests (and its X11 grab) put around the window: a program folder
// with the reference database's reason codes (TBDUD201) and the main database, findings as the check
// path hands them over, and fakes for the reason library, the detail grid's services and the reason
// prompt.
#include <QDialog>
#include <QPointer>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "check/hosts/ReasonPrompt.h"
#include "check/records/CheckResults.h"
#include "core/reasons/ReasonTables.h"
#include "core/settings/DurCfg.h"
#include "core/store/CppSQLite3.h"
#include "platform/text/Text.h"
#include "results/standard/DetailServices.h"
#include "results/standard/ReasonLibraryHost.h"
#include "tests/results/support/Cp949Text.h"
#include "tests/results/support/ScriptedPrompt.h"
#include "tests/results/support/TestFinding.h"

namespace resultstest {

// The reason codes offered for kinds "07", "41", "42", "43" outside hospitals: D and E (then the text
// entry).
inline void MakeReasonCodes(const std::string& refDbPath) {
  core::CppSQLite3DB ref;
  ref.open(refDbPath);
  ref.execDML("CREATE TABLE IF NOT EXISTS TBDUD201(GRP_LVL, CZ_ITEM_CD, TXT)");
  for (const char* code : {"A", "B", "C", "D", "E", "R", "T"})
    ref.execDML("INSERT INTO TBDUD201 VALUES('3', ?, ?)", {code, std::string("사유 ") + code});
}

// A finding with the detail the standard window shows: the drugs' and ingredients' names, doses and
// the prescriber.
inline void AddFinding(check::C점검결과모음& results, const Finding& f) {
  std::unique_ptr<check::C점검결과> r = MakeFinding(f);
  r->RESULT_NO = "7";
  r->check.SEFT_INFM = plat::Utf8ToCp949("복용 전 의사와 상의하십시오.");
  r->dosage.MDS_NM = plat::Utf8ToCp949("타이레놀정500mg");
  r->dosage.CMPT_NM = plat::Utf8ToCp949("아세트아미노펜");
  r->dpDosage.MDS_NM = plat::Utf8ToCp949("아스피린정100mg");
  r->dpDosage.CMPT_NM = plat::Utf8ToCp949("아스피린");
  r->dpDosage.FQ1_MDQTY = "0.5";
  r->dpDosage.DD1_MDC_FQ = "3";
  r->dpDosage.TOT_MDC_DD = "7";
  r->counterpart.DP_PRSC_DD = "20261201";
  r->counterpart.DP_PRSC_HMS = "093015";
  r->counterpart.DP_PRSC_ADM_NM = plat::Utf8ToCp949("서울내과의원");
  r->counterpart.DP_PRSC_ADM_TELNO = "02-000-0000";
  r->counterpart.DP_PRSC_DR_NM = plat::Utf8ToCp949("김의사");
  r->counterpart.DP_PRSC_ADM_FAX_NO = "NNY";
  results.list.AddTail(std::move(r));
}

// The reason library: "closing" it registers `toRegister` (when set) and reloads its owner; the drug
// page records its code; the drug search is a modeless dialog of its parent, one at a time.
class FakeReasonLibrary : public results::ReasonLibraryHost {
 public:
  explicit FakeReasonLibrary(std::string localDbPath) : m_path(std::move(localDbPath)) {}
  int RunReasonLibrary(results::ReasonListOwner* owner) override {
    ++runs;
    if (!toRegister.empty()) {
      int index = 0;
      core::AppendRegisteredReason(toRegister, index, m_path);
    }
    if (owner != nullptr)
      owner->ReloadReasonLists();
    return 2;
  }
  bool ShowMediInfo(const std::u16string& drugCode) override {
    drugPages.push_back(drugCode);
    return true;
  }
  bool OpenDrugSearch(QWidget* parent) override {
    ++searchRequests;
    if (popup)
      return false;
    popup = new QDialog(parent);
    popup->setWindowTitle(QStringLiteral("DUR 약품조회"));
    popup->show();
    return true;
  }

  std::u16string toRegister;
  int runs = 0;
  std::vector<std::u16string> drugPages;
  int searchRequests = 0;
  QPointer<QDialog> popup;

 private:
  std::string m_path;
};

// The detail grid's services: records what opens; the drug search goes to the installed library.
class RecordingOpener : public results::ServiceOpener {
 public:
  void OpenDrugSearch(QWidget* parent) override {
    opened.push_back(u"drug search");
    results::ReasonLibrary().OpenDrugSearch(parent);
  }
  void OpenMedicationHistory() override { opened.push_back(u"medication history"); }
  void OpenPortalPage(const std::string& menuId) override { opened.push_back(plat::Utf8ToUtf16(menuId)); }
  std::vector<std::u16string> opened;
};

}  // namespace resultstest
