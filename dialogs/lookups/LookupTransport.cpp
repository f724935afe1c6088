/*
 * Sends a look-up request and reports its failures. Every failure shown to the user passes through
 * ShowLookupError, which shows and returns the code that SetLastErrorMsg reports.
 */
#include "dialogs/lookups/LookupTransport.h"

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "core/settings/ServiceEndpoint.h"
#include "net/errors/ErrorCodeTable.h"
#include "net/transport/DurItemDump.h"
#include "net/transport/UnsentMode.h"
#include "platform/text/Text.h"
#include "ui/messages/MessageSink.h"

namespace dialogs {

int ShowLookupError(int code) {
  // The code shown and returned is SetLastErrorMsg's answer, which may differ from the one given.
  const int reported = net::SetLastErrorMsg(code);
  ui::ShowCommonMessage(
      plat::Utf8ToUtf16(plat::FormatC("오류코드:%d, %s", reported, net::g_lastErrorMsg.c_str())));
  return reported;
}

int RefuseInvalidRecord(int invalid) {
  if (invalid == 0)
    return 0;
  const int code = net::SetLastErrorMsg(invalid);
  core::g_durLogger.Log(plat::FormatC("***** CheckAllergySeft() - 1 : %d", code), nullptr, core::LOG_DEBUG);
  return ShowLookupError(code);
}

int SendLookupRequest(net::CDurItem& item, const char* msgCode, std::unique_ptr<core::CItemMsg> row,
                      int unsentCode) {
  item.m_strMsgCode = msgCode;
  item.m_bCrypt = core::g_cfgDur->IsCrypt();
  // The row is moved into the request, so the caller's pointer is empty afterwards.
  item.m_request.AddItem(std::move(row));
  if (core::g_cfgDur->m_bDebug)
    net::DumpRequest(item);
  // The unsent-mode return comes after the debug dump, so the request is still logged.
  if (net::g_bUnsentMode)
    return net::SetLastErrorMsg(unsentCode);
  // A nonzero code from Send is shown; zero means the reply is in item.
  if (const int code = item.Send(core::CurrentServiceEndpoint()); code != 0)
    return ShowLookupError(code);
  return 0;
}

}  // namespace dialogs
