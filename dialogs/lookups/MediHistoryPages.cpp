/*
 * Turns the session's lists into cell texts. Each builder gives an empty PageRows for a null list
 * and otherwise one row per entry, in list order.
 */
#include "dialogs/lookups/MediHistoryPages.h"

namespace dialogs {

std::u16string FormatDate(std::u16string_view date) {
  // Example: "12345678" gives "1234/56/78"; the 10-character "1234-56-78" gives an empty text.
  if (date.size() != 8)
    return {};
  std::u16string text;
  text.append(date.substr(0, 4))
      .append(u"/")
      .append(date.substr(4, 2))
      .append(u"/")
      .append(date.substr(6, 2));
  return text;
}

PageRows MedicationRows(const core::CInjectInfoList* list) {
  PageRows rows;
  if (list == nullptr)
    return rows;
  const core::CInjectInfo* previous = nullptr;
  for (auto pos = list->GetHeadPosition(); pos;) {
    const core::CInjectInfo* r = list->GetNext(pos);
    // Each entry is compared with the one just before it, so a date shows again whenever it
    // changes, even back to an earlier value.
    const bool newDate = previous == nullptr || previous->m_strDispenseDate != r->m_strDispenseDate;
    rows.push_back({newDate ? FormatDate(r->m_strDispenseDate) : std::u16string(), r->m_strGnlName,
                    r->m_strGnlCode, r->m_strStrength, r->m_strDose, r->m_strTimesPerDay, r->m_strDays,
                    r->m_strMedcName, r->m_strMedcCode});
    previous = r;
  }
  return rows;
}

PageRows AllergyRows(const core::CAllergySeftInfoList* list) {
  PageRows rows;
  if (list == nullptr)
    return rows;
  for (auto pos = list->GetHeadPosition(); pos;) {
    const core::CAllergySeftInfo* r = list->GetNext(pos);
    // The cell order here, text then date then registrant, differs from the herbal page's.
    rows.push_back({r->m_strContent, FormatDate(r->m_strRegDate), r->m_strRegistrant});
  }
  return rows;
}

PageRows HerbalRows(const core::CAllergySeftInfoList* list) {
  PageRows rows;
  if (list == nullptr)
    return rows;
  for (auto pos = list->GetHeadPosition(); pos;) {
    const core::CAllergySeftInfo* r = list->GetNext(pos);
    // A bad start or end date still leaves " ~ " in the cell, since FormatDate gives an empty text
    // for it.
    rows.push_back({r->m_strContent, FormatDate(r->m_strFromDate) + u" ~ " + FormatDate(r->m_strToDate),
                    FormatDate(r->m_strRegDate)});
  }
  return rows;
}

}  // namespace dialogs
