/*
 * Runs one infectious-disease look-up. It checks the typed input, builds one request item from the
 * three texts converted to CP949, sends it as message N1500 to the current service endpoint and
 * turns the reply table into numbered result lines. Every step reports only through the
 * DiseaseResultBox given at construction. Each failure after the input checks goes through Fail,
 * which ends with the same closing line that End writes for a run without results.
 */
#include "dialogs/lookups/ParticularDiseaseLookup.h"

#include "check/records/CheckRequest.h"
#include "check/records/ServiceRequests.h"
#include "core/codes/ResultCodes.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceEndpoint.h"
#include "dialogs/lookups/LookupInput.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/transport/DurItem.h"
#include "platform/text/Text.h"

namespace dialogs {

namespace {

constexpr char16_t kEnd[] = u"감염병 조회를 종료합니다.\r\n";

}  // namespace

void ParticularDiseaseLookup::End() {
  m_box.Append(kEnd);
}

int ParticularDiseaseLookup::Fail(const char* step, int code, const std::string& text) {
  m_box.Append(plat::Utf8ToUtf16("***** ParticularDiseaseCheck() " + std::string(step) +
                                 std::to_string(code) + "\r\n"));
  // The code alone says nothing to the user: its text follows.
  m_box.Append(plat::Utf8ToUtf16(plat::FormatC("오류코드:%d, %s\r\n", code, text.c_str())));
  End();
  return code;
}

int ParticularDiseaseLookup::Check(std::u16string institution, std::u16string resident,
                                   std::u16string licence) {
  // The checks come before Clear and before the licence is kept, so a refused request leaves both
  // the box and KeptLicence as they were.
  if (!CheckLookupInput(institution, resident, licence, kDiseaseInputTexts))
    return kInputRefused;

  m_box.Clear();
  // The licence is kept as soon as the input passes, even if validation or sending fails
  // afterwards.
  m_strKeptLicence = PadLicence(licence);
  m_box.Append(u"감염병 조회를 요청중입니다.....\r\n");

  check::C특정질병 disease;
  disease.JuminNo = plat::Utf16ToCp949(resident);
  disease.AdminCode = plat::Utf16ToCp949(institution);
  disease.LicenseNo = plat::Utf16ToCp949(licence);
  disease.Code = "0";
  if (const int invalid = disease.Validate(); invalid != 0) {
    // The code written and returned is the one SetLastErrorMsg gives back, not the raw validation
    // result.
    const int code = net::SetLastErrorMsg(invalid);
    return Fail("- Validation: ", code, net::g_lastErrorMsg);
  }

  net::CDurItem item;
  item.m_strMsgCode = "N1500";
  item.m_bCrypt = core::g_cfgDur->IsCrypt();
  item.m_request.AddItem(disease.ToItem());
  if (const int sent = item.Send(core::CurrentServiceEndpoint()); sent != 0) {
    const int code = net::SetLastErrorMsg(sent);
    return Fail("Send : ", code, net::g_lastErrorMsg);
  }

  check::C점검요청 request;
  // Only a reply with findings is read; any other reply status leaves request.results empty, which
  // leads to the "no results" lines below.
  if (item.m_nReplyStatus == net::kReplyWithFindings) {
    // Written, not recorded as the last error.
    if (item.m_reply.GetItemCount() != 1)
      return Fail("RecvCheck : ", core::rc::kItemCount, net::GetErrorText(core::rc::kItemCount));
    // Rows of another width are no findings of this service: a protocol error, not an empty answer.
    const core::CItemMsg& table = *item.m_reply.Items().GetHead();
    if (table.IsMalformed() ||
        (table.GetRowCount() > 0 && table.GetColumnCount() != check::C점검결과::kWireFieldCount)) {
      const int code = net::SetLastErrorMsg(core::rc::kProtocolError);
      return Fail("RecvCheck : ", code, net::g_lastErrorMsg);
    }
    request.results.FromItem(table);
  }

  const check::CVioList& results = request.results.list;
  if (results.GetCount() == 0) {
    m_box.Append(u"감염병 조회 결과가 없습니다.\r\n");
    End();
    return 0;
  }
  m_box.Append(u"감염병 조회 완료.\r\n");
  m_box.Append(u"감염병 조회 결과 *****************************\r\n");
  int n = 1;
  // n counts results from 1, and each result writes two numbered lines: the second result, for
  // example, gives "[2-1] 조회결과 : …" and "[2-2] 조회내용 :".
  for (auto pos = results.GetHeadPosition(); pos; ++n) {
    const check::C점검결과* result = results.GetNext(pos);
    // The result texts arrive in CP949 and are converted before they reach the box.
    m_box.Append(plat::Utf8ToUtf16(plat::FormatC("[%d-1] 조회결과 : ", n)) +
                 plat::Cp949ToUtf16(result->check.EXM_RST_TXT) + u"\r\n");
    m_box.Append(plat::Utf8ToUtf16(plat::FormatC("[%d-2] 조회내용 : \r\n", n)));
    m_box.Append(plat::Cp949ToUtf16(result->check.SEFT_INFM));
    m_box.Append(u"\r\n");
    m_box.Append(u"--------------------------------------\r\n");
  }
  // A run with results closes with this starred line rather than with End's line.
  m_box.Append(u"감염병 조회를 종료합니다. ***************\r\n");
  return 0;
}

}  // namespace dialogs
