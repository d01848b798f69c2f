#!/usr/bin/env bash
# Builds the Debian package in build/default and checks it as a user meets it:
# lintian, the AppStream and desktop entry validators, installation with dpkg,
# the clock started by an unprivileged user from a folder without dials (on
# an X server of its own), its settings written to that user's folder, and a
# removal that leaves none of the package's files behind.
# Runs as root (dpkg); refuses when velmorin is already installed.
#   bash tools/package_test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "$(id -u)" -ne 0 ]; then
    echo "package_test: run as root: it installs and removes the package" >&2
    exit 1
fi
if dpkg-query -W -f='${Status}\n' velmorin 2>/dev/null | grep -Eq ' (installed|config-files)$'; then
    echo "package_test: velmorin is installed here; remove it first (dpkg -P velmorin)" >&2
    exit 1
fi

bash tools/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default --target velmorin
out="$root/build/default/package"
rm -f "$out"/velmorin_*.deb
cpack --config build/default/CPackConfig.cmake -G DEB -B "$out" >/dev/null
debs=("$out"/velmorin_*.deb)
deb=${debs[0]}
echo "package: $deb ($(stat -c %s "$deb") bytes)"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

. tools/xsession.sh
. tools/clock_window.sh

work=$(mktemp -d /tmp/velmorin-package.XXXXXX)
chmod 755 "$work"  # the test user reaches its home inside
clock=""
installed=0
cleanup() {
    if [ -n "$clock" ]; then
        kill -KILL "$clock" 2>/dev/null || true
        wait "$clock" 2>/dev/null || true
    fi
    xsession_stop
    if [ "$installed" -eq 1 ] && dpkg-query -W velmorin >/dev/null 2>&1; then
        dpkg -P velmorin >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
pass() { echo "PASS: $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Someone else's apt or dpkg may hold the lock for a while: wait for it.
dpkg_waiting() {
    local deadline=$((SECONDS + 600)) err
    while :; do
        if err=$("$@" 2>&1 >/dev/null); then return 0; fi
        if [[ $err == *lock* ]] && [ "$SECONDS" -lt "$deadline" ]; then
            sleep 2
            continue
        fi
        echo "$err" >&2
        return 1
    done
}

# --- the package's files ------------------------------------------------------

lint=$(lintian "$deb" 2>&1 | grep -v '^running with root privileges' || true)
if grep -q '^E:' <<<"$lint"; then
    fail "lintian reports errors:"; echo "$lint"
else
    pass "lintian: no errors${lint:+ (other tags below)}"
    [ -z "$lint" ] || echo "$lint"
fi

tree="$work/tree"
dpkg-deb -x "$deb" "$tree"
metainfo=("$tree"/usr/share/metainfo/*.metainfo.xml)
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "${metainfo[0]}")
if [ "${#metainfo[@]}" -eq 1 ] && [ "$(basename "${metainfo[0]}")" = "$id.metainfo.xml" ]; then
    pass "one metainfo file, named after its id $id"
else
    fail "the metainfo files ${metainfo[*]} are not one file named after the id '$id'"
fi
if report=$(appstreamcli validate --no-net "${metainfo[0]}" 2>&1); then
    pass "appstreamcli validate --no-net: $(tail -n 1 <<<"$report")"
else
    fail "appstreamcli validate --no-net:"; echo "$report"
fi
upstream=$(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')
release=$(grep -o -m 1 '<release version="[^"]*"' "${metainfo[0]}" | cut -d'"' -f2)
if [ "$release" = "$upstream" ]; then
    pass "the metainfo's newest release is the package's version $upstream"
else
    fail "the metainfo's newest release is '$release', the package's version $upstream"
fi
entry="$tree/usr/share/applications/velmorin.desktop"
if report=$(desktop-file-validate "$entry" 2>&1) && [ -z "$report" ]; then
    pass "desktop-file-validate velmorin.desktop"
else
    fail "desktop-file-validate velmorin.desktop:"; echo "$report"
fi
if grep -qx 'Exec=velmorin' "$entry" && ! grep -q '^Path=' "$entry"; then
    pass "the desktop entry runs velmorin with no folder of its own"
else
    fail "the desktop entry does not just run velmorin:"; cat "$entry"
fi

# --- installed, and run by a user ---------------------------------------------

if ! dpkg_waiting dpkg -i "$deb"; then
    echo "dpkg -i left dependencies missing: apt-get -f install"
    apt-get install -f -y -qq -o DPkg::Lock::Timeout=600 >/dev/null
fi
installed=1
if dpkg-query -W -f='${Status}' velmorin | grep -q ' installed$'; then
    pass "dpkg -i installs the package"
else
    fail "the package is not installed after dpkg -i"
    exit 1
fi
if [ "$(man -w velmorin 2>/dev/null)" = /usr/share/man/man1/velmorin.1.gz ]; then
    pass "man finds velmorin(1)"
else
    fail "man does not find velmorin(1)"
fi
dpkg -L velmorin >"$work/files"

user_uid=$(id -u nobody)
user_gid=$(id -g nobody)
home="$work/home"
mkdir -p "$home/no-dial" "$work/runtime"
chown -R "$user_uid:$user_gid" "$home" "$work/runtime"
chmod 700 "$work/runtime"
ended() {  # a process that has exited but is not yet reaped counts as ended
    [ ! -e "/proc/$1" ] || [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" = Z ]
}

xsession_start 640x480x24
# The server lets the test user's clients in; its cookie stays root's.
xsession_allow_user nobody
# The unprivileged user, with a clean environment and its own home, and no
# XDG_CONFIG_HOME (so the default folder is used). Started with exec, the
# program keeps the PID that the script knows.
as_user=(env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY"
         XDG_RUNTIME_DIR="$work/runtime"
         setpriv --reuid="$user_uid" --regid="$user_gid" --clear-groups)
# The dial's cut-away colour on the desktop: where the window is cut to the
# outline, the screen then shows what the picture has there.
xsetroot -solid '#ff00ff'
dial=/usr/share/velmorin/dials/DEFAULT.BMP
read -r dial_w dial_h < <(identify -format '%w %h\n' "$dial")

(cd "$home/no-dial" && exec "${as_user[@]}" /usr/bin/velmorin) >"$work/clock.log" 2>&1 &
clock=$!
shot="$out/package-test-screenshot.png"
if window=$(clock_window_wait "$clock" 60); then
    pass "the clock's window shows"
    # Wait for the dial to be painted: at most the hands and marks (under 10 %
    # of the pixels) may differ from the picture.
    deadline=$((SECONDS + 30))
    seen=""
    while :; do
        read -r x y w h < <(clock_window_geometry "$window") || true
        if [ "$w" = "$dial_w" ] && [ "$h" = "$dial_h" ]; then
            clock_window_shot "$window" "$work/window.png"
            differ=$(compare -metric AE -fuzz 12% "$work/window.png" "$dial" null: 2>&1 || true)
            seen="a ${w}x$h window at $x,$y, $differ pixels unlike DEFAULT.BMP"
            if [[ $differ =~ ^[0-9]+$ ]] && [ "$differ" -lt $((dial_w * dial_h / 10)) ]; then
                pass "the default dial is on the screen ($seen)"
                break
            fi
        else
            seen="a ${w}x$h window at $x,$y, not the dial's ${dial_w}x$dial_h"
        fi
        if [ "$SECONDS" -ge "$deadline" ]; then
            import -window root "$shot"
            fail "the default dial is not on the screen: $seen; screenshot $shot"
            break
        fi
        sleep 0.2
    done
else
    fail "the clock's window did not show"
fi

kill -TERM "$clock" 2>/dev/null || true
deadline=$((SECONDS + 30))
until ended "$clock" || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
if ended "$clock"; then
    status=0
    wait "$clock" || status=$?
    clock=""
    if [ "$status" -eq 0 ]; then
        pass "the clock closes on SIGTERM with status 0"
    else
        fail "the clock ended with status $status on SIGTERM"
    fi
else
    fail "the clock did not end within 30 s of SIGTERM"
    kill -KILL "$clock" 2>/dev/null || true
    wait "$clock" 2>/dev/null || true
    clock=""
fi
if [ -s "$work/clock.log" ]; then
    echo "the clock's output:"; sed 's/^/  /' "$work/clock.log"
fi

ini="$home/.config/velmorin/velmorin.INI"
if [ -f "$ini" ] && grep -qx '\[VELMORIN\]' "$ini" && [ "$(stat -c %u "$ini")" = "$user_uid" ]; then
    pass "the settings went to the user's ~/.config/velmorin/velmorin.INI"
else
    fail "no ~/.config/velmorin/velmorin.INI of the user with [VELMORIN]; the user's home holds:"
    (cd "$home" && find . | sed 's/^/  /')
fi
if [ ! -e /usr/bin/velmorin.INI ]; then
    pass "nothing written beside the installed program"
else
    fail "/usr/bin/velmorin.INI was written"
fi

# The command line. The clock must not start, so each run has a limit.
# run_user OUTPUT_VAR ARGS...: runs the program with ARGS; sets OUTPUT_VAR to
# what it printed and run_status to its exit status.
run_user() {
    local -n output=$1
    shift
    run_status=0
    output=$(cd "$home" && exec "${as_user[@]}" timeout -k 5 20 /usr/bin/velmorin "$@" 2>&1) || run_status=$?
}
run_user text --version
if [ "$run_status" -eq 0 ] && [[ $text == *"$upstream"* ]]; then
    pass "velmorin --version prints $upstream"
else
    fail "velmorin --version ended with status $run_status and printed '$text'"
fi
run_user text --help
if [ "$run_status" -eq 0 ] && [[ $text == *--config* ]]; then
    pass "velmorin --help names --config"
else
    fail "velmorin --help ended with status $run_status and printed '$text'"
fi
run_user text --no-such-option
if [ "$run_status" -eq 2 ]; then
    pass "an unknown option ends with status 2"
else
    fail "an unknown option ended with status $run_status, not 2"
fi
xsession_stop

# --- removed ------------------------------------------------------------------

dpkg_waiting dpkg -r velmorin
dpkg_waiting dpkg -P velmorin
installed=0
if dpkg-query -W -f='${Status}' velmorin 2>/dev/null | grep -q 'installed\|config-files'; then
    fail "velmorin is still known to dpkg after dpkg -P"
else
    pass "dpkg -r and dpkg -P remove the package"
fi
left=()
while read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        # Shared folders stay: another package owns them or holds files there.
        if ! dpkg -S "$path" >/dev/null 2>&1 && [ -z "$(ls -A "$path")" ]; then left+=("$path"); fi
    elif [ -e "$path" ] || [ -L "$path" ]; then
        left+=("$path")
    fi
done <"$work/files"
if [ "${#left[@]}" -eq 0 ]; then
    pass "no file of the package is left ($(wc -l <"$work/files") paths checked)"
else
    fail "left after removal: ${left[*]}"
fi

if [ "$failures" -ne 0 ]; then
    echo "package_test: $failures check(s) failed"
    exit 1
fi
echo "package_test: every check passed"
