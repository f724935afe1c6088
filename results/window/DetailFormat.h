#pragma once
// How the result windows show the numbers, dates and flags of a finding's other drug and other
// prescription: the daily dose, the dates and times, the pregnancy flag and the entry-check notes that
// the server packs into the prescribing institution's fax field. Shared by the standard window's
// detail grid and the older window's detail pane. Plain functions of wire text (CP949 bytes); none
// throws, whatever the server sent.
#include <string>
#include <string_view>

namespace results {

// The second drug's dose per administration times its administrations per day, each read as atof
// reads a decimal number (a text without one reads 0), multiplied in double precision and held in
// single precision.
float DailyDose(std::string_view dosePerAdministration, std::string_view administrationsPerDay);
// "%9.3f" of a dose ("    1.500").
std::u16string DoseText(float dose);

// The daily-dose and total-days cells of the detail grid: both empty when the dose is below 0.001 (or
// not a number), else the dose's text and the total days as they are.
struct DoseCells {
  std::u16string dose;
  std::u16string days;
};
DoseCells StandardDoseCells(std::string_view dosePerAdministration, std::string_view administrationsPerDay,
                            std::string_view totalDays);

// An eight-character date yyyymmdd as "yyyy-mm-dd"; any other text as it is (empty stays empty).
std::u16string FormatDate(std::string_view date);
// A six-character time hhmmss as " hh:mm:ss" (with its leading blank); any other text as it is.
std::u16string FormatTime(std::string_view time);
// A date followed directly by a time, as the "sent at" cells show them.
std::u16string FormatDateTime(std::string_view date, std::string_view time);

// The pregnancy cell of the detail grid. On the dispensing side ("P") the third character of the fax
// field tells it: "Y" "임부", "N" "비임부", else nothing. The prescribing side ("M") shows no label and
// no value; any other side keeps the label with an empty value.
struct PregnancyCell {
  bool showLabel = true;
  std::u16string value;
};
PregnancyCell PregnancyText(std::string_view faxField, std::u16string_view requestSide);

// The entry-check note from the fax field's first two characters: "N" first flags the main disease
// code, "N" second the licence (the pharmacist's on the dispensing side "P", else the prescriber's).
std::u16string EntryCheckText(std::string_view faxField, std::u16string_view requestSide);

}  // namespace results
