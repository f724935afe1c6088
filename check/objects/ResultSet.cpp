/*
 * Serves the findings of a check, and the reasons the user gives for them, as the automation
 * object behind IQUVAResultSet. AddResult appends findings, numbers them from 1 and counts them
 * per level letter. The client walks them with RewindResult and NextResult, and every per-finding
 * property reads the finding that NextResult last returned. AddReport and RemoveReport attach or
 * drop a reason for the finding with a given index and move that finding between level counters,
 * so the count properties follow the user's choices. The dispatch map is built once and shared by
 * all objects, and its handlers cast the object they receive to CResultSet.
 */
#include "check/objects/ResultSet.h"

#include <functional>

#include "check/hosts/ReasonPrompt.h"
#include "check/objects/DebugLog.h"
#include "check/objects/ObjectLocks.h"
#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/reasons/ReasonText.h"
#include "core/records/Convert.h"
#include "core/text/WhiteSpace.h"
#include "net/errors/ErrorCodeTable.h"
#include "platform/text/Text.h"

namespace check {

namespace {

using automation::AutomationObject;
using automation::DispatchArgs;
using automation::DispatchMap;
using automation::Variant;
using automation::VarType;
using core::CVioInfo;

// What the two pregnancy level-change properties always read: the code of a function not provided.
// Longest part of a doubtful reason text that the confirmation box shows.
constexpr size_t kShownReasonLength = 10;
// Limit in bytes of the reason text after conversion to CP949, where a Hangul syllable takes two
// bytes: 100 syllables (200 bytes) pass, while 101 (202 bytes) are refused with kReasonTooLong.
constexpr size_t kReasonTextBytes = 200;

// Unchecked downcast, valid only while the handlers built in this file are called on CResultSet
// objects.
CResultSet& Self(AutomationObject& object) {
  return static_cast<CResultSet&>(object);
}

// What a per-finding property reads when there is no current finding: the no-result text for
// strings, zero for both float widths and an int32 zero for every other type.
Variant NoResultValue(VarType type) {
  switch (type) {
    case VarType::BStr:
      return Variant(CResultSet::kNoResultText);
    case VarType::R4:
      return Variant(0.0f);
    case VarType::R8:
      return Variant(0.0);
    default:
      return Variant(int32_t{0});
  }
}

// A read-only property of the current finding.
void ResultProperty(DispatchMap& map, const char16_t* name, VarType type,
                    std::function<Variant(const CVioInfo&)> read) {
  // Only a getter is given, so the property cannot be set; the reader runs only when NextResult
  // has left a current finding.
  map.Property(name, type, [type, read = std::move(read)](AutomationObject& o, DispatchArgs&) {
    const CVioInfo* current = Self(o).CurrentResult();
    return current ? read(*current) : NoResultValue(type);
  });
}

// A read-only property of the result set itself.
void SetProperty(DispatchMap& map, const char16_t* name, std::function<int32_t(const CResultSet&)> read) {
  // These counts belong to the result set, so they read the same wherever the cursor stands.
  map.Property(name, VarType::I4, [read = std::move(read)](AutomationObject& o, DispatchArgs&) {
    return Variant(read(Self(o)));
  });
}

// The reason code or text of the current finding; empty without a finding or a reason.
Variant ReasonProperty(AutomationObject& o, bool code) {
  CResultSet& self = Self(o);
  const CVioInfo* current = self.CurrentResult();
  // A finding's m_reason links into the reason list; a finding without a reason, or whose link
  // finds nothing, reads as empty rather than as the no-result text.
  const C사유* reason = current ? self.Reasons().FindReason(current->m_reason) : nullptr;
  if (!reason)
    return Variant(std::u16string());
  // AddReport stores reasons as CP949 bytes, so they are converted back to UTF-16 here.
  return Variant(plat::Cp949ToUtf16(code ? reason->m_strReasonCd : reason->m_strReasonTxt));
}

DispatchMap BuildMap() {
  using P = automation::ParamSpec;
  DispatchMap m;
  m.Method(u"RewindResult", {}, VarType::Empty, [](AutomationObject& o, DispatchArgs&) {
    Self(o).RewindResult();
    return Variant();
  });
  m.Method(u"NextResult", {}, VarType::Bool,
           [](AutomationObject& o, DispatchArgs&) { return Variant(Self(o).NextResult()); });
  m.Method(u"ClearResult", {}, VarType::Empty, [](AutomationObject& o, DispatchArgs&) {
    Self(o).ClearResult();
    return Variant();
  });
  // Arguments are taken by position: 0 is the finding index, 1 the reason code, 2 the reason text.
  m.Method(u"AddReport",
           {P(VarType::I4, false, u"nIndex"), P(VarType::BStr, false, u"prscReasonCD"),
            P(VarType::BStr, false, u"prscReason")},
           VarType::I4, [](AutomationObject& o, DispatchArgs& a) {
             return Variant(static_cast<int32_t>(Self(o).AddReport(a.I4(0), a.BStr(1), a.BStr(2))));
           });
  m.Method(u"RemoveReport", {P(VarType::I4, false, u"nIndex")}, VarType::I4,
           [](AutomationObject& o, DispatchArgs& a) {
             return Variant(static_cast<int32_t>(Self(o).RemoveReport(a.I4(0))));
           });
  m.Method(u"ClearReport", {}, VarType::I4, [](AutomationObject& o, DispatchArgs&) {
    return Variant(static_cast<int32_t>(Self(o).ClearReport()));
  });

  using V = const CVioInfo&;
  // Makes a reader for a UTF-16 string member of CVioInfo, so each string property takes one line.
  auto text = [](const std::u16string CVioInfo::*member) {
    return [member](V v) {
      return Variant(v.*member);
    };
  };
  ResultProperty(m, u"Index", VarType::I4, [](V v) { return Variant(static_cast<int32_t>(v.m_nIndex)); });
  SetProperty(m, u"Totalcnt", [](const CResultSet& s) { return s.Totalcnt(); });
  SetProperty(m, u"Checkcnt", [](const CResultSet& s) { return s.Checkcnt(); });
  SetProperty(m, u"Reportcnt", [](const CResultSet& s) { return s.Reportcnt(); });
  // Always reads 0, whatever the last call returned.
  SetProperty(m, u"ErrorCode", [](const CResultSet&) { return 0; });
  SetProperty(m, u"Medicnt", [](const CResultSet& s) { return s.Medicnt(); });
  ResultProperty(m, u"AgeLimit", VarType::BStr, text(&CVioInfo::m_strAgeLimit));
  ResultProperty(m, u"SafeType", VarType::BStr, text(&CVioInfo::m_strSafeType));
  ResultProperty(m, u"MaxDoseQuantity", VarType::R8, [](V v) { return Variant(v.m_dMaxDoseQuantity); });
  ResultProperty(m, u"MaxDoseTerm", VarType::I4,
                 [](V v) { return Variant(static_cast<int32_t>(v.m_nMaxDoseTerm)); });
  ResultProperty(m, u"HighQuantityMedcCD", VarType::BStr, text(&CVioInfo::m_strHighQuantityMedcCD));
  ResultProperty(m, u"Message", VarType::BStr, text(&CVioInfo::m_strMessage));
  ResultProperty(m, u"PrscTypeA", VarType::I4,
                 [](V v) { return Variant(static_cast<int32_t>(v.m_nPrscTypeA)); });
  ResultProperty(m, u"PrscTypeB", VarType::I4,
                 [](V v) { return Variant(static_cast<int32_t>(v.m_nPrscTypeB)); });
  ResultProperty(m, u"MedcCDA", VarType::BStr, text(&CVioInfo::m_strMedcCDA));
  ResultProperty(m, u"MedcCDB", VarType::BStr, text(&CVioInfo::m_strMedcCDB));
  ResultProperty(m, u"GnlNMCDA", VarType::BStr, text(&CVioInfo::m_strGnlNMCDA));
  ResultProperty(m, u"GnlNMCDB", VarType::BStr, text(&CVioInfo::m_strGnlNMCDB));
  ResultProperty(m, u"DDMqtyFreqA", VarType::R4, [](V v) { return Variant(v.m_fDDMqtyFreqA); });
  ResultProperty(m, u"DDMqtyFreqB", VarType::R4, [](V v) { return Variant(v.m_fDDMqtyFreqB); });
  ResultProperty(m, u"DDExecFreqA", VarType::R4, [](V v) { return Variant(v.m_fDDExecFreqA); });
  ResultProperty(m, u"DDExecFreqB", VarType::R4, [](V v) { return Variant(v.m_fDDExecFreqB); });
  ResultProperty(m, u"MdcnExecFreqA", VarType::I4,
                 [](V v) { return Variant(static_cast<int32_t>(v.m_nMdcnExecFreqA)); });
  ResultProperty(m, u"MdcnExecFreqB", VarType::I4,
                 [](V v) { return Variant(static_cast<int32_t>(v.m_nMdcnExecFreqB)); });
  ResultProperty(m, u"Level", VarType::I4, [](V v) { return Variant(static_cast<int32_t>(v.m_nLevel)); });
  ResultProperty(m, u"Notice", VarType::BStr, text(&CVioInfo::m_strNotice));
  // The only property here with a setter; the date is kept on the result set, not on a finding, so
  // it reads and writes without a current finding.
  m.Property(
      u"ExeDate", VarType::BStr,
      [](AutomationObject& o, DispatchArgs&) { return Variant(Self(o).ExeDate()); },
      [](AutomationObject& o, DispatchArgs&, const Variant& value) { Self(o).SetExeDate(value.BStr()); });
  ResultProperty(m, u"Type", VarType::I4, [](V v) { return Variant(static_cast<int32_t>(v.m_nType)); });
  m.Property(u"ReasonCD", VarType::BStr,
             [](AutomationObject& o, DispatchArgs&) { return ReasonProperty(o, true); });
  m.Property(u"Reason", VarType::BStr,
             [](AutomationObject& o, DispatchArgs&) { return ReasonProperty(o, false); });
  ResultProperty(m, u"MedcNMA", VarType::BStr, text(&CVioInfo::m_strMedcNMA));
  ResultProperty(m, u"MedcNMB", VarType::BStr, text(&CVioInfo::m_strMedcNMB));
  ResultProperty(m, u"PrscEndMsg", VarType::BStr, text(&CVioInfo::m_strPrscEndMsg));
  ResultProperty(m, u"RMK", VarType::BStr, text(&CVioInfo::m_strRMK));
  ResultProperty(m, u"DDTotalMqtyB", VarType::R4, [](V v) { return Variant(v.DDTotalMqtyB()); });
  ResultProperty(m, u"GnlNMA", VarType::BStr, text(&CVioInfo::m_strGnlNMA));
  ResultProperty(m, u"GnlNMB", VarType::BStr, text(&CVioInfo::m_strGnlNMB));
  ResultProperty(m, u"UseTogether", VarType::I4,
                 [](V v) { return Variant(static_cast<int32_t>(v.m_nUseTogether)); });
  ResultProperty(m, u"AgeLimitVal", VarType::I4,
                 [](V v) { return Variant(static_cast<int32_t>(v.m_nAgeLimitVal)); });
  ResultProperty(m, u"AgeLimitUnit", VarType::I4,
                 [](V v) { return Variant(static_cast<int32_t>(v.m_nAgeLimitUnit)); });
  ResultProperty(m, u"PregnantExamType", VarType::BStr, text(&CVioInfo::m_strPregnantExamType));
  ResultProperty(m, u"PregnantContradGrade", VarType::BStr,
                 [](V v) { return Variant(v.PregnantContradGradeW()); });
  ResultProperty(m, u"MedcInfType", VarType::BStr, text(&CVioInfo::m_strMedcInfType));
  SetProperty(m, u"Informationcnt", [](const CResultSet& s) { return s.Informationcnt(); });
  // Warningcnt and Resultcnt are second names that read the same counters as Checkcnt and
  // Totalcnt.
  SetProperty(m, u"Warningcnt", [](const CResultSet& s) { return s.Checkcnt(); });
  SetProperty(m, u"Forbiddencnt", [](const CResultSet& s) { return s.Forbiddencnt(); });
  SetProperty(m, u"Resultcnt", [](const CResultSet& s) { return s.Totalcnt(); });
  SetProperty(m, u"Selectcnt", [](const CResultSet& s) { return s.Selectcnt(); });
  // Both pregnancy level-change counts always read kNotProvided.
  SetProperty(m, u"PregnantLevelChangeWarning", [](const CResultSet&) { return core::rc::kNotProvided; });
  SetProperty(m, u"PregnantLevelChangeInformation", [](const CResultSet&) { return core::rc::kNotProvided; });
  ResultProperty(m, u"ExamTypeCD", VarType::BStr, text(&CVioInfo::m_strExamTypeCD));
  // Names in the order of CVioInfo::Counterpart: entry i becomes the property for the counterpart
  // with value i, so the array and the enumeration must be kept in step.
  static constexpr const char16_t* kCounterpartNames[CVioInfo::kCounterpartCount] = {
      u"DpPrscMake",      u"DpPrscYYMMDD", u"DpPrscHMMSS",     u"DpPrscAdminCode", u"DpPrscGrantNo",
      u"DpPrscAdminName", u"DpPrscTel",    u"DpPrscFax",       u"DpPrscName",      u"DpPrscLic",
      u"DpMakeYYMMDD",    u"DpMakeHMMSS",  u"DpMakeAdminCode", u"DpMakeAdminName", u"DpMakeTel",
      u"DpMakeName",      u"DpMakeLic"};
  for (int i = 0; i < CVioInfo::kCounterpartCount; ++i) {
    const auto which = static_cast<CVioInfo::Counterpart>(i);
    ResultProperty(m, kCounterpartNames[i], VarType::BStr,
                   [which](V v) { return Variant(v.CounterpartW(which)); });
  }
  ResultProperty(m, u"MedicineSerialNo", VarType::I4,
                 [](V v) { return Variant(static_cast<int32_t>(v.MedicineSerialNo())); });
  ResultProperty(m, u"MrgNo", VarType::BStr, text(&CVioInfo::m_strMrgNo));
  // Read from the result set itself, so it works without a current finding; Describe publishes it
  // as PrscMgmtNo.
  m.Property(u"PrscMatchNo", VarType::BStr,
             [](AutomationObject& o, DispatchArgs&) { return Variant(Self(o).PrscMatchNo()); });
  return m;
}

// The reason-text verdicts that make AddReport ask the user before accepting the text.
bool IsDoubtfulReasonText(int verdict) {
  // Any verdict not listed here is accepted without asking.
  switch (verdict) {
    case core::kReasonTextDigitsOnly:
    case core::kReasonTextSingleLetter:
    case core::kReasonTextOthersOnly:
    case core::kReasonTextOneLetterAndOthers:
    case core::kReasonTextJamoAndOthersOnly:
    case core::kReasonTextSameLetterRepeated:
    case core::kReasonTextHasJamo:
    case core::kReasonTextListedMeaningless:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The lock is held only while the constructor body runs, so construction waits for any thread that
// holds g_csResultSet.
CResultSet::CResultSet() {
  std::lock_guard lock(g_csResultSet);
}

CResultSet::~CResultSet() {
  // Frees any findings and reasons still held.
  ClearResult();
}

uint64_t CResultSet::HeldBytes() const {
  // A size estimate: the two strings count their UTF-16 units at two bytes each, each finding
  // counts only sizeof(CVioInfo) without its strings, and each reason counts its struct size plus
  // its CP949 byte counts.
  uint64_t bytes = (m_exeDate.size() + m_prscMatchNo.size()) * sizeof(char16_t);
  bytes += static_cast<uint64_t>(m_results.GetCount()) * sizeof(core::CVioInfo);
  for (auto pos = m_reasons.GetHeadPosition(); pos;) {
    const C사유& reason = *m_reasons.GetNext(pos);
    bytes += sizeof(reason) + reason.m_strReasonCd.size() + reason.m_strReasonTxt.size();
  }
  return bytes;
}

void CResultSet::OnFinalRelease() {
  LogDebug("***** CResultSet::OnFinalRelease()");
  // Held until the destructor has released the server lock.
  std::lock_guard lock(g_csResultSet);
  ClearResult();
  AutomationObject::OnFinalRelease();
}

automation::Guid CResultSet::Clsid() {
  return automation::Guid::FromText(u"{F23ED3B3-0D23-42EE-A8AC-CCE16CF5BED3}");
}

automation::Guid CResultSet::Iid() {
  return automation::Guid::FromText(u"{E0E148AB-B5DE-466D-BA3A-01E958A32FC9}");
}

const DispatchMap& CResultSet::Map() {
  // Built on first use and shared by every CResultSet.
  static const DispatchMap map = BuildMap();
  return map;
}

automation::InterfaceDescription CResultSet::Describe() {
  // The renames change only the published description, and the dispatch map still answers to
  // ReasonCD and PrscMatchNo. PrscTypeA and PrscTypeB are described with the PrscType alias.
  automation::InterfaceDescription iface = automation::DescribeDispatchMap(u"IQUVAResultSet", Iid(), Map());
  for (automation::MemberDescription& member : iface.members) {
    if (member.name == u"ReasonCD")
      member.name = u"reasonCd";
    else if (member.name == u"PrscMatchNo")
      member.name = u"PrscMgmtNo";
    else if (member.name == u"PrscTypeA" || member.name == u"PrscTypeB")
      member.resultTypeName = u"PrscType";
  }
  return iface;
}

void CResultSet::RegisterIn(automation::ClassRegistry& registry) {
  registry.Register({ProgId(), Clsid(), [] {
                       return automation::MakeObject<CResultSet>();
                     }});
}

// Maps a level letter to its counter: 'A' information, 'B' check (also read as Warningcnt), 'C'
// forbidden, 'D' select.
int* CResultSet::CounterOf(int level) {
  switch (level) {
    case 'A':
      return &m_information;
    case 'B':
      return &m_check;
    case 'C':
      return &m_forbidden;
    case 'D':
      return &m_select;
    default:
      return nullptr;  // other letters count nowhere
  }
}

// Example: moving a 'D' finding to 'B' takes m_select from 1 to 0 and m_check from 0 to 1; a
// letter without a counter is only stored.
void CResultSet::MoveLevel(CVioInfo& result, int level) {
  if (int* from = CounterOf(result.m_nLevel))
    --*from;
  if (int* to = CounterOf(level))
    ++*to;
  result.m_nLevel = level;
}

void CResultSet::AddResult(std::unique_ptr<CVioInfo> result) {
  // Indexes are 1-based in order of addition: with two findings held, the next gets 3.
  result->m_nIndex = m_results.GetCount() + 1;
  // Marking a 'D' finding as selectable is what lets AddReport accept a reason for it and move it
  // to 'B'.
  if (result->m_nLevel == 'D')
    result->m_bSelect = true;
  if (int* counter = CounterOf(result->m_nLevel))
    ++*counter;
  m_results.AddTail(std::move(result));
}

void CResultSet::RewindResult() {
  m_results.Rewind();
}

bool CResultSet::NextResult() {
  // At the end m_current becomes null, so the per-finding properties read their no-result values
  // until the findings are walked again.
  m_current = m_results.Next();
  return m_current != nullptr;
}

void CResultSet::ClearResult() {
  // m_current is reset in the same step, so it never points at a removed finding.
  m_results.RemoveAll();
  m_reasons.RemoveAll();
  m_current = nullptr;
  // The counters go to zero together with the lists, which keeps them equal to the number of
  // findings held per level.
  m_information = m_check = m_forbidden = m_select = 0;
  m_medicnt = 0;
}

CVioInfo* CResultSet::FindResult(int32_t index) {
  // On a match the list cursor stays where the search stopped; only a miss restores the saved
  // position.
  const auto before = m_results.GetCursor();
  m_results.Rewind();
  while (CVioInfo* result = m_results.Next()) {
    if (result->m_nIndex == index)
      return result;
  }
  m_results.SetCursor(before);
  return nullptr;
}

int CResultSet::Fail(int code, const char* log) {
  // Logs the given text, records the code for LastErrorMsg and returns what SetLastErrorMsg
  // returns.
  core::g_durLogger.Log(log, nullptr, core::LOG_ERROR);
  return net::SetLastErrorMsg(code);
}

int CResultSet::AddReport(int32_t index, std::u16string_view reasonCode, std::u16string_view reasonText) {
  LogDebug("***** AddReport() start");
  // Code and text are trimmed as UTF-16 and again after conversion to CP949; the doubt test reads
  // the trimmed UTF-16 text, while the length limit reads the CP949 bytes.
  const std::u16string wideText = core::TrimWide(reasonText);
  std::string code = core::TrimNarrow(plat::Utf16ToCp949(core::TrimWide(reasonCode)));
  const std::string text = core::TrimNarrow(plat::Utf16ToCp949(wideText));

  // Example: code " T " with text "  " trims to "T" and empty and is refused, while code "A" with
  // an empty text passes this test.
  if ((code.empty() || code == "T") && text.empty())
    return Fail(core::rc::kNoReasonText, "[ERR] - AddReport");
  if (code.empty())
    code = "T";
  // Only typed reasons, with code "T" given or defaulted, are tested for doubtful text.
  if (code == "T" && IsDoubtfulReasonText(core::ValidateReasonText(wideText))) {
    // Example: a 12-character text is shown as its first 10 characters followed by "...".
    const std::u16string shown =
        wideText.size() > kShownReasonLength ? wideText.substr(0, kShownReasonLength) + u"..." : wideText;
    ReasonPrompt* prompt = GetReasonPrompt();
    // Without a box (no user can see one) the question counts as closed without an answer. The log
    // keeps the question, not the typed text.
    if (!prompt)
      core::g_durLogger.Log(plat::FormatC("[MSG] '(%zu characters)'를 입력하셨습니다. 수정하시겠습니까? "
                                          "(no display: not asked, the text is kept)",
                                          shown.size()),
                            nullptr, core::LOG_INFO);
    const int answer = prompt ? prompt->Ask(u"'" + shown + u"'를 입력하셨습니다.") : 0;
    // Edit refuses the call so the user can send another text, and Send keeps the text but marks
    // it with code "U". Any other answer, including 0 when there is no box, keeps code "T".
    if (answer == ReasonPrompt::kEdit)
      return Fail(core::rc::kBadReasonCode, "[ERR] - AddReport");
    if (answer == ReasonPrompt::kSend)
      code = "U";
  }
  // The code must be a single ASCII letter or digit: "T", "U" or "A" pass, while "T1" or a Hangul
  // letter fail. This refusal logs the code itself.
  if (code.size() != 1 || !core::IsAsciiAlnum(plat::Cp949ToUtf16(code))) {
    core::g_durLogger.Log("[ERR]- AddReport-->ReasonCD:" + code, nullptr, core::LOG_ERROR);
    return net::SetLastErrorMsg(core::rc::kBadReasonCode);
  }
  if (text.size() > kReasonTextBytes)
    return Fail(core::rc::kReasonTooLong, "[ERR] - AddReport");

  // Looked up after the question: calls served while the box was open may have changed the findings.
  const auto cursor = m_results.GetCursor();
  CVioInfo* result = FindResult(index);
  if (!result)
    return Fail(core::rc::kAskSupport, "[ERR] - AddReport");
  // Local findings of the pair and age checks take only typed reasons.
  if (result->m_strExamTypeCD == u"L" && (result->m_nType == 0 || result->m_nType == 1) && code != "T" &&
      code != "U") {
    // The search moved the list cursor, so each refusal after it puts the cursor back.
    m_results.SetCursor(cursor);
    return Fail(core::rc::kReasonNotForFinding, "[ERR] - AddReport");
  }
  // Only selectable findings and findings already at level 'B' take a reason.
  if (!result->m_bSelect && result->m_nLevel != 'B') {
    m_results.SetCursor(cursor);
    return Fail(core::rc::kReasonRefused, "[ERR] - AddReport");
  }

  // A finding keeps at most one reason: an existing one is overwritten, otherwise a new one is
  // appended and linked from the finding.
  C사유* reason = m_reasons.FindReason(result->m_reason);
  if (!reason) {
    result->m_reason = m_reasons.AddTailReason(std::make_unique<C사유>());
    reason = m_reasons.GetTail();
  }
  reason->m_strReasonCd = code;
  reason->m_strReasonTxt = text;
  // A level 'B' finding that is not selectable keeps its level and counters; only the reason is
  // stored.
  if (!result->m_bSelect) {
    LogDebug("AddReport() return : (pVio->m_bSelect == false)");
    return net::SetLastErrorMsg(0);
  }
  // m_bCounted makes the level move happen once per reason, so a second AddReport on the same
  // finding replaces the text without counting it again.
  if (!reason->m_bCounted) {
    reason->m_bCounted = true;
    MoveLevel(*result, 'B');
  }
  LogDebug(plat::FormatC("***** AddReport() end : %d", 0));
  return net::SetLastErrorMsg(0);
}

int CResultSet::RemoveReport(int32_t index) {
  // A miss is recorded for LastErrorMsg, but success returns 0 without recording it.
  CVioInfo* result = FindResult(index);
  if (!result)
    return Fail(core::rc::kAskSupport, "[ERR] - RemoveReport");
  const bool hadReason = m_reasons.RemoveReason(result->m_reason);
  result->m_reason = core::kNoReason;
  // A selectable finding that loses its reason goes to 'A', not back to 'D'. Example: one 'D'
  // finding given a reason and then cleared moves m_select from 1 to 0, m_check from 0 to 1 and
  // back to 0, and m_information from 0 to 1.
  if (hadReason && result->m_bSelect)
    MoveLevel(*result, 'A');
  return 0;
}

int CResultSet::ClearReport() {
  // Drops every reason and unlinks each finding but moves no finding between levels, so the
  // counters keep the levels that earlier AddReport calls set. The walk leaves the list cursor at
  // its end, and m_current is unchanged.
  m_reasons.RemoveAll();
  m_results.Rewind();
  while (CVioInfo* result = m_results.Next())
    result->m_reason = core::kNoReason;
  return 0;
}

}  // namespace check
