#pragma once
// The library's entry points run their work through NoThrow: a C++ exception (an allocation that
// failed) must never unwind into the billing program, which knows nothing of them and would end.
#include <windows.h>

#include <new>

namespace bridge {

// What `work` answers; E_OUTOFMEMORY when an allocation failed, E_UNEXPECTED for any other exception.
template <class Work>
HRESULT NoThrow(Work&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace bridge
