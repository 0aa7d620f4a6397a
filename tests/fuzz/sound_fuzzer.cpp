// libFuzzer target for the WAV-loading path: any input either decodes into a
// sound the mixer can play safely or is refused with WavError. Anything else
// (a crash, a sanitizer report, another exception, a broken sound) is a finding.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "runtime/audio/wav_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const std::shared_ptr<const ringcall::SoundData> sound = ringcall::DecodeWav({data, size});
    const bool sound_ok = sound != nullptr && (sound->channels == 1 || sound->channels == 2) && sound->rate >= 1000 &&
                          sound->rate <= 384000 && sound->frames >= 0 &&
                          sound->samples.size() == static_cast<std::size_t>(sound->frames * sound->channels);
    if (!sound_ok) std::abort();
    for (const float x : sound->samples) {
      if (!std::isfinite(x) || std::fabs(x) > 1000.0f) std::abort();
    }
  } catch (const ringcall::WavError&) {
    // Refused with a reason: the expected outcome for malformed input.
  }
  return 0;
}
