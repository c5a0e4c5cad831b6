#include "run/progress_bar.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>

namespace tessaline {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr int kBarWidth = 24;

}  // namespace

std::string DurationText(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) return "--:--:--";
  // Beyond about 3 x 10^11 years the count would not fit the 64-bit integer of llround.
  if (seconds >= 9e18) return "forever";
  auto whole = static_cast<std::uint64_t>(std::llround(seconds));
  const std::uint64_t days = whole / 86400;
  whole %= 86400;
  char text[64];
  if (days > 0) {
    std::snprintf(text, sizeof text, "%llud %02u:%02u:%02u", static_cast<unsigned long long>(days),
                  static_cast<unsigned>(whole / 3600), static_cast<unsigned>(whole / 60 % 60),
                  static_cast<unsigned>(whole % 60));
  } else {
    std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(whole / 3600),
                  static_cast<unsigned>(whole / 60 % 60), static_cast<unsigned>(whole % 60));
  }
  return text;
}

ProgressBar::ProgressBar(std::ostream& terminal, std::int64_t total, bool enabled,
                         std::string unit, std::int64_t unitsPerClockRead,
                         std::int64_t startDone)
    : terminal_(terminal),
      total_(total),
      enabled_(enabled && total > 0),
      unit_(std::move(unit)),
      unitsPerClockRead_(unitsPerClockRead),
      startDone_(startDone),
      start_(Clock::now()),
      lastDraw_(start_) {}

void ProgressBar::MaybeDraw(std::int64_t done) {
  const Clock::time_point now = Clock::now();
  if (now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  Draw(done, false);
}

void ProgressBar::Finish(std::int64_t done) {
  if (!enabled_) return;
  Draw(done, true);
  terminal_ << '\n' << std::flush;
}

void ProgressBar::Draw(std::int64_t done, bool finished) {
  const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
  const double fraction = static_cast<double>(done) / static_cast<double>(total_);
  const double rate = elapsed > 0 ? static_cast<double>(done - startDone_) / elapsed : 0;
  const int filled = static_cast<int>(fraction * kBarWidth);

  std::string line = "\r[";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), '-');
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "] %5.1f%%  %lld/%lld %s  %.*f %s/s  ", 100 * fraction,
                static_cast<long long>(done), static_cast<long long>(total_), unit_.c_str(),
                rate < 10 ? 1 : 0, rate, unit_.c_str());
  line += numbers;
  if (finished) {
    line += "in " + DurationText(elapsed);
  } else {
    line += DurationText(rate > 0 ? static_cast<double>(total_ - done) / rate : NAN) + " left";
  }
  line += "\x1b[K";  // clears what a longer line before left behind
  terminal_ << line << std::flush;
}

}  // namespace tessaline
