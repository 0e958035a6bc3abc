#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the backend tests.
#
#   scripts/pg-test-server.sh start <dir>   create (first time) and start it;
#                                           prints the connection string
#   scripts/pg-test-server.sh start-ssl <dir>
#                                           the same, but it also listens on
#                                           127.0.0.1 at a free port with a
#                                           fresh self-signed certificate and
#                                           takes TCP logins only over SSL;
#                                           prints the TCP connection string
#   scripts/pg-test-server.sh stop <dir>    stop it (the files stay in <dir>)
#
# The cluster listens only on a Unix socket in <dir>/sock (port 5433 names the
# socket file), trusts every local connection and skips fsync, so it is fit
# for tests and nothing else. Any cluster the distribution started on its own
# is neither used nor disturbed.
set -euo pipefail

readonly port=5433
readonly pg_bin=${PG_BIN:-/usr/lib/postgresql/15/bin}

usage() {
    echo "usage: $0 start|start-ssl|stop <dir>" >&2
    exit 2
}

fail() {
    echo "pg-test-server: $*" >&2
    exit 1
}

[[ $# -eq 2 ]] || usage
readonly action=$1
[[ -n $2 ]] || usage
dir=$(realpath -m -- "$2")
readonly dir
readonly data="$dir/data" sock="$dir/sock" log="$dir/postgres.log"

[[ -x $pg_bin/pg_ctl ]] || fail "no PostgreSQL server programs in $pg_bin (install postgresql-15, or set PG_BIN)"

# The server refuses to run as root, so as root everything runs as the
# postgres account, which then has to own the cluster folder.
as_server_user() {
    if [[ $EUID -eq 0 ]]; then
        (cd / && runuser -u postgres -- "$@")
    else
        "$@"
    fi
}

is_running() {
    [[ -f $data/PG_VERSION ]] && as_server_user "$pg_bin/pg_ctl" status -D "$data" >/dev/null 2>&1
}

connection_string() {
    local source=$sock
    # A value with a separator or quote must travel in double quotes.
    if [[ $source == *[\;\"]* ]]; then
        source="\"${source//\"/\"\"}\""
    fi
    printf 'Provider=PostgreSQL;Data Source=%s;Port=%s;Initial Catalog=postgres;User ID=postgres;Password=\n' \
        "$source" "$port"
}

# A TCP port nobody listens on now; the kernel picks it.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Turns on SSL for TCP logins from this machine with a self-signed
# certificate; a login over TCP without SSL finds no pg_hba line and is refused.
enable_ssl() {
    command -v openssl >/dev/null || fail "openssl is needed for start-ssl"
    local tcp_port
    tcp_port=$(free_port)
    as_server_user openssl req -x509 -newkey rsa:2048 -nodes -days 7 -subj /CN=localhost \
        -keyout "$data/server.key" -out "$data/server.crt" >"$dir/openssl.log" 2>&1 ||
        fail "openssl could not make a certificate; see $dir/openssl.log"
    as_server_user chmod 600 "$data/server.key"
    as_server_user tee -a "$data/postgresql.conf" >/dev/null <<EOF

# start-ssl: TCP on 127.0.0.1, SSL only.
listen_addresses = '127.0.0.1'
port = $tcp_port
ssl = on
ssl_cert_file = 'server.crt'
ssl_key_file = 'server.key'
EOF
    printf 'local all all trust\nhostssl all all 127.0.0.1/32 trust\n' | as_server_user tee "$data/pg_hba.conf" >/dev/null
    echo "$tcp_port" | as_server_user tee "$dir/tcp-port" >/dev/null
}

start() {
    local with_ssl=${1:-}
    # The socket path, file name included, must fit the kernel's 107 bytes.
    local socket_file="$sock/.s.PGSQL.$port"
    (( ${#socket_file} <= 107 )) || fail "the path $socket_file is too long for a Unix socket; choose a shorter <dir>"

    mkdir -p -- "$dir"
    if [[ $EUID -eq 0 ]]; then
        id postgres >/dev/null 2>&1 || fail "there is no postgres account (is postgresql-15 installed?)"
        chown postgres: -- "$dir"
        runuser -u postgres -- test -w "$dir" ||
            fail "the postgres account cannot reach $dir; choose a folder outside private home folders (for example under /tmp)"
    fi

    if [[ ! -f $data/PG_VERSION ]]; then
        as_server_user mkdir -p -- "$data" "$sock"
        as_server_user "$pg_bin/initdb" --pgdata="$data" --username=postgres \
            --auth=trust --encoding=UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 ||
            fail "initdb failed; see $dir/initdb.log"
        as_server_user tee -a "$data/postgresql.conf" >/dev/null <<EOF

# Test cluster: local socket only, durability traded for speed.
listen_addresses = ''
port = $port
unix_socket_directories = '$sock'
fsync = off
full_page_writes = off
synchronous_commit = off
EOF
        [[ -z $with_ssl ]] || enable_ssl
    fi
    if [[ -n $with_ssl && ! -f $dir/tcp-port ]]; then
        fail "$dir holds a cluster made without start-ssl; choose a fresh <dir>"
    fi
    as_server_user mkdir -p -- "$sock"

    if ! is_running; then
        as_server_user "$pg_bin/pg_ctl" start -w -D "$data" -l "$log" >/dev/null ||
            fail "the server did not start; see $log"
    fi
    if [[ -n $with_ssl ]]; then
        printf 'Provider=PostgreSQL;Data Source=127.0.0.1;Port=%s;Initial Catalog=postgres;User ID=postgres;Password=;SSL Mode=require\n' \
            "$(cat "$dir/tcp-port")"
    else
        connection_string
    fi
}

stop() {
    if is_running; then
        as_server_user "$pg_bin/pg_ctl" stop -w -m fast -D "$data" >/dev/null
    else
        echo "pg-test-server: no server is running in $dir" >&2
    fi
}

case $action in
    start) start ;;
    start-ssl) start ssl ;;
    stop) stop ;;
    *) usage ;;
esac
