#pragma once
// The request records of the patient look-ups, each sent as one table of one row: the medication
// history ("N1400", C투약이력, also the row of an SMS code request) and the allergy and side-effect
// entries ("R0100", C알러지). Every text is narrow wire text (CP949 bytes); the owner fills the
// fields, validates and sends. The table a MakeItemMsg returns belongs to the caller.
#include <memory>
#include <string>

#include "core/records/ItemMsg.h"

namespace dialogs {

class C투약이력 {
 public:
  virtual ~C투약이력() = default;

  // The first failing rule's code, or 0: a resident number that is not 13 digits (13000), an
  // institution code that is not 8 digits (13001), a licence number that is empty or longer than 6
  // characters (13003). Lengths count the characters of the wide form.
  int Validate() const;
  // One row of the six fields in member order, unchanged.
  std::unique_ptr<core::CItemMsg> MakeItemMsg() const;

  std::string JuminNo;
  std::string AdminCode;    // institution code
  std::string LicenseNo;    // the prescriber's licence number
  std::string RequestType;  // "2" look-up, "3" emergency, "5" consent, "6" temporary certification, "7" SMS
  std::string Param;        // the consent parameter or the SMS code; empty for an emergency look-up
  std::string ConnType;     // "B" through the broker, else "C"
};

class C알러지 {
 public:
  virtual ~C알러지() = default;

  // As C투약이력's, then a registration ("2") without entry text: 13056.
  int Validate() const;
  // One row of the eight fields in member order: the parameter only for types "1" to "4", the entry
  // text only for "2" and "3", the entry key only for "3" and "4"; "0" in their place otherwise.
  std::unique_ptr<core::CItemMsg> MakeItemMsg() const;

  std::string JuminNo;
  std::string AdminCode;
  std::string LicenseNo;
  std::string RequestType;  // "1" list, "2" register, "3" modify, "4" delete, "5" consent, "6" certification
  std::string Param;
  std::string Content;  // the entry text
  std::string Sno;      // the entry key
  std::string ConnType;
};

// "B" when the look-ups go through the broker, else "C".
std::string ConnectionType();

}  // namespace dialogs
