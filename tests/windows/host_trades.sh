#!/usr/bin/env bash
# End to end on Windows: the native simulator on loopback, a Windows host
# program (run by the command after the mode, e.g. under Wine) logs in,
# places an order and sees its image.
#
#   host_trades.sh SIMULATOR plain|cipher HOST_COMMAND...
set -euo pipefail
sim="$1"
mode="$2"
shift 2
work="$(mktemp -d)"
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

sim_args=(--ssm-port 0 --its-port 0 --curr-port 0 --tick-ms 0 --mode "$mode")
host_args=()
if [ "$mode" = cipher ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  sim_args+=(--cert "$work/cert.pem" --key "$work/key.pem")
  host_args+=("Z:$work/cert.pem")  # the Unix root is drive Z: under Wine
fi
# made before the simulator starts: the wait below may read it before the
# background shell has opened it
: >"$work/sim.out"
"$sim" "${sim_args[@]}" >"$work/sim.out" 2>&1 &
sim_pid=$!
ports=""
for _ in $(seq 200); do
  ports="$(sed -n 's/^kestrix-sim: SSM 127.0.0.1:\([0-9]*\), ITS 127.0.0.1:\([0-9]*\),.*/\1 \2/p' "$work/sim.out")"
  [ -n "$ports" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$ports" ] || { echo "the simulator did not start:" >&2; cat "$work/sim.out" >&2; exit 1; }
read -r ssm its <<<"$ports"
out="$(timeout 180 "$@" "$mode" "$ssm" "$its" "${host_args[@]}" 2>&1)" || { echo "$out" >&2; exit 1; }
echo "$out"
grep -q "traded in $mode mode" <<<"$out"
