#!/usr/bin/env bash
# Runs a command of the README in a brand-new Debian 12 root, the way a new
# user's machine sees the project: nothing installed but the minimal base, git
# and certificates, so every package the build, the programs and the tests need
# must come from the project's own install step (scripts/deps.sh).
#
#   scripts/fresh-machine.sh [COMMAND...]      (as root; default: scripts/test.sh)
#
# The committed tree (HEAD) is cloned into the root: commit first. The base
# root is made once with mmdebstrap and kept in $FRESH_MACHINE_CACHE (default
# /var/cache/mureva-fresh-machine) with the compiler cache and the downloaded
# packages; each run works on a copy of the base, so no run sees what another
# installed. Everything runs in private mount and process namespaces: when the
# run ends, whatever it mounted or started goes with it, and its copy of the
# root is deleted.
# Environment: FRESH_MACHINE_CACHE; FRESH_MACHINE_MIN_FREE_GB (the free space a
# run insists on, default 10); FRESH_MACHINE_SOURCES (an apt sources file,
# default the host's Debian one); FRESH_MACHINE_OUT (a host folder, seen in the
# root as /work/out, for what the command leaves to keep);
# CMAKE_BUILD_PARALLEL_LEVEL and CI are passed on.
# Exit status: the command's; 2 when the root could not be made.
set -euo pipefail

fail() {
    echo "fresh-machine: $*" >&2
    exit 2
}

cache=${FRESH_MACHINE_CACHE:-/var/cache/mureva-fresh-machine}
base="$cache/base"

host_sources() {
    local f
    for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
        [ -s "$f" ] && { echo "$f"; return; }
    done
}

