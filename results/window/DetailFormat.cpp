/*
 * Turns wire text about a finding's other drug and prescription into cell text. Text fields are
 * widened from CP949, dates and times get separators only at their exact lengths, and the fax
 * field's flags are read by position through At.
 */
#include "results/window/DetailFormat.h"

#include "core/records/Convert.h"
#include "platform/text/Text.h"

namespace results {

namespace {

// Daily doses below this leave both the dose and days cells empty.
constexpr float kSmallestDose = 0.001f;

constexpr char16_t kMainDisease[] = u"주상병코드가 올바르지않습니다.";
constexpr char16_t kPharmacist[] = u"조제약사번호가 올바르지않습니다.";
constexpr char16_t kPrescriber[] = u"의사면허번호가 올바르지않습니다.";

// Reads a position past the end as '\0', so a short or empty fax field counts as carrying no flag
// there.
char At(std::string_view text, size_t index) {
  return index < text.size() ? text[index] : '\0';
}

}  // namespace

float DailyDose(std::string_view dosePerAdministration, std::string_view administrationsPerDay) {
  // For example, "0.5" and "3" give 1.5. A text without a number reads as 0, so the product is 0.
  return static_cast<float>(core::AtofC(dosePerAdministration) * core::AtofC(administrationsPerDay));
}

std::u16string DoseText(float dose) {
  // The text is padded to nine characters with three decimals, so 1.5 becomes "    1.500".
  return plat::Utf8ToUtf16(plat::FormatC("%9.3f", static_cast<double>(dose)));
}

DoseCells StandardDoseCells(std::string_view dosePerAdministration, std::string_view administrationsPerDay,
                            std::string_view totalDays) {
  const float dose = DailyDose(dosePerAdministration, administrationsPerDay);
  // Written as "not at least" so that a dose that is no number leaves the cells empty as well.
  if (!(dose >= kSmallestDose))
    return {};
  return {DoseText(dose), plat::Cp949ToUtf16(totalDays)};
}

std::u16string FormatDate(std::string_view date) {
  const std::u16string wide = plat::Cp949ToUtf16(date);
  // The length is counted after widening, and only exactly eight characters are split (yyyy, mm,
  // dd).
  if (wide.size() != 8)
    return wide;
  return wide.substr(0, 4) + u"-" + wide.substr(4, 2) + u"-" + wide.substr(6, 2);
}

std::u16string FormatTime(std::string_view time) {
  const std::u16string wide = plat::Cp949ToUtf16(time);
  if (wide.size() != 6)
    return wide;
  // The leading blank is what separates the time from the date in FormatDateTime.
  return u" " + wide.substr(0, 2) + u":" + wide.substr(2, 2) + u":" + wide.substr(4, 2);
}

std::u16string FormatDateTime(std::string_view date, std::string_view time) {
  return FormatDate(date) + FormatTime(time);
}

PregnancyCell PregnancyText(std::string_view faxField, std::u16string_view requestSide) {
  // The prescribing side hides the label as well as the value.
  if (requestSide == u"M")
    return {false, {}};
  if (requestSide != u"P")
    return {true, {}};
  // The third character (index 2) carries the pregnancy flag on the dispensing side.
  switch (At(faxField, 2)) {
    case 'Y':
      return {true, u"임부"};
    case 'N':
      return {true, u"비임부"};
    default:
      return {true, {}};
  }
}

std::u16string EntryCheckText(std::string_view faxField, std::u16string_view requestSide) {
  const bool disease = At(faxField, 0) == 'N';
  const bool licence = At(faxField, 1) == 'N';
  // Which licence text is used depends on the request side, and is chosen before either flag is
  // looked at.
  const std::u16string licenceText = requestSide == u"P" ? kPharmacist : kPrescriber;
  // When both flags are set, the two notes are joined with a single blank.
  if (disease && licence)
    return std::u16string(kMainDisease) + u" " + licenceText;
  if (disease)
    return kMainDisease;
  if (licence)
    return licenceText;
  return {};
}

}  // namespace results
