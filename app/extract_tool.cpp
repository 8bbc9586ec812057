// extract.exe: the installer's archive extraction on the command line.
//   extract.exe ARCHIVE TARGET              prints result=N; exit code 0 when N is 1
//   extract.exe --bench RUNS ARCHIVE TARGET extracts RUNS times into fresh folders under
//                                           TARGET and prints the median time in ms
//   extract.exe --floor RUNS ARCHIVE        inflates and CRC-checks every entry in memory on
//                                           one thread, RUNS times, writing nothing, and prints
//                                           the median time in ms: the floor of extraction
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/install/zip_extract.h"
#include "app/system/paths.h"

namespace {

int Usage() {
  std::fputs("usage: extract.exe ARCHIVE TARGET\n"
             "       extract.exe --bench RUNS ARCHIVE TARGET\n"
             "       extract.exe --floor RUNS ARCHIVE\n", stderr);
  return 2;
}

double NowMs() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Runs `work` RUNS times and prints the median; stops at the first run that fails.
template <class Work>
int Median(int runs, Work work) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    double start = NowMs();
    int result = work(run);
    times.push_back(NowMs() - start);
    if (result != kExtractDone) {
      std::printf("result=%d\n", result);
      return 1;
    }
  }
  std::sort(times.begin(), times.end());
  std::printf("median_ms=%.2f\n", times[times.size() / 2]);
  return 0;
}

int Bench(int runs, const Text& archive, const Text& target) {
  return Median(runs, [&](int run) { return ExtractArchive(archive, JoinPath(target, "run" + std::to_string(run))); });
}

int Floor(int runs, const Text& archive) {
  return Median(runs, [&](int) { return CheckArchiveInMemory(archive) ? kExtractDone : kExtractFailed; });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && Text(argv[1]) == "--bench") {
    int runs = std::atoi(argv[2]);
    return runs > 0 ? Bench(runs, argv[3], argv[4]) : Usage();
  }
  if (argc == 4 && Text(argv[1]) == "--floor") {
    int runs = std::atoi(argv[2]);
    return runs > 0 ? Floor(runs, argv[3]) : Usage();
  }
  if (argc != 3) return Usage();
  int result = ExtractArchive(argv[1], argv[2]);
  std::printf("result=%d\n", result);
  return result == kExtractDone ? 0 : 1;
}
