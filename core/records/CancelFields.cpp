/*
 * Turns a cancellation's eight texts into a one-row item in member order.
 */
#include "core/records/CancelFields.h"

namespace core {

std::unique_ptr<CItemMsg> CancelFields::ToItem() const {
  return OneRowItem(
      {&prscMake, &patJuminNo, &prscDate, &yKiHo, &mprscGrantNo, &reasonCd, &reasonText, &MakerCode});
}

}  // namespace core
