#pragma once
// The header properties of the prescription that the client tests and the check benchmark put before
// adding their two drugs: a prescribing institution's outpatient prescription that a check accepts.
#include <utility>

namespace tvxtest {

inline constexpr std::pair<const char16_t*, const char16_t*> kSampleHeader[] = {
    {u"AdminType", u"M"},
    {u"JuminNo", u"8005121234567"},
    {u"PatNm", u"홍길동"},
    {u"InsurerType", u"04"},
    {u"MprscIssueAdmin", u"11111111"},
    {u"MprscGrantNo", u"2026121200001"},
    {u"PrscAdminName", u"가나의원"},
    {u"DrLicNo", u"12345"},
    {u"PrscName", u"이의사"},
    {u"PrscYN", u"M"},
    {u"PrscClCode", u"01"},
    {u"PrscPresDt", u"20261212"},
    {u"AppIssueAdmin", u"12345678"}};

}  // namespace tvxtest
