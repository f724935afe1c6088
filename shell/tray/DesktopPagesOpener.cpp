/*
 * Opens portal pages and help files through one opener function, which the constructor can take
 * and which defaults to the desktop's shell open. Only a portal page that fails is logged and
 * reported to the user.
 */
#include "shell/tray/DesktopPagesOpener.h"

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "net/pages/PortalPage.h"
#include "platform/processes/ShellOpen.h"
#include "platform/text/Text.h"
#include "ui/messages/MessageSink.h"

namespace shell {

CDesktopPages::CDesktopPages(Opener opener) : m_opener(std::move(opener)) {
  // Calling an empty std::function throws, so the default opener is put in its place.
  if (!m_opener)
    m_opener = [](const std::string& target) {
      return plat::ShellOpen(target);
    };
}

bool CDesktopPages::OpenPortalPage(const std::string& menuId) {
  const std::string base = plat::Utf16ToUtf8(core::g_cfgDur.Get()->m_strPortalUrl);
  const std::string address = net::PortalPageAddress(base, menuId);
  if (address.empty() || !m_opener(address)) {
    core::g_durLogger.Log("OpenPortalPage failed: " + menuId, nullptr, core::LOG_ERROR);
    ui::Messages().ShowCommonMessage(u"서비스를 준비중 입니다.");
    return false;
  }
  return true;
}

bool CDesktopPages::OpenHelpTopic(const std::string& topicPath) {
  // A rejected help target returns false with no log or message, and the caller decides what to
  // report.
  if (!plat::IsShellOpenTarget(topicPath))
    return false;
  return m_opener(topicPath);
}

}  // namespace shell
