#!/usr/bin/env bash
# The command line: each option and each error, with its exit status, what it
# prints where, and no window (without a display a window would abort Qt).
#   command_line_test.sh VELMORIN VERSION
set -uo pipefail
program="$1" version="$2"
work=$(mktemp -d /tmp/velmorin-cli.XXXXXX)
trap 'rm -rf "$work"' EXIT
status=0

# check NAME EXPECTED_STATUS STDOUT_PATTERN STDERR_PATTERN ARGS...: patterns
# are grep -E, "" for "prints nothing there".
check() {
  local name=$1 want=$2 out=$3 err=$4; shift 4
  local code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" >"$work/out" 2>"$work/err" || code=$?
  [ "$code" -eq "$want" ] || { echo "FAIL $name: status $code, not $want"; status=1; }
  for stream in out err; do
    local pattern=$out; [ "$stream" = err ] && pattern=$err
    if [ -z "$pattern" ]; then
      [ ! -s "$work/$stream" ] || { echo "FAIL $name: unexpected std$stream:"; cat "$work/$stream"; status=1; }
    elif ! grep -qE "$pattern" "$work/$stream"; then
      echo "FAIL $name: std$stream lacks /$pattern/:"; cat "$work/$stream"; status=1
    fi
  done
  if [ "$want" -ne 0 ] && [ "$(wc -l <"$work/err")" -ne 1 ]; then
    echo "FAIL $name: the error takes more than one line"; status=1
  fi
}

check help 0 '^Usage: velmorin \[options\]' '' --help
check help_names_gestures 0 '^Over the clock, Ctrl \+ mouse wheel zooms it' '' --help
check help_names_opacity 0 'Shift \+ mouse wheel$' '' --help
check help_short 0 '^Settings file in use: /' '' -h
check help_names_config 0 "^Settings file in use: $work/mine.INI\$" '' --config "$work/mine.INI" --help
check version 0 "^Velmorin $version\$" '' --version
check version_short 0 "^Velmorin $version\$" '' -v
check unknown_option 2 '' "^velmorin: Unknown option 'frobnicate'" --frobnicate
check config_without_file 2 '' "^velmorin: Missing value after '--config'" --config
check stray_argument 2 '' "^velmorin: unexpected argument 'picture.bmp'" picture.bmp
check error_wins_over_help 2 '' 'Unknown option' --help --nope
# A --config name that is not UTF-8 is the file of those very bytes.
raw_name="$work/"$'\xff\xfe-clock.INI'
env -u DISPLAY "$program" --config "$raw_name" --help >"$work/out" 2>&1
named=$(LC_ALL=C sed -n 's/^Settings file in use: //p' "$work/out")
[ "$named" = "$raw_name" ] || { echo "FAIL config_bytes_kept: --help names:"; LC_ALL=C sed -n 's/^Settings file in use: //p' "$work/out" | od -c; status=1; }
# Without an X server the clock says why in one line instead of Qt aborting.
check no_display 1 '' '^velmorin: cannot run: no X display \(DISPLAY is not set\)'
code=0
env -u QT_QPA_PLATFORM DISPLAY=:65000 "$program" >"$work/out" 2>"$work/err" || code=$?
if [ "$code" -ne 1 ] || ! grep -q '^velmorin: cannot run: cannot connect to the X display :65000$' "$work/err" ||
   [ "$(wc -l <"$work/err")" -ne 1 ]; then
  echo "FAIL unreachable_display: status $code:"; cat "$work/err"; status=1
fi
exit "$status"
