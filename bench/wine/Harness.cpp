#include "bench/wine/Harness.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32.h"

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  std::size_t n = samples.size();
  return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

}  // namespace

std::vector<double> MedianSeconds(const std::vector<Contender>& contenders, int rounds, int batch) {
  // One untimed round first: caches, lazily bound functions and the server's state settle.
  for (const Contender& c : contenders) {
    if (c.prepare) c.prepare();
    c.body();
  }
  std::vector<std::vector<double>> samples(contenders.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      const Contender& c = contenders[(i + round) % contenders.size()];  // the first to run rotates
      std::size_t index = (i + round) % contenders.size();
      double total = 0;
      for (int run = 0; run < batch; ++run) {
        if (c.prepare) c.prepare();
        double start = Now();
        c.body();
        total += Now() - start;
      }
      samples[index].push_back(total / batch);
    }
  }
  std::vector<double> medians;
  for (std::size_t i = 0; i < contenders.size(); ++i) {
    medians.push_back(Median(samples[i]));
    std::printf("note|%s: median %.3f us per run (%d rounds of %d)\n", contenders[i].name.c_str(),
                medians.back() * 1e6, rounds, batch);
  }
  return medians;
}

void ReportFigure(const std::string& figure, double value, const std::string& goal, bool met) {
  std::printf("figure|%s|%.3f|%s|%s\n", figure.c_str(), value, goal.c_str(), met ? "yes" : "NO");
  std::fflush(stdout);
}

void ReportNote(const std::string& text) {
  std::printf("note|%s\n", text.c_str());
  std::fflush(stdout);
}
