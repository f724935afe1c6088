/*
 * Converts the narrow CP949 fields of a finding to numbers or wide text each time they are read.
 */
#include "core/records/VioInfo.h"

#include "platform/text/Text.h"

namespace core {

int CVioInfo::MedicineSerialNo() const {
  return plat::ParseLeadingInt(m_strMdsSnoTp);
}

std::u16string CVioInfo::PregnantContradGradeW() const {
  return plat::Cp949ToUtf16(m_strPregnantContradGrade);
}

std::u16string CVioInfo::CounterpartW(Counterpart which) const {
  // An index outside the 17 counterparts yields empty text instead of reading past the array.
  if (which < 0 || which >= kCounterpartCount)
    return {};
  return plat::Cp949ToUtf16(m_counterpart[which]);
}

}  // namespace core
