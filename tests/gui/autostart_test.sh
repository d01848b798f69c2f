#!/usr/bin/env bash
# velmorin --autostart on|off as a person runs it, with no display: the entry
# it writes for the settings file in use (one per file, valid, starting the
# clock on that very file), what it says, its exit status, the folders it
# makes, and its errors, a read-only autostart folder among them (as an
# unprivileged user: root may write anywhere).
#   autostart_test.sh VELMORIN
set -uo pipefail
program="$1"
work=$(mktemp -d /tmp/velmorin-autostart.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
status=0
fail() { echo "FAIL: $*"; status=1; }

# A copy of its own, so its default settings file is the test's.
mkdir -p "$work/bin" "$work/home"
cp "$program" "$work/bin/velmorin"
chmod -R a+rX "$work/bin"
clock="$work/bin/velmorin"

# run ARGS...: runs the clock's command line without a display; sets code,
# and leaves its output in $work/out and $work/err.
run() {
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" "$@" >"$work/out" 2>"$work/err" || code=$?
}
one_line() { [ "$(wc -l <"$1")" -eq 1 ]; }
mode_of() { stat -c %a "$1"; }

autostart="$work/config/autostart"
export XDG_CONFIG_HOME="$work/config"

# The default settings file: velmorin.desktop, with no --config.
run "$clock" --help
default_file=$(sed -n 's/^Settings file in use: //p' "$work/out")
run "$clock" --autostart on
entry="$autostart/velmorin.desktop"
[ "$code" -eq 0 ] || fail "autostart on: status $code: $(cat "$work/err")"
grep -qxF "Starts at login with $default_file: wrote $entry" "$work/out" || fail "autostart on says: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "autostart on wrote to stderr: $(cat "$work/err")"
[ -f "$entry" ] || fail "no $entry"
grep -qxF "Exec=$clock" "$entry" || fail "the default entry does not start $clock alone: $(grep ^Exec "$entry")"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
for folder in "$work/config" "$autostart"; do
  [ "$(mode_of "$folder")" = 700 ] || fail "$folder was made with mode $(mode_of "$folder"), not 700"
done
ls -A "$autostart" | grep -qv '\.desktop$' && fail "something besides entries was left: $(ls -A "$autostart")"
# --config naming the default file is the default file.
run "$clock" --config "$default_file" --autostart on
[ "$code" -eq 0 ] && [ "$(ls "$autostart")" = velmorin.desktop ] || fail "--config of the default file made another entry: $(ls "$autostart")"

# Files of their own, with --config before or after --autostart: one entry
# each, whose Exec gives the clock that very file, as a launcher parses it.
names=("tokyo.INI" "my clocks/New York.INI" "say \"hi\" \$HOME 100% back\\slash.INI" "時計/Zürich.INI")
declare -A entries=()
for name in "${names[@]}"; do
  settings="$work/$name"
  mkdir -p "$(dirname "$settings")"
  for order in before after; do
    if [ "$order" = before ]; then run "$clock" --config "$settings" --autostart on
    else run "$clock" --autostart on --config "$settings"; fi
    [ "$code" -eq 0 ] || { fail "autostart on --config '$name' ($order): status $code: $(cat "$work/err")"; continue; }
    written=$(sed -n 's/^Starts at login with .*: wrote //p' "$work/out")
    grep -qF "Starts at login with $settings: wrote $autostart/velmorin-" "$work/out" ||
      fail "--config '$name' ($order) says: $(cat "$work/out")"
    if [ "$order" = after ] && [ "$written" != "${entries[$name]}" ]; then
      fail "--config '$name' gave two entries: ${entries[$name]} and $written"
    fi
    entries[$name]=$written
  done
  desktop-file-validate "$written" || fail "desktop-file-validate refuses the entry of '$name'"
done
[ "$(ls "$autostart" | wc -l)" -eq $(( ${#names[@]} + 1 )) ] || fail "not one entry per settings file: $(ls "$autostart")"

# What a launcher makes of each Exec line: GLib's parser, on a stand-in clock.
if command -v gio >/dev/null; then
  mkdir -p "$work/stand-in"
  printf '#!/bin/sh\nfor a; do printf "%%s\\n" "$a"; done >"$0.args.part" && mv "$0.args.part" "$0.args"\n' >"$work/stand-in/velmorin"
  chmod +x "$work/stand-in/velmorin"
  for name in "${names[@]}"; do
    rm -f "$work/stand-in/velmorin.args"
    sed "s|$clock|$work/stand-in/velmorin|g" "${entries[$name]}" >"$work/launch.desktop"
    env -u DISPLAY gio launch "$work/launch.desktop" >/dev/null 2>&1 || fail "gio cannot launch the entry of '$name'"
    for _ in $(seq 1 600); do [ -f "$work/stand-in/velmorin.args" ] && break; sleep 0.05; done
    printf -- '--config\n%s\n' "$work/$name" | cmp -s - "$work/stand-in/velmorin.args" ||
      fail "the entry of '$name' starts the clock with: $(cat "$work/stand-in/velmorin.args" 2>/dev/null)"
  done
fi

# Off removes the file's own entry and no other; off again is no error.
run "$clock" --autostart off --config "$work/tokyo.INI"
[ "$code" -eq 0 ] && grep -qF "${entries[tokyo.INI]} removed" "$work/out" || fail "autostart off: status $code: $(cat "$work/out" "$work/err")"
[ ! -e "${entries[tokyo.INI]}" ] || fail "autostart off left ${entries[tokyo.INI]}"
[ -e "$entry" ] || fail "autostart off of tokyo.INI removed the default entry"
run "$clock" --config "$work/tokyo.INI" --autostart off
[ "$code" -eq 0 ] && grep -qF "was not there" "$work/out" || fail "autostart off again: status $code: $(cat "$work/out" "$work/err")"

# Without XDG_CONFIG_HOME (or with a relative one): ~/.config/autostart.
for xdg in unset relative/config; do
  rm -rf "$work/home/.config"
  if [ "$xdg" = unset ]; then run env -u XDG_CONFIG_HOME "$clock" --autostart on
  else run env XDG_CONFIG_HOME="$xdg" "$clock" --autostart on; fi
  [ "$code" -eq 0 ] && [ -f "$work/home/.config/autostart/velmorin.desktop" ] ||
    fail "XDG_CONFIG_HOME $xdg: no entry in ~/.config/autostart: $(cat "$work/out" "$work/err")"
done

# Errors: one line on stderr, nothing written.
run "$clock" --autostart maybe
[ "$code" -eq 2 ] && one_line "$work/err" && grep -q "^velmorin: --autostart takes on or off, not 'maybe'" "$work/err" ||
  fail "--autostart maybe: status $code: $(cat "$work/err")"
run "$clock" --autostart
[ "$code" -eq 2 ] && one_line "$work/err" || fail "--autostart without a value: status $code: $(cat "$work/err")"
before=$(ls "$autostart")
run "$clock" --config "$work/"$'\xff'"-clock.INI" --autostart on
[ "$code" -eq 1 ] && one_line "$work/err" && grep -q "not UTF-8" "$work/err" ||
  fail "a settings file whose name is not UTF-8: status $code: $(cat "$work/err")"
run "$clock" --config "$work/two"$'\n'"lines.INI" --autostart on
[ "$code" -eq 1 ] && one_line "$work/err" || fail "a settings file with a line break in its name: status $code: $(cat "$work/err")"
[ "$(ls "$autostart")" = "$before" ] || fail "a refused entry left: $(ls "$autostart")"
run env -u XDG_CONFIG_HOME HOME= "$clock" --autostart on  # no home folder, not even in the password database
if [ -z "$(getent passwd "$(id -u)" | cut -d: -f6)" ]; then
  [ "$code" -eq 1 ] && one_line "$work/err" || fail "no home folder: status $code: $(cat "$work/err")"
fi

# A read-only autostart folder, as a user who cannot write it.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  user=65534
  mkdir -p "$work/ro/config/autostart"
  printf '[Desktop Entry]\nType=Application\nName=Velmorin\nExec=velmorin\n' >"$work/ro/config/autostart/velmorin.desktop"
  chown -R "$user:$user" "$work/ro"
  chmod 555 "$work/ro/config/autostart"
  as_user() { run setpriv --reuid="$user" --regid="$user" --clear-groups env XDG_CONFIG_HOME="$work/ro/config" "$@"; }
  as_user "$clock" --config "$work/ro/tokyo.INI" --autostart on
  [ "$code" -eq 1 ] && one_line "$work/err" && grep -q "^velmorin: cannot write $work/ro/config/autostart/velmorin-tokyo-.*: Permission denied" "$work/err" ||
    fail "read-only autostart folder, on: status $code: $(cat "$work/out" "$work/err")"
  as_user "$clock" --autostart off
  [ "$code" -eq 1 ] && one_line "$work/err" && grep -q "^velmorin: cannot remove .*: Permission denied" "$work/err" ||
    fail "read-only autostart folder, off: status $code: $(cat "$work/out" "$work/err")"
  [ "$(ls -A "$work/ro/config/autostart")" = velmorin.desktop ] || fail "the read-only folder changed: $(ls -A "$work/ro/config/autostart")"
  # A configuration folder the user cannot write: the autostart folder cannot be made.
  chmod 555 "$work/ro/config"
  rm -rf "$work/ro/config/autostart" 2>/dev/null || { chmod 755 "$work/ro/config"; rm -rf "$work/ro/config/autostart"; chmod 555 "$work/ro/config"; }
  as_user "$clock" --autostart on
  [ "$code" -eq 1 ] && one_line "$work/err" && grep -q "^velmorin: cannot make $work/ro/config/autostart: Permission denied" "$work/err" ||
    fail "read-only configuration folder: status $code: $(cat "$work/out" "$work/err")"
  chmod 755 "$work/ro/config"
else
  echo "not root or no setpriv: the read-only folder cases were skipped"
fi
exit "$status"
