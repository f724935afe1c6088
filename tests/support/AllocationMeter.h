#pragma once
// Counts the bytes the program holds through operator new, for tests that bound the memory a hostile
// input may cost. Include it in exactly one source file of a test executable: it replaces the global
// operator new and delete of that executable (each block carries its size in front).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace tvxtest {

class AllocationMeter {
 public:
  // Starts a measurement: the peak is the bytes held now.
  static void ResetPeak() { Peak().store(Live().load()); }
  // The most bytes held at once since ResetPeak, above what was held then.
  static long long PeakSince(long long start) { return Peak().load() - start; }
  static long long Held() { return Live().load(); }

  static void* Allocate(std::size_t size) {
    void* block = std::malloc(size + kHeader);
    if (!block)
      throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const long long now = Live().fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long peak = Peak().load();
    while (now > peak && !Peak().compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + kHeader;
  }
  static void Free(void* p) {
    if (!p)
      return;
    void* block = static_cast<char*>(p) - kHeader;
    Live().fetch_sub(static_cast<long long>(*static_cast<std::size_t*>(block)));
    std::free(block);
  }

 private:
  static constexpr std::size_t kHeader = alignof(std::max_align_t);
  static std::atomic<long long>& Live() {
    static std::atomic<long long> bytes{0};
    return bytes;
  }
  static std::atomic<long long>& Peak() {
    static std::atomic<long long> bytes{0};
    return bytes;
  }
};

}  // namespace tvxtest

void* operator new(std::size_t size) {
  return tvxtest::AllocationMeter::Allocate(size);
}
void* operator new[](std::size_t size) {
  return tvxtest::AllocationMeter::Allocate(size);
}
void operator delete(void* p) noexcept {
  tvxtest::AllocationMeter::Free(p);
}
void operator delete[](void* p) noexcept {
  tvxtest::AllocationMeter::Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  tvxtest::AllocationMeter::Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  tvxtest::AllocationMeter::Free(p);
}
