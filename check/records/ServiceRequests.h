#pragma once
// The small request records of the service requests, each sent as one table of one row: the
// cancellation of a prescription ("N0500"), a help text ("N0900"), a grant-number change ("N1200"),
// the claim software's version report ("N1600") and the infectious-disease look-up ("N1500"). They are
// built on the caller's stack; the table a to-item operation returns belongs to the caller until it is
// added to a packet. Every text is narrow wire text (CP949 bytes).
#include <memory>
#include <string>

#include "core/records/CancelFields.h"
#include "core/records/ItemMsg.h"

namespace check {

// The cancellation of a prescription: the eight fields of core::CancelFields.
class C취소요청 : public core::CancelFields {
 public:
  // The first failing rule's code, or 0: the kind (13019), resident number (13000), prescription
  // date (13022), institution code (13001), for "P" the dispensing institution code (13037), grant
  // number (13002), reason code (13013), reason text length (13014) and reason text content (13064).
  // Lengths are bytes. A grant number, reason text or dispensing institution code holding a byte of the
  // message body's separators fails with its field's code.
  int Validate() const;
};

class C도움말요청 {
 public:
  virtual ~C도움말요청() = default;
  std::unique_ptr<core::CItemMsg> ToItem() const;  // one row of one field

  std::string code;  // the code asked about
};

class C교부번호변경요청 {
 public:
  virtual ~C교부번호변경요청() = default;
  std::unique_ptr<core::CItemMsg> ToItem() const;  // one row of the five texts in member order

  std::string patJuminNo;
  std::string prscData;
  std::string prscIssueAdmin;
  std::string mprscGrantNo;
  std::string MprscGrantNoUpdate;  // the new grant number
};

class C버전정보 {
 public:
  virtual ~C버전정보() = default;
  std::unique_ptr<core::CItemMsg> ToItem() const;  // one row of the six texts in member order

  std::string yKiHo;        // institution code
  std::string VersionDate;  // the program's version date
  std::string SimVersion;   // the claim software's version
  std::string Seq;          // the claim software's stored sequence value
  std::string Flag1;        // sent as "0"
  std::string Flag2;        // sent as "0"
};

class C특정질병 {
 public:
  virtual ~C특정질병() = default;

  // 13000 for a resident number that is not 13 digits, 13001 for an institution code that is not 8
  // digits, else 0.
  int Validate() const;
  std::unique_ptr<core::CItemMsg> ToItem() const;  // one row of the four texts in member order

  std::string JuminNo;
  std::string AdminCode;  // issuing institution code
  std::string LicenseNo;
  std::string Code;
};

}  // namespace check
