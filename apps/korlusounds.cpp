/*
 * Runs the sound browser as korlusounds; the host's return value becomes the exit status.
 */
#include "runtime/hosts/real/run_on_real_host.h"
#include "utilities/sound_browser.h"

int main(int argc, char** argv) {
  return ringcall::RunOnRealHost(
      {"korlusounds", ringcall::utilities::MakeSoundBrowser, ringcall::utilities::SoundBrowserSounds}, argc, argv);
}
