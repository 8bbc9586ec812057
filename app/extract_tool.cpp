// extract.exe: the installer's archive extraction on the command line.
//   extract.exe ARCHIVE TARGET              prints result=N; exit code 0 when N is 1
//   extract.exe --bench RUNS ARCHIVE TARGET extracts RUNS times into fresh folders under
//                                           TARGET and prints the median time in ms
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/paths.h"
#include "app/zip_extract.h"

namespace {

int Usage() {
  std::fputs("usage: extract.exe ARCHIVE TARGET\n"
             "       extract.exe --bench RUNS ARCHIVE TARGET\n", stderr);
  return 2;
}

double NowMs() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int Bench(int runs, const Text& archive, const Text& target) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    Text folder = JoinPath(target, "run" + std::to_string(run));
    double start = NowMs();
    int result = ExtractArchive(archive, folder);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && Text(argv[1]) == "--bench") {
    int runs = std::atoi(argv[2]);
    return runs > 0 ? Bench(runs, argv[3], argv[4]) : Usage();
  }
  if (argc != 3) return Usage();
  int result = ExtractArchive(argv[1], argv[2]);
  std::printf("result=%d\n", result);
  return result == kExtractDone ? 0 : 1;
}
