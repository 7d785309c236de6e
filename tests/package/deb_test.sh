#!/usr/bin/env bash
# cpack builds the .deb, lintian finds no error in it, and the program extracted from it
# (never installed on this machine) runs.
source "$(dirname "${BASH_SOURCE[0]}")/package_lib.sh"

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$WORK/cpack.log")"
deb=$WORK/pkg/sorvane_${VERSION}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$WORK/pkg")"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
# Built and tested as root on CI, which lintian warns about on stderr.
lintian --fail-on error "$deb" 2>/dev/null || fail "lintian found errors"

dpkg -x "$deb" "$WORK/root"
make_fixture "$WORK/fixture"
check_runs "$WORK/fixture" "$WORK/root/usr/bin/sorvane"
# The report loads the window library from the extracted private folder.
"$WORK/root/usr/bin/sorvane" --report "$WORK/fixture" | grep -q "Report for Path:" || fail "--report failed"
echo "$(basename "$deb") runs"
