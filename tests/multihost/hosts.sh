# Hosts for the multi-host run, sourced by multihost.sh: each host is a
# network namespace with a mount namespace of its own, in which
# /var/lib/glusterd, /run and /var/log/glusterfs are the host's own
# directories, so that every host keeps its own daemon state. The hosts
# meet on a bridge that lives in a namespace of its own too: no address,
# link or mount of the machine itself is touched.
#
# Every host has a keeper process (a sleep) that holds its mount namespace;
# commands run in a host through nsenter into the keeper's namespaces. A
# host's processes are the processes in its mount namespace.
#
# Set before sourcing: MH_WORK (the run's directory), MH_TAG (a short tag
# that makes names unique on this machine).

MH_SWITCH="${MH_TAG}-sw"
MH_SUBNET="10.213.$(( RANDOM % 200 + 20 ))"
declare -a MH_KEEPER=()   # MH_KEEPER[n]: the keeper's pid of host n
declare -a MH_MNTNS=()    # MH_MNTNS[n]: host n's mount namespace, which outlives the keeper
declare -a MH_HOSTS=()    # the hosts made, in order

mh_ns() { echo "${MH_TAG}-h$1"; }
mh_addr() { echo "${MH_SUBNET}.$(( 10 + $1 ))"; }
mh_dir() { echo "$MH_WORK/h$1"; }
# The two ends of host n's cable: in the host, and on the bridge.
mh_host_end() { echo "${MH_TAG}h$1"; }
mh_switch_end() { echo "${MH_TAG}s$1"; }

mh_say() { echo "multihost: $*"; }
mh_fail() { echo "multihost: FAILED: $*" >&2; exit 1; }

# Waits up to $1 tenths of a second for the command after it to succeed.
mh_wait_for() {
  local tenths=$1; shift
  local i
  for (( i = 0; i < tenths; i++ )); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

mh_make_switch() {
  ip netns add "$MH_SWITCH"
  ip -n "$MH_SWITCH" link add br0 type bridge
  ip -n "$MH_SWITCH" link set br0 up
}

# Makes host n: its namespaces, its cable into the bridge, its address and
# its own directories; the keeper holds the mount namespace.
mh_make_host() {
  local n=$1 ns dir
  ns=$(mh_ns "$n")
  dir=$(mh_dir "$n")
  mkdir -p "$dir/lib" "$dir/run" "$dir/log" "$dir/brick"
  ip netns add "$ns"
  MH_HOSTS+=("$n")
  ip -n "$ns" link set lo up
  ip link add "$(mh_host_end "$n")" netns "$ns" type veth peer name "$(mh_switch_end "$n")" \
    netns "$MH_SWITCH"
  ip -n "$MH_SWITCH" link set "$(mh_switch_end "$n")" master br0 up
  ip -n "$ns" addr add "$(mh_addr "$n")/24" dev "$(mh_host_end "$n")"
  ip -n "$ns" link set "$(mh_host_end "$n")" up
  # The keeper's mounts are private to the host; the brick is a tmpfs, so
  # that it holds trusted.* attributes and goes with the host.
  ip netns exec "$ns" unshare --mount --propagation private -- bash -c '
    dir=$1
    mount --bind "$dir/lib" /var/lib/glusterd &&
    mount --bind "$dir/log" /var/log/glusterfs &&
    mount --bind "$dir/run" /run &&
    mount -t tmpfs -o size=64m tmpfs "$dir/brick" &&
    touch "$dir/ready" && exec sleep infinity' _ "$dir" >"$dir/keeper.log" 2>&1 &
  MH_KEEPER[$n]=$!
  disown "$!"  # ended with its host, by mh_kill_host
  mh_wait_for 100 test -e "$dir/ready" || mh_fail "host $n did not come up: $(cat "$dir/keeper.log")"
  MH_MNTNS[$n]=$(readlink "/proc/${MH_KEEPER[$n]}/ns/mnt")
}

# Runs a command in host n.
mh_in() {
  local n=$1; shift
  nsenter -t "${MH_KEEPER[$n]}" -m -n -- "$@"
}

# The pids of every process in host n (its mount namespace).
mh_host_pids() {
  local n=$1 want=${MH_MNTNS[$1]:-} p
  [ -n "$want" ] || return 0
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/ns/mnt" 2>/dev/null)" = "$want" ] && echo "${p#/proc/}"
  done
}

# Kills every process of host n at once, as a host that loses its power,
# and waits until they are gone, reaped too (its mounts go with the
# namespace).
mh_kill_host() {
  local n=$1 pids killed="" i p
  for (( i = 0; i < 50; i++ )); do
    pids=$(mh_host_pids "$n")
    [ -z "$pids" ] && break
    kill -KILL $pids 2>/dev/null
    killed="$killed $pids"
    sleep 0.1
  done
  [ -z "$pids" ] || return 1
  for p in $killed; do
    mh_wait_for 100 test ! -e "/proc/$p" || return 1
  done
}

