#pragma once
// Wire values of the bridge as tests write them.
#include <string>

#include "wine/wire/BridgeWire.h"

namespace tvxtest {

inline bridge::Value WireValue(bridge::Type type, int64_t integer = 0, double real = 0,
                               std::u16string text = {}) {
  bridge::Value v;
  v.type = type;
  v.integer = integer;
  v.real = real;
  v.text = std::move(text);
  return v;
}

inline bridge::Value WireText(std::u16string text) {
  return WireValue(bridge::Type::BStr, 0, 0, std::move(text));
}

}  // namespace tvxtest
