#pragma once
// What differs between platforms, behind one interface: the program's folder,
// file names and durable file replacement, the process's console and console
// events, timer resolution, how a wait sleeps, and what a platform declares of
// itself (PlatformTraits). Each folder beside this file (posix/, windows/,
// web/) implements it for one platform, and the build compiles exactly one
// (RINGCALL_PLATFORM); everything else is one code base. Reports have their
// own interface, runtime/platform/reports.h.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ringcall {
class Mixer;
}

namespace ringcall::platform {

// The separator between a folder and a file name, as a player reads a path.
extern const char kPathSeparator;

// Every character that ends a folder's name in a path: '/' on POSIX systems;
// '\\', '/' and a drive's ':' on Windows.
extern const char* const kFolderEnds;

// Paths are UTF-8 everywhere; on Windows the functions below pass them to the
// system as UTF-16, so that folders with names outside the ANSI code page
// open too. None of them says why it failed: a path that cannot be looked at
// is no folder, and exists not.

// Opens the file at `path` for reading bytes, as std::fopen does; nullptr
// with errno set on failure.
std::FILE* OpenForReading(const std::string& path);

// Whether something (a file, a folder, anything else) exists at `path`.
bool Exists(const std::string& path);
// Whether `path` names a folder (or a link to one).
bool IsFolder(const std::string& path);
// The names of the entries of `folder` ("" for the current folder), without
// "." and ".."; none when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);
// Removes the file at `path` if it is a regular file (or a link to one);
// anything else stays, and a failure is ignored.
void RemoveRegularFile(const std::string& path);

// What a platform declares of itself; the hosts read it instead of asking
// which platform they run on.
struct PlatformTraits {
  // The sound device's period in frames when the player chooses none.
  int default_period_frames;
  // Whether every sound a program can load is decoded before the first plays,
  // because the thread that decodes also makes the sound.
  bool decode_sounds_ahead;
};
extern const PlatformTraits kTraits;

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
// runtime/platform/stale_temporaries.h; those that killed writers left are removed
// first), flushed to the disk, then moved over the old one. Returns an empty
// string on success, otherwise what failed (the old file is then untouched and
// the temporary file removed). `before_rename` runs once the temporary file is
// complete.
std::string ReplaceFileDurably(const std::string& path, std::string_view bytes,
                               const std::function<void()>& before_rename);

// Sleeps until `until`. On the web the sleep gives the page's one thread
// back to the browser, which there also delivers the keys and runs the sound.
void SleepUntil(std::chrono::steady_clock::time_point until);
// A wait whose end is already due: where the program shares its thread with
// the keys and the sound (the web), they get one turn first, since a sound
// waited on reaches its end only once the browser has had its turn; elsewhere
// nothing happens.
void YieldWhenDue();
// Runs `program` (the whole of main's work) and returns its status. On the
// web the page is then told of the end (Module.onExit), once the host has
// closed the window and the sound, whether main's return comes first or after
// the program slept.
int RunToEnd(const std::function<int()>& program);
// The sound device has opened with blocks of `period_frames`. On the web the
// page's audio statistics count its blocks from now on
// (Module.ringcallAudioStats).
void SoundOutputOpened(int period_frames);
// The program loaded the sound file `name`. On the web the page is told
// (Module.ringcallSoundLoaded).
void SoundLoaded(const std::string& name);

// A sound output of the platform's own, which plays the mixer's voices with
// a mixer of its own (on the web, one on the browser's audio thread) instead
// of SDL's audio device.
class OwnSoundOutput {
 public:
  virtual ~OwnSoundOutput() = default;
  // Hands the sound decoded ahead for `path` to the output, once; from then
  // on the program keeps only its length.
  virtual void Preload(const std::string& path) = 0;
  // Frames the output has played since it opened.
  virtual std::int64_t FramesPlayed() = 0;
  // Stops all sound at once: the program failed.
  virtual void Silence() = 0;
};
// The platform's own output for `mixer`, which from then on renders
// elsewhere (Mixer::RenderElsewhere); nullptr where there is none, and SDL's
// audio device plays the mixer.
std::unique_ptr<OwnSoundOutput> OpenOwnSoundOutput(Mixer& mixer);

// The processor time that every thread of the process has used so far, in
// seconds; for measurements.
double ProcessorSeconds();

}  // namespace ringcall::platform
