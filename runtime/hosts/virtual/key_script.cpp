/*
 * Turns the text of a key script into timed key-downs and load triggers, which Simulate then feeds
 * to the virtual host. ParseKeyScript cuts the text into lines and words, reads the times itself
 * and passes the key word to ParseKeyChord, which expands it into key-downs. Nothing is sorted
 * here: entries keep the order of the script, and plain times may go backwards. A bad word throws
 * std::invalid_argument, and the first one ends the parse.
 */
#include "runtime/hosts/virtual/key_script.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

#include "runtime/player/player_keys.h"

namespace ringcall {

namespace {

// The whole of `s` must be a number: "12x" fails because the scan stops before its end, and an
// overflow fails through `ec`. A minus sign is accepted, so callers check the range; a leading
// plus is not, so they strip it first.
bool ParseInt(std::string_view s, long long& out) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// The key code of one plain key name; 0 if the name is unknown.
std::int16_t KeyCodeOf(std::string_view name) {
  static const struct {
    std::string_view name;
    std::int16_t code;
  } kNamed[] = {{"esc", vk::kEscape},  {"enter", vk::kEnter}, {"space", vk::kSpace},
                {"up", vk::kUp},       {"down", vk::kDown},   {"left", vk::kLeft},
                {"right", vk::kRight}, {"tab", vk::kTab},     {"backspace", vk::kBackspace}};
  for (const auto& k : kNamed) {
    if (k.name == name) return k.code;
  }
  // Names are lower case only: "x" gives the code of X, while "X" is unknown.
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return vk::Letter(static_cast<char>(name[0] - 'a' + 'A'));
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return vk::Digit(name[0] - '0');
  if (name.size() == 3 && name.substr(0, 2) == "kp" && name[2] >= '0' && name[2] <= '9') {
    return static_cast<std::int16_t>(vk::kKeypad0 + (name[2] - '0'));
  }
  long long f = 0;
  // A lone "f" was already taken as the letter above. "f4" gives kF1 + 3; "f13" falls through to
  // 0.
  if (name.size() >= 2 && name[0] == 'f' && ParseInt(name.substr(1), f) && f >= 1 && f <= 12) {
    return static_cast<std::int16_t>(vk::kF1 + f - 1);
  }
  return 0;
}

// The words are views into `line`, so they last only as long as the script text. Counting '\r' as
// a blank lets files with CRLF line ends parse alike.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

}  // namespace

std::vector<KeyDown> ParseKeyChord(std::string_view chord) {
  // The raw form gives a single key-down and adds none for the modifiers in its mask: "vk88/2"
  // splits at the slash into code 88 and mask 2.
  if (chord.substr(0, 2) == "vk") {
    const std::size_t slash = chord.find('/');
    long long code = 0, mask = 0;
    if (slash == std::string_view::npos || !ParseInt(chord.substr(2, slash - 2), code) ||
        !ParseInt(chord.substr(slash + 1), mask) || code < 0 || code > 255 || mask < 0 || mask > 7) {
      throw std::invalid_argument("bad raw key '" + std::string(chord) + "' (expected vkCODE/MASK)");
    }
    return {KeyDown{static_cast<std::int16_t>(code), static_cast<std::int16_t>(mask)}};
  }
  std::vector<KeyDown> downs;
  // Modifiers gather here from left to right, so "ctrl+x" gives 17/2 and then 88/2.
  std::int16_t held = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = chord.find('+', start);
    const std::string_view part =
        chord.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    std::int16_t code = 0;
    std::int16_t bit = 0;
    if (part == "shift") code = vk::kShift, bit = mask::kShift;
    else if (part == "ctrl") code = vk::kCtrl, bit = mask::kCtrl;
    else if (part == "alt") code = vk::kAlt, bit = mask::kAlt;
    else code = KeyCodeOf(part);
    // An empty part ends here too, so "ctrl+" and an empty chord are both refused.
    if (code == 0) throw std::invalid_argument("unknown key '" + std::string(part) + "'");
    // A modifier's own key-down already carries its bit.
    held = static_cast<std::int16_t>(held | bit);
    downs.push_back(KeyDown{code, held});
    if (plus == std::string_view::npos) break;
    if (bit == 0)
      throw std::invalid_argument("only shift, ctrl and alt may come before '+' in '" + std::string(chord) + "'");
    start = plus + 1;
  }
  return downs;
}

