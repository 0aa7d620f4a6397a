/*
 * A host on virtual time, which passes in jumps instead of being waited for. BetweenPasses picks
 * the next tick at which something can happen, and AdvanceTo moves the mixer and the clock there
 * together. Keys wait in `scheduled_`, ordered by due time, until NextKey finds the clock has
 * reached them.
 */
#include "runtime/hosts/virtual/virtual_host.h"

#include <algorithm>

#include "runtime/player/player_keys.h"

namespace ringcall {

VirtualHost::VirtualHost(VirtualHostOptions options) : options_(std::move(options)) {
  if (!options_.wav_path.empty()) recording_ = std::make_unique<WavWriter>(options_.wav_path, kRate);
}

VirtualHost::~VirtualHost() = default;

// Keys due at the same tick keep the order they were added in, which a chord relies on.
void VirtualHost::ScheduleKey(Tick at, KeyDown key) { scheduled_.emplace(at, Scheduled{key}); }

void VirtualHost::SchedulePause(Tick at, Tick ms) {
  scheduled_.emplace(at, Scheduled{KeyDown{player_key::kPause, 0}, ms});
}

std::optional<KeyDown> VirtualHost::NextKey() {
  if (scheduled_.empty() || scheduled_.begin()->first > now_) return std::nullopt;
  const Scheduled next = scheduled_.begin()->second;
  scheduled_.erase(scheduled_.begin());
  if (next.pause_ms > 0) {
    std::multimap<Tick, Scheduled> later;
    // Everything still queued moves on by the pause, overdue keys counting from now: with a pause
    // of 3000 at 60000, a key due at 60100 moves to 63100 and one due at 59990 to 63000.
    for (const auto& [at, s] : scheduled_) later.emplace(std::max(at, now_) + next.pause_ms, s);
    // The pause key again, ahead of the keys that were due with it.
    const Tick end = now_ + next.pause_ms;
    // Queued without a length, so this second press starts no further pause.
    later.emplace_hint(later.lower_bound(end), end, Scheduled{next.key});
    scheduled_ = std::move(later);
  }
  return next.key;
}

void VirtualHost::BetweenPasses(Tick deadline, bool pumping) {
  Tick next = kUntilEvent;
  if (deadline == kNextMillisecond) {
    next = now_ + 1;
  } else if (deadline != kUntilEvent) {
    next = deadline;
  }
  // Keys matter only to a wait that pumps; a busy wait runs to its deadline.
  if (pumping && !scheduled_.empty()) next = std::min(next, scheduled_.begin()->first);
  const std::int64_t frames = mixer_.FramesUntilNextEnd();
  // Rounded up, so the clock never stops short of the sound's end: at 48 frames a millisecond, 49
  // frames would take 2 ms.
  if (frames >= 0) next = std::min(next, now_ + (frames + kFramesPerMs - 1) / kFramesPerMs);
  // A deadline or key already past must still move the clock, or a polling program would loop
  // forever at one tick.
  next = std::max(next, now_ + 1);
  if (next > options_.max_ms) {
    // The clock and any recording reach the limit before the run is cut off.
    AdvanceTo(options_.max_ms);
    throw SimulationTimedOut{};
  }
  AdvanceTo(next);
}

void VirtualHost::AdvanceTo(Tick t) {
  if (t <= now_) return;
  const std::int64_t frames = (t - now_) * kFramesPerMs;
  if (recording_) {
    constexpr std::int64_t kChunk = 1024;
    // Two samples per frame. At 48 frames a millisecond, 100 ms would be 4800 frames: four full
    // chunks and one of 704.
    render_buffer_.resize(2 * kChunk);
    for (std::int64_t done = 0; done < frames;) {
      const int n = static_cast<int>(std::min(kChunk, frames - done));
      mixer_.Render(render_buffer_.data(), n);
      recording_->Write(render_buffer_.data(), static_cast<std::size_t>(n));
      done += n;
    }
  } else {
    mixer_.Advance(frames);
  }
  now_ = t;
}

std::uint64_t VirtualHost::TimeOfDay() {
  // Virtual time and the seed: a run with the same seed repeats exactly.
  return options_.seed * 0x9e3779b97f4a7c15ULL ^ static_cast<std::uint64_t>(now_ - stopped_ms_);
}

void VirtualHost::Trace(const TraceEvent& event) {
  if (trace_out_ != nullptr) *trace_out_ << FormatTraceLine(event) << '\n';
  // Observers may schedule keys from here, as the load triggers do.
  for (TraceObserver* o : observers_) o->OnTrace(event);
}

void VirtualHost::ReportFailure(const std::string& message) {
  failure_ = message;
  if (options_.errors != nullptr) *options_.errors << message << '\n';
}

void VirtualHost::Warn(const std::string& message, bool) {
  warnings_.push_back(message);
  if (options_.errors != nullptr) *options_.errors << message << '\n';
}

void VirtualHost::FinishRecording() {
  if (recording_) recording_->Close();
}

}  // namespace ringcall
