#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace tessaline {

// A one-line progress bar on a terminal: the steps done, the steps per second and the time
// left, redrawn a few times a second. The clock is read only every so many steps, so the
// bar costs the run nothing noticeable. A disabled bar prints nothing.
class ProgressBar {
 public:
  ProgressBar(std::ostream& terminal, std::int64_t total, bool enabled);

  // Called after every step with the steps done so far.
  void Tick(std::int64_t done) {
    if (enabled_ && done % kStepsPerClockRead == 0) MaybeDraw(done);
  }
  // Draws the last state of the bar and ends its line.
  void Finish(std::int64_t done);

 private:
  static constexpr std::int64_t kStepsPerClockRead = 64;

  void MaybeDraw(std::int64_t done);
  void Draw(std::int64_t done, bool finished);

  using Clock = std::chrono::steady_clock;
  std::ostream& terminal_;
  std::int64_t total_;
  bool enabled_;
  Clock::time_point start_;
  Clock::time_point lastDraw_;
};

// "1:02:03" for seconds, with days in front when there are any.
std::string DurationText(double seconds);

}  // namespace tessaline
