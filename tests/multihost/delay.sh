# Delay on one host's link, sourced by multihost.sh after hosts.sh. This
# kernel has no netem, so the delay comes from Debian's vde2: host n's cable
# leaves the bridge for a bridge of its own with a tap device A, a VDE hub
# on A hands every frame to wirefilter, which holds it for the delay and
# sends it out through a tap device B on the run's bridge. Both directions
# wait, so a round trip to or from host n grows by twice the delay.
#
# Everything lives in the bridge's namespace: the taps, the bridge of the
# link, the hub and wirefilter (and wirefilter's idle standard input, a
# sleep). Nothing of the machine's own network is touched, and two runs at
# once never meet: each has its namespace and its sockets under MH_WORK.

MH_DELAYED=""  # the host whose link is delayed now, if any

mh_delay_tools() { command -v vde_switch >/dev/null && command -v wirefilter >/dev/null; }

# Runs a command in the bridge's namespace, its output into the link's log.
mh_in_switch() { ip netns exec "$MH_SWITCH" "$@" </dev/null >>"$MH_WORK/delay.log" 2>&1; }

# Delays every frame to and from host n by `ms` milliseconds each way.
mh_delay() {
  local n=$1 ms=$2 sock="$MH_WORK/vde$1"
  [ -z "$MH_DELAYED" ] || mh_fail "host $MH_DELAYED's link is delayed already"
  ip -n "$MH_SWITCH" link add "dl$n" type bridge || mh_fail "the delayed link's bridge"
  ip -n "$MH_SWITCH" tuntap add mode tap name "ta$n" || mh_fail "tap device A"
  ip -n "$MH_SWITCH" tuntap add mode tap name "tb$n" || mh_fail "tap device B"
  ip -n "$MH_SWITCH" link set "ta$n" master "dl$n"
  ip -n "$MH_SWITCH" link set "tb$n" master br0
  local dev
  for dev in "dl$n" "ta$n" "tb$n"; do ip -n "$MH_SWITCH" link set "$dev" up; done
  MH_DELAYED=$n
  mh_in_switch vde_switch --daemon --hub --tap "ta$n" --sock "$sock" ||
    mh_fail "vde_switch did not start: $(cat "$MH_WORK/delay.log")"
  mh_wait_for 100 test -S "$sock/ctl" || mh_fail "vde_switch made no socket: $(cat "$MH_WORK/delay.log")"
  mh_in_switch setsid -f sh -c 'sleep infinity | exec wirefilter -v "$1:tap://$2" -d "$3"' \
    _ "$sock" "tb$n" "$ms" || mh_fail "wirefilter did not start: $(cat "$MH_WORK/delay.log")"
  mh_wait_for 100 mh_wirefilter_running "$sock" ||
    mh_fail "wirefilter did not start: $(cat "$MH_WORK/delay.log")"
  # Only now does the cable move, in one step: the host's connections never
  # meet a link that carries nothing (a gap of seconds under load ran out
  # its servers' TCP time-out, and its client lost the volume for a while).
  ip -n "$MH_SWITCH" link set "$(mh_switch_end "$n")" master "dl$n"
  mh_wait_for 100 mh_link_answers "$n" ||
    mh_fail "host $n's delayed link carries nothing: $(cat "$MH_WORK/delay.log")"
  mh_wait_for 600 mh_fs_client_back "$n" ||
    mh_fail "host $n's client is not back on the volume after the delay began"
}

# True once wirefilter is plugged into the hub at `sock`.
mh_wirefilter_running() {
  ip netns pids "$MH_SWITCH" 2>/dev/null | xargs -r ps -o comm= -p 2>/dev/null | grep -qx wirefilter
}

# Round trips from host n to host 1, `count` of them, a line of
# microseconds each: a TCP connect to a port where nothing listens comes
# back refused after one round trip (SYN, RST), timed inside one shell.
# Gives 1 when a connect is not refused within `seconds` (10 by default).
mh_round_trips() {
  mh_in "$1" timeout "${3:-10}" bash -c '
    for (( i = 0; i < $2; i++ )); do
      t0=$EPOCHREALTIME
      exec 3<>"/dev/tcp/$1/9" && exit 1
      t1=$EPOCHREALTIME
      echo $(( ${t1/./} - ${t0/./} ))
    done 2>/dev/null' _ "$(mh_addr 1)" "$2"
}

# True when host n's link carries a round trip to host 1 within a second.
mh_link_answers() { mh_round_trips "$1" 1 1 >/dev/null; }

# Ends the processes of the delay, if any (they all live in the bridge's
# namespace), and waits until they are gone.
mh_end_delay_processes() {
  local pids
  pids=$(ip netns pids "$MH_SWITCH" 2>/dev/null)
  [ -n "$pids" ] || return 0
  kill -KILL $pids 2>/dev/null
  mh_wait_for 100 test -z "$(ip netns pids "$MH_SWITCH" 2>/dev/null)"
}

# Puts host n's cable back on the run's bridge, as it was before mh_delay.
mh_undelay() {
  local n=$MH_DELAYED
  [ -n "$n" ] || return 0
  # The cable goes back first, in one step, then the delay's processes end.
  ip -n "$MH_SWITCH" link set "$(mh_switch_end "$n")" master br0
  mh_end_delay_processes || mh_fail "the delay's processes did not end"
  ip -n "$MH_SWITCH" link del "dl$n"
  ip -n "$MH_SWITCH" link del "ta$n"
  ip -n "$MH_SWITCH" link del "tb$n"
  rm -rf "$MH_WORK/vde$n"
  MH_DELAYED=""
}
