#!/usr/bin/env bash
# run_old_hosts.sh SIM HOST...
# Runs each host program (built against the 0.1.0 headers, linked with
# today's library) against a kestrix-sim of its own, in plain mode and in
# cipher mode (a throwaway authority and a server certificate for 127.0.0.1).
set -euo pipefail
sim=$1
shift
scratch=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

# The authority and the server's certificate, as a host's trust file and
# the simulator's certificate and key.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=old-host-ca \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign \
    -keyout "$scratch/ca.key" -out "$scratch/ca.pem" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 \
    -keyout "$scratch/server.key" -out "$scratch/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$scratch/server.ext"
openssl x509 -req -in "$scratch/server.csr" -CA "$scratch/ca.pem" -CAkey "$scratch/ca.key" -CAcreateserial \
    -days 2 -extfile "$scratch/server.ext" -out "$scratch/server.pem" 2>/dev/null

# Starts a simulator on free ports; sets ports to "SSM ITS CURR".
start_sim() {
    local out=$scratch/sim-$1.out
    : > "$out"
    "$sim" --ssm-port=0 --its-port=0 --curr-port=0 --tick-ms=0 "${@:2}" > "$out" 2>&1 &
    sim_pid=$!
    for _ in $(seq 1 500); do
        grep -q 'curr 127.0.0.1:' "$out" && break
        sleep 0.01
    done
    ports=$(sed -n 's/.*SSM 127.0.0.1:\([0-9]*\), ITS 127.0.0.1:\([0-9]*\), curr 127.0.0.1:\([0-9]*\).*/\1 \2 \3/p' "$out")
    [ -n "$ports" ] || { cat "$out"; echo "the simulator did not start"; exit 1; }
}

stop_sim() {
    kill "$sim_pid" && wait "$sim_pid" 2>/dev/null || true
    sim_pid=
}

failed=0
for mode in 0 1; do
    for host in "$@"; do
        name="$(basename "$host"), $([ $mode = 0 ] && echo plain || echo cipher) mode"
        if [ $mode = 0 ]; then
            start_sim "$mode"
            trust=
        else
            start_sim "$mode" --mode=cipher --cert="$scratch/server.pem" --key="$scratch/server.key"
            trust=$scratch/ca.pem
        fi
        # shellcheck disable=SC2086
        if (cd "$scratch" && "$host" $ports "$mode" $trust); then
            echo "ok: $name"
        else
            echo "FAILED: $name"
            failed=1
        fi
        stop_sim
    done
done
exit "$failed"
