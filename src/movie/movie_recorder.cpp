#include "movie/movie_recorder.h"

#include "movie/frame_schedule.h"
#include "numeric/error.h"

namespace tessaline {

MovieRecorder::MovieRecorder(const std::string& path, std::int64_t steps, std::int64_t frames,
                             const FileWriteCalls& calls)
    : frameSteps_(FrameSteps(steps, frames)),
      kind_(MovieKindOf(path)),
      output_(std::in_place, path, calls),
      encoder_(kind_, FieldBuffer::kWidth, FieldBuffer::kHeight) {}

MovieRecorder::MovieRecorder(MovieKind kind, std::int64_t steps, std::int64_t frames)
    : frameSteps_(FrameSteps(steps, frames)),
      kind_(kind),
      encoder_(kind, FieldBuffer::kWidth, FieldBuffer::kHeight) {}

void MovieRecorder::Take(std::int64_t stepsDone, const FieldBuffer& field) {
  encoder_.AddFrame(ViewOf(field));
  lastTaken_ = stepsDone;
}

void MovieRecorder::Look(std::int64_t stepsDone, const FieldBuffer& field) {
  if (next_ == frameSteps_.size() || frameSteps_[next_] > stepsDone) return;
  while (next_ < frameSteps_.size() && frameSteps_[next_] <= stepsDone) ++next_;
  Take(stepsDone, field);
}

std::string MovieRecorder::End(std::int64_t stepsDone, const FieldBuffer& field) {
  if (lastTaken_ != stepsDone) Take(stepsDone, field);
  return encoder_.Finish();
}

std::string MovieRecorder::Commit(std::int64_t stepsDone, const FieldBuffer& field) {
  if (!output_) throw TessalineError("a movie held in memory has no file to commit");
  std::string bytes = End(stepsDone, field);
  output_->Write(bytes);
  output_->Commit();
  return bytes;
}

}  // namespace tessaline
