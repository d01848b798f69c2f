#!/usr/bin/env bash
# The settings file against other users and against things that are not
# files, with the real program run as unprivileged users: links that another
# user planted are never written through (nor copied into a per-user file),
# a dotfile manager's own links are; a FIFO, a folder, a device or an
# unreadable file is named on stderr at start, the clock runs without
# hanging and its save says "… に書き込めません"; a 16 MiB settings file of
# blank lines or of key lines costs about its size, not a gigabyte.
#   settings_links_test.sh VELMORIN DIAL
set -uo pipefail
. "$(dirname "$0")/clock_process.sh"
program=$(realpath "$1") dial=$(realpath "$2")

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null; then
  echo "needs root and setpriv to act as two unprivileged users: skipped"; exit 77
fi

# free_id NAME: a numeric id that no user or group has (setpriv needs no entry).
next_id=62000
free_id() {
  while getent passwd "$next_id" >/dev/null || getent group "$next_id" >/dev/null; do next_id=$((next_id + 1)); done
  printf -v "$1" %s "$next_id"
  next_id=$((next_id + 1))
}
victim=65534 victim_group=65534
free_id attacker
free_id team  # a group both belong to

work=$(mktemp -d /tmp/velmorin-links.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
status=0
fail() { echo "FAIL: $*"; status=1; }
# The build may stand in a folder the two users cannot enter (root's home in
# a fresh machine's clone): they run a copy of the program from here.
mkdir "$work/bin" && cp "$program" "$work/bin/velmorin" && chmod 755 "$work/bin" "$work/bin/velmorin"
program="$work/bin/velmorin"
home="$work/home"
mkdir "$home" && chown "$victim:$victim_group" "$home"
log="$work/clock.log"

# run_as_victim ARGS...: the clock as the victim (in the team group), ended with TERM.
run_as_victim() {
  (cd "$work" && exec setpriv --reuid="$victim" --regid="$victim_group" --groups="$team" \
     env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen "$@") >"$log" 2>&1 &
  local pid=$! code=0
  stop_clock "$pid" || code=$?
  [ "$code" -eq 0 ] || { fail "$*: the clock ended with status $code (124: held, 125: never ready)"; cat "$log"; }
}
said() { grep -qF "$1" "$log" || { fail "$2: stderr lacks \"$1\":"; cat "$log"; }; }
same_bytes() { [ "$(sha256sum <"$1")" = "$2" ] || fail "$3: $1 was changed: $(head -c 200 "$1")"; }
digest() { sha256sum <"$1"; }

# 1. Links that another user made, each to a file it must not reach:
#    folder (mode, owner:group), the link's owner, the target.
secret="$home/secret"
# Each case starts from the victim's private file as it was.
fresh_secret() { printf 'private\n' >"$secret" && chown "$victim:$victim_group" "$secret" && chmod 600 "$secret"; }
theirs="$work/theirs"
mkdir "$theirs" && chmod 1777 "$theirs"
printf 'their data\n' >"$theirs/open.txt" && chown "$attacker" "$theirs/open.txt" && chmod 666 "$theirs/open.txt"
while read -r name mode owner target; do
  folder="$work/$name"
  mkdir "$folder" && chown "$owner" "$folder" && chmod "$mode" "$folder"
  ln -s "$target" "$folder/velmorin.INI" && chown -h "$attacker" "$folder/velmorin.INI"
  fresh_secret
  before=$(digest "$target")
  run_as_victim "$program" --config "$folder/velmorin.INI"
  same_bytes "$target" "$before" "$name"
  said "$folder/velmorin.INI is reached through a symbolic link" "$name"
  said "$folder/velmorin.INI に書き込めません" "$name"
done <<CASES
sticky-to-their-world-writable-file 1777 root:root $theirs/open.txt
sticky-to-the-victims-file 1777 root:root $secret
group-folder-to-the-victims-file 2775 root:$team $secret
their-folder-to-the-victims-file 0777 $attacker $secret
CASES

# 2. A portable install in a folder another user can write, its velmorin.INI
# a link of theirs to the victim's file: neither written nor copied.
portable="$work/portable"
mkdir "$portable" && chown "$attacker" "$portable" && chmod 777 "$portable"
cp "$program" "$portable/velmorin" && chmod 755 "$portable/velmorin"
cp "$dial" "$portable/DEFAULT.BMP" && chmod 644 "$portable/DEFAULT.BMP"
ln -s "$secret" "$portable/velmorin.INI" && chown -h "$attacker" "$portable/velmorin.INI"
fresh_secret
before=$(digest "$secret")
run_as_victim "$portable/velmorin"
same_bytes "$secret" "$before" "portable install"
said "$portable/velmorin.INI is reached through a symbolic link of another user" "portable install"
! grep -rqs private "$home/.config" || fail "portable install: the victim's file was copied into $home/.config"

# 3. A dotfile manager's links, the user's own in the user's folders: followed.
mkdir -p "$home/dotfiles" "$home/.config/velmorin"
printf '[VELMORIN]\nMK_SIZE=7\n' >"$home/dotfiles/velmorin.INI"
ln -s ../../dotfiles/velmorin.INI "$home/.config/velmorin/velmorin.INI"
chown -hR "$victim:$victim_group" "$home/dotfiles" "$home/.config"
chmod 700 "$home/.config"
run_as_victim "$program"
grep -qx "FORM_LEFT=0" "$home/dotfiles/velmorin.INI" || { fail "the dotfile manager's link was not written through"; cat "$log"; }
grep -qx "MK_SIZE=7" "$home/dotfiles/velmorin.INI" || fail "the dotfile manager's file lost its MK_SIZE"
[ -L "$home/.config/velmorin/velmorin.INI" ] || fail "the dotfile manager's link was replaced by a file"
! grep -q "settings file" "$log" || { fail "the dotfile manager's link was reported:"; cat "$log"; }

# 4. Settings files that are not regular files, or cannot be read: named on
# stderr at start, and the clock neither hangs nor writes.
odd="$work/odd"
mkdir "$odd" && chown "$victim:$victim_group" "$odd"
mkfifo "$odd/fifo.INI"
mkdir "$odd/folder.INI"
printf '[VELMORIN]\n' >"$odd/unreadable.INI" && chmod 000 "$odd/unreadable.INI"
chown "$victim:$victim_group" "$odd"/*.INI
while read -r path why; do
  run_as_victim "$program" --config "$path"
  said "the settings file $path $why" "$path"
  said "$path に書き込めません" "$path"
done <<CASES
$odd/fifo.INI is a FIFO, not a regular file
$odd/folder.INI is a folder, not a regular file
$odd/unreadable.INI cannot be read
/dev/null is a device, not a regular file
CASES
[ -p "$odd/fifo.INI" ] && [ -d "$odd/folder.INI" ] || fail "a FIFO or folder at the settings path was replaced"

# 5. Peak memory of the clock on a 16 MiB settings file: about the file's size
# beyond a clock on an empty one, whatever its lines.
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
limit_kib=$((128 * 1024))
for kind in blank keys; do
  big="$work/$kind.INI"
  case $kind in
    blank) head -c $((16 << 20)) /dev/zero | tr '\0' '\n' >"$big" ;;
    keys) { echo '[VELMORIN]'; yes K=1 | head -c $(((16 << 20) - 16)); } >"$big" ;;
  esac
  chown "$victim:$victim_group" "$big"
  (cd "$work" && exec setpriv --reuid="$victim" --regid="$victim_group" --clear-groups \
     env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen "$program" --config "$big") >"$log" 2>&1 &
  pid=$!
  if wait_until 120 catches_term "$pid"; then
    peak=$(peak_kib "$pid")
    [ "$peak" -le "$limit_kib" ] || fail "a 16 MiB file of $kind lines took a peak of $peak KiB (limit $limit_kib)"
  else
    fail "the clock on a 16 MiB file of $kind lines was not ready in 120 s"
  fi
  code=0
  stop_clock "$pid" || code=$?
  [ "$code" -eq 0 ] || fail "the clock on a 16 MiB file of $kind lines ended with $code"
done

exit "$status"
