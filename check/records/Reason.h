#pragma once
// A reason the user gives for keeping a prescription despite a finding (C사유), and the result set's
// list of them (C사유목록). A finding refers to its reason by a handle that the list issues and never
// reuses, so a finding whose reason was removed finds nothing instead of a freed element.
#include <memory>
#include <string>

#include "core/records/DurPtrList.h"
#include "core/records/VioInfo.h"

namespace check {

class C사유 {
 public:
  C사유() = default;
  C사유(std::string code, std::string text)
      : m_strReasonCd(std::move(code)), m_strReasonTxt(std::move(text)) {}
  virtual ~C사유() = default;

  core::ReasonHandle Handle() const { return m_handle; }

  std::string m_strReasonCd;   // narrow wire text (CP949)
  std::string m_strReasonTxt;  // narrow wire text (CP949)
  bool m_bCounted = false;     // counted once for a select finding (the result set's AddReport)

 private:
  friend class C사유목록;
  core::ReasonHandle m_handle = core::kNoReason;
};

class C사유목록 : public core::CDurPtrList<C사유> {
 public:
  // Add a reason with a new handle at the head or the tail of the list and return the handle.
  core::ReasonHandle AddHeadReason(std::unique_ptr<C사유> reason);
  core::ReasonHandle AddTailReason(std::unique_ptr<C사유> reason);

  // The reason of a handle; null for kNoReason and for a reason no longer in the list.
  C사유* FindReason(core::ReasonHandle handle) const;
  // Deletes the reason of a handle; false when it is not in the list.
  bool RemoveReason(core::ReasonHandle handle);

 private:
  core::ReasonHandle m_nextHandle = 1;
};

}  // namespace check
