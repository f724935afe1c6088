#pragma once
// The header properties of the prescription that the client tests and the check benchmark put before
// adding their two drugs: a prescribing institution's outpatient prescription that a check accepts.
// FillSamplePrescription puts them and the two drugs through a client's calls.
#include <cstdint>
#include <utility>

#include "automation/AutomationObject.h"
#include "automation/client/NamedCalls.h"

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

// The sample prescription of the default program folder: its two drugs make a pair of its reference
// rules. A test may give it another grant number, or only its first `drugs` drugs.
inline void FillSamplePrescription(automation::AutomationObject& prescription,
                                   const char16_t* grantNo = nullptr, int drugs = 2) {
  for (const auto& [name, text] : kSampleHeader)
    quvadur::PutProperty(prescription, name, automation::Variant(text));
  if (grantNo)
    quvadur::PutProperty(prescription, u"MprscGrantNo", automation::Variant(grantNo));
  const std::pair<const char16_t*, const char16_t*> medicines[] = {{u"641900010", u"111001ATB"},
                                                                   {u"642100020", u"222001ATB"}};
  for (int i = 0; i < drugs && i < 2; ++i)
    quvadur::CallMember(prescription, u"AddMedicine",
                        {int32_t{3}, medicines[i].first, u"약", medicines[i].second, u"성분", 1.0f, 3.0f,
                         int32_t{3}, u"A", u"1", u""});
}

}  // namespace tvxtest