# Pulls host n's cable out of the bridge, and puts it back.
mh_cut() { ip -n "$MH_SWITCH" link set "$(mh_switch_end "$1")" down; }
mh_heal() { ip -n "$MH_SWITCH" link set "$(mh_switch_end "$1")" up; }

# Aborts the FUSE connections of the file system mounts under MH_WORK that
# the hosts still have. A FUSE client killed while one of its own threads
# waits on a FUSE mount never ends (the thread waits for an answer no one
# gives, its process a zombie that cannot be reaped); an aborted connection
# answers every waiting request. Only connections found in the hosts' own
# mount tables are touched. The control file system is mounted in a mount
# namespace of its own.
mh_abort_fuse_connections() {
  local n keeper connections=()
  for n in "${MH_HOSTS[@]}"; do
    keeper=${MH_KEEPER[$n]:-}
    [ -n "$keeper" ] && [ -e "/proc/$keeper/mountinfo" ] || continue
    connections+=($(awk -v work="$MH_WORK" '{
        for (i = 7; i < NF && $i != "-"; i++) ;
        if (index($5, work) == 1 && $(i + 1) ~ /^fuse/) { split($3, d, ":"); print d[2] }
      }' "/proc/$keeper/mountinfo"))
  done
  (( ${#connections[@]} )) || return 0
  unshare --mount --propagation private sh -c '
    mount -t fusectl none /sys/fs/fuse/connections 2>/dev/null
    for c; do
      [ -e "/sys/fs/fuse/connections/$c/abort" ] && echo 1 >"/sys/fs/fuse/connections/$c/abort"
    done
    true' _ "${connections[@]}"
}

# Removes every host and the bridge. Gives 1 when anything of the run is
# left behind: a process in a host, a namespace, a mount under MH_WORK.
mh_remove_hosts() {
  local n left=0
  mh_abort_fuse_connections
  for n in "${MH_HOSTS[@]}"; do
    mh_kill_host "$n" || { echo "multihost: host $n keeps processes" >&2; left=1; }
  done
  for n in "${MH_HOSTS[@]}"; do
    ip netns del "$(mh_ns "$n")" 2>/dev/null
  done
  # The bridge's namespace holds processes only while a link is delayed
  # (delay.sh): the hub and wirefilter.
  local pids
  pids=$(ip netns pids "$MH_SWITCH" 2>/dev/null)
  [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
  mh_wait_for 100 test -z "$(ip netns pids "$MH_SWITCH" 2>/dev/null)" ||
    { echo "multihost: the bridge's namespace keeps processes: $(ip netns pids "$MH_SWITCH")" >&2; left=1; }
  ip netns del "$MH_SWITCH" 2>/dev/null
  MH_HOSTS=()
  if ip netns list | grep -q "^${MH_TAG}-"; then
    echo "multihost: namespaces left: $(ip netns list | grep "^${MH_TAG}-" | tr '\n' ' ')" >&2
    left=1
  fi
  if grep -q " $MH_WORK" /proc/mounts; then
    echo "multihost: mounts left: $(grep " $MH_WORK" /proc/mounts)" >&2
    left=1
  fi
  return $left
}

# Removes the hosts, bridges and directories of earlier runs whose script
# is no longer running: namespaces vmPID-..., directories
# vortan-multihost.PID.* under `tmp` (but for one its run kept on purpose,
# MH_KEEP, which holds the file "kept").
mh_sweep_stale() {
  local tmp=$1 ns pid dir
  for ns in $(ip netns list | awk '{ print $1 }' | grep -E '^vm[0-9]+-(h[0-9]+|sw)$'); do
    pid=${ns#vm}; pid=${pid%%-*}
    kill -0 "$pid" 2>/dev/null && continue
    echo "multihost: removing $ns, left by an earlier run"
    ip netns pids "$ns" | xargs -r kill -KILL 2>/dev/null
    mh_wait_for 100 test -z "$(ip netns pids "$ns")"
    ip netns del "$ns"
  done
  for dir in "$tmp"/vortan-multihost.[0-9]*.*; do
    [ -d "$dir" ] || continue
    pid=${dir#"$tmp"/vortan-multihost.}; pid=${pid%%.*}
    kill -0 "$pid" 2>/dev/null && continue
    [ -e "$dir/kept" ] && continue
    grep -q " $dir" /proc/mounts || rm -rf "$dir"
  done
}
