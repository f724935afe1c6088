#pragma once
// The service portal's pages and the help topics, opened with the desktop's opener: a portal page is
// [Server] PortalURL + "index.jsp?ProjectType=Q&SSOServiceType=C&LinkMenuId=" + the percent-encoded
// menu id, opened only for an http or https base; a help topic is an existing file. A page that cannot
// be opened shows "서비스를 준비중 입니다.".
#include <functional>
#include <string>

#include "shell/frame/FrameParts.h"

namespace shell {

class CDesktopPages : public DesktopPages {
 public:
  // Starts the opener with one target; false when it could not be started. Default: plat::ShellOpen.
  using Opener = std::function<bool(const std::string& target)>;
  explicit CDesktopPages(Opener opener = {});

  bool OpenPortalPage(const std::string& menuId) override;
  bool OpenHelpTopic(const std::string& topicPath) override;

 private:
  Opener m_opener;
};

}  // namespace shell
