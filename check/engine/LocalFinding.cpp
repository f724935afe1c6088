/*
 * Small helpers the local checks share: building a bare finding for one drug, reading a character
 * without running past the end, and picking the check date by request type.
 */
#include "check/engine/LocalFinding.h"

namespace check {

std::unique_ptr<C점검결과> NewLocalFinding(const core::CMediUnit& drug, std::string_view kind,
                                           std::string_view mark) {
  auto finding = std::make_unique<C점검결과>(drug.MDS_TP_SNO);
  finding->dosage = drug.dosage;
  finding->check.EXM_KND_CD = kind;
  finding->check.EXM_TY = mark;
  return finding;
}

char CharAt(std::string_view text, size_t index) {
  return index < text.size() ? text[index] : '\0';
}

const std::string& CheckDateOf(const C점검요청& request) {
  // Returns a reference into the request, so it stays valid only while the request does.
  return request.header.PRSC_CPMD_CL_TP_CD == "M" ? request.header.prescription.PRSC_DD
                                                  : request.header.dispensing.CPMD_DD;
}

}  // namespace check
