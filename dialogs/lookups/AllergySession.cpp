/*
 * Carries out the allergy and side-effect look-up for one patient: consent first, then the list
 * request, then edits through the AllergyUi window. Every request goes through the one record
 * m_record. Each call overwrites its request type, parameter, content or key, so these must be set
 * before SendRequest builds the message. A type "1" reply replaces the kept entry list. Register,
 * modify and delete replies are not read; UpdateLocalList mirrors those changes in the kept list,
 * and the window refills from Rows.
 */
#include "dialogs/lookups/AllergySession.h"

#include "core/codes/ResultCodes.h"
#include "dialogs/lookups/LookupTransport.h"
#include "platform/text/Text.h"
#include "results/rules/ReasonSessionText.h"
#include "ui/messages/MessageSink.h"

namespace dialogs {

namespace {

// Fields each entry row must have: content, date, registrant, key and permission, read in that
// order.
constexpr int kEntryFields = 5;
// The parameter sent with every register, modify and delete request.
constexpr char16_t kSaveParam[] = u"99999";
// The key and permission of an entry registered in the open window: the service gave it no key yet.
constexpr char16_t kNewKey[] = u"-100";
constexpr char16_t kNewPermission[] = u"I";

// "수정" for a modification, "삭제" for a deletion: the verb of the boxes.
std::u16string Verb(const std::string& type) {
  // Called only for "3" and "4"; any other type would read as a deletion.
  return type == "3" ? u"수정" : u"삭제";
}

unsigned Topmost(unsigned buttons) {
  // The message boxes stay above the allergy window.
  return buttons | ui::MB_TOPMOST;
}

}  // namespace

std::u16string UnsendableEntryNotice(std::u16string_view characters) {
  // The offending characters are named after the colon, and the second line asks for them to be
  // left out.
  return u"알러지/부작용 정보에 보낼 수 없는 문자가 있습니다: " + std::u16string(characters) +
         u"\n이 문자를 빼고 입력해 주십시오.";
}

namespace {}  // namespace

AllergySession::AllergySession(const std::string& juminNo, const std::string& adminCode,
                               const std::string& licenseNo, AllergyUi& ui, const plat::Clock& clock)
    : ConsentFlow(Kind::Allergy, ui), m_allergyUi(ui), m_clock(clock) {
  m_record.JuminNo = juminNo;
  m_record.AdminCode = adminCode;
  m_record.LicenseNo = licenseNo;
  // Param, Content and Sno start as "0" until a request or a selected entry overwrites them.
  m_record.Param = "0";
  m_record.Content = "0";
  m_record.Sno = "0";
  m_record.ConnType = ConnectionType();
}

void AllergySession::Identifiers(std::string& juminNo, std::string& adminCode, std::string& licenseNo) const {
  juminNo = m_record.JuminNo;
  adminCode = m_record.AdminCode;
  licenseNo = m_record.LicenseNo;
}

int AllergySession::Inquire() {
  // A non-zero consent code ends the look-up before any request is sent.
  if (const int code = CheckConsent(); code != 0)
    return code;
  // The list request carries the parameter left in m_status by consent.
  if (const int code = SendRequest("1", m_status.param); code != 0)
    return code;
  // The window opens only after a successful list request.
  m_allergyUi.ShowEntries();
  return 0;
}

int AllergySession::ValidateInput() {
  return RefuseInvalidRecord(m_record.Validate());
}

int AllergySession::SendRequest(const std::string& type, const std::u16string& param) {
  m_record.RequestType = type;
  m_record.Param = plat::Utf16ToCp949(param);
  // Validation covers the whole record after the type and parameter are set, so an invalid record
  // stops every request type.
  if (const int invalid = ValidateInput(); invalid != 0)
    return invalid;

  net::CDurItem item;
  if (const int code = SendLookupRequest(item, "R0100", m_record.MakeItemMsg(), core::rc::kAllergyUnsent);
      code != 0)
    return code;
  // Replies to saves, modifications and deletions are not read: success means only that the
  // request went through.
  if (type == "2" || type == "3" || type == "4")
    return 0;

  const core::CPacket& reply = item.m_reply;
  // An empty reply to the list request clears the kept entries, so the window shows none; for
  // other types nothing changes.
  if (reply.GetItemCount() == 0) {
    if (type == "1")
      m_pEntries.reset();
  } else if (reply.GetItemCount() == 1) {
    const core::CItemMsg& table = *reply.Items().GetHead();
    // Every announced row is taken as an entry: a table whose fields do not fill its counts (999 rows
    // announced, one field sent) is a broken reply, not 999 empty entries.
    if (!table.FieldsMatchCounts())
      return ShowLookupError(core::rc::kProtocolError);
    int read = 0;
    // Type "1" replaces the entries, and "5" and "6" update the consent status; other types read
    // nothing.
    if (type == "1")
      read = ReadEntries(table);
    else if (type == "5" || type == "6")
      read = ReadConsentRows(table, m_status);
    if (read != 0)
      return ShowLookupError(read);
  }
  return 0;
}

int AllergySession::ReadEntries(const core::CItemMsg& item) {
  // The new list is built aside and swapped in only when every row has its five fields, so a short
  // row keeps the previous entries.
  auto list = std::make_unique<core::CAllergySeftInfoList>();
  for (int r = 0; r < item.GetRowCount(); ++r) {
    const core::CDataMsg& row = item.GetRow(r);
    // Fields beyond the fifth are ignored.
    if (row.GetSize() < kEntryFields)
      return core::rc::kProtocolError;
    auto entry = std::make_unique<core::CAllergySeftInfo>();
    entry->m_strContent = plat::Cp949ToUtf16(row.GetAt(0));
    entry->m_strRegDate = plat::Cp949ToUtf16(row.GetAt(1));
    entry->m_strRegistrant = plat::Cp949ToUtf16(row.GetAt(2));
    entry->m_strSno = plat::Cp949ToUtf16(row.GetAt(3));
    entry->m_strAuthYn = plat::Cp949ToUtf16(row.GetAt(4));
    list->AddTail(std::move(entry));
  }
  m_pEntries = std::move(list);
  return 0;
}

std::vector<std::vector<std::u16string>> AllergySession::Rows() const {
  std::vector<std::vector<std::u16string>> rows;
  if (!m_pEntries)
    return rows;
  for (auto pos = m_pEntries->GetHeadPosition(); pos;) {
    const core::CAllergySeftInfo* e = m_pEntries->GetNext(pos);
    // Rows come out in list order, with fields in the window's column order.
    rows.push_back({e->m_strContent, e->m_strRegDate, e->m_strRegistrant, e->m_strSno, e->m_strAuthYn});
  }
  return rows;
}

void AllergySession::EditEntry(const std::string& type, int selectedRow) {
  const core::CAllergySeftInfo* selected =
      m_pEntries && selectedRow >= 0 ? m_pEntries->GetAt(m_pEntries->FindIndex(selectedRow)) : nullptr;
  // Modify and delete need a selected entry that the service lets this user change; registration
  // skips these checks.
  if (type == "3" || type == "4") {
    if (selected == nullptr) {
      ui::ShowMessageBox(Verb(type) + u"할 항목을 선택하십시오.", Topmost(ui::MB_OK));
      return;
    }
    const std::u16string& permission = selected->m_strAuthYn;
    // Only "Y" passes, and a deletion also needs OK in the confirmation box. The entry's key goes
    // into the record for the request.
    if (permission == u"Y") {
      if (type == "4" &&
          ui::ShowMessageBox(u"선택한 항목을 삭제 하시겠습니까?", Topmost(ui::MB_OKCANCEL)) != ui::IDOK)
        return;
      m_record.Sno = plat::Utf16ToCp949(selected->m_strSno);
    } else if (permission == u"N") {
      ui::ShowMessageBox(Verb(type) + u" 권한이 없습니다.", Topmost(ui::MB_OK));
      return;
    } else if (permission == kNewPermission) {
      ui::ShowMessageBox(u"새로 등록한 항목은 수정 또는 삭제할 수 없습니다.\n창을 닫고 다시 시도해 주십시오.",
                         Topmost(ui::MB_OK));
      return;
    } else {
      // Any other permission value ends the edit without a message.
      return;
    }
  }

  // A registration starts from an empty text and a modification from the selected entry's content.
  std::u16string text = type == "3" ? selected->m_strContent : std::u16string();
  // A deletion is sent without a window; registration and modification go through the edit window,
  // which does its own saving.
  const int result = type == "4" ? DeleteEntry() : m_allergyUi.EditEntry(type, text);
  // A non-zero result (refused, failed or cancelled) leaves the kept list as it was.
  if (result != 0)
    return;
  UpdateLocalList(type, selectedRow, text);
}

int AllergySession::SaveEntry(const std::string& type, const std::u16string& text) {
  // The entry travels as CP949: a character without a CP949 form (an emoji) would reach the service as
  // '?'. Such a text is refused, with the characters named, and the edit window stays open.
  if (const std::u16string unsendable = results::WithoutCp949Form(text); !unsendable.empty()) {
    ui::ShowMessageBox(UnsendableEntryNotice(unsendable), Topmost(ui::MB_OK));
    return kTextRefused;
  }
  // SendRequest sets the same request type again; Content must be set here, because SendRequest
  // does not touch it.
  m_record.RequestType = type;
  m_record.Content = plat::Utf16ToCp949(text);
  return SendRequest(type, kSaveParam);
}

int AllergySession::DeleteEntry() {
  // A deletion sends "0" as content; EditEntry has already put the entry's key into the record.
  return SaveEntry("4", u"0");
}

void AllergySession::UpdateLocalList(const std::string& type, int selectedRow, const std::u16string& text) {
  // A registration goes to the head of the list, or into a new list when none is kept.
  if (type == "2") {
    if (!m_pEntries)
      m_pEntries = std::make_unique<core::CAllergySeftInfoList>();
    const plat::LocalTime today = m_clock.Now();
    auto entry = std::make_unique<core::CAllergySeftInfo>();
    entry->m_strContent = text;
    entry->m_strRegDate =
        plat::Utf8ToUtf16(plat::FormatC("%04d.%02d.%02d", today.year, today.month, today.day));
    // The registrant column of a new row shows the institution code.
    entry->m_strRegistrant = plat::Cp949ToUtf16(m_record.AdminCode);
    entry->m_strSno = kNewKey;
    entry->m_strAuthYn = kNewPermission;
    m_pEntries->AddHead(std::move(entry));
    return;
  }
  if (!m_pEntries)
    return;
  // Modify and delete rebuild the list from copies. The selected row is skipped for "4" or gets
  // the new text for "3"; every other row is copied unchanged.
  auto rebuilt = std::make_unique<core::CAllergySeftInfoList>();
  int index = 0;
  // index counts rows of the old list, so it lines up with the window's selected row.
  for (auto pos = m_pEntries->GetHeadPosition(); pos; ++index) {
    const core::CAllergySeftInfo* e = m_pEntries->GetNext(pos);
    if (index == selectedRow && type == "4")
      continue;
    auto copy = std::make_unique<core::CAllergySeftInfo>();
    copy->m_strContent = index == selectedRow && type == "3" ? text : e->m_strContent;
    copy->m_strRegDate = e->m_strRegDate;
    copy->m_strRegistrant = e->m_strRegistrant;
    copy->m_strSno = e->m_strSno;
    copy->m_strAuthYn = e->m_strAuthYn;
    rebuilt->AddTail(std::move(copy));
  }
  m_pEntries = std::move(rebuilt);
}

}  // namespace dialogs
