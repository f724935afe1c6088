/*
 * URL helpers shared by the page builders: an ASCII case-insensitive prefix test, a
 * percent-encoder that keeps only unreserved characters, and the portal page address built from a
 * checked base and an encoded menu id.
 */
#include "net/pages/PortalPage.h"

namespace net {

bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size())
    return false;
  for (size_t i = 0; i < lowerPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerPrefix[i])
      return false;
  }
  return true;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // The unsigned view keeps bytes above 0x7F, such as UTF-8 bytes, from being negative, so the
    // shifts below index kHex within 0..15: byte 0xEC becomes "%EC".
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

std::string PortalPageAddress(std::string_view base, std::string_view menuId) {
  const bool web = StartsWithNoCase(base, "http://") || StartsWithNoCase(base, "https://");
  if (!web || base.find_first_of(" \t\r\n\"'<>\\") != std::string_view::npos)
    return {};
  std::string address(base);
  // The scheme check has already ensured base is non-empty, so back() is valid here.
  if (address.back() != '/')
    address += '/';
  return address + "index.jsp?ProjectType=Q&SSOServiceType=C&LinkMenuId=" + PercentEncode(menuId);
}

}  // namespace net
