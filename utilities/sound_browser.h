#pragma once
// korlusounds: the games' effects one by one, each after a spoken announcement.
#include <memory>
#include <string>
#include <vector>

#include "runtime/program.h"

namespace ringcall::utilities {

std::unique_ptr<Program> MakeSoundBrowser(Runtime& runtime);
// Every sound file the browser can load.
std::vector<std::string> SoundBrowserSounds();

}  // namespace ringcall::utilities
