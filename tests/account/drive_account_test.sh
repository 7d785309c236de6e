#!/usr/bin/env bash
# --account on drives made for the test in a private mount namespace: a tmpfs holding a file
# deleted but still open, a file under a mount point and a folder only root can read, seen
# by root (every part exact, nothing unexplained) and by an ordinary user (what cannot be
# seen says so, and the parts still add up to the drive); an ext4 image with blocks reserved
# for root; a btrfs image whose files share their blocks (no negative remainder).
#   drive_account_test.sh SORVANE
set -euo pipefail
SORVANE=$1
[ "$(id -u)" -eq 0 ] || { echo "SKIP: mounting test drives needs root"; exit 77; }
if [ -z "${SORVANE_ACCOUNT_NAMESPACE:-}" ]; then
  unshare -m --propagation private true 2>/dev/null || { echo "SKIP: no private mount namespace here"; exit 77; }
  SORVANE_ACCOUNT_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi

WORK=$(mktemp -d)
chmod 755 "$WORK"
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  wait 2>/dev/null || true
  # The namespace's mounts go with it; the images are plain files.
  rm -rf "$WORK" 2>/dev/null || true
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$WORK/config
MiB=1048576
failures=0
check() {  # what, then a command that succeeds when it holds
  local what=$1; shift
  if "$@"; then echo "ok - $what"; else echo "FAIL - $what"; failures=$((failures + 1)); fi
}
bytes() { awk -F'\t' -v p="$2" '$2 == p { print $1 }' "$1"; }
sureness() { awk -F'\t' -v p="$2" '$2 == p { print $3 }' "$1"; }
adds_up() { awk -F'\t' '$1 == "total" { t = $2; next } { s += $1 } END { exit !(t > 0 && s == t) }' "$1"; }
is() { [ "$1" = "$2" ] || { echo "  '$1' is not '$2'" >&2; return 1; }; }
account() {  # output file, then the command's words
  local out=$1; shift
  "$@" --account "$T" >"$out" 2>"$out.err" || { cat "$out.err" >&2; return 1; }
}

# The tmpfs.
T=$WORK/tmpfs
mkdir "$T"
mount -t tmpfs -o size=64m,mode=755 sorvane-test "$T"
head -c $((8 * MiB)) /dev/zero >"$T/held"
sleep 600 <"$T/held" &
holder=$!
# The shell opens the file for the holder after forking it: delete it once it is open.
until [ "$(readlink "/proc/$holder/fd/0" 2>/dev/null)" = "$T/held" ]; do sleep 0.05; done
rm "$T/held"
mkdir "$T/under"
head -c $((5 * MiB)) /dev/zero >"$T/under/covered"
mount -t tmpfs -o size=1m,mode=755 over "$T/under"
mkdir -m 700 "$T/secret"
head -c $((3 * MiB)) /dev/zero >"$T/secret/file"
mkdir "$T/open"
head -c $((1 * MiB)) /dev/zero >"$T/open/file"

