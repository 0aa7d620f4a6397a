#pragma once
// What differs between Windows and the POSIX systems, behind one interface:
// the program's folder, file names and durable file replacement, the process's
// console and console events, timer resolution, and the message box of a
// failure report. platform_windows.cpp, platform_posix.cpp and, for the web
// build, platform_web.cpp implement it; everything else is one code base.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

struct SDL_Window;

namespace ringcall::platform {

// The separator between a folder and a file name, as a player reads a path.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// A path held as UTF-8, the way the file system takes it (UTF-16 on Windows,
// so that folders with names outside the ANSI code page open too).
inline std::filesystem::path FilePath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Opens the file at the UTF-8 `path` for reading bytes, as std::fopen does
// (on Windows through its UTF-16 name); nullptr with errno set on failure.
inline std::FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
  return _wfopen(FilePath(path).c_str(), L"rb");
#else
  return std::fopen(path.c_str(), "rb");
#endif
}

// The folder holding the running executable, in UTF-8, without a trailing
// separator; the current directory when the system cannot tell.
std::string ExecutableFolder();

// Readies the process of a program on the real host, before its window opens.
// On Windows: a program started from a console writes its reports there (one
// started by double-click has none and opens none); sleeps and timed waits get
// a 1 ms timer; Ctrl+C and closing the console end the program as closing its
// window does. On POSIX systems SDL turns SIGINT and SIGTERM into the same.
void PrepareProcess();

// Waits up to `ms` milliseconds for a window event (a key, a window change,
// an event pushed from another thread) or for WakeEventWait, and returns
// early if one is already queued; the event stays queued. On Windows, SDL's
// own wait steps in the 10 to 16 ms of the system's message timers, so the
// wait is made on the message queue with a 1 ms kernel timeout instead.
void WaitForEvent(int ms);
// Ends a WaitForEvent in progress on another thread, or the next one to begin.
void WakeEventWait();

#ifdef _WIN32
// Shows a failure report (or, with `warning`, a problem the program goes on
// after) in the system's own message box, which screen readers read, and
// returns when the player has closed it or at once where no box can be shown.
// (Elsewhere reports are spoken and shown by the real host's report box.)
void ShowMessageBox(const std::string& title, const std::string& line, bool warning, SDL_Window* owner);
#endif

// ReadFileStart's answer for a path that names something other than a regular
// file (or a link to one): a folder, a named pipe, a device.
inline constexpr int kNotARegularFile = -1;

// Reads at most `limit` bytes from the start of the regular file at `path`,
// exactly as stored (no line-end translation). Returns 0, the errno value of
// the failure, or kNotARegularFile; the open never waits (a named pipe with no
// writer is refused at once, not waited on).
int ReadFileStart(const std::string& path, std::size_t limit, std::string& bytes);

// Replaces the file at `path` with `bytes` so that it is never seen half
// written: a temporary file beside it (one name per process, see
// runtime/stale_temporaries.h; those that killed writers left are removed
// first), flushed to the disk, then moved over the old one. Returns an empty
// string on success, otherwise what failed (the old file is then untouched and
// the temporary file removed). `before_rename` runs once the temporary file is
// complete.
std::string ReplaceFileDurably(const std::string& path, std::string_view bytes,
                               const std::function<void()>& before_rename);

#ifdef __EMSCRIPTEN__
// A web page runs the program on the browser's one thread, which must be given
// back to the browser for keys and sound to arrive: these waits yield to it.

// Sleeps until `until`; keys and the sound device go on meanwhile.
void SleepUntil(std::chrono::steady_clock::time_point until);
// Gives the browser one turn of its event loop (a key, the sound's next
// block) and comes back: for a wait whose end is already due, which on the
// page can only come true once the browser has had its turn.
void YieldToBrowser();
// The program has ended with `status` and its host has closed the window and
// the sound: the page is told (Module.onExit), whether main's return comes
// first or after the program slept.
void EndOnPage(int status);
// The sound device has opened with blocks of `period_frames`: from now on the
// page's audio statistics count its blocks (Module.ringcallAudioStats).
void SoundOutputOpened(int period_frames);
// The program loaded the sound file `name` (Module.ringcallSoundLoaded).
void SoundLoaded(const std::string& name);
#endif

}  // namespace ringcall::platform
