/*
 * Builds and fills the identifier row shared by the allergy list and edit windows, so both number
 * these controls alike. MakeAllergyIdentifierRow has to run first, because ShowAllergyIdentifiers
 * writes into the value labels it stored in `values`.
 */
#include "dialogs/lookups/AllergyIdentifierRow.h"

#include <QLabel>

#include <string_view>

#include "dialogs/lookups/AllergySeftDlg.h"
#include "dialogs/lookups/LookupRequests.h"
#include "dialogs/lookups/LookupWidgets.h"
#include "platform/text/Text.h"
#include "ui/messages/QtText.h"

namespace dialogs {

QGridLayout* MakeAllergyIdentifierRow(QWidget* owner, QLabel* (&values)[3]) {
  auto* ids = new QGridLayout;
  const struct {
    int labelId;
    const char* label;
    int valueId;
  } identifiers[] = {{1114, "수진자생년월일", CAllergySeftDlg::kBirthDate},
                     {1119, "처방의사면허번호", CAllergySeftDlg::kLicence},
                     {1120, "처방기관기호", CAllergySeftDlg::kInstitution}};
  for (int i = 0; i < 3; ++i) {
    // Each identifier takes two grid columns, label then value: identifier 2 lands in columns 4
    // and 5.
    ids->addWidget(
        Numbered(new QLabel(QString::fromUtf8(identifiers[i].label), owner), identifiers[i].labelId), 0,
        2 * i);
    values[i] = Numbered(new QLabel(owner), identifiers[i].valueId);
    ids->addWidget(values[i], 0, 2 * i + 1);
  }
  return ids;
}

void ShowAllergyIdentifiers(QLabel* const (&values)[3], const C알러지& record) {
  // Only the first six characters of the resident number show. substr clamps its count, so a
  // shorter number shows whole instead of throwing.
  values[0]->setText(ui::ToQString(std::u16string_view(plat::Cp949ToUtf16(record.JuminNo)).substr(0, 6)));
  values[1]->setText(ui::ToQString(plat::Cp949ToUtf16(record.LicenseNo)));
  values[2]->setText(ui::ToQString(plat::Cp949ToUtf16(record.AdminCode)));
}

}  // namespace dialogs
