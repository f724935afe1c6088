#pragma once
// The one lock of the result windows: it guards a window's copies of the findings (with the list's
// cursor) and the result grid's rows, which the window's worker thread reads and fills while the
// window is open. It is held only around a walk of the list or the rows, never across a message or a
// dialog. Recursive, so a walk may call a helper that takes it again.
#include <mutex>

namespace results {

extern std::recursive_mutex g_csResultList;

}  // namespace results
