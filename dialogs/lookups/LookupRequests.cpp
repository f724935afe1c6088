/*
 * Implements the two look-up records. Their identifier rules are shared, and their rows are built
 * by handing core::OneRowItem field pointers in wire order.
 */
#include "dialogs/lookups/LookupRequests.h"

#include <initializer_list>

#include "core/codes/ResultCodes.h"
#include "core/records/Convert.h"
#include "core/settings/DurCfg.h"
#include "platform/text/Text.h"

namespace dialogs {

namespace {

bool IsDigitsOfLength(const std::string& field, size_t length) {
  // The length is counted after CP949 decoding, so a two-byte character counts once.
  const std::u16string wide = plat::Cp949ToUtf16(field);
  return wide.size() == length && core::IsAllDigits(wide);
}

int ValidateIdentifiers(const std::string& juminNo, const std::string& adminCode,
                        const std::string& licenseNo) {
  // The first failing identifier decides the code: the resident number, then the institution code,
  // then the licence.
  if (!IsDigitsOfLength(juminNo, 13))
    return core::rc::kBadResidentNo;
  if (!IsDigitsOfLength(adminCode, 8))
    return core::rc::kBadAdminCode;
  const size_t licence = plat::Cp949ToUtf16(licenseNo).size();
  // Unlike the other two identifiers, the licence is not tested for digits.
  if (licence == 0 || licence > 6)
    return core::rc::kBadLicenseNo;
  return 0;
}

bool IsOneOf(const std::string& type, std::initializer_list<const char*> types) {
  for (const char* t : types) {
    if (type == t)
      return true;
  }
  return false;
}

}  // namespace

int C투약이력::Validate() const {
  return ValidateIdentifiers(JuminNo, AdminCode, LicenseNo);
}

std::unique_ptr<core::CItemMsg> C투약이력::MakeItemMsg() const {
  return core::OneRowItem({&JuminNo, &AdminCode, &LicenseNo, &RequestType, &Param, &ConnType});
}

int C알러지::Validate() const {
  if (const int code = ValidateIdentifiers(JuminNo, AdminCode, LicenseNo); code != 0)
    return code;
  // Only a registration needs entry text; the other types may leave Content empty.
  if (RequestType == "2" && Content.empty())
    return core::rc::kNoAllergyRecord;
  return 0;
}

std::unique_ptr<core::CItemMsg> C알러지::MakeItemMsg() const {
  // Static, so the "0" a field pointer may refer to outlives this call.
  static const std::string zero = "0";
  // Example: RequestType "3" sends Param, Content and Sno; "1" sends Param with "0" for the other
  // two; "5" sends "0" for all three.
  const std::string* param = IsOneOf(RequestType, {"1", "2", "3", "4"}) ? &Param : &zero;
  const std::string* content = IsOneOf(RequestType, {"2", "3"}) ? &Content : &zero;
  const std::string* sno = IsOneOf(RequestType, {"3", "4"}) ? &Sno : &zero;
  return core::OneRowItem({&JuminNo, &AdminCode, &LicenseNo, &RequestType, param, content, sno, &ConnType});
}

std::string ConnectionType() {
  // The setting is read on each call, so a change affects only records filled afterwards.
  return core::g_cfgDur->m_bBroker ? "B" : "C";
}

}  // namespace dialogs
