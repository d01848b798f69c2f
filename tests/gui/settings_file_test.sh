#!/usr/bin/env bash
# Where an installed clock keeps its settings, checked as an unprivileged user
# (root can write every folder): beside the program where that folder can be
# written, otherwise the per-user XDG file, first filled from the file beside
# the program; --config names a file of its own. Nothing is written where it
# must not be, and no error box holds the clock at exit.
#   settings_file_test.sh VELMORIN DIAL
set -uo pipefail
. "$(dirname "$0")/clock_process.sh"
program="$1" dial="$2"

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "needs root and setpriv to act as an unprivileged user: skipped"; exit 77
fi
user=65534 group=65534  # nobody / nogroup

work=$(mktemp -d /tmp/velmorin-settings.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
status=0
fail() { echo "FAIL: $*"; status=1; }

# A system-wide install: the program and its dials, owned by root.
prefix="$work/usr"
mkdir -p "$prefix/bin" "$prefix/share/velmorin/dials"
cp "$program" "$prefix/bin/velmorin"
cp "$dial" "$prefix/share/velmorin/dials/DEFAULT.BMP"
chmod -R a+rX "$prefix"

fresh_home() {
  rm -rf "$work/home" "$work/cwd"
  mkdir -p "$work/home" "$work/cwd"  # cwd holds no dial
  chown -R "$user:$group" "$work/home" "$work/cwd"
}

# as_user [VAR=value...] -- COMMAND...: in a clean environment, from cwd.
# Replaces the shell it runs in: call it in a pipeline or in the background.
as_user() {
  local vars=()
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  cd "$work/cwd" && exec setpriv --reuid="$user" --regid="$group" --clear-groups \
     env -i PATH=/usr/bin:/bin HOME="$work/home" QT_QPA_PLATFORM=offscreen "${vars[@]}" "$@"
}

in_use() { as_user "$@" | sed -n 's/^Settings file in use: //p'; }

# run_clock [VAR=value...] -- [ARGS...]: runs the installed clock, then ends it
# with TERM as a session's end would.
run_clock() {
  local vars=()
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  as_user "${vars[@]}" -- "$prefix/bin/velmorin" "$@" >"$work/clock.log" 2>&1 &
  local pid=$! code=0
  stop_clock "$pid" || code=$?
  [ "$code" -eq 0 ] || { fail "the clock ended with status $code (124: held by a message box)"; cat "$work/clock.log"; }
}

has_line() { grep -qxF "$2" "$1" 2>/dev/null; }

# 1. Read-only program folder, no file there, XDG_CONFIG_HOME unset.
fresh_home
expected="$work/home/.config/velmorin/velmorin.INI"
[ "$(in_use -- "$prefix/bin/velmorin" --help)" = "$expected" ] || fail "--help names $(in_use -- "$prefix/bin/velmorin" --help), not $expected"
run_clock --
has_line "$expected" "FILENAME=DEFAULT.BMP" || fail "no per-user file at $expected after exit"
[ ! -e "$prefix/bin/velmorin.INI" ] || fail "wrote beside a program it cannot own"

# 2. The same with XDG_CONFIG_HOME set.
fresh_home
mkdir -p "$work/home/conf" && chown "$user:$group" "$work/home/conf"
expected="$work/home/conf/velmorin/velmorin.INI"
[ "$(in_use XDG_CONFIG_HOME="$work/home/conf" -- "$prefix/bin/velmorin" --help)" = "$expected" ] || fail "--help ignores XDG_CONFIG_HOME"
run_clock XDG_CONFIG_HOME="$work/home/conf" --
has_line "$expected" "PLACE=2" || fail "no per-user file under XDG_CONFIG_HOME"
[ ! -e "$work/home/.config" ] || fail "wrote to ~/.config although XDG_CONFIG_HOME is set"

# 3. Read-only folder with an administrator's file: the per-user file starts from it.
fresh_home
printf '; site defaults\n[VELMORIN]\nMK_SIZE=7\nPLACE=0\n[Site]\nkeep=1\n' >"$prefix/bin/velmorin.INI"
chmod 644 "$prefix/bin/velmorin.INI"
before=$(sha256sum "$prefix/bin/velmorin.INI")
expected="$work/home/.config/velmorin/velmorin.INI"
run_clock --
has_line "$expected" "MK_SIZE=7" || fail "the per-user file did not take the administrator's MK_SIZE"
has_line "$expected" "keep=1" || fail "the per-user file lost the administrator's other lines"
has_line "$expected" "FORM_LEFT=0" || fail "the per-user file lacks the clock's own keys"
[ "$(sha256sum "$prefix/bin/velmorin.INI")" = "$before" ] || fail "the administrator's file changed"
rm "$prefix/bin/velmorin.INI"

# 4. --config: a file of this clock's own, nothing elsewhere.
fresh_home
other="$work/home/second-clock.INI"
[ "$(in_use -- "$prefix/bin/velmorin" --config "$other" --help)" = "$other" ] || fail "--help does not name the --config file"
run_clock -- --config "$other"
has_line "$other" "FILENAME=DEFAULT.BMP" || fail "--config file not written"
[ ! -e "$work/home/.config" ] || fail "wrote the per-user file although --config was given"

# 5. A program folder the user can write: a portable install, as before.
fresh_home
chown "$user:$group" "$prefix/bin"
expected="$prefix/bin/velmorin.INI"
[ "$(in_use -- "$prefix/bin/velmorin" --help)" = "$expected" ] || fail "a writable program folder is not used"
run_clock --
has_line "$expected" "MOVE=1" || fail "nothing written beside the program in a writable folder"
[ ! -e "$work/home/.config" ] || fail "wrote the per-user file for a portable install"

exit "$status"