account "$WORK/root.txt" "$SORVANE"
cat "$WORK/root.txt"
check "root: the scanned tree is every readable file" is "$(bytes "$WORK/root.txt" "the scanned tree")" $((4 * MiB))
# Some sandboxes keep even root out of their first process's descriptors: then "at least".
expected=exact
for fd in /proc/[0-9]*/fd/*; do
  readlink "$fd" >/dev/null 2>&1 || { [ -e "${fd%/fd/*}" ] && [ "$(id -u)" -eq 0 ] && expected="at least"; }
done 2>/dev/null
check "root: the deleted file still open ($expected)" is "$(bytes "$WORK/root.txt" "deleted but still open")/$(sureness "$WORK/root.txt" "deleted but still open")" "$((8 * MiB))/$expected"
check "root: the file under the mount point, exactly" is "$(bytes "$WORK/root.txt" "hidden under mount points")/$(sureness "$WORK/root.txt" "hidden under mount points")" "$((5 * MiB))/exact"
check "root: nothing unexplained" is "$(bytes "$WORK/root.txt" "not explained")" 0
check "root: a tmpfs has nothing outside its size" is "$(bytes "$WORK/root.txt" "outside the file system")" 0
check "root: the parts add up to the drive" adds_up "$WORK/root.txt"
check "root: the drive is the tmpfs's size" is "$(awk -F'\t' '$1 == "total" { print $2 }' "$WORK/root.txt")" $((64 * MiB))

account "$WORK/user.txt" setpriv --reuid=65534 --regid=65534 --clear-groups "$SORVANE"
cat "$WORK/user.txt"
check "user: the scanned tree less the unreadable folder" is "$(bytes "$WORK/user.txt" "the scanned tree")" $((1 * MiB))
check "user: other users' processes give at least" is "$(sureness "$WORK/user.txt" "deleted but still open")" "at least"
check "user: under mount points is unknown" is "$(sureness "$WORK/user.txt" "hidden under mount points")" unknown
check "user: the rest is the unreadable folders' estimate" is "$(bytes "$WORK/user.txt" "unreadable folders")/$(sureness "$WORK/user.txt" "unreadable folders")" "$((16 * MiB))/estimate"
check "user: the parts add up to the drive" adds_up "$WORK/user.txt"
check "user: says why the mount points cannot be seen" grep -q "hidden under mount points: unknown: 1 mount point covers a folder" "$WORK/user.txt.err"

# An ext4 image with 5 % reserved for root.
if command -v mkfs.ext4 >/dev/null && truncate -s 64M "$WORK/ext4.img" && mkfs.ext4 -q -b 4096 -m 5 "$WORK/ext4.img" &&
   mkdir "$WORK/ext4" && mount -o loop "$WORK/ext4.img" "$WORK/ext4" 2>/dev/null; then
  T=$WORK/ext4
  head -c $((2 * MiB)) /dev/urandom >"$T/file"
  sync
  account "$WORK/ext4.txt" "$SORVANE"
  cat "$WORK/ext4.txt"
  reserved=$(bytes "$WORK/ext4.txt" "reserved for root")
  # 5 % of the blocks, and the kernel's own reserve for delayed allocation.
  check "ext4: about 5 % reserved for root" [ "$reserved" -gt $((3 * MiB)) -a "$reserved" -lt $((8 * MiB)) ]
  check "ext4: the journal and metadata lie outside the file system" [ "$(bytes "$WORK/ext4.txt" "outside the file system")" -gt 0 ]
  # One block at most: the resize inode's, metadata that statvfs counts as used.
  check "ext4: at most one block unexplained" [ "$(bytes "$WORK/ext4.txt" "not explained")" -le 4096 ]
  check "ext4: the parts add up to the image" is "$(awk -F'\t' '$1 == "total" { print $2 }' "$WORK/ext4.txt")" $((64 * MiB))
  check "ext4: the parts add up" adds_up "$WORK/ext4.txt"
else
  echo "skip - ext4: no loop device or mkfs.ext4 here"
fi

# A btrfs image where two files share their blocks: the scan counts more than df.
if command -v mkfs.btrfs >/dev/null && truncate -s 256M "$WORK/btrfs.img" && mkfs.btrfs -q "$WORK/btrfs.img" >/dev/null &&
   mkdir "$WORK/btrfs" && mount -o loop "$WORK/btrfs.img" "$WORK/btrfs" 2>/dev/null; then
  T=$WORK/btrfs
  head -c $((48 * MiB)) /dev/urandom >"$T/file"
  cp --reflink=always "$T/file" "$T/copy1"
  cp --reflink=always "$T/file" "$T/copy2"
  sync
  account "$WORK/btrfs.txt" "$SORVANE"
  cat "$WORK/btrfs.txt"
  check "btrfs: shared extents make the tree an estimate" is "$(sureness "$WORK/btrfs.txt" "the scanned tree")" estimate
  check "btrfs: no remainder below zero" is "$(bytes "$WORK/btrfs.txt" "not explained")" 0
  check "btrfs: says why" grep -q "shared extents or compression" "$WORK/btrfs.txt.err"
  check "btrfs: the parts add up" adds_up "$WORK/btrfs.txt"
else
  echo "skip - btrfs: no loop device or mkfs.btrfs here"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
