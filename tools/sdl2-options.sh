# CMake options for every SDL2 that Ringcall builds from source (the Windows
# release, tools/build-windows.sh; the web build). Sourced by those scripts:
#
#   . tools/sdl2-options.sh && cmake -S SDL -B BUILD "${sdl2_options[@]}" ...
#
# The programs use SDL for one window (its own framebuffer, no renderer: the
# host sets SDL_HINT_FRAMEBUFFER_ACCELERATION to 0), its keyboard events, the
# sound device, WAV decoding and conversion (SDL_RWops), the program's folder
# (SDL_GetBasePath) and the settings folder (SDL_GetPrefPath). What they never
# call is left out, which also saves most of SDL's compile time:
# - joystick, game controller, haptic, HIDAPI, XInput and sensor input;
# - the 2D renderer and its Direct3D, OpenGL and OpenGL ES back ends, and
#   OpenGL, OpenGL ES and Vulkan windows;
# - power (SDL_GetPowerInfo), locale (SDL_GetPreferredLocales) and misc
#   (SDL_OpenURL).
# Kept: video, events, audio (with the disk and dummy drivers the tests use),
# timers, threads, atomics, CPU info (audio conversion), file, loadso (Windows
# video needs it) and filesystem.
sdl2_options=(
  -DSDL_JOYSTICK=OFF
  -DSDL_HAPTIC=OFF
  -DSDL_HIDAPI=OFF
  -DSDL_XINPUT=OFF
  -DSDL_SENSOR=OFF
  -DSDL_POWER=OFF
  -DSDL_LOCALE=OFF
  -DSDL_MISC=OFF
  -DSDL_RENDER=OFF
  -DSDL_OPENGL=OFF
  -DSDL_OPENGLES=OFF
  -DSDL_VULKAN=OFF
  -DSDL_TEST=OFF
)
