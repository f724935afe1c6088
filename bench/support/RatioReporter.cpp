/*
 * Records every reported run by benchmark name before the console prints it, and answers later
 * queries with the median of what was recorded, preferring the library's median aggregates over
 * the repetitions' own runs.
 */
#include "bench/support/RatioReporter.h"

#include "bench/support/Median.h"

namespace tvxbench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Skipping runs with no iterations also keeps the divisions below from dividing by zero.
    if (run.error_occurred || run.iterations <= 0)
      continue;
    const bool aggregate = run.run_type == Run::RT_Aggregate;
    if (aggregate && run.aggregate_name != "median")
      continue;
    const std::string& args = run.run_name.args;
    // The key looks like "BM_Engine/2"; a benchmark without arguments is keyed by its function
    // name alone.
    Values& values =
        (aggregate ? m_medians : m_runs)[run.run_name.function_name + (args.empty() ? "" : "/" + args)];
    const auto iterations = static_cast<double>(run.iterations);
    // Accumulated time over iterations gives the time per iteration: 0.5 s over 1000 iterations
    // records 0.0005 s.
    values.realTime.push_back(run.real_accumulated_time / iterations);
    values.cpuTime.push_back(run.cpu_accumulated_time / iterations);
    for (const auto& [counter, value] : run.counters)
      values.counters[counter].push_back(value.value);
  }
  ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::Get(const std::string& name, const std::vector<double> Values::*field) const {
  if (const auto it = m_medians.find(name); it != m_medians.end())
    return Median(it->second.*field);
  const auto it = m_runs.find(name);
  return it == m_runs.end() ? 0.0 : Median(it->second.*field);
}

double RatioReporter::RealTime(const std::string& name) const {
  return Get(name, &Values::realTime);
}

double RatioReporter::CpuTime(const std::string& name) const {
  return Get(name, &Values::cpuTime);
}

double RatioReporter::Counter(const std::string& name, const std::string& counter) const {
  // The medians are searched first; once the name is found there, a missing counter gives 0
  // without looking in the runs.
  for (const auto* values : {&m_medians, &m_runs}) {
    const auto it = values->find(name);
    if (it == values->end())
      continue;
    const auto found = it->second.counters.find(counter);
    return found == it->second.counters.end() ? 0.0 : Median(found->second);
  }
  return 0.0;
}

}  // namespace tvxbench
