/*
 * Forwards the notice fetch, with its clock, to TransmitAlimi, and reads the notice archive to
 * hand back its last entry, the newest.
 */
#include "shell/background/NoticeFetch.h"

#include "net/notices/AlimiHist.h"
#include "net/notices/TransmitAlimi.h"

namespace shell {

int CNoticeFetch::TransmitAlimi(net::NoticeOwner& owner) {
  return net::TransmitAlimi(owner, m_clock);
}

bool CNoticeFetch::LoadArchive(net::CAlimiList& list, std::u16string& title, std::u16string& content) {
  // Returns false when the archive fails to load or is empty, leaving title and content unchanged.
  if (net::LoadAlimiHist(net::AlimiHistPath(), list) != 0 || list.IsEmpty())
    return false;
  const net::CAlimiData& newest = *list.GetTail();
  title = newest.m_strTitle;
  content = newest.m_strContent;
  return true;
}

}  // namespace shell
