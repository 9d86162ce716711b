#!/usr/bin/env bash
# Builds the Debian package from the build tree, unpacks it into a temporary
# root (nothing is installed on the machine) and runs the unpacked programs
# from there: each must find its shipped files and the gateway beside it.
#   package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
app=0
cleanup() {
    if [ "$app" -ne 0 ]; then kill "$app" 2>/dev/null || true; wait "$app" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The package, its name and the dependencies read off the binaries.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
deb="$(ls "$work"/pkg/corvane_*_"$(dpkg --print-architecture)".deb)" || fail "no corvane_<version>_<arch>.deb"
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libqt6widgets6 libcurl4 xdg-utils qt6-qpa-plugins libqcustomplot2.1-qt6; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
for file in bin/corvane bin/corvane-cli bin/corvane-cli-full bin/corvane-gateway \
    share/corvane/help/index.htm share/corvane/help/downloaddlg.htm \
    share/corvane/Media/complete.wav share/corvane/SymbolDatabaseEx2.dta \
    share/corvane/gateway-data/AAPL.csv share/corvane/icons/corvane.png \
    share/applications/corvane.desktop share/icons/hicolor/48x48/apps/corvane.png \
    share/icons/hicolor/scalable/apps/corvane.svg \
    share/man/man1/corvane-cli.1.gz share/man/man1/corvane-gateway.1.gz; do
    [ -s "$usr/$file" ] || fail "the package lacks $file"
done
grep -q '^Exec=corvane$' "$usr/share/applications/corvane.desktop" || fail "desktop entry Exec"
zcat "$usr/share/man/man1/corvane-cli.1.gz" | grep -q '^\.SH EXIT STATUS' || fail "manual page"
grep -q '^License: GPL-3+$' "$usr/share/doc/corvane/copyright" || fail "copyright file"
readelf -S "$usr/bin/corvane" | grep -q '\.debug_info' && fail "the programs are not stripped"

# A user of the unpacked programs, with the demo history on a port of its own.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
port=$((20000 + RANDOM % 20000))
answers() { timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null; }
while answers; do port=$((port + 1)); done
mkdir -p "$XDG_CONFIG_HOME/Halbrook Labs"
url="http://127.0.0.1:$port"
printf '[Services]\nHistoryUrl=%s\nQuoteUrl=%s\nForexUrl=%s\nMakerUrl=%s\nSource=demo\n' \
    "$url" "$url" "$url" "$url" >"$XDG_CONFIG_HOME/Halbrook Labs/Corvane.conf"

# corvane-cli starts the unpacked gateway for its download, which brings
# bars with the default range, and stops it after.
"$usr/bin/corvane-cli" add "$work/us" AAPL "APPLE INC" || fail "corvane-cli add"
"$usr/bin/corvane-cli" download "$work/us" >"$work/report" 2>"$work/err" ||
    { cat "$work/err" >&2; fail "corvane-cli download"; }
grep -Eq '^AAPL,[1-9][0-9]*$' "$work/report" || { cat "$work/report" "$work/err" >&2; fail "no bars"; }
[ "$("$usr/bin/corvane-cli" bars "$work/us" AAPL | wc -l)" -gt 400 ] || fail "two years of bars"
answers && fail "the gateway outlived corvane-cli"

# The app, offscreen: it starts the gateway from beside itself, which serves
# the shipped demo history, and stops it when it ends.
QT_QPA_PLATFORM=offscreen "$usr/bin/corvane" >"$work/app.log" 2>&1 &
app=$!
for _ in $(seq 100); do answers && break; sleep 0.1; done
answers || { cat "$work/app.log" >&2; fail "the app did not start the gateway"; }
page="$(timeout 5 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port; printf 'GET /table.csv?s=MSFT HTTP/1.0\r\n\r\n' >&3; cat <&3")"
[[ "$page" == *"Date,Open,High,Low,Close,Volume,Adj Close"* ]] || fail "the app's gateway serves no history"
kill "$app"
wait "$app" 2>/dev/null || true
app=0
for _ in $(seq 50); do answers || break; sleep 0.1; done
answers && fail "the gateway outlived the app"
echo "package test: $(basename "$deb") unpacked and run"