# ---- Outside the namespaces: checks, the tool and the base root ----
if [ -z "${FRESH_MACHINE_INSIDE:-}" ]; then
    [ "$(id -u)" -eq 0 ] || fail "checking rights: a chroot needs root; run it as root or with sudo"
    repo=$(git rev-parse --show-toplevel 2>/dev/null) || fail "finding the project: run it inside the project's git tree"
    sources=${FRESH_MACHINE_SOURCES:-$(host_sources)}
    [ -s "$sources" ] || fail "finding apt sources: none on this machine; set FRESH_MACHINE_SOURCES to a sources file"
    mkdir -p "$cache/ccache" "$cache/apt-archives" 2>/dev/null ||
        fail "making $cache: not writable; set FRESH_MACHINE_CACHE to a writable folder"
    # The packages, a debug build with its tests and the release programs take
    # about 10 GB; running out halfway fails with a compiler's write error.
    free_gb=$(($(df --output=avail -k "$cache" | tail -n 1) / 1024 / 1024))
    [ "$free_gb" -ge "${FRESH_MACHINE_MIN_FREE_GB:-10}" ] ||
        fail "checking disk space: $free_gb GB free in $cache, a run needs about ${FRESH_MACHINE_MIN_FREE_GB:-10}; free some or set FRESH_MACHINE_CACHE to a roomier disk"
    if ! command -v mmdebstrap >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null 2>&1 ||
            fail "installing mmdebstrap: apt-get failed; check that the package archive is reachable"
    fi
    exec 9>"$cache/base.lock"
    flock 9
    if [ ! -x "$base/bin/bash" ]; then
        echo "fresh-machine: making the base Debian 12 root (once, about a minute)"
        rm -rf --one-file-system "$base.tmp"
        # Services must not start in the root (they would take the host's
        # ports): the usual policy of a chroot.
        if ! mmdebstrap --quiet --variant=minbase --include=ca-certificates,git \
            --customize-hook='printf "#!/bin/sh\nexit 101\n" >"$1/usr/sbin/policy-rc.d"; chmod +x "$1/usr/sbin/policy-rc.d"' \
            bookworm "$base.tmp" "$sources" >"$cache/mmdebstrap.log" 2>&1; then
            rm -rf --one-file-system "$base.tmp"
            fail "making the base root: mmdebstrap failed (log: $cache/mmdebstrap.log); check that the package archive in $sources is reachable"
        fi
        mv "$base.tmp" "$base"
    fi
    # A run whose process was killed leaves its copy behind; its mounts died
    # with its namespace, so the copy is plain files. (Under the lock, so that
    # a run being set up is never taken for one.)
    for stale in "$cache"/run.*; do
        [ -d "$stale" ] || continue
        pid=$(cat "$stale/pid" 2>/dev/null || true)
        if [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
            rm -rf --one-file-system "$stale"
        fi
    done
    run=$(mktemp -d "$cache/run.XXXXXX")
    echo $$ >"$run/pid"
    flock -u 9
    exec 9>&-
    trap 'rm -rf --one-file-system "$run"' EXIT
    unshare --mount --pid --fork true 2>/dev/null ||
        fail "making private mount and process namespaces: not permitted; run as root with mount rights (not in an unprivileged container)"
    # The namespaces end with the run (--kill-child: also when this script is
    # stopped), taking its mounts and processes along, so what is left of the
    # copy is plain files.
    FRESH_MACHINE_INSIDE=1 FRESH_MACHINE_REPO="$repo" FRESH_MACHINE_SOURCES="$sources" FRESH_MACHINE_RUN="$run" \
        unshare --mount --pid --fork --kill-child --propagation private -- bash "$0" "$@" &
    child=$!
    # unshare ignores INT and TERM while its child runs, and the child, init of
    # its process namespace, has no handler for them: only KILL stops the run.
    trap 'kill -KILL "$child" 2>/dev/null' INT TERM
    status=0
    wait "$child" || status=$?
    # A signal ends the wait early: wait for the run itself to end.
    while kill -0 "$child" 2>/dev/null; do wait "$child" || status=$?; done
    exit "$status"
fi

# ---- Inside private mount and process namespaces ----
repo=$FRESH_MACHINE_REPO
root="$FRESH_MACHINE_RUN/root"
cmd=("$@")
[ ${#cmd[@]} -gt 0 ] || cmd=(scripts/test.sh)

cp -a "$base" "$root"
rm -f "$root/etc/apt/sources.list" "$root"/etc/apt/sources.list.d/*
case $FRESH_MACHINE_SOURCES in
*.sources) cp "$FRESH_MACHINE_SOURCES" "$root/etc/apt/sources.list.d/debian.sources" ;;
*) cp "$FRESH_MACHINE_SOURCES" "$root/etc/apt/sources.list" ;;
esac
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
# The host's own certificate authorities too: where its network reaches the
# package registries through a proxy of its own, their certificates are
# signed by an authority only the host knows (npm checks them over HTTPS).
if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
    cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/ca-certificates.crt"
fi

mount_in_root() {
    mount "$@" || fail "mounting ${*: -1} in the root: no mount rights; run as root outside an unprivileged container"
}
mount_in_root -t proc proc "$root/proc"
mount_in_root --rbind /sys "$root/sys"
mount_in_root --bind /dev "$root/dev"
mount_in_root --bind /dev/pts "$root/dev/pts"
mount_in_root -t tmpfs tmpfs "$root/dev/shm"
mkdir -p "$root/var/cache/ccache"
mount_in_root --bind "$cache/ccache" "$root/var/cache/ccache"
# The packages fetched by earlier runs, as hard links (apt locks its archive
# folder, so runs at the same time cannot share one); new ones go back after.
cp -l "$cache"/apt-archives/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
if [ -n "${FRESH_MACHINE_OUT:-}" ]; then
    mkdir -p "$FRESH_MACHINE_OUT" "$root/work/out"
    mount_in_root --bind "$FRESH_MACHINE_OUT" "$root/work/out"
fi

git clone -q "$repo" "$root/work/project" || fail "cloning $repo into the root failed"

chroot "$root" true 2>/dev/null || fail "entering the root: chroot not permitted; run as root with the right to chroot"
echo "fresh-machine: fresh Debian 12 root at $root; running: ${cmd[*]}"
set +e
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb CI="${CI:-}" CCACHE_DIR=/var/cache/ccache CCACHE_MAXSIZE=8G \
    ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
    bash -c 'cd /work/project && "$@"' bash "${cmd[@]}" </dev/null
status=$?
set -e
cp -nl "$root"/var/cache/apt/archives/*.deb "$cache/apt-archives/" 2>/dev/null || true
exit $status
