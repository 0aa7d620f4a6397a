"""Writes the web release's pages from the templates beside this file and the
player guide (README.md): the start page, guide.html (the players' part of the
guide as HTML), one page per program, and the page script and style.

Each program's purpose line, its keys and the 'Pause, volume and help'
section come from the guide by their headings, so the pages say what the
guide says and follow it when it changes.

It also makes the release an installable app that plays offline: the
manifest and its icons (drawn here), and the service worker sw.js with the
release's list of files (web/webapp.py).
"""
import html
import re
import shutil
import sys
from pathlib import Path

import webapp

import markdown

PROGRAMS = ["korlu", "vennor", "draxil", "korlusounds", "duophon"]
SAVE_FILES = {"korlu": "korlu.com", "vennor": "vennor.com"}
HELP_HEADING = "Pause, volume and help"


def sections(text):
    """The guide's sections as (level, title, text up to the next heading of
    the same or a higher level); fenced code is not searched for headings."""
    lines = text.split("\n")
    heads = []
    fenced = False
    for i, line in enumerate(lines):
        if line.startswith("```"):
            fenced = not fenced
        m = None if fenced else re.match(r"^(#{1,6})\s+(.*?)\s*$", line)
        if m:
            heads.append((i, len(m.group(1)), m.group(2)))
    found = []
    for n, (i, level, title) in enumerate(heads):
        end = len(lines)
        for j, other_level, _ in heads[n + 1:]:
            if other_level <= level:
                end = j
                break
        found.append((level, title, "\n".join(lines[i:end])))
    return found


def section(text, title):
    for _, found_title, body in sections(text):
        if found_title == title:
            return body
    return None


def players_part(text):
    """The guide up to the developers' part."""
    m = re.search(r"^## For developers\s*$", text, re.M)
    return text[: m.start()] if m else text


def purposes(text):
    """Each program's one-line purpose, from the guide's list of the five."""
    found = {}
    for name in PROGRAMS:
        m = re.search(r"^- `" + name + r"`: (.+)$", text, re.M)
        if not m:
            sys.exit(f"make-pages: the guide has no line '- `{name}`: ...' with its purpose")
        purpose = m.group(1).strip()
        found[name] = purpose[:1].upper() + purpose[1:]
    return found


def to_html(md_text, shift=0):
    """Markdown to HTML; `shift` lowers every heading by that many levels."""
    if shift:
        md_text = re.sub(r"^(#{1,6})(?=\s)", lambda m: "#" * min(6, len(m.group(1)) + shift), md_text, flags=re.M)
    return markdown.markdown(md_text, extensions=["tables", "fenced_code", "toc"])


def keys_of(text, name):
    keys = section(text, "Keys of each program")
    if keys is None:
        return ""
    for _, title, body in sections(keys):
        if re.search(r"\b" + name + r"\b", title) and title != "Keys of each program":
            body = body.split("\n", 1)[1] if "\n" in body else ""
            return f"<h3>Keys of {html.escape(name)}</h3>\n" + to_html(body)
    return ""


def fill(template, values):
    def put(m):
        key = m.group(1)
        if key not in values:
            sys.exit(f"make-pages: no value for @{key}@")
        return values[key]

    return re.sub(r"@([A-Z_]+)@", put, template)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_pages.py README.md OUT_DIR VERSION")
    readme, out, version = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
    here = Path(__file__).resolve().parent
    text = readme.read_text(encoding="utf-8")
    out.mkdir(parents=True, exist_ok=True)
    purpose = purposes(text)

    guide_md = players_part(text)
    guide = (
        '<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
        '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        "<title>Ringcall: the player guide</title>\n"
        '<link rel="icon" href="data:,">\n<link rel="stylesheet" href="ringcall.css">\n'
        + webapp.HEAD_LINKS
        + "</head>\n<body>\n<main>\n"
        '<p><a href="index.html">The start page</a></p>\n'
        + to_html(guide_md)
        + "\n</main>\n</body>\n</html>\n"
    )
    (out / "guide.html").write_text(guide, encoding="utf-8")

    items = "\n".join(
        f'<li><a href="{n}.html">{n}</a>: {html.escape(purpose[n])}</li>' for n in PROGRAMS
    )
    index = fill((here / "index.html").read_text(encoding="utf-8"),
                 {"VERSION": html.escape(version), "PROGRAMS": f"<ul>\n{items}\n</ul>",
                  "APP": webapp.HEAD_LINKS})
    (out / "index.html").write_text(index, encoding="utf-8")

    help_md = section(text, HELP_HEADING)
    help_html = to_html(help_md, shift=max(0, 3 - len(help_md.split(" ", 1)[0]))) if help_md else ""
    program_template = (here / "program.html").read_text(encoding="utf-8")
    save_template = (here / "save-controls.html").read_text(encoding="utf-8")
    for name in PROGRAMS:
        save_file = SAVE_FILES.get(name, "")
        values = {
            "NAME": name,
            "PURPOSE": html.escape(purpose[name]),
            "SAVE_FILE": save_file,
            "KEYS": keys_of(text, name),
            "HELP": help_html,
            "APP": webapp.HEAD_LINKS,
        }
        values["SAVE_CONTROLS"] = fill(save_template, values) if save_file else ""
        (out / f"{name}.html").write_text(fill(program_template, values), encoding="utf-8")

    for asset in ("ringcall.js", "gunzip.js", "ringcall.css", "app.js", "storage.js"):
        shutil.copyfile(here / asset, out / asset)
    # Last: the service worker lists every file written above, with its hash.
    webapp.write(out, version, PROGRAMS, purpose)


if __name__ == "__main__":
    main()
