/*
 * Turns a trace event into one line of text, starting with its time: a pan of -1000 on GCue at
 * tick 41 gives "41 GCue pan -1000".
 */
#include "runtime/trace.h"

namespace ringcall {

std::string FormatTraceLine(const TraceEvent& e) {
  std::string line = std::to_string(e.time);
  line += ' ';
  using Kind = TraceEvent::Kind;
  // Kinds that belong to no channel return from this switch, so that the channel name added below
  // it goes only into the lines of channel operations.
  switch (e.kind) {
    case Kind::kKey: line += "key " + std::to_string(e.value) + ' ' + std::to_string(e.mask); return line;
    case Kind::kEnd: line += "end"; return line;
    case Kind::kPause: line += "pause"; return line;
    case Kind::kResume: line += "resume"; return line;
    default: break;
  }
  line += e.channel;
  switch (e.kind) {
    case Kind::kLoad:
      line += " load ";
      line += e.text;
      break;
    case Kind::kPlayOnce: line += " play once"; break;
    case Kind::kPlayLoop: line += " play loop"; break;
    case Kind::kStop: line += " stop"; break;
    case Kind::kPan: line += " pan " + std::to_string(e.value); break;
    case Kind::kVolume: line += " volume " + std::to_string(e.value); break;
    case Kind::kFrequency: line += " freq " + std::to_string(e.value); break;
    default: break;
  }
  return line;
}

}  // namespace ringcall
