// A stand-in for speech-dispatcher's client library, found by the programs
// under its real name (libspeechd.so.2) through LD_LIBRARY_PATH: what they
// ask it to say is appended to the file named by FAKE_SPEECH_LOG, one line
// each. With FAKE_SPEECHD_DOWN set, no speech service answers.
#include <speech-dispatcher/libspeechd.h>

#include <cstdio>
#include <cstdlib>

extern "C" {

SPDConnection* spd_open2(const char*, const char*, const char*, SPDConnectionMode, const SPDConnectionAddress*, int,
                         char** error_result) {
  if (std::getenv("FAKE_SPEECHD_DOWN") != nullptr) {
    if (error_result != nullptr) *error_result = nullptr;
    return nullptr;
  }
  return static_cast<SPDConnection*>(std::calloc(1, sizeof(SPDConnection)));
}

int spd_say(SPDConnection*, SPDPriority, const char* text) {
  if (const char* log = std::getenv("FAKE_SPEECH_LOG")) {
    if (std::FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "speech-dispatcher: %s\n", text);
      std::fclose(f);
    }
  }
  return 1;
}

void spd_close(SPDConnection* connection) { std::free(connection); }

}  // extern "C"
