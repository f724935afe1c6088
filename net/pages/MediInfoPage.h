#pragma once
// The address of a drug's page on the drug-information site: the site's base address, then
// "/st/StfMedsearch/rrMedSearchView.do?div=DUR&mgds_cd=" with the drug code percent-encoded, so that no
// code can add query keys or leave the page, whoever asks for it. Only an https base is used.
#include <string>
#include <string_view>

namespace net {

// The page's address, or "" when `base` is not an https:// address. A trailing '/' of the base is
// dropped, since the path brings its own. `drugCode` is UTF-8.
std::string MediInfoPageAddress(std::string_view base, std::string_view drugCode);

}  // namespace net
