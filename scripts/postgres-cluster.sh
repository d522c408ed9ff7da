# Sourced by the test script: a temporary PostgreSQL cluster on a free loopback
# port, run as the postgres user because the server refuses to run as root.
# Exports MUREVA_TEST_POSTGRES_URL while it runs. MUREVA_POSTGRES_SETTINGS
# replaces the server settings (tests: no fsync; benchmarks want it).

postgres_cluster_start() {
    local bindir
    bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    if [ -z "$bindir" ]; then
        echo "PostgreSQL is not installed; its suites will be skipped"
        return 0
    fi
    PG_DIR=$(mktemp -d /tmp/mureva-pg.XXXXXX)
    local port
    port=$(free_loopback_port)
    local as=()
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres "$PG_DIR"
        as=(runuser -u postgres --)
    fi
    # Connections over TCP need the password, so the tests can see that the
    # server sends the one it was given; pg_ctl checks on the socket.
    local password
    password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    printf '%s\n' "$password" >"$PG_DIR/password"
    [ "$(id -u)" -ne 0 ] || chown postgres "$PG_DIR/password"
    "${as[@]}" "$bindir/initdb" -D "$PG_DIR/data" -U mureva --auth-local=trust \
        --auth-host=scram-sha-256 --pwfile="$PG_DIR/password" -E UTF8 >"$PG_DIR/initdb.log"
    "${as[@]}" "$bindir/pg_ctl" -D "$PG_DIR/data" -l "$PG_DIR/server.log" -w \
        -o "-c listen_addresses=127.0.0.1,::1 -p $port -k $PG_DIR ${MUREVA_POSTGRES_SETTINGS:--c fsync=off}" start >/dev/null
    PG_BINDIR="$bindir"
    PG_AS=("${as[@]}")
    export MUREVA_TEST_POSTGRES_URL="postgresql://mureva:$password@127.0.0.1:$port/postgres"
    echo "PostgreSQL test cluster on port $port"
}

postgres_cluster_stop() {
    [ -n "${PG_DIR:-}" ] || return 0
    "${PG_AS[@]}" "$PG_BINDIR/pg_ctl" -D "$PG_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$PG_DIR"
}

# A port on 127.0.0.1 that nothing answers on.
free_loopback_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 20000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
}
