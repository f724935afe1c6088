#pragma once
// The automation object "QuvaDur.ResultSet" (interface IQUVAResultSet) through which the claim software
// reads the findings of a check and hands back the reasons for keeping the prescription. The check path
// fills it from a request's findings and reads it back for the reason report (C점검결과모음).
//
// Findings are counted by level: information 'A', warning 'B', forbidden 'C', select 'D'. A select
// finding moves to 'B' when it gets its reason and to 'A' when the reason is removed; every move takes
// it out of the counter of its old level, so the four counters always add up to the number of
// findings. The result cursor is the result list's own cursor; clearing the findings leaves neither a
// cursor nor a current finding.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "automation/AutomationObject.h"
#include "automation/ClassRegistry.h"
#include "automation/Guid.h"
#include "automation/TypeLibrary.h"
#include "check/records/Reason.h"
#include "core/records/VioInfo.h"

namespace check {

class CResultSet : public automation::AutomationObject {
 public:
  // What the text properties of the current finding read while there is none.
  static constexpr const char16_t* kNoResultText = u"현재 점검항목이 NULL 입니다.";

  CResultSet();
  ~CResultSet() override;

  static const char16_t* ProgId() { return u"QuvaDur.ResultSet"; }
  static automation::Guid Clsid();
  static automation::Guid Iid();
  static const automation::DispatchMap& Map();
  // The interface as the type library describes it (its spellings where they differ from the map's).
  static automation::InterfaceDescription Describe();
  static void RegisterIn(automation::ClassRegistry& registry);

  std::u16string ClassName() const override { return u"CResultSet"; }
  // Its findings and the reasons given for them.
  uint64_t HeldBytes() const override;

  // Numbers the finding (1, 2, ...), marks a 'D' finding as select, counts it by level and appends it.
  void AddResult(std::unique_ptr<core::CVioInfo> result);

  // The members of the interface, also called directly by the program and the tests.
  void RewindResult();
  bool NextResult();
  void ClearResult();  // findings, reasons, current finding, counters and Medicnt
  // Codes of the error-code table, recorded for LastErrorMsg (success too). A doubtful reason text is
  // put to the installed ReasonPrompt. A failure changes nothing.
  int AddReport(int32_t index, std::u16string_view reasonCode, std::u16string_view reasonText);
  int RemoveReport(int32_t index);  // 16018 (recorded) for an unknown index
  int ClearReport();

  const core::CVioInfo* CurrentResult() const { return m_current; }
  const C사유목록& Reasons() const { return m_reasons; }
  C사유목록& Reasons() { return m_reasons; }
  int Totalcnt() const { return m_results.GetCount(); }
  int Reportcnt() const { return m_reasons.GetCount(); }
  int Informationcnt() const { return m_information; }
  int Checkcnt() const { return m_check; }
  int Forbiddencnt() const { return m_forbidden; }
  int Selectcnt() const { return m_select; }

  int Medicnt() const { return m_medicnt; }
  void SetMedicnt(int count) { m_medicnt = count; }
  const std::u16string& PrscMatchNo() const { return m_prscMatchNo; }
  void SetPrscMatchNo(std::u16string matchNo) { m_prscMatchNo = std::move(matchNo); }
  const std::u16string& ExeDate() const { return m_exeDate; }
  void SetExeDate(std::u16string date) { m_exeDate = std::move(date); }

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }
  void OnFinalRelease() override;

 private:
  // The finding numbered `index`, walking from the first with the result cursor, which stays after it;
  // null (the cursor as it was) when there is none.
  core::CVioInfo* FindResult(int32_t index);
  int* CounterOf(int level);
  // Moves a finding to another level, from its old level's counter to the new one's.
  void MoveLevel(core::CVioInfo& result, int level);
  int Fail(int code, const char* log);

  core::CVioInfoList m_results;
  core::CVioInfo* m_current = nullptr;
  C사유목록 m_reasons;
  int m_information = 0;
  int m_check = 0;
  int m_forbidden = 0;
  int m_select = 0;
  std::u16string m_exeDate;
  int m_medicnt = 0;
  std::u16string m_prscMatchNo;
};

}  // namespace check
