#pragma once
// A fake speech service for the real-host tests: speech-dispatcher's client
// library replaced by a stand-in (answering or not), and an espeak-ng first on
// PATH; both write what they were asked to say to a log, one line each.
#include <string>
#include <vector>

#include "tests/support/sound_folder.h"

namespace ringcall::testing {

class FakeSpeech {
 public:
  // `dispatcher_answers`: whether the speech-dispatcher stand-in accepts a connection.
  // `espeak_seconds`: how long the espeak-ng stand-in goes on "speaking" after logging.
  explicit FakeSpeech(bool dispatcher_answers, int espeak_seconds = 0);

  // The environment a program needs to find the fakes.
  std::vector<std::string> Env() const;
  // What was said, each line prefixed by the service that heard it
  // ("speech-dispatcher: ..." or "espeak-ng: ...").
  std::vector<std::string> Heard() const;
  // The file where the espeak-ng stand-in writes its process id.
  std::string EspeakPidFile() const { return folder_.PathOf("espeak.pid"); }

 private:
  TempFolder folder_;
  bool dispatcher_answers_;
};

}  // namespace ringcall::testing
