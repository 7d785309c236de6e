#!/usr/bin/env bash
# The installed desktop entry, AppStream data and manual page pass their validators, say
# what the program says, and carry its version.
source "$(dirname "${BASH_SOURCE[0]}")/package_lib.sh"

STAGE=$WORK/stage
cmake --install "$BUILD" --prefix "$STAGE" >/dev/null
desktop=$STAGE/share/applications/$APP_ID.desktop
metainfo=$STAGE/share/metainfo/$APP_ID.metainfo.xml
man=$STAGE/share/man/man1/sorvane.1.gz

# Hints pass (the three categories make one), warnings and errors do not.
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
! grep -qE 'error:|warning:' <<<"$out" || fail "desktop-file-validate: $out"
for line in 'Exec=sorvane %f' 'MimeType=inode/directory;' 'Categories=Utility;System;Filesystem;' "Icon=$APP_ID"; do
  grep -qxF "$line" "$desktop" || fail "the desktop entry lacks $line"
done
# What a file manager reads to offer "Open with" for a folder.
update-desktop-database "$STAGE/share/applications"
grep -qE "^inode/directory=(.*;)?$APP_ID.desktop;" "$STAGE/share/applications/mimeinfo.cache" ||
  fail "the MIME cache does not offer Sorvane for folders"

appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The tree as a whole: the metainfo's launchable, the desktop entry and the icon agree.
appstreamcli validate-tree --no-net "$STAGE" || fail "appstreamcli validate-tree"

warnings=$(MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings: $warnings"
manual=$(MANWIDTH=200 man -l "$man" 2>/dev/null)
for option in $("$BUILD/sorvane" --help | grep -oE -- '^  -[^ ]*(, --[^ ]*)?' | tr -d ','); do
  grep -qF -- "$option" <<<"$manual" || fail "the manual page does not mention $option"
done
for section in OPTIONS 'EXIT STATUS' ENVIRONMENT FILES; do
  grep -qx "$section" <<<"$manual" || fail "the manual page has no $section section"
done
for word in XDG_CONFIG_HOME QT_QPA_PLATFORM DISPLAY sorvane.ini; do
  grep -qF "$word" <<<"$manual" || fail "the manual page does not mention $word"
done

# One version everywhere.
[ "$("$BUILD/sorvane" --version)" = "Sorvane V$VERSION" ] || fail "--version is not $VERSION"
release=$(grep -oE '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[ "$release" = "$VERSION" ] || fail "the newest AppStream release is $release, not $VERSION"
zcat "$man" | head -1 | grep -qF "\"Sorvane $VERSION\"" || fail "the manual page is not for $VERSION"
changelog=$(zcat "$STAGE/share/doc/sorvane/changelog.gz" | head -1)
[[ $changelog == "sorvane ($VERSION) "* ]] || fail "the changelog starts with $changelog"
echo "validators pass"
