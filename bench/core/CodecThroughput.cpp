// Build and Parse of a 200 x 41 body against two baselines measured in the same run: a plain copy of
// the body's bytes, and building the same rows as vectors of strings from known field offsets (the
// least any parser that hands out one string per field must do). The ratios are printed at the end,
// with whether Parse stays within 10x of the byte copy; the machine's speed cancels out of them. Run
// it repeated (--benchmark_repetitions=5) on a quiet machine: the medians are then used.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "core/records/ItemMsg.h"
#include "core/records/Packet.h"

using namespace core;

namespace {

constexpr int kRows = 200;
constexpr int kColumns = 41;

std::unique_ptr<CItemMsg> MakeTable() {
  auto item = std::make_unique<CItemMsg>();
  for (int r = 0; r < kRows; ++r) {
    CStringArrayA row;
    for (int c = 0; c < kColumns; ++c)
      row.Add("F" + std::to_string(r) + "_" + std::to_string(c) + "abcdef");
    item->AddRow(row);
  }
  return item;
}

std::string MakeBody() {
  CPacket packet;
  packet.AddItem(MakeTable());
  return packet.Build();
}

void BM_Copy(benchmark::State& state) {
  const std::string body = MakeBody();
  std::vector<char> target(body.size());
  for (auto _ : state) {
    std::memcpy(target.data(), body.data(), body.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}

// Splits nothing: the field offsets are found once outside the loop, so only the copies into
// per-field strings are timed.
void BM_CopyIntoFieldStrings(benchmark::State& state) {
  const std::string body = MakeBody();
  std::vector<std::pair<size_t, size_t>> spans;
  size_t start = 6;  // 0x01 and the five count digits
  for (size_t i = start; i < body.size(); ++i) {
    if (body[i] == 0x10) {
      spans.emplace_back(start, i - start);
      start = i + 1;
    }
  }
  for (auto _ : state) {
    std::vector<std::vector<std::string>> rows(kRows);
    size_t k = 0;
    for (auto& row : rows) {
      row.reserve(kColumns);
      for (int c = 0; c < kColumns; ++c, ++k)
        row.emplace_back(body, spans[k].first, spans[k].second);
    }
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}

void BM_Build(benchmark::State& state) {
  CPacket packet;
  packet.AddItem(MakeTable());
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string& text = packet.Build();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void BM_Parse(benchmark::State& state) {
  const std::string body = MakeBody();
  for (auto _ : state) {
    CPacket packet;
    packet.Parse(body);
    if (packet.GetItemCount() != 1)
      state.SkipWithError("parse lost the table");
    benchmark::DoNotOptimize(packet.GetLastItem());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}

BENCHMARK(BM_Copy);
BENCHMARK(BM_CopyIntoFieldStrings);
BENCHMARK(BM_Build);
BENCHMARK(BM_Parse);

// The ratios of CPU time per body (the median of the repetitions when the run is repeated).
void PrintRatios(const tvxbench::RatioReporter& reporter) {
  const double copy = reporter.CpuTime("BM_Copy"), fields = reporter.CpuTime("BM_CopyIntoFieldStrings");
  if (copy <= 0 || fields <= 0)
    return;
  std::printf("\nRatios of CPU time per body (%d rows x %d fields):\n", kRows, kColumns);
  std::printf("  %-38s %5.1fx the byte copy\n", "one string per field, offsets known", fields / copy);
  for (const char* name : {"BM_Build", "BM_Parse"}) {
    const double t = reporter.CpuTime(name);
    if (t > 0)
      std::printf("  %-38s %5.1fx the byte copy, %.2fx the per-field string copy\n", name + 3, t / copy,
                  t / fields);
  }
  // Readers get every field as its own std::string, so making those strings is the floor for any
  // parser; when that floor alone is above 10x the byte copy, no parser of this interface meets 10x.
  const double parse = reporter.CpuTime("BM_Parse");
  if (parse > 0) {
    std::printf("  Parse within 10x of the byte copy: %s (%.1fx; the per-field strings alone take %.1fx)\n",
                parse / copy <= 10.0 ? "yes" : "no", parse / copy, fields / copy);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  tvxbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
