#include "runtime/audio/ogg_vorbis.h"

#include <array>
#include <cstring>
#include <memory>

// The declarations only: the decoder itself is compiled once, from its own
// source, by the ringcall_stb_vorbis library (runtime/CMakeLists.txt), with
// the same settings.
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace ringcall::ogg_vorbis {

namespace {

constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::uint8_t kContinuedPacket = 0x01;
constexpr std::uint8_t kFirstPage = 0x02;
constexpr std::uint8_t kLastPage = 0x04;
constexpr std::size_t kIdentificationBytes = 30;

// All the memory the decoder may take for one file, its tables and its work
// space together (it allocates nothing else): a file that asks for more is
// refused. The pack's files need about 90 KB, files of libvorbis's highest
// quality in stereo at 48 kHz a few hundred; a damaged or hostile file cannot
// make the decoder take more than this.
constexpr std::size_t kDecoderMemoryBytes = 2 << 20;

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t Le64(const std::uint8_t* p) { return Le32(p) | static_cast<std::uint64_t>(Le32(p + 4)) << 32; }

// Ogg's page checksum: CRC-32 with the polynomial 0x04c11db7, most significant bit first, no reflection.
const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  return table;
}

// The checksum of a page, with its own checksum field counted as zeros.
std::uint32_t PageCrc(const std::uint8_t* page, std::size_t size) {
  const std::array<std::uint32_t, 256>& table = CrcTable();
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
  }
  return crc;
}

// The first packet's reason for not being a Vorbis identification header, by
// what it is instead where that is known.
std::string IdentificationProblem(const std::uint8_t* packet, std::size_t size, StreamFacts& facts) {
  if (size >= 8 && std::memcmp(packet, "OpusHead", 8) == 0) return "an Ogg Opus file: only Ogg Vorbis is read";
  if (size >= 5 && std::memcmp(packet,
                               "\x7f"
                               "FLAC",
                               5) == 0)
    return "an Ogg FLAC file: only Ogg Vorbis is read";
  if (size < 7 || packet[0] != 1 || std::memcmp(packet + 1, "vorbis", 6) != 0) {
    return "not an Ogg Vorbis file: its stream holds another kind of data";
  }
  if (size != kIdentificationBytes) return "damaged Vorbis headers: the first header has the wrong size";
  if (Le32(packet + 7) != 0) return "a Vorbis version this decoder does not read";
  facts.channels = packet[11];
  facts.rate = Le32(packet + 12);
  if (facts.channels == 0) return "the stream declares zero channels";
  if (facts.channels > 2) return "only mono and stereo sounds are supported";
  if (facts.rate < 1000 || facts.rate > 384000) return "sample rate out of range";
  return "";
}

// The most the comment header (the second packet, text the decoder copies
// and keeps) may hold: a quarter of the decoder's memory, so that the tables
// of the setup header always have room after it. Tags and even a cover
// picture fit.
constexpr std::size_t kMaxCommentBytes = kDecoderMemoryBytes / 4;

// The comment header checked as the decoder will read it: every length it
// declares lies within the packet, and the packet ends with its framing bit.
// (The decoder trusts these lengths; a count or a length it cannot allocate
// for, or one past the packet's end, would leave it reading through a null
// pointer or writing before its buffer.)
std::string CommentProblem(const std::vector<std::uint8_t>& packet) {
  constexpr const char* kDamaged = "damaged Vorbis headers: the comment header's lengths do not fit it";
  if (packet.size() > kMaxCommentBytes) return "its comments are too large";
  if (packet.size() < 7 || packet[0] != 3 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0) {
    return "damaged Vorbis headers: the second header is not the comment header";
  }
  std::size_t at = 7;
  const auto length = [&](std::size_t& out) {
    if (packet.size() - at < 4) return false;
    out = Le32(packet.data() + at);
    at += 4;
    return out <= packet.size() - at;
  };
  std::size_t vendor = 0;
  if (!length(vendor)) return kDamaged;
  at += vendor;
  std::size_t count = 0;
  if (!length(count) || count > (packet.size() - at) / 4) return kDamaged;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t comment = 0;
    if (!length(comment)) return kDamaged;
    at += comment;
  }
  if (at >= packet.size() || (packet[at] & 1) == 0) return kDamaged;
  return "";
}

