#pragma once
// The program's notice service: the fetch of the newest notice from the service ("N1300") for the
// main frame's notice timer and the automation method RequestAlimi, and the reading of the notice
// archive "Alimi.Hist" that the start-up uses to show the last notice again.
#include "platform/time/Clock.h"
#include "shell/frame/FrameParts.h"

namespace shell {

class CNoticeFetch : public NoticeService {
 public:
  // `clock` gives today's date that a notice's age is judged by (not owned).
  explicit CNoticeFetch(const plat::Clock& clock) : m_clock(clock) {}

  int TransmitAlimi(net::NoticeOwner& owner) override;
  bool LoadArchive(net::CAlimiList& list, std::u16string& title, std::u16string& content) override;

 private:
  const plat::Clock& m_clock;
};

}  // namespace shell
