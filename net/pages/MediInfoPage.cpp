/*
 * Builds a drug's page address from a site base and a drug code. A base that is not https, is only
 * the scheme, or holds blanks, quotes, angle brackets, a backslash, '?' or '#' yields "".
 */
#include "net/pages/MediInfoPage.h"

#include "net/pages/PortalPage.h"

namespace net {

namespace {

constexpr std::string_view kScheme = "https://";
constexpr char kPagePath[] = "/st/StfMedsearch/rrMedSearchView.do?div=DUR&mgds_cd=";

}  // namespace

std::string MediInfoPageAddress(std::string_view base, std::string_view drugCode) {
  if (!StartsWithNoCase(base, kScheme) || base.size() == kScheme.size() ||
      base.find_first_of(" \t\r\n\"'<>\\?#") != std::string_view::npos)
    return {};
  while (!base.empty() && base.back() == '/')
    base.remove_suffix(1);
  if (base.size() <= kScheme.size())
    return {};
  return std::string(base) + kPagePath + PercentEncode(drugCode);
}

}  // namespace net
