// The Ogg Vorbis decoder: stb_vorbis, compiled here from the build's copy of
// Debian's libstb-dev source (see runtime/CMakeLists.txt). runtime/audio/
// ogg_vorbis.cpp is the only caller.
#include <stb_vorbis.h>
