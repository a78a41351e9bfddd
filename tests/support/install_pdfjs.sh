#!/bin/sh
# Installs Mozilla's pdf.js (pdfjs-dist) into a folder of the build directory for the
# tests that read saved files the way Firefox does. Prints nothing and exits 0 when it
# is there; exits non-zero when node, npm or the network is missing.
set -e
target="$1"
[ -n "$target" ] || { echo "usage: install_pdfjs.sh FOLDER" >&2; exit 2; }
command -v node >/dev/null 2>&1 || { echo "node is not installed" >&2; exit 3; }
[ -f "$target/node_modules/pdfjs-dist/legacy/build/pdf.mjs" ] && exit 0
command -v npm >/dev/null 2>&1 || { echo "npm is not installed" >&2; exit 3; }
mkdir -p "$target"
# A lock, since several test processes may ask at once.
exec 9>"$target/.lock"
flock 9
[ -f "$target/node_modules/pdfjs-dist/legacy/build/pdf.mjs" ] && exit 0
npm install --silent --no-audit --no-fund --prefix "$target" pdfjs-dist@4.10.38 >&2
