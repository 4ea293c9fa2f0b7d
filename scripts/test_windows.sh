#!/usr/bin/env bash
# Cross-builds Velvora.dll and the Windows test runner into build-windows/
# with MinGW-w64, checks the DLL's export and import tables, compares its
# parameter table with the Linux build's, and runs the Windows tests under
# Wine on a virtual X display (Mesa's llvmpipe behind Wine's WGL). Needs the
# Linux build in build/ (scripts/setup.sh); scripts/test.sh calls this after
# the Linux suite.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=build-windows
objdump=x86_64-w64-mingw32-objdump
failed=0
fail() { echo "test_windows: FAILED: $*" >&2; failed=1; }
seconds() { date +%s; }

start=$(seconds)
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out" -j"$(nproc)" --target Velvora velvora_windows_tests
echo "test_windows: cross-build took $(( $(seconds) - start )) s"
dll=$out/Velvora.dll

# Exports: exactly the two FFGL entry points, undecorated.
exports=$("$objdump" -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk 'NR > 1 && NF {print $NF}' | sort | xargs)
echo "test_windows: exports: $exports"
[ "$exports" = "SetLogCallback plugMain" ] || fail "Velvora.dll exports '$exports', not exactly plugMain and SetLogCallback"

# Imports: only DLLs every Windows has (no MinGW runtime, no GLEW).
imports=$("$objdump" -p "$dll" | awk '/DLL Name:/ {print tolower($3)}' | sort -u | xargs)
echo "test_windows: imports: $imports"
for name in $imports; do
  case "$name" in
    kernel32.dll | user32.dll | gdi32.dll | opengl32.dll | msvcrt.dll | api-ms-win-crt-*.dll) ;;
    *) fail "Velvora.dll imports $name, which is not a Windows system DLL" ;;
  esac
done

# Wine in a prefix of its own inside the build folder; its first start
# creates it (about 20 s). No Mono or Gecko: nothing here needs them.
export WINEPREFIX="$root/$out/wine-prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
run_windows() {
  (cd "$out" && xvfb-run -a -s "-screen 0 640x480x24" sh -c 'wine "$@"; status=$?; wineserver -w; exit $status' wine "$@")
}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  start=$(seconds)
  run_windows wineboot --init >/dev/null 2>&1 || true
  echo "test_windows: Wine prefix made in $(( $(seconds) - start )) s"
fi

# The same parameter table from both builds of this commit.
build/velvora params >"$out/params_linux.txt"
run_windows ./velvora_windows_tests.exe params Velvora.dll | tr -d '\r' >"$out/params_windows.txt" ||
  fail "the Windows runner could not read the parameter table"
diff -u "$out/params_linux.txt" "$out/params_windows.txt" >"$out/params.diff" &&
  echo "test_windows: parameter tables agree ($(wc -l <"$out/params_linux.txt") lines)" ||
  fail "the parameter tables differ: $out/params.diff"

# The Linux build's output for the face photo the Windows tests run.
build/velvora run tests/data/astronaut_face_192.png "$out/pictures/linux_astronaut_face_192.png" --frames 30 2>/dev/null
ffmpeg -v error -y -i "$out/pictures/linux_astronaut_face_192.png" -pix_fmt rgba -c:v pam -f image2 \
  "$out/pictures/linux_astronaut_face_192.pam"

start=$(seconds)
VELVORA_LINUX_REFERENCE=pictures/linux_astronaut_face_192.pam run_windows ./velvora_windows_tests.exe "$@" ||
  fail "Windows tests"
echo "test_windows: Windows tests under Wine took $(( $(seconds) - start )) s"

[ "$failed" -eq 0 ] && echo "test_windows: all Windows checks passed"
exit "$failed"
