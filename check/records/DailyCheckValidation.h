#pragma once
// Validation of the inpatient daily check's header before it is sent.
#include "core/records/DailyCheckRecords.h"

namespace check {

// The first failing rule's code, or 0: kind (13019), resident number (13000), prescription date
// (13022), institution code (13001), grant number (13002), the initial prescription's date (13022),
// grant number (13002) and management number (13057), and for "P" the dispensing institution code
// (13037) and dispensing date (13035). Lengths are bytes.
int ValidateIoHspDaily(const core::C점검일반2& header);

}  // namespace check