KeyScript ParseKeyScript(std::string_view text) {
  KeyScript script;
  Tick previous = 0;
  std::size_t line_no = 0;
  std::size_t pos = 0;
  // `<=` lets a last line without a newline through; after it `pos` is set past the size, which
  // ends the loop. A newline at the very end only adds an empty line, which is skipped.
  while (pos <= text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
    ++line_no;
    const std::vector<std::string_view> w = Words(line);
    // A '#' counts only at the start of the first word; after a key it would be a surplus word and
    // an error.
    if (w.empty() || w[0][0] == '#') continue;
    try {
      std::size_t i = 0;
      const bool once = w[0] == "once";
      if (once) ++i;
      if (i < w.size() && w[i] == "on") {
        if (i + 2 >= w.size() || w[i + 1] != "load") throw std::invalid_argument("expected 'on load NAME [+N] KEY'");
        LoadTrigger trigger;
        trigger.once = once;
        trigger.sound = std::string(w[i + 2]);
        i += 3;
        // The delay is optional and told from a key by its plus sign, which no key name starts
        // with.
        if (i < w.size() && w[i][0] == '+') {
          long long d = 0;
          if (!ParseInt(w[i].substr(1), d) || d < 0)
            throw std::invalid_argument("bad delay '" + std::string(w[i]) + "'");
          trigger.delay = d;
          ++i;
        }
        // Catches a missing key as well as surplus words, so a sound name containing a space
        // cannot be written.
        if (i + 1 != w.size()) throw std::invalid_argument("expected one key after the sound name");
        trigger.keys = ParseKeyChord(w[i]);
        script.triggers.push_back(std::move(trigger));
        continue;
      }
      if (once) throw std::invalid_argument("'once' must be followed by 'on load'");
      const bool pause = w.size() == 3 && w[1] == "pause";
      long long pause_ms = 0;
      // Zero is refused because a `pause_ms` of 0 marks an ordinary key.
      if (pause && (!ParseInt(w[2], pause_ms) || pause_ms <= 0))
        throw std::invalid_argument("bad pause length '" + std::string(w[2]) + "'");
      if (w.size() != 2 && !pause) throw std::invalid_argument("expected 'AT KEY' or 'AT pause MS'");
      long long at = 0;
      // A relative time counts from the last timed line, or from 0 on the first: "+200" after
      // "1500" gives 1700. Trigger lines leave `previous` alone.
      if (w[0][0] == '+') {
        if (!ParseInt(w[0].substr(1), at) || at < 0)
          throw std::invalid_argument("bad time '" + std::string(w[0]) + "'");
        at += previous;
      } else if (!ParseInt(w[0], at) || at < 0) {
        throw std::invalid_argument("bad time '" + std::string(w[0]) + "'");
      }
      // After a pause line this is the start of the pause, not its end. "60000 pause 3000"
      // followed by "+100 esc" stores 60100, and the host moves that key to 63100 when the pause
      // begins.
      previous = at;
      if (pause) {
        script.keys.push_back(TimedKey{at, KeyDown{player_key::kPause, 0}, pause_ms});
        continue;
      }
      // All key-downs of a chord share one time; their order in the list is what keeps the
      // modifier ahead of its key.
      for (const KeyDown& k : ParseKeyChord(w[1])) script.keys.push_back(TimedKey{at, k});
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument("key script line " + std::to_string(line_no) + ": " + e.what());
    }
  }
  return script;
}

}  // namespace ringcall
