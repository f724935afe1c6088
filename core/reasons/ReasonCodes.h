#pragma once
// The reason codes offered for a finding: the level-3 items (CZ_ITEM_CD, TXT) of the reference table
// TBDUD201, chosen by the finding's exam kind and the prescription's class number.
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The query for a finding of `examKind` (EXM_KND_CD) in a prescription of class `prscClass`, or null
// when the finding offers no listed code (only a typed text). Class 1 and 12 (inpatient) also offer
// code R; kind "08" also offers A, B and C.
const char* ReasonCodeQuery(int prscClass, std::string_view examKind);

// The query of the inpatient code R alone.
extern const char kReasonCodeQueryR[];

// Appends one code and one text per row of `query` (one of the queries above) on the reference
// database at `refDbPath`, opened read-only. A NULL text reads as empty, and a text keeps only what the
// CP949 code page can show ('?' for the rest), so both lists stay the same length and show alike
// everywhere. True when every row was read; false when the database does not open (logged) or the query
// fails (the rows read before stay appended).
bool LoadReasonCodes(std::string_view query, std::vector<std::u16string>& codes,
                     std::vector<std::u16string>& texts, const std::string& refDbPath);
// The same on the reference database of the program folder, its path taken from a settings object of
// its own (so any thread may call it).
bool LoadReasonCodes(std::string_view query, std::vector<std::u16string>& codes,
                     std::vector<std::u16string>& texts);

}  // namespace core
