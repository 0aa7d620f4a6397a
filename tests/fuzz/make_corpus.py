#!/usr/bin/env python3
"""Writes the sound loader's corpus in tests/fuzz/corpus: malformed files
(bad-*.wav, bad-*.ogg), each refused by the loader with a clear reason, and
valid seeds (good-*.wav, good-*.ogg) for the fuzzer to mutate. The Ogg Vorbis
seeds are real files of the pack, copied from a build's program folder, and
the malformed Ogg files are made from one of them:

    tests/fuzz/make_corpus.py --pack build/bin

Without --pack the Ogg files already in the corpus are kept. The fuzzer's
findings (bad-fuzz-*) are always kept as they were found, with their pages'
checksums mended as the fuzz target mends them. Run it again
after changing it; the files are committed so that the tests never need
Python."""
import argparse
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")


def chunk(tag, payload, size=None):
    body = tag + struct.pack("<I", len(payload) if size is None else size) + payload
    if len(payload) % 2:
        body += b"\0"  # RIFF chunks are padded to an even length
    return body


def riff(*chunks, size=None, form=b"WAVE"):
    payload = form + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(payload) if size is None else size) + payload


def fmt(tag=1, channels=1, rate=22050, bits=16, block_align=None, byte_rate=None, extra=b""):
    if block_align is None:
        block_align = channels * ((bits + 7) // 8)
    if byte_rate is None:
        byte_rate = (rate * block_align) & 0xFFFFFFFF
    payload = struct.pack("<HHIIHH", tag, channels, rate, byte_rate, block_align, bits)
    if extra:
        payload += struct.pack("<H", len(extra)) + extra
    return chunk(b"fmt ", payload)


def tone16(frames, channels=1):
    out = bytearray()
    for i in range(frames):
        v = int(12000 * math.sin(2 * math.pi * 440 * i / 22050))
        out += struct.pack("<h", v) * channels
    return bytes(out)


def tone_float(frames, channels=2):
    out = bytearray()
    for i in range(frames):
        out += struct.pack("<f", 0.4 * math.sin(2 * math.pi * 440 * i / 22050)) * channels
    return bytes(out)


def extensible(channels, rate, bits, subformat_tag, valid_bits=None):
    guid_tail = bytes.fromhex("000000001000800000aa00389b71")
    extra = struct.pack("<HI", valid_bits or bits, 0) + struct.pack("<H", subformat_tag) + guid_tail
    return fmt(tag=0xFFFE, channels=channels, rate=rate, bits=bits, extra=extra)


PCM = tone16(200)
FILES = {
    # Valid seeds.
    "good-pcm16-mono.wav": riff(fmt(), chunk(b"data", PCM)),
    "good-pcm8-stereo.wav": riff(fmt(channels=2, bits=8), chunk(b"data", bytes((128 + (i % 50)) & 0xFF for i in range(400)))),
    "good-pcm24-mono.wav": riff(fmt(bits=24), chunk(b"data", b"".join(struct.pack("<i", 1000 * i)[:3] for i in range(150)))),
    "good-float32-stereo.wav": riff(fmt(tag=3, channels=2, bits=32), chunk(b"data", tone_float(150))),
    "good-mulaw-mono.wav": riff(fmt(tag=7, bits=8), chunk(b"data", bytes(range(256)))),
    "good-extensible-pcm16-stereo.wav": riff(extensible(2, 44100, 16, 1), chunk(b"data", tone16(100, 2))),
    "good-list-chunk-odd-size.wav": riff(fmt(), chunk(b"LIST", b"INFOabc"), chunk(b"data", PCM)),
    # Malformed: the header itself.
    "bad-empty.wav": b"",
    "bad-truncated-header.wav": b"RIFF\x24\x00\x00\x00WA",
    "bad-not-riff.wav": b"RIFX" + riff(fmt(), chunk(b"data", PCM))[4:],
    "bad-not-wave.wav": riff(fmt(), chunk(b"data", PCM), form=b"AVI "),
    "bad-truncated-fmt.wav": riff(fmt())[:30],
    "bad-fmt-too-short.wav": riff(chunk(b"fmt ", b"\x01\x00\x01\x00"), chunk(b"data", PCM)),
    "bad-no-fmt.wav": riff(chunk(b"data", PCM)),
    "bad-no-data.wav": riff(fmt(), chunk(b"LIST", b"INFO")),
    "bad-data-before-fmt.wav": riff(chunk(b"data", PCM), fmt()),
    # Malformed: absurd or contradictory format fields.
    "bad-zero-channels.wav": riff(fmt(channels=0, block_align=2), chunk(b"data", PCM)),
    "bad-six-channels.wav": riff(fmt(channels=6), chunk(b"data", tone16(20, 6))),
    "bad-zero-rate.wav": riff(fmt(rate=0), chunk(b"data", PCM)),
    "bad-absurd-rate.wav": riff(fmt(rate=0xFFFFFFF0), chunk(b"data", PCM)),
    "bad-zero-block-align.wav": riff(fmt(block_align=0), chunk(b"data", PCM)),
    "bad-odd-block-align.wav": riff(fmt(channels=2, block_align=3), chunk(b"data", tone16(100, 2))),
    "bad-zero-bits.wav": riff(fmt(bits=0, block_align=2), chunk(b"data", PCM)),
    "bad-twelve-bits.wav": riff(fmt(bits=12, block_align=2), chunk(b"data", PCM)),
    "bad-unknown-encoding.wav": riff(fmt(tag=0x55), chunk(b"data", PCM)),
    "bad-extensible-unknown-subformat.wav": riff(extensible(1, 22050, 16, 0x55), chunk(b"data", PCM)),
    "bad-float-16-bits.wav": riff(fmt(tag=3, bits=16), chunk(b"data", PCM)),
    "bad-adpcm-no-coefficients.wav": riff(fmt(tag=2, bits=4, block_align=256), chunk(b"data", bytes(512))),
    # Malformed: sizes that run past the end of the file.
    "bad-data-past-end.wav": riff(fmt(), chunk(b"data", PCM, size=len(PCM) + 1000)),
    "bad-absurd-data-size.wav": riff(fmt(), chunk(b"data", PCM, size=0xFFFFFFF0)),
    "bad-absurd-fmt-size.wav": riff(chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 22050, 44100, 2, 16), size=0x7FFFFFFF), chunk(b"data", PCM)),
    "bad-absurd-list-size.wav": riff(fmt(), chunk(b"LIST", b"INFO", size=0xFFFFFFFF), chunk(b"data", PCM)),
    # Malformed: no sound at all.
    "bad-empty-data.wav": riff(fmt(tag=7, bits=8), chunk(b"data", b"")),
    "bad-half-a-frame.wav": riff(fmt(), chunk(b"data", b"\x01")),
    # Malformed: samples that are not numbers.
    "bad-float-nan.wav": riff(fmt(tag=3, bits=32), chunk(b"data", struct.pack("<4f", 0.1, float("nan"), 0.2, 0.3))),
    "bad-float-infinite.wav": riff(fmt(tag=3, bits=32), chunk(b"data", struct.pack("<4f", 0.1, float("inf"), 0.2, 0.3))),
    "bad-float-absurd.wav": riff(fmt(tag=3, bits=32), chunk(b"data", struct.pack("<4f", 0.1, 3e38, -3e38, 0.3))),
}


