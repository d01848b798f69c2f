#!/usr/bin/env bash
# The README's two commands on a fresh Debian 12 machine: a minimal root made
# with debootstrap from the mirror that this machine's apt sources name, a
# clean clone of the repository's HEAD in it, and there, as root,
# `bash tools/run.sh` then `bash tools/test.sh`, exactly as written. A missing
# install step fails here even where this machine has the package already.
# Prints how long each command took; exits non-zero when either fails.
#   bash tools/fresh_machine_test.sh
# The bare base (debootstrap's output, before any of the project's scripts
# ran) is kept in VELMORIN_FRESH_ROOT_CACHE, /var/cache/velmorin-fresh-root by
# default, so later runs skip debootstrap; remove the folder to make it anew.
# The third-party BMP suite, where the repository has it beside itself
# (../shared/bmpsuite), is lent to the clone read-only at the same place.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
suite=bookworm
cache=${VELMORIN_FRESH_ROOT_CACHE:-/var/cache/velmorin-fresh-root}

if [ "$(id -u)" -ne 0 ]; then
    echo "fresh_machine_test: run as root: it makes a root file system and mounts into it" >&2
    exit 1
fi

# The first archive of $suite that apt's sources name (one-line and deb822 forms).
debian_mirror() {
    local files=()
    [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
    local f
    for f in /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && files+=("$f"); done
    [ ${#files[@]} -gt 0 ] && awk -v suite="$suite" '
        $1 == "deb" {
            i = 2
            if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
            if ($(i + 1) == suite) { print $i; exit }
        }' "${files[@]}"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # Stanzas are separated by empty lines; comments are dropped.
        awk -v suite="$suite" '
            function check() {
                if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ") && enabled != "no" && uris != "") {
                    split(uris, u, " "); print u[1]; found = 1; exit
                }
                types = suites = uris = enabled = ""
            }
            /^#/ { next }
            /^[ \t]*$/ { check(); next }
            /^[ \t]/ { next }
            { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
              if (key == "types") types = $0; else if (key == "suites") suites = $0
              else if (key == "uris") uris = $0; else if (key == "enabled") enabled = tolower($0) }
            END { if (!found) check() }' "$f"
    done
}

mirror=$(debian_mirror)
mirror=${mirror%%$'\n'*}
if [ -z "$mirror" ]; then
    echo "fresh_machine_test: no apt source of Debian $suite on this machine to make the root from" >&2
    exit 1
fi

if ! command -v debootstrap >/dev/null; then
    echo "fresh_machine_test: installing debootstrap"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

work=$(mktemp -d /var/tmp/velmorin-fresh.XXXXXX)
root="$work/root"
# Where the clone goes in the new root: root's home, as a new user would clone it.
clone="/root/$(basename "$repo")"
mounted=()  # mount points, in the order they were mounted
runner=""

# Processes whose root is the fresh root: what the two commands started and left.
processes_inside() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && echo "${p#/proc/}"
    done
    return 0
}

mounts_under() {
    awk -v r="$root" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo
}

cleanup() {
    local status=$?
    trap - EXIT INT TERM
    set +e  # every step below is tried, whatever the one before did
    if [ -n "$runner" ]; then
        kill "$runner" 2>/dev/null
        wait "$runner" 2>/dev/null
    fi
    local pids
    pids=$(processes_inside)
    if [ -n "$pids" ]; then
        # shellcheck disable=SC2086
        kill -TERM $pids 2>/dev/null
        sleep 1
        pids=$(processes_inside)
        # shellcheck disable=SC2086
        [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
    fi
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" ||
            echo "fresh_machine_test: cannot unmount ${mounted[i]}" >&2
    done
    # Never remove through a mount: /dev and the BMP suite are the machine's own.
    if [ -z "$(mounts_under)" ]; then
        rm -rf --one-file-system "$work"
    else
        echo "fresh_machine_test: still mounted under $root, left in place:" >&2
        mounts_under >&2
        [ "$status" -ne 0 ] || status=1
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# mount_in TARGET MOUNT-ARGS...: mounts and remembers it for the cleanup.
mount_in() {
    local target=$1
    shift
    mkdir -p "$target"
    mount "$@" "$target"
    mounted+=("$target")
}

# --- the bare base ------------------------------------------------------------

base="$cache/$suite-minbase-$(dpkg --print-architecture).tar"
if [ -f "$base" ]; then
    start=$SECONDS
    mkdir "$root"
    tar -xpf "$base" -C "$root"
    echo "fresh root: the cached $suite minbase unpacked in $((SECONDS - start)) s"
else
    echo "fresh root: debootstrap --variant=minbase $suite from $mirror"
    start=$SECONDS
    if ! debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
        echo "fresh_machine_test: debootstrap failed:" >&2
        tail -n 30 "$work/debootstrap.log" >&2
        exit 1
    fi
    echo "fresh root: debootstrap took $((SECONDS - start)) s"
    mkdir -p "$cache"
    tar -cpf "$base.$$.part" -C "$root" .
    mv "$base.$$.part" "$base"
fi

# --- this machine's apt sources and name service, the clone, the mounts -------

rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*
[ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/sources.list"
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    cp "$f" "$root/etc/apt/sources.list.d/"
    # A key that a source names and the base lacks comes along.
    for key in $(sed -n 's/^[[:space:]]*Signed-By:[[:space:]]*\(\/[^[:space:]]*\).*/\1/p; s/.*signed-by=\([^] ]*\).*/\1/p' "$f"); do
        if [ -f "$key" ] && [ ! -e "$root$key" ]; then
            mkdir -p "$root$(dirname "$key")"
            cp "$key" "$root$key"
        fi
    done
done
rm -f "$root/etc/resolv.conf"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

mkdir -p "$root$(dirname "$clone")"
git clone --quiet --no-checkout "$repo" "$root$clone"
git -C "$root$clone" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
echo "fresh root: clone of $(git -C "$repo" rev-parse --short HEAD) at $clone"

mount_in "$root/proc" -t proc proc
mount_in "$root/dev" --bind /dev
mount_in "$root/dev/pts" --bind /dev/pts  # apt logs through a terminal
mount_in "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
mount_in "$root/tmp" -t tmpfs -o mode=1777,nosuid,nodev tmpfs
shared=$(cd "$repo/.." && pwd)/shared
if [ -d "$shared/bmpsuite" ]; then
    mount_in "$root$(dirname "$clone")/shared" --bind "$shared"
    mount -o remount,bind,ro "$root$(dirname "$clone")/shared"
else
    echo "fresh root: no BMP suite beside the repository; its tests will skip"
fi

# --- the README's two commands ------------------------------------------------

failed=0
# in_root COMMAND LOG: runs it in the clone as a root login shell would, keeps
# what it printed in LOG too, and prints how long it took.
in_root() {
    local start=$SECONDS status=0
    echo "fresh root: $1"
    env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 TERM="${TERM:-dumb}" USER=root LOGNAME=root SHELL=/bin/bash \
        chroot "$root" /bin/bash -c "cd $clone && $1" </dev/null > >(tee "$2") 2>&1 &
    runner=$!
    wait "$runner" || status=$?
    runner=""
    local took=$((SECONDS - start))
    printf 'fresh root: %s took %d min %02d s (status %d)\n' "$1" $((took / 60)) $((took % 60)) "$status"
    [ "$status" -eq 0 ] || failed=1
}
installed_in_root() {
    chroot "$root" dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# Showing the clock takes none of what only the tests need, and Qt has its
# runtime folder.
check_run_alone() {
    local p extra=()
    for p in clang weston xwayland xfwm4 metacity lintian libgtest-dev libbenchmark-dev; do
        installed_in_root "$p" && extra+=("$p")
    done
    if [ ${#extra[@]} -gt 0 ]; then
        echo "fresh_machine_test: tools/run.sh installed what only the tests need: ${extra[*]}" >&2
        failed=1
    fi
    if grep -q 'XDG_RUNTIME_DIR not set' "$work/run.log"; then
        echo "fresh_machine_test: tools/run.sh left Qt without a runtime folder (XDG_RUNTIME_DIR not set)" >&2
        failed=1
    fi
}

in_root "bash tools/run.sh" "$work/run.log"
check_run_alone
in_root "bash tools/test.sh" "$work/test.log"

if [ "$failed" -ne 0 ]; then
    echo "fresh_machine_test: a command failed on the fresh root" >&2
    exit 1
fi
echo "fresh_machine_test: both commands passed on a fresh Debian $suite root"
