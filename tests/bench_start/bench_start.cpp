// Times programs from process start to their first frame on the screen.
//   bench_start [--probe X,Y]... RUNS PROGRAM...
// For each run and each program in turn: note the screen pixels at the probe points (by
// default the middle of the installer's window rectangle), start the program, and poll them
// until one changes; the time from CreateProcess to the change is the start-up time. The
// program is then ended and the pixels given time to return. Prints every program's median,
// minimum and maximum in milliseconds. A program whose window stands elsewhere (another
// installer's, centred on the screen) is watched through a probe point of its own.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The middle of the installer's window at 50,50 of 353x287.
constexpr POINT kInstallerMiddle = {50 + 353 / 2, 50 + 287 / 2};
constexpr double kGiveUpMs = 20000;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart * 1000.0 / frequency.QuadPart;
}

std::vector<POINT> probes;

std::vector<COLORREF> ScreenPixels() {
  HDC screen = GetDC(nullptr);
  std::vector<COLORREF> pixels;
  for (const POINT& probe : probes) pixels.push_back(GetPixel(screen, probe.x, probe.y));
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Waits until the probes show `pixels` again (the previous program's window has gone).
void WaitForPixels(const std::vector<COLORREF>& pixels) {
  double start = Now();
  while (ScreenPixels() != pixels && Now() - start < 5000) Sleep(5);
}

// Milliseconds from start to the first changed pixel, or -1.
double TimeOneStart(const std::string& program, const std::vector<COLORREF>& empty_screen) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  std::string command = "\"" + program + "\"";
  double start = Now();
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::fprintf(stderr, "cannot start %s (error %lu)\n", program.c_str(), GetLastError());
    return -1;
  }
  double elapsed = -1;
  while (Now() - start < kGiveUpMs) {
    if (ScreenPixels() != empty_screen) {
      elapsed = Now() - start;
      break;
    }
    if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
  }
  TerminateProcess(process.hProcess, 0);
  WaitForSingleObject(process.hProcess, 5000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  WaitForPixels(empty_screen);
  return elapsed;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  for (; first + 1 < argc && std::strcmp(argv[first], "--probe") == 0; first += 2) {
    POINT probe = {};
    if (std::sscanf(argv[first + 1], "%ld,%ld", &probe.x, &probe.y) != 2) first = argc;
    probes.push_back(probe);
  }
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: bench_start [--probe X,Y]... RUNS PROGRAM...\n");
    return 2;
  }
  if (probes.empty()) probes.push_back(kInstallerMiddle);
  int runs = std::max(1, std::atoi(argv[first]));
  std::vector<std::string> programs(argv + first + 1, argv + argc);
  std::vector<std::vector<double>> times(programs.size());
  std::vector<COLORREF> empty_screen = ScreenPixels();
  // A warm-up start of each program fills the system's caches, then the programs alternate.
  for (const std::string& program : programs) TimeOneStart(program, empty_screen);
  for (int run = 0; run < runs; ++run) {
    for (std::size_t i = 0; i < programs.size(); ++i) {
      double elapsed = TimeOneStart(programs[i], empty_screen);
      if (elapsed < 0) return 1;
      times[i].push_back(elapsed);
    }
  }
  for (std::size_t i = 0; i < programs.size(); ++i) {
    std::printf("%s median_ms=%.1f min_ms=%.1f max_ms=%.1f runs=%d\n", programs[i].c_str(), Median(times[i]),
                *std::min_element(times[i].begin(), times[i].end()),
                *std::max_element(times[i].begin(), times[i].end()), runs);
  }
  return 0;
}
