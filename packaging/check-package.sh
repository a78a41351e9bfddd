#!/usr/bin/env bash
# check-package.sh BUILD SAMPLE: the Debian package that `make package` left in BUILD, as a
# user meets it. Checks the desktop entry, the AppStream data and the package (lintian),
# installs it with apt-get, runs both programs from their installed places (the window
# under Xvfb, closed through the window manager), removes it and checks that none of its
# files is left. Needs root, as installing does; says so and stops otherwise.
set -euo pipefail
build=$1
sample=$(realpath "$2")
deb=$(ls "$build"/pdfparavel_*.deb)
if [ "$(id -u)" != 0 ]; then
  echo "check-package: installing needs root; not checked." >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' pdfparavel 2>/dev/null | grep -q "ok installed"; then
  echo "check-package: pdfparavel is installed already; remove it first." >&2
  exit 1
fi
apt=(apt-get -y -o DPkg::Lock::Timeout=600)
work=$(mktemp -d)
installed=0
xvfb="" wm="" program=""
cleanup() {
  for started in $program $wm $xvfb; do kill "$started" 2>/dev/null || true; done
  if [ "$installed" = 1 ]; then DEBIAN_FRONTEND=noninteractive "${apt[@]}" remove pdfparavel >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
step() { echo "check-package: $*"; }

step "contents of $(basename "$deb")"
dpkg-deb --info "$deb" | sed -n 's/^ *\(Depends\|Installed-Size\|Version\): /  \1: /p'
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"
for wanted in /usr/bin/pdfparavel /usr/bin/pdfparavel-cli /usr/share/doc/pdfparavel/readme.txt \
  /usr/share/doc/pdfparavel/copyright /usr/share/applications/pdfparavel.desktop \
  /usr/share/metainfo/org.pdfparavel.PDFParavel.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/pdfparavel.svg /usr/share/icons/hicolor/48x48/apps/pdfparavel.png \
  /usr/share/icons/hicolor/256x256/apps/pdfparavel.png /usr/share/man/man1/pdfparavel.1.gz \
  /usr/share/man/man1/pdfparavel-cli.1.gz /usr/share/bash-completion/completions/pdfparavel-cli; do
  grep -qx "$wanted" "$work/files" || { echo "check-package: $wanted is not in the package" >&2; exit 1; }
done
dpkg-deb --field "$deb" Depends | grep -q "qt6-translations-l10n" || { echo "no Qt translations dependency" >&2; exit 1; }
dpkg-deb --field "$deb" Depends | grep -q "libqt6widgets6" || { echo "dependencies not computed" >&2; exit 1; }

step "desktop-file-validate and appstreamcli validate"
dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/pdfparavel.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/org.pdfparavel.PDFParavel.metainfo.xml"

step "lintian (errors fail, warnings are listed)"
lintian --tag-display-limit 0 "$deb" 2>/dev/null | tee "$work/lintian" || true
if grep -q '^E:' "$work/lintian"; then
  echo "check-package: lintian reports errors" >&2
  exit 1
fi

step "apt-get install"
installed=1
DEBIAN_FRONTEND=noninteractive "${apt[@]}" install "$(realpath "$deb")" >"$work/apt.log" || { cat "$work/apt.log"; exit 1; }

step "pdfparavel-cli --version and show"
/usr/bin/pdfparavel-cli --version
/usr/bin/pdfparavel-cli show "$sample" >"$work/show.txt"
head -3 "$work/show.txt"
man -w pdfparavel-cli >/dev/null
bash -c '. /usr/share/bash-completion/completions/pdfparavel-cli && complete -p pdfparavel-cli' >/dev/null
/usr/bin/pdfparavel --version | grep -q '^Qt '
# The file manager offers the program for PDF files once the desktop database lists it.
if [ -f /usr/share/applications/mimeinfo.cache ]; then
  grep -q '^application/pdf=.*pdfparavel.desktop' /usr/share/applications/mimeinfo.cache
fi

step "the window under Xvfb, closed by the window manager"
# Xvfb picks a free display itself (-displayfd): other X servers may start at the same time.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "check-package: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
openbox --sm-disable 2>/dev/null &
wm=$!
# As a user runs it: not as root, who could write beside the program in /usr/bin.
chmod 755 "$work"
mkdir -m 777 "$work/home"
install -m 644 "$sample" "$work/sample.pdf"
runuser -u nobody -- env HOME="$work/home" DISPLAY="$DISPLAY" /usr/bin/pdfparavel "$work/sample.pdf" "$work/sample.pdf" \
  2>"$work/window.log" &
program=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name "PDF Paravel" | head -1 || true)
if [ -z "$window" ]; then
  echo "check-package: no window appeared" >&2
  cat "$work/window.log" >&2
  kill "$program" "$wm" "$xvfb" 2>/dev/null || true
  exit 1
fi
sleep 1
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program" 2>/dev/null; then
  echo "check-package: the window did not close" >&2
  kill "$program" "$wm" "$xvfb" 2>/dev/null || true
  exit 1
fi
status=0
wait "$program" || status=$?
kill "$wm" "$xvfb" 2>/dev/null || true
wait "$wm" "$xvfb" 2>/dev/null || true
program="" wm="" xvfb=""
unset DISPLAY
[ "$status" = 0 ] || { echo "check-package: the window program ended with $status" >&2; cat "$work/window.log" >&2; exit 1; }

step "apt-get remove"
DEBIAN_FRONTEND=noninteractive "${apt[@]}" remove pdfparavel >"$work/apt.log" || { cat "$work/apt.log"; exit 1; }
installed=0
status=$(dpkg-query -W -f='${Status}' pdfparavel 2>/dev/null || true)
case "$status" in
  *" installed" | *config-files*) echo "check-package: after apt-get remove: $status" >&2; exit 1 ;;
esac
left=0
while read -r file; do
  if [ -e "$file" ]; then echo "check-package: left behind: $file" >&2; left=1; fi
done <"$work/files"
# Nothing written beside the program either (settings go to the user's folder).
for stray in /usr/bin/pdfparavel.ini /usr/bin/readme.txt; do
  if [ -e "$stray" ]; then echo "check-package: left behind: $stray" >&2; left=1; fi
done
[ "$left" = 0 ]
step "passed"
