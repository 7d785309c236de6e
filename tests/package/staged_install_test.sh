#!/usr/bin/env bash
# cmake --install into an empty prefix: every file in its place, and the program runs from
# there with the build folder out of reach.
source "$(dirname "${BASH_SOURCE[0]}")/package_lib.sh"

STAGE=$WORK/stage
cmake --install "$BUILD" --prefix "$STAGE" >/dev/null

for f in bin/sorvane share/applications/$APP_ID.desktop share/metainfo/$APP_ID.metainfo.xml \
  share/icons/hicolor/scalable/apps/$APP_ID.svg share/man/man1/sorvane.1.gz \
  share/bash-completion/completions/sorvane share/doc/sorvane/copyright; do
  [ -f "$STAGE/$f" ] || fail "not installed: $f"
done
for size in 16 32 48 64 128 256; do
  png=$STAGE/share/icons/hicolor/${size}x$size/apps/$APP_ID.png
  file "$png" | grep -q "PNG image data, $size x $size," || fail "not a $size-pixel PNG: $(file "$png")"
done

# The window library sits in a private folder, found through a run path relative to the program.
gui=$(find "$STAGE" -name libsorvane_gui.so)
[ "$(dirname "$gui")" = "$STAGE/lib/sorvane" ] || [[ $(dirname "$gui") == "$STAGE"/lib/*-linux-*/sorvane ]] ||
  fail "window library installed as $gui"
runpath=$(readelf -d "$STAGE/bin/sorvane" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "\$ORIGIN/../${gui#"$STAGE"/}" ] || [ "$runpath/libsorvane_gui.so" = "\$ORIGIN/../${gui#"$STAGE"/}" ] ||
  fail "run path '$runpath' does not lead to $gui"

make_fixture "$WORK/fixture"

# In a mount namespace of its own an empty tmpfs hides the build folder; where none can be
# made, the loader's trace shows which window library was loaded.
hide=()
if unshare -m true 2>/dev/null; then
  hide=(unshare -m)
elif unshare -rm true 2>/dev/null; then
  hide=(unshare -rm)
fi
run() {
  if [ ${#hide[@]} -gt 0 ]; then
    "${hide[@]}" sh -c 'mount -t tmpfs none "$0" && [ -z "$(ls -A "$0")" ] && exec "$@"' "$BUILD" "$@"
  else
    "$@"
  fi
}
[ ${#hide[@]} -gt 0 ] || echo "no mount namespace here: the build folder stays visible" >&2

check_runs "$WORK/fixture" run "$STAGE/bin/sorvane"

# Both forms of an option's value do the same; the report's time and the drive's free space
# are the only lines that may differ between two runs.
run "$STAGE/bin/sorvane" --pdf="$WORK/equals.pdf" "$WORK/fixture"
run "$STAGE/bin/sorvane" --pdf "$WORK/space.pdf" "$WORK/fixture"
report_text() { pdftotext -layout "$1" - | grep -vi -e 'disk report at' -e 'free'; }
[ -n "$(report_text "$WORK/equals.pdf")" ] || fail "--pdf=FILE wrote no report"
diff <(report_text "$WORK/equals.pdf") <(report_text "$WORK/space.pdf") || fail "--pdf=FILE and --pdf FILE differ"

trace=$(LD_DEBUG=libs "$STAGE/bin/sorvane" --pdf "$WORK/traced.pdf" "$WORK/fixture" 2>&1 >/dev/null)
grep -q "calling init: $STAGE/bin/../lib/.*sorvane/libsorvane_gui.so" <<<"$trace" ||
  fail "the window library was not loaded from the staged prefix: $(grep libsorvane_gui <<<"$trace")"
echo "staged install at $STAGE runs"
