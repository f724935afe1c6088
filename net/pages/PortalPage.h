#pragma once
// The address of a page of the service portal, as the shell opens it in the web browser for a menu id:
// the portal's base address, then "index.jsp?ProjectType=Q&SSOServiceType=C&LinkMenuId=" with the menu
// id percent-encoded, so that no id can add query keys or leave the page. Only http and https portals
// are opened.
#include <string>
#include <string_view>

namespace net {

// Whether `text` begins with `lowerPrefix`, ASCII letters of `text` compared without case (the
// prefix is given in lower case, as a URL scheme is).
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix);

// Every byte except the unreserved ASCII letters, digits and "-._~" as "%XX" (upper-case hex).
std::string PercentEncode(std::string_view text);

// The page's address, or "" when `base` is not an http:// or https:// address. A base without a
// trailing '/' gets one.
std::string PortalPageAddress(std::string_view base, std::string_view menuId);

}  // namespace net
