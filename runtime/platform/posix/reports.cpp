// Reports on Linux and other POSIX systems: spoken through speech-dispatcher
// (loaded at run time, so programs start where it is missing) or, when no
// speech service answers, through an espeak-ng process that never outlives the
// program; and shown in the report box.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <speech-dispatcher/libspeechd.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "runtime/platform/posix/report_box.h"
#include "runtime/platform/reports.h"

namespace ringcall {

namespace {

using namespace std::chrono_literals;

// A report box closes by itself after this long at the latest.
constexpr std::chrono::milliseconds kReportBoxLimit = 60s;
// A failure's spoken report may take this long to finish before the program ends.
constexpr std::chrono::milliseconds kReportSpeechLimit = 20s;

volatile sig_atomic_t g_end_requested = 0;

void OnEndSignal(int) { g_end_requested = 1; }

// speech-dispatcher's client library, opened once; nullptr where it is missing.
struct SpeechDispatcher {
  decltype(&spd_open2) open = nullptr;
  decltype(&spd_say) say = nullptr;
  decltype(&spd_close) close = nullptr;
};

const SpeechDispatcher* LoadSpeechDispatcher() {
  static const SpeechDispatcher* loaded = []() -> const SpeechDispatcher* {
    void* library = dlopen("libspeechd.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static SpeechDispatcher functions;
    functions.open = reinterpret_cast<decltype(&spd_open2)>(dlsym(library, "spd_open2"));
    functions.say = reinterpret_cast<decltype(&spd_say)>(dlsym(library, "spd_say"));
    functions.close = reinterpret_cast<decltype(&spd_close)>(dlsym(library, "spd_close"));
    if (functions.open == nullptr || functions.say == nullptr || functions.close == nullptr) return nullptr;
    return &functions;
  }();
  return loaded;
}

// Queues `text` with the speech service; false when no service answers. The
// service speaks it on its own, also after the program has ended.
bool SayThroughSpeechDispatcher(const std::string& client, const std::string& text) {
  const SpeechDispatcher* spd = LoadSpeechDispatcher();
  if (spd == nullptr) return false;
  char* error = nullptr;
  SPDConnection* connection = spd->open(client.c_str(), "report", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
  std::free(error);
  if (connection == nullptr) return false;
  const int id = spd->say(connection, SPD_IMPORTANT, text.c_str());
  spd->close(connection);
  return id >= 0;
}

// The full path of `program` on PATH, or "".
std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return "";
  std::string_view rest(path);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return "";
}

// Starts espeak-ng speaking `text` with an argument vector (never a shell):
// its output goes nowhere, it holds none of the program's files or display
// connections, and it ends when the program does.
long SpawnEspeak(const std::string& text) {
  const std::string path = FindOnPath("espeak-ng");
  if (path.empty()) return -1;
  std::vector<std::string> args = {"espeak-ng", "--", text};
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child != 0) return child;  // the parent, or -1
  // The child: only calls that are safe between fork and exec.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(0);
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }
  if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0) {
    for (int fd = 3; fd < 4096; ++fd) close(fd);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execv(path.c_str(), argv.data());
  _exit(127);
}

// Speaks lines through speech-dispatcher, or through an espeak-ng helper.
class Speech {
 public:
  explicit Speech(std::string client_name) : client_name_(std::move(client_name)) {}
  ~Speech() { StopHelper(); }  // ends a speaking helper process still running
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // Starts speaking `text`; returns at once.
  void Say(const std::string& text);
  // Waits until a helper process has finished speaking, at most `limit`, or
  // until `signals` reports a request to end.
  void Finish(std::chrono::milliseconds limit, const ReportSignals& signals);

 private:
  void StopHelper();
  std::string client_name_;
  long helper_ = -1;  // process id of the speaking helper; -1: none
};

}  // namespace

struct ReportSignals::Saved {
  struct sigaction term {};
  struct sigaction interrupt {};
};

ReportSignals::ReportSignals() : saved_(new Saved) {
  g_end_requested = 0;
  struct sigaction action {};
  action.sa_handler = &OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a blocking call returns at once
  sigaction(SIGTERM, &action, &saved_->term);
  sigaction(SIGINT, &action, &saved_->interrupt);
}

ReportSignals::~ReportSignals() {
  sigaction(SIGTERM, &saved_->term, nullptr);
  sigaction(SIGINT, &saved_->interrupt, nullptr);
  delete saved_;
}

bool ReportSignals::requested() const { return g_end_requested != 0; }

void Speech::Say(const std::string& text) {
  if (SayThroughSpeechDispatcher(client_name_, text)) return;
  StopHelper();  // one speaking helper at a time: the newer report counts
  helper_ = SpawnEspeak(text);
}

void Speech::Finish(std::chrono::milliseconds limit, const ReportSignals& signals) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (helper_ > 0 && !signals.requested() && std::chrono::steady_clock::now() < end) {
    if (waitpid(static_cast<pid_t>(helper_), nullptr, WNOHANG) != 0) {
      helper_ = -1;
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  StopHelper();
}

void Speech::StopHelper() {
  if (helper_ <= 0) return;
  const pid_t pid = static_cast<pid_t>(helper_);
  helper_ = -1;
  if (waitpid(pid, nullptr, WNOHANG) != 0) return;  // already ended (and now reaped)
  kill(pid, SIGTERM);
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) return;
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

struct Reporter::Parts {
  explicit Parts(const std::string& program) : speech(program) {}
  Speech speech;
};

Reporter::Reporter(std::string program) : program_(std::move(program)), parts_(std::make_unique<Parts>(program_)) {}

Reporter::~Reporter() = default;

ReportOutcome Reporter::Report(const std::string& line, bool failure, bool box) {
  ReportSignals signals;  // SIGTERM and SIGINT end the report, and so the program
  parts_->speech.Say(SpokenReport(program_, line, failure));
  const bool shown = box && ShowReportBox(program_, line, kReportBoxLimit, signals);
  if (failure) parts_->speech.Finish(kReportSpeechLimit, signals);  // heard before the program ends
  return {.box_closed = shown, .end_requested = signals.requested()};
}

}  // namespace ringcall
