#!/usr/bin/env bash
# Writes the web release's pages into OUT_DIR: index.html (the start page),
# guide.html (the player guide from README.md), a page per program, the page
# scripts and style, and the app's manifest, icons and service worker.
# tools/build-web.sh calls it last.
# Needs Debian's python3 with python3-markdown (tools/setup-debian.sh).
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: web/make-pages.sh OUT_DIR VERSION" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
# Debian's python, where python3-markdown is installed, ahead of any other on PATH.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
if ! "$python" -c 'import markdown' 2>/dev/null; then
  echo "make-pages: needs python3-markdown (tools/setup-debian.sh installs it)" >&2
  exit 1
fi
exec "$python" "$here/make_pages.py" "$here/../README.md" "$1" "$2"
