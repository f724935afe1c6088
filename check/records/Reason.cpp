/*
 * Gives each reason a handle from a per-list counter, and finds or removes reasons by that handle
 * with a walk from the head.
 */
#include "check/records/Reason.h"

namespace check {

core::ReasonHandle C사유목록::AddHeadReason(std::unique_ptr<C사유> reason) {
  // Post-increment: the first reason gets 1, and the counter never goes back, so handles stay
  // distinct even after removals.
  reason->m_handle = m_nextHandle++;
  const core::ReasonHandle handle = reason->m_handle;
  AddHead(std::move(reason));
  return handle;
}

core::ReasonHandle C사유목록::AddTailReason(std::unique_ptr<C사유> reason) {
  reason->m_handle = m_nextHandle++;
  const core::ReasonHandle handle = reason->m_handle;
  AddTail(std::move(reason));
  return handle;
}

C사유* C사유목록::FindReason(core::ReasonHandle handle) const {
  if (handle == core::kNoReason)
    return nullptr;
  for (Position pos = GetHeadPosition(); pos;) {
    C사유* reason = GetNext(pos);
    if (reason && reason->m_handle == handle)
      return reason;
  }
  return nullptr;
}

bool C사유목록::RemoveReason(core::ReasonHandle handle) {
  if (handle == core::kNoReason)
    return false;
  for (Position pos = GetHeadPosition(); pos;) {
    // The position is saved before GetNext moves `pos` past the element, because RemoveAt needs
    // the element's own position.
    const Position at = pos;
    C사유* reason = GetNext(pos);
    if (reason && reason->m_handle == handle) {
      RemoveAt(at);
      return true;
    }
  }
  return false;
}

}  // namespace check
