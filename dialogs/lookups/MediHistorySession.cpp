/*
 * Run calls Inquire. Inquire either passes ConsentFlow's CheckConsent before a normal look-up or
 * asks the user to confirm before an emergency one, and both paths end in SendRequest. SendRequest
 * validates m_record, sends it as "N1400" and reads the reply. A one-table reply fills m_status
 * through ReadConsentRows; a three-table reply fills the three lists. m_status.channel then
 * chooses between the service's page and the window.
 */
#include "dialogs/lookups/MediHistorySession.h"

#include "core/codes/ResultCodes.h"
#include "dialogs/lookups/LookupTransport.h"
#include "platform/text/Text.h"
#include "ui/messages/MessageSink.h"

namespace dialogs {

namespace {

constexpr int kMedicationFields = 11;
constexpr int kEntryFields = 5;

constexpr char16_t kEmergencyNotice[] =
    u"개인정보 보호법(제17조 1항 2호)에 근거하여 의·약사가 진료 및 처방·조제시 참고용으로 투약이력을 "
    u"조회합니다. 단, 응급환자가 아닐 경우 관련 법령에 위반됨을 알려드립니다. 계속 진행하시겠습니까?";

// An empty table passes; only rows with too few fields fail, and extra fields are ignored.
bool RowsHaveFields(const core::CItemMsg& item, int fields) {
  for (int r = 0; r < item.GetRowCount(); ++r) {
    if (item.GetRow(r).GetSize() < fields)
      return false;
  }
  return true;
}

// An allergy or herbal row: text, registration date, registrant, then the two dates of the period.
std::unique_ptr<core::CAllergySeftInfoList> ReadEntries(const core::CItemMsg& item) {
  auto list = std::make_unique<core::CAllergySeftInfoList>();
  for (int r = 0; r < item.GetRowCount(); ++r) {
    const core::CDataMsg& row = item.GetRow(r);
    auto entry = std::make_unique<core::CAllergySeftInfo>();
    // ReadLists checked every row for kEntryFields first, so fields 0 to 4 exist.
    entry->m_strContent = plat::Cp949ToUtf16(row.GetAt(0));
    entry->m_strRegDate = plat::Cp949ToUtf16(row.GetAt(1));
    entry->m_strRegistrant = plat::Cp949ToUtf16(row.GetAt(2));
    entry->m_strFromDate = plat::Cp949ToUtf16(row.GetAt(3));
    entry->m_strToDate = plat::Cp949ToUtf16(row.GetAt(4));
    list->AddTail(std::move(entry));
  }
  return list;
}

}  // namespace

MediHistorySession::MediHistorySession(const std::string& juminNo, const std::string& adminCode,
                                       const std::string& licenseNo, MediHistoryUi& ui)
    : ConsentFlow(Kind::MediHistory, ui), m_historyUi(ui) {
  m_record.JuminNo = juminNo;
  m_record.AdminCode = adminCode;
  m_record.LicenseNo = licenseNo;
  // "0" until SendRequest writes the real request type.
  m_record.RequestType = "0";
  // The broker setting is read once, when the session is made.
  m_record.ConnType = ConnectionType();
}

void MediHistorySession::Identifiers(std::string& juminNo, std::string& adminCode,
                                     std::string& licenseNo) const {
  juminNo = m_record.JuminNo;
  adminCode = m_record.AdminCode;
  licenseNo = m_record.LicenseNo;
}

int MediHistorySession::Run(const std::u16string& flag) {
  if (const int code = Inquire(flag); code != 0)
    return code;
  // The channel comes from consent rows read earlier in this run; "C" means the service's page
  // replaces the window.
  if (m_status.channel == u"C")
    return ShowWebPage();
  m_historyUi.ShowHistory();
  return 0;
}

int MediHistorySession::Inquire(const std::u16string& flag) {
  if (flag == u"N") {
    if (const int code = CheckConsent(); code != 0)
      return code;
    // A temporary certification that left no consent: the service's page is all there is to show.
    if (m_status.channel == u"C" && m_status.smsAllowed == u"N" && m_status.consent == u"N")
      return 0;
    return SendRequest("2", m_status.param);
  }
  // Any answer but OK declines with -1, and nothing is sent.
  if (ui::ShowMessageBox(kEmergencyNotice, ui::MB_OKCANCEL | ui::MB_TOPMOST) != ui::IDOK)
    return -1;
  return SendRequest("3", u"");
}

int MediHistorySession::ValidateInput() {
  return RefuseInvalidRecord(m_record.Validate());
}

int MediHistorySession::SendRequest(const std::string& type, const std::u16string& param) {
  m_record.RequestType = type;
  // The parameter goes into the record as CP949 wire text.
  m_record.Param = plat::Utf16ToCp949(param);
  // Validation runs after the type and parameter are set, so it covers the record as sent; a
  // refusal has already been shown.
  if (const int invalid = ValidateInput(); invalid != 0)
    return invalid;

  net::CDurItem item;
  if (const int code = SendLookupRequest(item, "N1400", m_record.MakeItemMsg(), core::rc::kMediHistoryUnsent);
      code != 0)
    return code;

  const core::CPacket& reply = item.m_reply;
  // "2" and "3" are the normal and emergency look-ups, "5" and "6" consent and temporary
  // certification.
  const bool lookUp = type == "2" || type == "3";
  // Example: an emergency session, or type "2" on channel "C", with one table reads consent rows;
  // type "2" with three tables reads the lists; any other shape, such as two tables, reads nothing
  // and still gives 0.
  if (reply.GetItemCount() == 1 &&
      (m_strEmergency == u"Y" || (lookUp && m_status.channel == u"C") || type == "5" || type == "6")) {
    if (ReadConsentRows(*reply.Items().GetHead(), m_status) != 0)
      return ShowLookupError(core::rc::kProtocolError);
  } else if (reply.GetItemCount() == 3 && lookUp) {
    if (ReadLists(reply) != 0)
      return ShowLookupError(core::rc::kProtocolError);
  }
  return 0;
}

int MediHistorySession::ReadLists(const core::CPacket& reply) {
  auto pos = reply.Items().GetHeadPosition();
  const core::CItemMsg& medication = *reply.Items().GetNext(pos);
  const core::CItemMsg& allergies = *reply.Items().GetNext(pos);
  const core::CItemMsg& herbals = *reply.Items().GetNext(pos);
  // All three tables are checked before any list is replaced, so a short row leaves the previous
  // lists in place.
  if (!RowsHaveFields(medication, kMedicationFields) || !RowsHaveFields(allergies, kEntryFields) ||
      !RowsHaveFields(herbals, kEntryFields))
    return core::rc::kProtocolError;

  auto list = std::make_unique<core::CInjectInfoList>();
  for (int r = 0; r < medication.GetRowCount(); ++r) {
    const core::CDataMsg& row = medication.GetRow(r);
    auto info = std::make_unique<core::CInjectInfo>();
    info->m_strDispenseDate = plat::Cp949ToUtf16(row.GetAt(0));
    info->m_strMedcCode = plat::Cp949ToUtf16(row.GetAt(1));
    info->m_strMedcName = plat::Cp949ToUtf16(row.GetAt(2));
    info->m_strGnlCode = plat::Cp949ToUtf16(row.GetAt(3));
    info->m_strGnlName = plat::Cp949ToUtf16(row.GetAt(4));
    info->m_strStrength = plat::Cp949ToUtf16(row.GetAt(5));
    info->m_strDose = plat::Cp949ToUtf16(row.GetAt(6));
    info->m_strTimesPerDay = plat::Cp949ToUtf16(row.GetAt(7));
    info->m_strDays = plat::Cp949ToUtf16(row.GetAt(8));
    info->m_strExtra1 = plat::Cp949ToUtf16(row.GetAt(9));
    info->m_strExtra2 = plat::Cp949ToUtf16(row.GetAt(10));
    list->AddTail(std::move(info));
  }
  // The lists are replaced together, only after every medication row has been read.
  m_pMedication = std::move(list);
  m_pAllergies = ReadEntries(allergies);
  m_pHerbals = ReadEntries(herbals);
  return 0;
}

}  // namespace dialogs
