#pragma once
// The eight fields of a cancellation of a prescription ("N0500"), in wire order, as they travel (CP949
// bytes): what the billing program's cancellation sends, and what the unsent store keeps of one that is
// owed to the service (core/store/OwedWords.h).
#include <memory>
#include <string>

#include "core/records/ItemMsg.h"

namespace core {

struct CancelFields {
  virtual ~CancelFields() = default;

  std::unique_ptr<CItemMsg> ToItem() const;  // one row of the eight texts in member order

  std::string prscMake;  // "M" prescribing side, "P" dispensing side
  std::string patJuminNo;
  std::string prscDate;
  std::string yKiHo;  // institution code
  std::string mprscGrantNo;
  std::string reasonCd;
  std::string reasonText;
  std::string MakerCode;  // dispensing institution code
};

}  // namespace core