// Walks the pages; fills facts.
std::string PageProblem(std::span<const std::uint8_t> bytes, StreamFacts& facts) {
  if (bytes.empty()) return "an empty file";
  if (!LooksLikeOgg(bytes)) return "not an Ogg file";
  std::size_t pos = 0;
  std::uint32_t serial = 0;
  std::uint32_t sequence = 0;
  bool ended = false;
  std::uint64_t last_granule = 0;
  // The packets met so far (a packet ends with a segment under 255 bytes),
  // and the second one, the comment header, as far as it goes.
  std::size_t packets = 0;
  std::vector<std::uint8_t> comments;
  while (pos < bytes.size()) {
    const std::size_t left = bytes.size() - pos;
    const std::uint8_t* page = bytes.data() + pos;
    if (ended) {
      return left >= 4 && std::memcmp(page, "OggS", 4) == 0 ? "holds more than one stream: only one is played"
                                                            : "data after the end of the stream";
    }
    if (left < kPageHeaderBytes) return "the file is cut short in a page header";
    if (std::memcmp(page, "OggS", 4) != 0) return "damaged: a page does not begin where the one before ends";
    if (page[4] != 0) return "an Ogg version this decoder does not read";
    const std::uint8_t flags = page[5];
    const std::size_t segments = page[26];
    if (left < kPageHeaderBytes + segments) return "the file is cut short in a page header";
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += page[kPageHeaderBytes + i];
    const std::size_t page_bytes = kPageHeaderBytes + segments + body;
    if (page_bytes > left) return "the file is cut short: its last page runs past the end";
    if (PageCrc(page, page_bytes) != Le32(page + 22)) return "damaged: a page's checksum does not match its data";
    const bool first = pos == 0;
    if (first) {
      if ((flags & kFirstPage) == 0 || (flags & kContinuedPacket) != 0)
        return "damaged: the first page is not marked so";
      serial = Le32(page + 14);
      sequence = Le32(page + 18);
      // The identification header is the first packet, alone on the first page.
      std::size_t packet = 0;
      for (std::size_t i = 0; i < segments; ++i) {
        packet += page[kPageHeaderBytes + i];
        if (page[kPageHeaderBytes + i] < 255) break;
      }
      if (std::string why = IdentificationProblem(page + kPageHeaderBytes + segments, packet, facts); !why.empty()) {
        return why;
      }
      if (segments != 1 || (flags & kLastPage) != 0) {
        return "damaged Vorbis headers: the first page holds more than the first header";
      }
    } else {
      if (Le32(page + 14) != serial) return "holds more than one stream: only one is played";
      if ((flags & kFirstPage) != 0) return "holds more than one stream: only one is played";
      if (Le32(page + 18) != ++sequence) return "damaged: a page is missing";
    }
    const std::uint8_t* data = page + kPageHeaderBytes + segments;
    for (std::size_t i = 0; i < segments && packets < 3; ++i) {
      const std::size_t lace = page[kPageHeaderBytes + i];
      if (packets == 1) {
        if (comments.size() + lace > kMaxCommentBytes + 1) return "its comments are too large";
        comments.insert(comments.end(), data, data + lace);
      }
      data += lace;
      if (lace < 255) ++packets;
    }
    if ((flags & kLastPage) != 0) {
      ended = true;
      last_granule = Le64(page + 6);
    }
    pos += page_bytes;
  }
  if (!ended) return "the file is cut short: the stream's last page is missing";
  if (packets < 3) return "damaged Vorbis headers: the stream ends within them";
  if (std::string why = CommentProblem(comments); !why.empty()) return why;
  // Granule positions are signed: minus one means no packet ends on the page,
  // and no other negative one is a length.
  if ((last_granule >> 63) != 0) return "damaged: the last page gives no length";
  facts.frames = last_granule;
  if (facts.frames == 0) return "no sound data: the stream holds not one frame";
  return "";
}

struct Decoder {
  std::unique_ptr<char[]> memory{new char[kDecoderMemoryBytes]};
  stb_vorbis* vorbis = nullptr;
  ~Decoder() {
    if (vorbis != nullptr) stb_vorbis_close(vorbis);
  }
};

// Opens the decoder on the stream (it reads the three headers and decodes the
// first frame) or says why it cannot.
std::string Open(std::span<const std::uint8_t> bytes, const StreamFacts& facts, Decoder& decoder) {
  const stb_vorbis_alloc alloc{decoder.memory.get(), static_cast<int>(kDecoderMemoryBytes)};
  int error = 0;
  decoder.vorbis = stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, &alloc);
  if (decoder.vorbis == nullptr) {
    if (error == VORBIS_outofmem) return "its Vorbis headers ask for more decoder memory than a sound may take";
    if (error == VORBIS_feature_not_supported) return "an old Vorbis form (floor 0) this decoder does not read";
    return "damaged Vorbis headers (the decoder's error " + std::to_string(error) + ")";
  }
  const stb_vorbis_info info = stb_vorbis_get_info(decoder.vorbis);
  if (info.channels != facts.channels || info.sample_rate != facts.rate) {
    return "damaged Vorbis headers: the decoder reads another format";
  }
  return "";
}

}  // namespace

bool LooksLikeOgg(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
}

std::string HeaderProblem(std::span<const std::uint8_t> bytes, StreamFacts& facts) {
  facts = {};
  return PageProblem(bytes, facts);
}

std::string Decode(std::span<const std::uint8_t> bytes, const StreamFacts& facts, std::vector<float>& samples) {
  Decoder decoder;
  if (std::string why = Open(bytes, facts, decoder); !why.empty()) return why;
  const std::size_t wanted = static_cast<std::size_t>(facts.frames) * static_cast<std::size_t>(facts.channels);
  // Reserved, not filled: only what the stream really holds is ever written.
  samples.clear();
  samples.reserve(wanted);
  constexpr int kChunkFrames = 4096;
  float chunk[kChunkFrames * 2];
  while (samples.size() < wanted) {
    const std::size_t room = (wanted - samples.size()) / static_cast<std::size_t>(facts.channels);
    const int frames = static_cast<int>(room < kChunkFrames ? room : kChunkFrames);
    const int got =
        stb_vorbis_get_samples_float_interleaved(decoder.vorbis, facts.channels, chunk, frames * facts.channels);
    if (got <= 0) break;
    samples.insert(samples.end(), chunk, chunk + static_cast<std::ptrdiff_t>(got) * facts.channels);
  }
  if (samples.size() < wanted) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(facts.channels);
    return "damaged: the stream holds " + std::to_string(frames) + " frames where its last page says " +
           std::to_string(facts.frames);
  }
  return "";
}

}  // namespace ringcall::ogg_vorbis
