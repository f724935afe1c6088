#pragma once
// The console reporter of the benchmark programs that print ratios against a baseline after the run:
// it shows the runs as usual and keeps, per benchmark, the median over its repetitions of the real and
// CPU time per iteration and of each counter. The library's own median is taken where it was reported
// (with repetitions), else the median of the repetitions' runs; failed runs count nowhere.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace tvxbench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;

  // Of the benchmark `name`, its function's name followed by "/" and its arguments when it has any
  // ("BM_Parse", "BM_Engine/2"): the real and the CPU time per iteration in seconds, and the counter
  // `counter`; 0 when it has not run.
  double RealTime(const std::string& name) const;
  double CpuTime(const std::string& name) const;
  double Counter(const std::string& name, const std::string& counter) const;

 private:
  // The values of the runs of one benchmark, each list in the order reported.
  struct Values {
    std::vector<double> realTime;
    std::vector<double> cpuTime;
    std::map<std::string, std::vector<double>> counters;
  };
  double Get(const std::string& name, const std::vector<double> Values::*field) const;

  std::map<std::string, Values> m_runs;     // the repetitions' own runs
  std::map<std::string, Values> m_medians;  // the library's median over them
};

}  // namespace tvxbench
