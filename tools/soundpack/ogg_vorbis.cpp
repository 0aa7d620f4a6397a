/*
 * Turns 16-bit samples into a complete Ogg Vorbis stream in memory and, for mono clips, writes it
 * to disk. Samples pass through the libvorbis analysis state as blocks, come out as packets, and
 * are gathered by the Ogg stream into pages that are appended to one string. The encoder states
 * live in a single object whose destructor releases them, so an exception at any stage leaks
 * nothing. Setup, headers, sound and end mark must follow in that order.
 */
#include "tools/soundpack/ogg_vorbis.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace ringcall::soundpack {

namespace {

// libvorbis's and libogg's states, cleared in the reverse order of their making.
struct Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  // These record which states have been initialised: when the mode is refused, the destructor must
  // not clear the still uninitialised dsp, block and stream.
  bool dsp_made = false;
  bool stream_made = false;

  Encoder() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~Encoder() {
    if (stream_made) ogg_stream_clear(&stream);
    if (dsp_made) {
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
  // A copy would hold the same library allocations, and both destructors would free them.
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

void Append(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
}

}  // namespace

std::string EncodeOggVorbis(const std::vector<std::int16_t>& samples, int channels, int rate, double quality,
                            std::uint32_t serial) {
  // Testing channels first also keeps the division below from dividing by zero.
  if (channels < 1 || samples.size() < static_cast<std::size_t>(channels)) {
    throw std::runtime_error("an empty sound cannot be encoded");
  }
  // An incomplete last frame is dropped: 7 samples in 2 channels make 3 frames.
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  Encoder e;
  if (vorbis_encode_init_vbr(&e.info, channels, rate, static_cast<float>(quality)) != 0) {
    throw std::runtime_error("libvorbis has no mode for " + std::to_string(rate) + " Hz at quality " +
                             std::to_string(quality));
  }
  vorbis_analysis_init(&e.dsp, &e.info);
  vorbis_block_init(&e.dsp, &e.block);
  e.dsp_made = true;
  ogg_stream_init(&e.stream, static_cast<int>(serial));
  e.stream_made = true;

  std::string out;
  ogg_page page;
  ogg_packet identification, comments, codebooks;
  vorbis_analysis_headerout(&e.dsp, &e.comment, &identification, &comments, &codebooks);
  ogg_stream_packetin(&e.stream, &identification);
  ogg_stream_packetin(&e.stream, &comments);
  ogg_stream_packetin(&e.stream, &codebooks);
  // The headers end their page, so that the sound starts on a page of its own.
  while (ogg_stream_flush(&e.stream, &page) != 0) Append(out, page);

  constexpr std::size_t kChunk = 4096;
  bool wrote_end = false;
  std::size_t at = 0;
  ogg_packet packet;
  while (!wrote_end) {
    if (at < frames) {
      // 10000 frames go in as 4096, 4096 and 1808; the next pass then signals the end.
      const std::size_t n = std::min(kChunk, frames - at);
      float** buffer = vorbis_analysis_buffer(&e.dsp, static_cast<int>(n));
      // As the loader reads a 16-bit WAV file.
      for (std::size_t i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) {
          buffer[c][i] =
              static_cast<float>(samples[(at + i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)]) /
              32768.0f;
        }
      }
      vorbis_analysis_wrote(&e.dsp, static_cast<int>(n));
      at += n;
    } else {
      vorbis_analysis_wrote(&e.dsp, 0);  // the end of the sound
      wrote_end = true;
    }
    // Each write may complete several blocks or none, so all that are ready are drained before
    // more sound goes in.
    while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1) {
      vorbis_analysis(&e.block, nullptr);
      vorbis_bitrate_addblock(&e.block);
      while (vorbis_bitrate_flushpacket(&e.dsp, &packet) == 1) {
        ogg_stream_packetin(&e.stream, &packet);
        while (ogg_stream_pageout(&e.stream, &page) != 0) Append(out, page);
      }
    }
  }
  while (ogg_stream_flush(&e.stream, &page) != 0) Append(out, page);
  return out;
}

void WriteOggVorbis(const std::string& path, const std::vector<std::int16_t>& samples, int rate, double quality,
                    std::uint32_t serial) {
  // Encoding comes before the file is opened, so a failure there leaves an existing file
  // untouched.
  const std::string bytes = EncodeOggVorbis(samples, 1, rate, quality, serial);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so the check below also catches a late write error.
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace ringcall::soundpack
