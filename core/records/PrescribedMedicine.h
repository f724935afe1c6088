#pragma once
// One medicine as the claim software enters it through AddMedicine, in the order of that method's
// parameters. The prescription object keeps these in its list; the request builders read them and trim
// the five code and name texts in place (so the prescription keeps the trimmed values afterwards).
#include <cstdint>
#include <string>

#include "core/records/DurPtrList.h"

namespace core {

class C처방약품 {
 public:
  C처방약품() = default;
  virtual ~C처방약품() = default;

  std::int32_t PrscType = 0;      // tagPrscType value
  std::u16string medcCD;          // drug code
  std::u16string medcNM;          // drug name
  std::u16string GnlNMCD;         // ingredient code
  std::u16string gnlNM;           // ingredient name
  float ddMqtyFreq = 0.0f;        // dose per administration
  float ddExecFreq = 0.0f;        // administrations per day
  std::int32_t mdcnExecFreq = 0;  // days
  std::u16string insudmdtype;     // claim type
  std::u16string ioHsp;           // in/out-hospital code
  std::u16string prscUsg;         // usage text
};

// The prescription object's medicines, in the order they were added; owns them.
class C처방약품목록 : public CDurPtrList<C처방약품> {};

}  // namespace core
