#!/usr/bin/env bash
# Drives the release app with real X events under a virtual X server, against
# both servers on loopback, along the road a new user takes: guest sign-in,
# the guided chooser, a text theme, Generate, the creating-artwork screen, the
# viewer, the mode tabs and the back arrow, the profile and sign-out. A
# screenshot of the window is taken at each step. Fails when the app crashes
# or aborts, when a step's item does not appear, or when Qt reports that an
# object was destroyed while one of its QML signal handlers was running.
#   scripts/smoke-x11.sh [OUT_DIR]     (default build/smoke-x11)
# The app writes where its items are (MUREVA_ITEM_MAP) and the script clicks
# their centres with xdotool. Environment: MUREVA_BUILD (default build/release,
# built when missing), TAVELO_CLOUD_PORT and DIFFUSION_PORT (default: free ports).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${SMOKE_DISPLAY_READY:-}" ]; then
    bash scripts/deps.sh
    if [ -z "${MUREVA_BUILD:-}" ]; then
        cmake --preset release >/dev/null
        cmake --build --preset release --target mureva tavelo-cloud diffusion-preview
    fi
    SMOKE_DISPLAY_READY=1 exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        bash "$0" "$@"
fi

out=$(realpath -m "${1:-build/smoke-x11}")
bin=$(realpath -m "${MUREVA_BUILD:-build/release}")
rm -rf "$out"
mkdir -p "$out"
work=$(mktemp -d /tmp/mureva-smoke.XXXXXX)
source scripts/postgres-cluster.sh # free_loopback_port
source scripts/stack.sh
app_pid=""
finish() {
    [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
    [ -z "$app_pid" ] || wait "$app_pid" 2>/dev/null || true
    stack_stop
    rm -rf "$work"
}
trap finish EXIT

cloud_port=${TAVELO_CLOUD_PORT:-$(free_loopback_port)}
stack_start "$bin" "$work/stack" "$cloud_port" "${DIFFUSION_PORT:-$(free_loopback_port)}"

map="$work/items.json"
log="$out/app.log"
: >"$log" # before the app opens it, so that the first check finds it
QT_QPA_PLATFORM=xcb MUREVA_ITEM_MAP="$map" TAVELO_CLOUD_URL="http://127.0.0.1:$cloud_port" \
    "$bin/app/mureva" --data-dir "$work/app" >"$log" 2>&1 &
app_pid=$!

step=0
fail() {
    echo "smoke-x11: FAILED at step $step: $*" >&2
    echo "--- last lines of $log:" >&2
    tail -n 20 "$log" >&2
    exit 1
}

# The faults that pass silently on screen but break the next tap.
check_app() {
    if grep -q "destroyed while one of its QML signal handlers is in progress" "$log"; then
        fail "an object was destroyed while one of its QML signal handlers was in progress"
    fi
    if ! kill -0 "$app_pid" 2>/dev/null; then
        local status=0
        wait "$app_pid" 2>/dev/null || status=$?
        # 127: asked from a subshell, which cannot wait for it.
        [ "$status" -eq 127 ] && fail "the app ended"
        fail "the app ended (exit status $status)"
    fi
}

# The item map's first match is a JSON string; glyphs of the icon font are
# matched by their JSON escape ("\ue5c4").
BACK_ARROW='"\ue5c4"'

# Prints the centre, in window coordinates, of the topmost shown item whose
# text or objectName is $1 (a JSON string for a glyph) or, with --top-right,
# of the topmost item in the window's top right corner.
item_centre() {
    jq -r --arg key "$1" '
        (.width) as $w | .items
        | map(select(if $key == "--top-right" then .x >= $w - 64 and .y + .height <= 64
                     else .text == ($key | fromjson? // $key) or .objectName == $key end))
        | last | select(. != null)
        | "\(.x + (.width / 2 | floor)) \(.y + (.height / 2 | floor))"' "$map" 2>/dev/null || true
}

scene_now() { jq -r .scene "$map" 2>/dev/null || true; }

# Waits until the map has stopped changing (animations, scrolling), then
# until the item $1 shows, in scene $2 if given (up to $3 seconds, default 20).
find_item() {
    local key=$1 scene=${2:-} limit=${3:-20} centre="" before
    local end=$((SECONDS + limit))
    while [ $SECONDS -lt $end ]; do
        check_app
        before=$(cat "$map" 2>/dev/null || true)
        sleep 0.6
        if [ -n "$before" ] && [ "$before" = "$(cat "$map")" ] &&
            { [ -z "$scene" ] || [ "$(scene_now)" = "$scene" ]; }; then
            centre=$(item_centre "$key")
            [ -z "$centre" ] || { echo "$centre"; return 0; }
        fi
    done
    fail "no item $key${scene:+ in scene $scene} appeared within ${limit}s (scene now: $(scene_now))"
}

window_id() {
    local id
    for _ in $(seq 40); do
        id=$(xdotool search --onlyvisible --name '^Mureva$' 2>/dev/null | head -n 1)
        [ -z "$id" ] || { echo "$id"; return 0; }
        check_app
        sleep 0.25
    done
    fail "the app's window did not show"
}

# Takes the window's picture as NN-name.png.
shot() {
    step=$((step + 1))
    local name window
    name=$(printf "%02d-%s.png" "$step" "$1")
    window=$(window_id) || exit 1
    xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng >"$out/$name"
    echo "smoke-x11: $name ($(scene_now))"
}

# Clicks, with a real X pointer event, the item found as find_item finds it.
tap() {
    local centre window
    centre=$(find_item "$@") || exit 1
    window=$(window_id) || exit 1
    xdotool mousemove --window "$window" "${centre% *}" "${centre#* }" click 1
}

find_item "Continue as guest" LoginScreen >/dev/null
shot sign-in
tap "Continue as guest"
find_item "AI girlfriend" GenerateScreenGuidedMode >/dev/null
shot guided-chooser
tap "AI girlfriend"
find_item "Step 1/3" >/dev/null
shot theme-look
tap Next
find_item "Step 2/3" >/dev/null
tap "Describe the picture you want…"
xdotool type --delay 20 "a portrait in soft evening light"
find_item "Step 2/3" >/dev/null
shot theme-prompt
tap Next
find_item "Step 3/3" >/dev/null
shot theme-shape
tap Generate
find_item Canvas CreatingArtworkScreen >/dev/null
shot creating-artwork
find_item "$BACK_ARROW" EditArtworkScreen 90 >/dev/null
shot viewer
tap "$BACK_ARROW"
find_item "AI girlfriend" GenerateScreenGuidedMode >/dev/null
shot back-from-viewer
# In the order of the chips, which scroll along: each next one is in view.
for mode in Text:GenerateScreenTxt2img Upscale:GenerateScreenUpscale Inpaint:GenerateScreenInpaint \
    Img2Img:GenerateScreenImg2Img Pose:GenerateScreenPose; do
    tap "${mode%%:*}"
    find_item Generate "${mode#*:}" >/dev/null
    shot "mode-$(echo "${mode%%:*}" | tr '[:upper:]' '[:lower:]')"
done
tap "$BACK_ARROW"
find_item Generate GenerateScreenImg2Img >/dev/null
shot back-arrow
tap --top-right
find_item "Sign out" >/dev/null
shot profile
tap "Sign out"
# A guest is told its pictures go out of reach, and offered an account.
find_item "Sign out anyway" >/dev/null
shot guest-sign-out-warning
tap "Sign out anyway"
find_item "Continue as guest" LoginScreen >/dev/null
shot signed-out
check_app
echo "smoke-x11: passed; screenshots and the app's log in $out"
