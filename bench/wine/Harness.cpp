#include "bench/wine/Harness.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32.h"

double SecondsNow() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

namespace {

// The value below which `share` of the samples lie (0.5: the median), between neighbours.
double Quantile(std::vector<double> samples, double share) {
  std::sort(samples.begin(), samples.end());
  double at = share * static_cast<double>(samples.size() - 1);
  std::size_t below = static_cast<std::size_t>(at);
  if (below + 1 >= samples.size()) return samples.back();
  return samples[below] + (at - static_cast<double>(below)) * (samples[below + 1] - samples[below]);
}

}  // namespace

std::vector<double> MedianSeconds(const std::vector<Contender>& contenders, int rounds, int batch) {
  auto run = [](const Contender& c) {
    if (c.prepare) c.prepare();
    if (c.measure) return c.measure();
    double start = SecondsNow();
    c.body();
    return SecondsNow() - start;
  };
  // One untimed round first: caches, lazily bound functions and the server's state settle.
  for (const Contender& c : contenders) run(c);
  std::vector<std::vector<double>> samples(contenders.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      const Contender& c = contenders[(i + round) % contenders.size()];  // the first to run rotates
      std::size_t index = (i + round) % contenders.size();
      double total = 0;
      for (int n = 0; n < batch; ++n) total += run(c);
      samples[index].push_back(total / batch);
    }
  }
  std::vector<double> medians;
  for (std::size_t i = 0; i < contenders.size(); ++i) {
    medians.push_back(Quantile(samples[i], 0.5));
    std::printf("note|%s: median %.3f us per run, quartiles %.3f to %.3f (%d rounds of %d)\n",
                contenders[i].name.c_str(), medians.back() * 1e6, Quantile(samples[i], 0.25) * 1e6,
                Quantile(samples[i], 0.75) * 1e6, rounds, batch);
  }
  return medians;
}

void ReportFigure(const std::string& figure, double value, const std::string& goal, bool met) {
  std::printf("figure|%s|%.3f|%s|%s\n", figure.c_str(), value, goal.c_str(), met ? "yes" : "NO");
  std::fflush(stdout);
}

void ReportValue(const std::string& figure, double value) {
  std::printf("figure|%s|%.2f|reported|-\n", figure.c_str(), value);
  std::fflush(stdout);
}

void ReportNote(const std::string& text) {
  std::printf("note|%s\n", text.c_str());
  std::fflush(stdout);
}
