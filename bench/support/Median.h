#pragma once
// The median of a series of measurements (0 for none): what the benchmarks compare, so that a sample
// stretched by a burst of load on a shared machine does not move the figure.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace tvxbench {

inline double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace tvxbench