# The pack's files that seed the fuzzer: an effect, a footstep, a short
# spoken number and a tick, each a few kilobytes.
OGG_SEEDS = ["bell", "step", "1", "volumetick"]


def ogg_crc(page):
    crc = 0
    for i, byte in enumerate(page):
        crc ^= (0 if 22 <= i < 26 else byte) << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc


def ogg_pages(data):
    pages, pos = [], 0
    while pos + 27 <= len(data) and data[pos:pos + 4] == b"OggS":
        segments = data[pos + 26]
        size = 27 + segments + sum(data[pos + 27:pos + 27 + segments])
        pages.append(bytearray(data[pos:pos + size]))
        pos += size
    return pages


def mended(pages):
    """The pages joined, each with its checksum made right."""
    out = b""
    for page in pages:
        page = bytearray(page)
        page[22:26] = struct.pack("<I", ogg_crc(page))
        out += page
    return out


def ogg_files(good):
    """Malformed Ogg files made from the pack's file `good`."""
    pages = ogg_pages(good)
    last = pages[-1]

    def with_granule(value):
        changed = [bytearray(p) for p in pages]
        changed[-1][6:14] = struct.pack("<Q", value)
        return mended(changed)

    def with_id(offset, value):
        changed = [bytearray(p) for p in pages]
        changed[0][28 + offset] = value
        return mended(changed)

    def with_comment_field(field, value):
        # The comment header opens the second page: vendor length, vendor, count.
        changed = [bytearray(p) for p in pages]
        body = 27 + changed[1][26]
        vendor = struct.unpack("<I", changed[1][body + 7:body + 11])[0]
        at = body + 7 if field == "vendor" else body + 11 + vendor
        changed[1][at:at + 4] = struct.pack("<I", value)
        return mended(changed)

    flipped = bytearray(good)
    flipped[-20] ^= 0x40
    opus = bytearray(pages[0][:27]) + bytes([19]) + b"OpusHead\x01\x01\x38\x01\x80\xbb\x00\x00\x00\x00\x00"
    opus[26] = 1
    return {
        "bad-empty.ogg": b"",
        "bad-cut-in-a-page.ogg": good[:-100],
        "bad-last-page-lost.ogg": good[:len(good) - len(last)],
        "bad-checksum.ogg": bytes(flipped),
        "bad-too-long.ogg": with_granule(5 * 60 * 48000 * 2 + 1),
        "bad-no-length.ogg": with_granule(2 ** 64 - 1),
        "bad-less-than-it-says.ogg": with_granule(struct.unpack("<Q", last[6:14])[0] + 50000),
        "bad-three-channels.ogg": with_id(11, 3),
        "bad-zero-rate.ogg": mended([bytearray(pages[0][:40]) + b"\x00\x00\x00\x00" + pages[0][44:]] + pages[1:]),
        "bad-opus.ogg": mended([opus]),
        # Found by the fuzzer: the decoder trusts these counts and lengths.
        "bad-comment-count.ogg": with_comment_field("count", 0x7FFFFFFF),
        "bad-vendor-length.ogg": with_comment_field("vendor", 0xFFFFFFFF),
        "bad-two-streams.ogg": good + good,
        "bad-not-ogg.ogg": b"not a sound at all",
    }


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--pack", help="a build's program folder: the Ogg Vorbis seeds are copied from it")
    args = p.parse_args()
    os.makedirs(OUT, exist_ok=True)
    files = dict(FILES)
    if args.pack:
        for stem in OGG_SEEDS:
            with open(os.path.join(args.pack, stem + ".ogg"), "rb") as f:
                files[f"good-pack-{stem}.ogg"] = f.read()
        files.update(ogg_files(files["good-pack-bell.ogg"]))
    for name in os.listdir(OUT):
        # The fuzzer's findings (bad-fuzz-*, saved with their checksums
        # mended) stay as they were found.
        if name.startswith("bad-fuzz-"):
            continue
        if name.endswith(".wav") or (args.pack and name.endswith(".ogg")):
            os.remove(os.path.join(OUT, name))
    for name, data in sorted(files.items()):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print(f"{len(files)} files in {OUT}")


if __name__ == "__main__":
    main()
