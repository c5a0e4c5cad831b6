#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace tessaline {

// A one-line progress bar on a terminal: the steps (or other units) done, their rate and the
// time left, redrawn a few times a second. The clock is read only every so many units, so the
// bar costs the run nothing noticeable. A disabled bar prints nothing.
class ProgressBar {
 public:
  // `startDone` units were done before this start (a resumed sweep's): the rate and the time
  // left count only the units done after it.
  ProgressBar(std::ostream& terminal, std::int64_t total, bool enabled,
              std::string unit = "steps", std::int64_t unitsPerClockRead = 64,
              std::int64_t startDone = 0);

  // Called after every unit with the units done so far.
  void Tick(std::int64_t done) {
    if (enabled_ && done % unitsPerClockRead_ == 0) MaybeDraw(done);
  }
  // Draws the last state of the bar and ends its line.
  void Finish(std::int64_t done);

 private:
  void MaybeDraw(std::int64_t done);
  void Draw(std::int64_t done, bool finished);

  using Clock = std::chrono::steady_clock;
  std::ostream& terminal_;
  std::int64_t total_;
  bool enabled_;
  std::string unit_;
  std::int64_t unitsPerClockRead_;
  std::int64_t startDone_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

// "1:02:03" for seconds, with days in front when there are any.
std::string DurationText(double seconds);

}  // namespace tessaline
