#pragma once
// The inpatient daily check ("N0130"): its ten-field header (C점검일반2) and the request that carries
// the header and the prescription's medicine lines (C점검요청2). Narrow wire text (CP949 bytes).
#include <memory>
#include <string>

#include "core/records/DataMsg.h"
#include "core/records/ItemMsg.h"
#include "core/records/MedicineRecords.h"
#include "core/records/PrescriptionSource.h"

namespace core {

class C점검일반2 {
 public:
  virtual ~C점검일반2() = default;

  // Fills the ten texts from the prescription. Returns 0.
  int FromPrescription(const PrescriptionSource& prescription);
  // Appends the ten texts in the order of the members.
  void ToRow(CStringArrayA& row) const;

  std::string AdminType;
  std::string JuminNo;
  std::string PrscPresDt;
  std::string MprscIssueAdmin;
  std::string MprscGrantNo;
  std::string MakerDate;
  std::string MakerIssueAdmin;
  std::string OrgPrscPresDt;
  std::string OrgMprscGrantNo;
  std::string OrgMrgNo;
};

class C점검요청2 {
 public:
  virtual ~C점검요청2() = default;

  // Fills the header and replaces the medicine lines by the prescription's medicines, numbered "1",
  // "2", ... Walks the prescription's own cursor, which ends past the last medicine with no current
  // medicine. Returns 0.
  int FromPrescription(PrescriptionSource& prescription);

  // Table 1 of the request: one row of the ten header texts.
  std::unique_ptr<CItemMsg> HeaderToItem() const;
  // Table 2: one 12-field row per medicine line in list order; no rows without medicines.
  std::unique_ptr<CItemMsg> MedicinesToItem();

  C점검일반2 header;
  C점검약품목록 medicines;  // walked with the list's own cursor
};

}  // namespace core
