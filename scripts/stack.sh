# Sourced by run.sh and the smoke test: starts the development diffusion
# server and tavelo-cloud (SQLite, the default remote configuration) from the
# release build, and stops them again.
#   stack_start BIN_DIR STACK_DIR CLOUD_PORT DIFFUSION_PORT
#   stack_stop
# Logs go to STACK_DIR/logs. Fails when a port is taken or the back end does
# not answer.

stack_port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

stack_start() {
    local bin=$1 stack=$2 cloud_port=$3 diffusion_port=$4 root port
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    for port in "$cloud_port" "$diffusion_port"; do
        if ! stack_port_is_free "$port"; then
            echo "Port $port on 127.0.0.1 is in use; stop what holds it or choose another port." >&2
            return 1
        fi
    done
    mkdir -p "$stack/cloud" "$stack/logs"
    STACK_PIDS=()
    # The generation back end sends every endpoint's jobs to this diffusion server.
    cat >"$stack/generation.json" <<JSON
{"default_server": "http://127.0.0.1:$diffusion_port"}
JSON
    "$bin/diffusion/diffusion-preview" --listen "127.0.0.1:$diffusion_port" \
        >"$stack/logs/diffusion-preview.log" 2>&1 &
    STACK_PIDS+=($!)
    "$bin/cloud/tavelo-cloud" serve --data "$stack/cloud" --listen "127.0.0.1:$cloud_port" \
        --generation "$stack/generation.json" --seed-config "$root/cloud/data/seed-config.json" \
        >"$stack/logs/tavelo-cloud.log" 2>&1 &
    STACK_PIDS+=($!)
    # A loaded machine can take a while to start it (key files, the store).
    for _ in $(seq 300); do
        stack_port_is_free "$cloud_port" || break
        sleep 0.1
    done
    if stack_port_is_free "$cloud_port"; then
        echo "tavelo-cloud did not start on 127.0.0.1:$cloud_port; the end of its log:" >&2
        tail -n 20 "$stack/logs/tavelo-cloud.log" >&2
        return 1
    fi
    echo "tavelo-cloud on 127.0.0.1:$cloud_port, diffusion-preview on 127.0.0.1:$diffusion_port (logs in $stack/logs)"
}

stack_stop() {
    local pid
    for pid in "${STACK_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${STACK_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    STACK_PIDS=()
}
