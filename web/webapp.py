"""What makes the web release an app (called by make_pages.py): the web app
manifest, the icons it names (drawn here, so that no image is kept in the
tree), and the service worker sw.js, made from the template web/sw.js with the
release's files and their SHA-256 hashes.

The service worker keeps one cache per release, named for a hash of all the
files it lists: a new build is a new cache, filled whole before it replaces
the old one.
"""
import hashlib
import json
import math
import struct
import zlib
from pathlib import Path

THEME = (0x1D, 0x35, 0x57)  # dark blue
RING = (0xFF, 0xFF, 0xFF)
ICONS = {"icon-192.png": 192, "icon-512.png": 512}

# Linked from every page's head: the manifest, the colour of the app's title
# bar, the icon Safari uses for "Add to Dock / Home Screen", and the script
# that registers the service worker.
HEAD_LINKS = (
    '<link rel="manifest" href="manifest.webmanifest">\n'
    f'<meta name="theme-color" content="#{bytes(THEME).hex()}">\n'
    '<link rel="apple-touch-icon" href="icon-192.png">\n'
    '<script src="app.js" defer></script>\n'
)

# The files every page needs, cached when the service worker is installed; a
# program's own files are cached when it is first started. The sound output
# (the page's script, the audio worklet's processor and its mixer module) is
# every program's: without it offline play would have no sound.
SHELL = ["index.html", "guide.html", "ringcall.js", "gunzip.js", "ringcall.css", "app.js", "storage.js",
         "manifest.webmanifest", *ICONS, "save_check.js", "save_check.wasm",
         "ringcall-sound.js", "ringcall-mixer-processor.js", "ringcall-mixer.wasm"]
# A program's page, code and data package: the code and the package gzipped,
# as the release holds them and the page fetches them.
PROGRAM_FILES = ["{}.html", "{}.js", "{}.wasm.gz", "{}.data.gz", "{}.data.js"]
# pako, which gunzips them in a browser without DecompressionStream: a group
# of its own, kept only in such a browser, so that no other downloads it.
PAKO = "pako"
PAKO_FILES = ["pako_inflate.min.js"]


def png(size, colour_at):
    """A square RGB PNG of `size` pixels; colour_at(x, y) gives each pixel."""
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            rows.extend(colour_at(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def ring_icon(size):
    """A white ring on the theme colour, inside the middle 80 % that a
    maskable icon keeps whatever shape the system cuts it to."""
    centre = (size - 1) / 2
    inner, outer = 0.26 * size, 0.36 * size

    def colour_at(x, y):
        r = math.hypot(x - centre, y - centre)
        # Coverage of the ring at this pixel, with a one-pixel soft edge.
        cover = max(0.0, min(1.0, r - inner + 0.5, outer - r + 0.5))
        return bytes(round(t + (w - t) * cover) for t, w in zip(THEME, RING))

    return png(size, colour_at)


def manifest(programs, purpose):
    icons = [{"src": name, "sizes": f"{size}x{size}", "type": "image/png", "purpose": "any"}
             for name, size in ICONS.items()]
    icons.append({"src": "icon-512.png", "sizes": "512x512", "type": "image/png", "purpose": "maskable"})
    return {
        "name": "Ringcall",
        "short_name": "Ringcall",
        "description": "Five audio-only boxing programs for blind and visually impaired players.",
        "lang": "en",
        "id": "index.html",
        "start_url": "index.html",
        "scope": "./",
        "display": "standalone",
        "background_color": "#ffffff",
        "theme_color": "#" + bytes(THEME).hex(),
        "icons": icons,
        # The launcher's menu of the installed app: one entry per program.
        "shortcuts": [{"name": name, "description": purpose[name], "url": f"{name}.html",
                       "icons": [{"src": "icon-192.png", "sizes": "192x192", "type": "image/png"}]}
                      for name in programs],
    }


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def write(out: Path, version, programs, purpose):
    for name, size in ICONS.items():
        (out / name).write_bytes(ring_icon(size))
    (out / "manifest.webmanifest").write_text(json.dumps(manifest(programs, purpose), indent=2) + "\n",
                                              encoding="utf-8")

    groups = {"shell": SHELL, PAKO: PAKO_FILES}
    for name in programs:
        groups[name] = [f.format(name) for f in PROGRAM_FILES]
    listed = {group: {f: sha256(out / f) for f in files} for group, files in groups.items()}
    build = hashlib.sha256(json.dumps(listed, sort_keys=True).encode()).hexdigest()[:16]
    release = {"version": version, "build": build, "groups": listed}
    template = (Path(__file__).resolve().parent / "sw.js").read_text(encoding="utf-8")
    if template.count("@RELEASE@") != 1:
        raise SystemExit("make-pages: web/sw.js must hold @RELEASE@ once")
    (out / "sw.js").write_text(template.replace("@RELEASE@", json.dumps(release, indent=1)), encoding="utf-8")
