#include "utilities/sound_browser.h"
#include "runtime/sdl_host.h"

int main() { return ringcall::RunOnRealHost("korlusounds", ringcall::utilities::MakeSoundBrowser); }
