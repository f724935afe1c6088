/*
 * Fills and serializes the daily check header's ten members through one table of member and field
 * pairs, so the table's order is both the fill order and the wire order. The request fills its
 * header, rebuilds its medicine lines by walking the prescription's cursor, and turns the header
 * and the lines into one item each.
 */
#include "core/records/DailyCheckRecords.h"

#include "platform/text/Text.h"

namespace core {

namespace {

struct DailyField {
  std::string C점검일반2::*member;
  PrscField source;
};

// Entry order is the wire order. A new member is only filled and sent once it appears here.
constexpr DailyField kDailyFields[] = {
    {&C점검일반2::AdminType, PrscField::AdminType},
    {&C점검일반2::JuminNo, PrscField::JuminNo},
    {&C점검일반2::PrscPresDt, PrscField::PrscPresDt},
    {&C점검일반2::MprscIssueAdmin, PrscField::MprscIssueAdmin},
    {&C점검일반2::MprscGrantNo, PrscField::MprscGrantNo},
    {&C점검일반2::MakerDate, PrscField::MakerDate},
    {&C점검일반2::MakerIssueAdmin, PrscField::MakerIssueAdmin},
    {&C점검일반2::OrgPrscPresDt, PrscField::OrgPrscPresDt},
    {&C점검일반2::OrgMprscGrantNo, PrscField::OrgMprscGrantNo},
    {&C점검일반2::OrgMrgNo, PrscField::OrgMrgNo},
};

}  // namespace

int C점검일반2::FromPrescription(const PrescriptionSource& prescription) {
  for (const auto& field : kDailyFields) {
    this->*field.member = plat::Utf16ToCp949(prescription.HeaderText(field.source));
  }
  return 0;
}

void C점검일반2::ToRow(CStringArrayA& row) const {
  for (const auto& field : kDailyFields)
    row.Add(this->*field.member);
}

int C점검요청2::FromPrescription(PrescriptionSource& prescription) {
  header.FromPrescription(prescription);
  // Cleared first, so a repeated call does not append to the lines of an earlier one.
  medicines.RemoveAll();
  // Rewound before stepping, because the cursor may have been left anywhere by an earlier walk.
  prescription.RewindMedicine();
  int serial = 0;
  while (C처방약품* medicine = prescription.StepMedicine()) {
    auto unit = std::make_unique<CMediUnit>();
    unit->FromMedicine(*medicine);
    // Numbered from "1" in prescription order, after FromMedicine has filled the unit.
    unit->MDS_TP_SNO = plat::FormatC("%d", ++serial);
    medicines.AddTail(std::move(unit));
  }
  return 0;
}

std::unique_ptr<CItemMsg> C점검요청2::HeaderToItem() const {
  auto item = std::make_unique<CItemMsg>();
  CStringArrayA row;
  header.ToRow(row);
  item->AddRow(row);
  return item;
}

std::unique_ptr<CItemMsg> C점검요청2::MedicinesToItem() {
  auto item = std::make_unique<CItemMsg>();
  // Rewinds and moves the list's own cursor, which is why this method is not const.
  medicines.Rewind();
  while (const CMediUnit* unit = medicines.Next()) {
    CStringArrayA row;
    unit->ToRow(row);
    item->AddRow(row);
  }
  return item;
}

}  // namespace core
