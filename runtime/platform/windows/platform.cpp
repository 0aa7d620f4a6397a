// The platform layer on Windows (built with mingw-w64).
#include <SDL.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "runtime/platform/platform.h"
#include "runtime/platform/stale_temporaries.h"
#include "runtime/platform/windows/wide.h"

namespace ringcall::platform {

namespace windows {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace windows

using windows::Narrow;
using windows::Wide;

const char kPathSeparator = '\\';
const char* const kFolderEnds = "\\/:";

// SDL mixes on an audio thread of its own, and 256 frames (5.3 ms at 48 kHz)
// keep a key's sound close to the key.
const PlatformTraits kTraits{.default_period_frames = 256, .decode_sounds_ahead = false};

namespace {

// The system's own words for an error code, on one line.
std::string SystemErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n > 0 && text != nullptr ? std::wstring(text, n) : L"error " + std::to_wstring(code);
  if (text != nullptr) LocalFree(text);
  for (wchar_t& c : message) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  while (!message.empty() && (message.back() == L' ' || message.back() == L'.')) message.pop_back();
  return Narrow(message);
}

std::string ErrorText(const std::string& what, DWORD code) { return what + " (" + SystemErrorText(code) + ")"; }

bool HasStandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Ctrl+C, Ctrl+Break and closing the console end the program as closing its
// window does: the script's next look at the window events ends it, status 0.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process when this returns: give the program a moment to end by itself.
    Sleep(2000);
  }
  return TRUE;
}

// Whether a process `pid` runs (one this process may not open counts too).
bool ProcessRunning(std::uint64_t pid) {
  if (pid > MAXDWORD) return false;
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// Set by WakeEventWait, taken by the wait it ends (auto-reset).
HANDLE WakeHandle() {
  static const HANDLE handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return handle;
}

}  // namespace

void WaitForEvent(int ms) {
  SDL_PumpEvents();
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
  const HANDLE wake = WakeHandle();
  // Any message for the thread's windows, seen or not, ends the wait; so does
  // a wake-up set since the events were looked at, so none is lost.
  MsgWaitForMultipleObjectsEx(wake != nullptr ? 1 : 0, &wake, static_cast<DWORD>(std::max(ms, 0)), QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
}

void WakeEventWait() {
  if (const HANDLE wake = WakeHandle()) SetEvent(wake);
}

std::string ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) break;
    if (n < path.size()) {
      path.resize(n);
      const std::size_t slash = path.find_last_of(L"\\/");
      if (slash == std::wstring::npos) break;
      return Narrow(path.substr(0, slash));
    }
    path.resize(path.size() * 2);
  }
  const DWORD need = GetCurrentDirectoryW(0, nullptr);
  if (need > 0) {
    std::wstring here(need, L'\0');
    const DWORD n = GetCurrentDirectoryW(need, here.data());
    if (n > 0 && n < need) return Narrow(here.substr(0, n));
  }
  return ".";
}

void PrepareProcess() {
  // A program of the GUI subsystem gets no console of its own, so a
  // double-click opens no console window. Started from a console, it writes
  // its reports there; output sent to a file or pipe stays where it was sent.
  if (!HasStandardHandle(STD_ERROR_HANDLE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!HasStandardHandle(STD_OUTPUT_HANDLE) || GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) {
      (void)std::freopen("CONOUT$", "w", stdout);
    }
    (void)std::freopen("CONOUT$", "w", stderr);
    SetConsoleOutputCP(CP_UTF8);
  }
  SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
  // Sleeps and timed waits to the millisecond, as on the other systems; the
  // system's default timer steps are 10 to 16 ms.
  timeBeginPeriod(1);
}

std::FILE* OpenForReading(const std::string& path) { return _wfopen(Wide(path).c_str(), L"rb"); }

namespace {

// What the system says `path` is; INVALID_FILE_ATTRIBUTES where nothing is there.
DWORD AttributesOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool IsFolderAttribute(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

bool Exists(const std::string& path) { return AttributesOf(Wide(path)) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) { return IsFolderAttribute(AttributesOf(Wide(path))); }

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::wstring pattern = Wide(folder);
  if (!folder.empty() && std::string_view(kFolderEnds).find(folder.back()) == std::string_view::npos) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

void RemoveRegularFile(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = AttributesOf(wide);
  if (attributes != INVALID_FILE_ATTRIBUTES && !IsFolderAttribute(attributes)) DeleteFileW(wide.c_str());
}

int ReadFileStart(const std::string& path, std::size_t limit, std::string& bytes) {
  bytes.clear();
  const int fd = _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) return errno;
  struct _stat64 info {};
  if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd);
    return kNotARegularFile;
  }
  bytes.resize(limit);
  std::size_t used = 0;
  while (used < bytes.size()) {
    const int n = _read(fd, bytes.data() + used, static_cast<unsigned>(bytes.size() - used));
    if (n < 0) {
      const int error = errno;
      _close(fd);
      bytes.clear();
      return error;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  _close(fd);
  bytes.resize(used);
  return 0;
}

std::string ReplaceFileDurably(const std::string& path, std::string_view bytes,
                               const std::function<void()>& before_rename) {
  // One temporary name per process, as on the other systems; those left by
  // processes killed in the middle of a save go first.
  const std::uint64_t self = GetCurrentProcessId();
  RemoveStaleTemporaries(path, self, &ProcessRunning);
  const std::string temp = TemporaryName(path, self);
  const std::wstring wide_temp = Wide(temp);
  HANDLE file =
      CreateFileW(wide_temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrorText("cannot create " + temp, GetLastError());

  const auto fail = [&](const std::string& what) {
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    DeleteFileW(wide_temp.c_str());
    return ErrorText(what, error);
  };

  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
      if (wrote == 0 && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_DISK_FULL);
      return fail("cannot write " + temp);
    }
    done += wrote;
  }
  if (!FlushFileBuffers(file)) return fail("cannot flush " + temp + " to the disk");
  const BOOL closed = CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
  if (!closed) return fail("cannot write " + temp);

  if (before_rename) before_rename();
  // The move itself is written through to the disk before it returns.
  if (!MoveFileExW(wide_temp.c_str(), Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail("cannot replace " + path);
  }
  return {};
}

double ProcessorSeconds() {
  // Every thread of the process, as on the other systems; in 100 ns units.
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  const auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

}  // namespace ringcall::platform
