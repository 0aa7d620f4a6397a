#!/usr/bin/env python3
"""Writes the WAV corpus in tests/fuzz/corpus: malformed files (bad-*.wav), each
refused by the loader with a clear reason, and a few valid seeds (good-*.wav)
for the fuzzer to mutate. Run it again after changing it; the files are
committed so that the tests never need Python."""
import math
import os
import struct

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


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in os.listdir(OUT):
        if name.endswith(".wav"):
            os.remove(os.path.join(OUT, name))
    for name, data in sorted(FILES.items()):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    print(f"{len(FILES)} files in {OUT}")


if __name__ == "__main__":
    main()
