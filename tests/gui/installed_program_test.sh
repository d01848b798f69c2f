#!/usr/bin/env bash
# An installed clock never writes beside itself, not even as root, who can
# write the system's folders: run from its install bindir or /usr/bin, it
# reads the administrator's file there as the seed and writes only the
# per-user file. Each folder is stood in for by a folder of the test, bound
# over it in a mount namespace of the clock's own, so the system's folder is
# never touched.
#   installed_program_test.sh VELMORIN DIAL INSTALL_BINDIR
set -uo pipefail
. "$(dirname "$0")/clock_process.sh"
program="$1" dial="$2" bindir="$3"

if [ "$(id -u)" -ne 0 ] || ! unshare --mount --propagation private true 2>/dev/null; then
  echo "needs root and a mount namespace (unshare --mount) to stand in for the system's folders: skipped"; exit 77
fi

work=$(mktemp -d /tmp/velmorin-installed.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

folders=("$bindir")
[ "$bindir" = /usr/bin ] || folders+=(/usr/bin)
for folder in "${folders[@]}"; do
  rm -rf "$work/staged" "$work/home" "$work/cwd"
  mkdir -p "$work/staged" "$work/home" "$work/cwd"
  cp "$program" "$work/staged/velmorin"
  cp "$dial" "$work/cwd/DEFAULT.BMP"
  printf '; site defaults\n[VELMORIN]\nMK_SIZE=7\n' >"$work/staged/velmorin.INI"
  chmod 644 "$work/staged/velmorin.INI"
  before=$(sha256sum <"$work/staged/velmorin.INI")

  # unshare and bash hand their process on to the clock: $! is the clock.
  (cd "$work/cwd" && exec env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=offscreen \
     unshare --mount --propagation private -- \
     bash -c 'mount --bind "$1" "$2" && exec "$2/velmorin"' _ "$work/staged" "$folder") >"$work/clock.log" 2>&1 &
  pid=$! code=0
  stop_clock "$pid" || code=$?
  [ "$code" -eq 0 ] || { fail "$folder: the clock ended with status $code"; cat "$work/clock.log"; }

  per_user="$work/home/.config/velmorin/velmorin.INI"
  grep -qxF "MK_SIZE=7" "$per_user" 2>/dev/null || fail "$folder: the per-user file did not start from the administrator's"
  grep -qxF "MOVE=1" "$per_user" 2>/dev/null || fail "$folder: the per-user file lacks the clock's own keys"
  [ "$(sha256sum <"$work/staged/velmorin.INI")" = "$before" ] || fail "$folder: root wrote the administrator's file beside the program"
  [ "$(ls -A "$work/staged")" = "$(printf 'velmorin\nvelmorin.INI')" ] ||
    fail "$folder: root left files beside the program: $(ls -A "$work/staged")"
done
exit "$status"
