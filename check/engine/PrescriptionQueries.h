#pragma once
// What the prescription object asks the local reference database about one drug without a full check:
// whether an ingredient is contraindicated in pregnancy on a date, and whether a drug is
// age-contraindicated for a patient. Each opens a reference connection of its own for the one question.
#include <string>
#include <string_view>

namespace check {

// 1 contraindicated, 0 not, 11002 when the reference database cannot be opened (logged; 12005 while
// there is none yet, OpenReference), 10001 when
// the rule ran past the check's budget, or the database kit's error code of a failed lookup (see
// LocalCheck::IsPregnancyContraindicated).
int ChkPwCtdDrugLookup(const std::string& ingredient, const std::string& date);

// The automation member ChkPwCtdDrug: 13035 when chkDate is not an eight-digit calendar date (nothing
// is read); otherwise 1 or 0 from the lookup, 10001 when the budget cut it, 12005 while there is no
// reference database yet, and 11002 for any other failure of it. Traced at debug level; the result does not
// go through the last-error routine.
int ChkPwCtdDrug(std::u16string_view gnlNmCd, std::u16string_view chkDate);

// The automation member CheckAgeLimit: the age check of one drug (MedCode, ingredient GnlCode) for the
// patient JuminNo on IssueDate, all four trimmed. 13000 when JuminNo is not 13 digits, 13022 when
// IssueDate is not an eight-digit calendar date; 1 when the drug is age-contraindicated, 0 when not;
// 10001 when the rule ran past the check's budget; 12005 while there is no reference database yet;
// 11002 when the reference database cannot be opened,
// the rule could not be run to its end or a rule row could not be judged (a birth date that is no date,
// an unknown age unit). Traced at debug level; the result does not go through the last-error routine
// (1 is no error code).
int CheckAgeLimit(std::u16string_view juminNo, std::u16string_view issueDate, std::u16string_view gnlCode,
                  std::u16string_view medCode);

}  // namespace check
