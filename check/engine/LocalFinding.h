#pragma once
// Pieces every local check shares: making a finding about a medicine, reading one character of a code
// without running past its end, and the check date and resident number of a request.
#include <memory>
#include <string>
#include <string_view>

#include "check/records/CheckRequest.h"
#include "check/records/CheckResult.h"
#include "core/records/MedicineRecords.h"

namespace check {

// A finding about `drug`: its serial, a copy of its dosage block, the exam kind and EXM_TY `mark`.
// Message, notice, reason, counterpart and working fields are left empty.
std::unique_ptr<C점검결과> NewLocalFinding(const core::CMediUnit& drug, std::string_view kind,
                                           std::string_view mark);

// The character at `index`, '\0' when the text is shorter.
char CharAt(std::string_view text, size_t index);

// The date the rules are filled with: PRSC_DD for a prescribing request ("M"), else CPMD_DD.
const std::string& CheckDateOf(const C점검요청& request);

}  // namespace check
