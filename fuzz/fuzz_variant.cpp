// Variant conversion on any values: every scalar built from the fuzzer's bytes (numbers of every
// width, texts as UTF-16, dates, byte arrays) converts to every type without undefined behaviour, a
// date that converts is one automation callers can hold, and a 64-bit integer that converts to text
// reads back as itself.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "automation/Variant.h"
#include "platform/text/Text.h"

using namespace automation;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9)
    return 0;
  double number = 0;
  std::memcpy(&number, data + 1, sizeof number);
  float single = 0;
  std::memcpy(&single, data + 1, sizeof single);
  int32_t integer = 0;
  std::memcpy(&integer, data + 1, sizeof integer);
  int64_t wide = 0;
  std::memcpy(&wide, data + 1, sizeof wide);
  std::u16string text((size - 9) / 2, u'\0');
  std::memcpy(text.data(), data + 9, text.size() * sizeof(char16_t));  // the bytes need not be aligned
  const Variant values[] = {
      Variant(number),
      Variant(single),
      Variant(integer),
      Variant(static_cast<int16_t>(integer)),
      Variant(Date{number}),
      Variant(Currency{static_cast<int64_t>(integer) * 7919}),
      Variant(text),
      Variant(plat::Utf8ToUtf16(plat::Utf16ToUtf8(text))),
      Variant(plat::Cp949ToUtf16(plat::Utf16ToCp949(text))),
      Variant(data[0] % 2 == 0),
      Variant(wide),
      Variant(std::vector<uint8_t>(data + 9, data + size)),
  };
  const VarType types[] = {VarType::Empty, VarType::I2,   VarType::I4,       VarType::I8,
                           VarType::R4,    VarType::R8,   VarType::Currency, VarType::Date,
                           VarType::BStr,  VarType::Bool, VarType::Bytes,    VarType::Variant};
  for (const Variant& value : values) {
    for (VarType to : types) {
      Variant out;
      const bool converted = Succeeded(value.ChangeType(to, out));
      if (converted && to == VarType::Date && value.type() != VarType::Date &&
          !IsAutomationDate(out.DateValue().days))
        std::abort();
      Variant back;
      if (converted && value.type() == VarType::I8 && to == VarType::BStr &&
          (Failed(out.ChangeType(VarType::I8, back)) || !(back == value)))
        std::abort();
    }
  }
  return 0;
}
