#!/usr/bin/env bash
# Where an installed clock keeps its settings, checked as unprivileged users
# (root can write every folder): beside the program where that folder can be
# written, otherwise the per-user XDG file, first filled from the file beside
# the program; --config names a file of its own. Nothing is written where it
# must not be, files and folders get the owners and modes they should, and no
# error box holds the clock at exit.
#   settings_file_test.sh VELMORIN DIAL
set -uo pipefail
. "$(dirname "$0")/clock_process.sh"
program="$1" dial="$2"

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! command -v useradd >/dev/null; then
  echo "needs root, setpriv and useradd to act as unprivileged users: skipped"; exit 77
fi

# free_id NAME: sets NAME to a numeric id that no user or group has (setpriv
# needs no entry for it) and no earlier call gave.
next_id=61000
free_id() {
  while getent passwd "$next_id" >/dev/null || getent group "$next_id" >/dev/null; do next_id=$((next_id + 1)); done
  printf -v "$1" %s "$next_id"
  next_id=$((next_id + 1))
}
nobody=65534 nogroup=65534
free_id team          # a group that shares files
free_id file_owner    # two of its members
free_id sharer
free_id homeless      # no entry: no home folder on record

work=$(mktemp -d /tmp/velmorin-settings.XXXXXX)
listed_user=vmtest$$                                   # an entry whose home folder is in $work
cleanup() {
  getent passwd "$listed_user" >/dev/null && wait_until 60 userdel "$listed_user" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP  # a test run that is stopped still removes its user
chmod 755 "$work"
status=0
fail() { echo "FAIL: $*"; status=1; }

# A system-wide install: the program and its dials, owned by root.
prefix="$work/usr"
mkdir -p "$prefix/bin" "$prefix/share/velmorin/dials"
cp "$program" "$prefix/bin/velmorin"
cp "$dial" "$prefix/share/velmorin/dials/DEFAULT.BMP"
chmod -R a+rX "$prefix"

# Who runs the clock: user, primary group and supplementary groups (comma
# list, empty for none), and its environment's HOME ("unset" for none).
as() { user=$1 group=$2 groups=$3 home=${4-$work/home}; }
as "$nobody" "$nogroup" ""

fresh_home() {
  rm -rf "$work/home" "$work/cwd"
  mkdir -p "$work/home" "$work/cwd"  # cwd holds no dial
  chown -R "$user:$group" "$work/home" "$work/cwd"
}

# as_user [VAR=value...] -- COMMAND...: in a clean environment, from cwd.
# Replaces the shell it runs in: call it in a pipeline or in the background.
as_user() {
  local vars=() identity=(--reuid="$user" --regid="$group" --clear-groups)
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  [ -z "$groups" ] || identity=(--reuid="$user" --regid="$group" --groups="$groups")
  [ "$home" = unset ] || vars=(HOME="$home" "${vars[@]}")
  cd "$work/cwd" && umask 022 && exec setpriv "${identity[@]}" \
     env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen "${vars[@]}" "$@"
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
saved_without_error() {
  ! grep -q "に書き込めません" "$work/clock.log" || { fail "$1: the save failed:"; cat "$work/clock.log"; }
}
said_cannot_write() {
  grep -qF "$1 に書き込めません" "$work/clock.log" || { fail "no write error for $1:"; cat "$work/clock.log"; }
}
owner_group_mode() { stat -c '%u:%g %a' "$1" 2>/dev/null; }

# 1. Read-only program folder, no file there, XDG_CONFIG_HOME unset.
fresh_home
expected="$work/home/.config/velmorin/velmorin.INI"
[ "$(in_use -- "$prefix/bin/velmorin" --help)" = "$expected" ] || fail "--help names $(in_use -- "$prefix/bin/velmorin" --help), not $expected"
run_clock --
has_line "$expected" "FILENAME=DEFAULT.BMP" || fail "no per-user file at $expected after exit"
[ ! -e "$prefix/bin/velmorin.INI" ] || fail "wrote beside a program it cannot own"
for folder in "$work/home/.config" "$work/home/.config/velmorin"; do
  [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder was made with mode $(stat -c %a "$folder"), not 700"
done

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

# 4b. --config in a missing folder makes no folder (a typo would make them):
# the save says the file cannot be written.
fresh_home
run_clock -- --config "$work/home/typo/mine.INI"
[ ! -e "$work/home/typo" ] || fail "--config made the missing folder $work/home/typo"
said_cannot_write "$work/home/typo/mine.INI"

# 4c. A --config name that is not UTF-8 names that very file.
fresh_home
other=$work/home/$'\xff\xfe-clock.INI'
run_clock -- --config "$other"
has_line "$other" "FILENAME=DEFAULT.BMP" || { fail "the --config file of a name that is not UTF-8 was not written:"; ls "$work/home" | od -c | head; }

# 5. A program folder the user can write: a portable install, as before.
fresh_home
chown "$user:$group" "$prefix/bin"
expected="$prefix/bin/velmorin.INI"
[ "$(in_use -- "$prefix/bin/velmorin" --help)" = "$expected" ] || fail "a writable program folder is not used"
run_clock --
has_line "$expected" "MOVE=1" || fail "nothing written beside the program in a writable folder"
[ ! -e "$work/home/.config" ] || fail "wrote the per-user file for a portable install"

chown root:root "$prefix/bin"

# 6. The administrator's file, whatever its mode, gives a per-user copy that
# is the user's own new file (0666 less the umask 022): writable by its
# saves, never by others. 0440 is readable through the file's group.
for mode in 444 440 666; do
  as "$nobody" "$nogroup" "$team"
  fresh_home
  printf '[VELMORIN]\nMK_SIZE=7\n' >"$prefix/bin/velmorin.INI"
  chown "root:$team" "$prefix/bin/velmorin.INI"
  chmod "$mode" "$prefix/bin/velmorin.INI"
  expected="$work/home/.config/velmorin/velmorin.INI"
  run_clock --
  saved_without_error "seed of mode $mode"
  has_line "$expected" "MK_SIZE=7" || fail "seed of mode $mode: the per-user file did not take the administrator's MK_SIZE"
  has_line "$expected" "FORM_LEFT=0" || fail "seed of mode $mode: the per-user file lacks the clock's own keys"
  [ "$(owner_group_mode "$expected")" = "$nobody:$nogroup 644" ] ||
    fail "seed of mode $mode: the per-user file is $(owner_group_mode "$expected"), not $nobody:$nogroup 644"
  rm "$prefix/bin/velmorin.INI"
done

# 7. A file shared by a group (group-writable, in a group-writable folder,
# with or without the set-group-id bit): saved by a member who does not own
# it, it keeps its owner, group and mode, so the others can still save it.
for folder_mode in 775 2775; do
  as "$sharer" "$sharer" "$team"
  fresh_home
  shared="$work/shared-$folder_mode"
  mkdir "$shared" && chown "root:$team" "$shared" && chmod "$folder_mode" "$shared"
  printf '[VELMORIN]\nMK_SIZE=3\n' >"$shared/velmorin.INI"
  chown "$file_owner:$team" "$shared/velmorin.INI" && chmod 664 "$shared/velmorin.INI"
  run_clock -- --config "$shared/velmorin.INI"
  saved_without_error "shared file in a folder of mode $folder_mode"
  has_line "$shared/velmorin.INI" "FORM_TOP=0" || fail "shared file in a folder of mode $folder_mode: not saved"
  [ "$(owner_group_mode "$shared/velmorin.INI")" = "$file_owner:$team 664" ] ||
    fail "shared file in a folder of mode $folder_mode: now $(owner_group_mode "$shared/velmorin.INI"), not $file_owner:$team 664"
  leftovers=$(find "$shared" -mindepth 1 ! -name velmorin.INI)
  [ -z "$leftovers" ] || fail "left in the shared folder: $leftovers"
done

# 8. Without HOME (unset or empty) the home folder on record is used; a user
# with none on record gets no file relative to the folder the clock was
# started in, but the write error.
# Another run may hold the lock on the user database for a moment.
wait_until 60 useradd --system --no-create-home --no-user-group --gid "$nogroup" --home-dir "$work/listed-home" \
  --shell /usr/sbin/nologin "$listed_user" 2>/dev/null || fail "could not add the user $listed_user"
listed=$(id -u "$listed_user")
for home in unset ""; do
  as "$listed" "$nogroup" "" "$home"
  fresh_home
  rm -rf "$work/listed-home" && mkdir "$work/listed-home" && chown "$listed:$nogroup" "$work/listed-home"
  expected="$work/listed-home/.config/velmorin/velmorin.INI"
  run_clock --
  has_line "$expected" "FILENAME=DEFAULT.BMP" || fail "HOME ${home:-empty}: no per-user file in the home folder on record"
  [ -z "$(ls -A "$work/cwd")" ] || fail "HOME ${home:-empty}: wrote into the current folder: $(ls -A "$work/cwd")"
done
as "$homeless" "$nogroup" "" unset
fresh_home
run_clock --
[ -z "$(ls -A "$work/cwd")" ] || fail "no home folder: wrote into the current folder: $(ls -A "$work/cwd")"
said_cannot_write "~/.config/velmorin/velmorin.INI"

exit "$status"
