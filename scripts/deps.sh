#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need.
# Only what is missing is installed, so a second run costs a few milliseconds.
set -euo pipefail

packages=(
    # toolchain; libFuzzer's runtime (fuzz builds) is only a recommendation of clang
    build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev clang-format
    # app
    qt6-base-dev qt6-declarative-dev qml6-module-qtquick qml6-module-qtquick-controls
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-templates
    qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qt-labs-folderlistmodel qml6-module-qtquick-dialogs libgl-dev fonts-inter
    fonts-material-design-icons-iconfont
    libsecret-1-dev
    libsimdjson-dev
    # servers
    libboost-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libsodium-dev libssl-dev
    libpng-dev libjpeg-dev zlib1g-dev
    # tests, benchmarks and screenshots
    libgtest-dev libgmock-dev libbenchmark-dev postgresql wrk
    # the check of the app's folder floors; qmllint over the app's QML
    python3 qt6-declarative-dev-tools
    # scripts/instances.sh: several back ends behind a load balancer
    haproxy
    # the storage tests' S3-compatible server and client (npm packages, cloud/tests/s3)
    nodejs
    # a virtual X server with Mesa's GL, and Qt's xcb and offscreen platform plugins
    xvfb xauth libgl1-mesa-dri libglx-mesa0 libegl-mesa0 libqt6gui6
    # the X11 smoke test: real X events, screenshots, the app's item map
    xdotool x11-apps netpbm jq
)

# Debian's npm, unless a Node.js of another origin brought its own (which conflicts with it).
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

fail() {
    echo "deps.sh: $*" >&2
    exit 1
}
echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || fail "installing packages needs root: run as root, or install sudo"
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# apt-get update reports an unreachable archive only as a warning.
# apt's and dpkg's output goes to a log, kept only when a step fails.
log=$(mktemp /tmp/mureva-deps.XXXXXX.log)
if ! "${sudo[@]}" apt-get update -qq >"$log" 2>&1 || grep -qE '^(W|E): (Failed to fetch|Some index files failed)' "$log"; then
    fail "apt-get update failed: the package archive cannot be reached ($(grep -m1 -E '^(W|E):' "$log" | cut -c1-160)); check the network and /etc/apt/sources.list*"
fi
if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
    fail "apt-get install failed: check that the package archive is reachable and complete (apt's output: $log)"
fi
rm -f "$log"
