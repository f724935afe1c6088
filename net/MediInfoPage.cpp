/*
 * Builds a drug's information page address from a base address and a drug code, or returns an
 * empty string when the base is not an https address with a host part.
 */
#include "net/MediInfoPage.h"

#include "net/PortalPage.h"

namespace net {

namespace {

constexpr std::string_view kScheme = "https://";
constexpr char kPagePath[] = "/st/StfMedsearch/rrMedSearchView.do?div=DUR&mgds_cd=";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i])
      return false;
  }
  return true;
}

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
