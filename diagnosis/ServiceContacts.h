#pragma once
// The service's own addresses as this program knows them: the two server hosts the settings are
// compared with, and the pages and the telephone line of the support tabs. Every value here is a
// placeholder of this build, to be replaced by the operator's real ones.

namespace diag {

// Host names of the check server and of the reference-DB sync server.
inline constexpr char16_t DUR_SERVER_HOST[] = u"dur.velmora.example";
inline constexpr char16_t SYNC_SERVER_HOST[] = u"sync.velmora.example";
// The ports the two servers listen on, compared as text.
inline constexpr char16_t DUR_SERVER_PORT[] = u"9201";
inline constexpr char16_t SYNC_SERVER_PORT[] = u"9203";

// The remote-support request page of the outside support vendor, and the drug-information site.
inline constexpr char REMOTE_SUPPORT_URL[] = "https://remote.helpdesk.example/quva/";
inline constexpr char VUSK_SITE_URL[] = "http://vusk.example";
// The support telephone line.
inline constexpr char16_t SUPPORT_PHONE[] = u"1600-0000";

}  // namespace diag
