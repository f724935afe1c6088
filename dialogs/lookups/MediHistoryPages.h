#pragma once
// What the three pages of the medication-history window show, as cell texts row by row: the
// medication page (each dispensing date heads its group of rows), the allergy and side-effect page and
// the herbal-medicine page with its intake period. An absent list shows no rows.
#include <string>
#include <string_view>
#include <vector>

#include "core/records/VioInfo.h"

namespace dialogs {

using PageRows = std::vector<std::vector<std::u16string>>;

// yyyymmdd as yyyy/mm/dd; any text that is not exactly 8 characters long gives an empty text (the
// characters are not tested).
std::u16string FormatDate(std::u16string_view date);

// Nine columns: the date (only where it differs from the row before), ingredient name and code,
// content, dose, times a day, days, drug name and code.
PageRows MedicationRows(const core::CInjectInfoList* list);
// Entry text, registration date, registrant.
PageRows AllergyRows(const core::CAllergySeftInfoList* list);
// Entry text, "start ~ end", registration date.
PageRows HerbalRows(const core::CAllergySeftInfoList* list);

}  // namespace dialogs
