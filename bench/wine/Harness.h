// The timing of the Windows benchmarks (Google Benchmark is not built for mingw): each contender
// is timed with QueryPerformanceCounter over a batch of runs, the contenders take turns round
// after round so that any drift of the machine falls on all of them alike, and each one's figure
// is the median over the rounds.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Contender {
  std::string name;
  std::function<void()> body;     // the timed work
  std::function<void()> prepare;  // untimed, before every run of the body; may be empty
  // In place of timing the body: a run that times itself and returns its seconds, for work whose
  // end is seen from inside (a window that has painted) and that goes on untimed after it.
  std::function<double()> measure = {};
};

// The clock of every figure, in seconds.
double SecondsNow();

// Seconds per run of each contender's body, in the order given.
std::vector<double> MedianSeconds(const std::vector<Contender>& contenders, int rounds, int batch);

// One figure of the report, printed as "figure|value|goal|met" for tools/bench_table.py.
void ReportFigure(const std::string& figure, double value, const std::string& goal, bool met);
// A figure that is reported, against no goal.
void ReportValue(const std::string& figure, double value);
// A line of detail for the report ("note|text").
void ReportNote(const std::string& text);
