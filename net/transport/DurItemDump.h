#pragma once
// Debug dumps of a request's bodies with the patient's identity hidden: the resident registration
// number keeps its first seven characters and the patient's name is replaced (DumpDurItem does the
// masking; this decides which columns).
//
// Columns are marked from the request layouts: the first table of a check, test, reason report or
// resend ("N0100", "N0200", "N0300", "N0400") is the check header (column 1 the resident number,
// column 2 the patient's name); the first table of an inpatient daily check ("N0130") and of a
// cancellation ("N0500") holds the resident number in column 1; the look-ups ("N1400", "R0100") hold it
// in column 0 and in column 4 a consent parameter or a code the patient received, which dumps as
// "*****", as does column 2 (the parameter) of their consent status rows. Reply layouts carry no patient
// columns, so every other table is marked by content: a column with a field that looks like a
// resident number (13 digits, or 6 and 7 digits around a '-'), or that repeats the request's resident
// number, patient name or secret, is masked in every row.
//
// Health data never reaches the log: the replies of the medication-history, allergy and
// infectious-disease look-ups ("N1400", "R0100", "N1500") and the allergy entry text a user types
// (column 5 of an "R0100" request) dump as their lengths only; the counts of tables, rows and columns
// stay.
#include <vector>

#include "core/records/BodyDump.h"
#include "core/records/Packet.h"

namespace net {

class CDurItem;

// The tables of `packet` (the request's or the reply's packet of `item`) with their masks.
std::vector<core::DumpTable> MaskedDumpTables(const CDurItem& item, const core::CPacket& packet);

// Logs the request of `item` at the debug level with DumpDurItem.
void DumpRequest(const CDurItem& item);

// Logs the reply of `item` at the debug level with DumpDurItem.
void DumpReply(const CDurItem& item);

}  // namespace net
