# The GlusterFS volume of the multi-host run, sourced by multihost.sh after
# hosts.sh: glusterd on the server hosts, a replica-3 volume of one brick a
# server, and the volume mounted on every host at MH_MOUNT.
#
# The settings are the ones under which every host sees the others' writes
# once it holds the lock; README.md, "Nodes on several hosts", explains each.

MH_FS_NAME=GlusterFS
MH_VOLUME=vortanbank
MH_MOUNT="$MH_WORK/mnt"
MH_VOLUME_OPTIONS=(
  performance.quick-read off
  performance.stat-prefetch off
  client.strict-locks on
  network.ping-timeout 5
  server.keepalive-time 2
  server.keepalive-interval 1
  server.keepalive-count 2
  server.tcp-user-timeout 5
  client.keepalive-time 2
  client.keepalive-interval 1
  client.keepalive-count 2
  client.tcp-user-timeout 5
)
# MH_GLUSTER_MOUNT_OPTIONS replaces them, to show what a run catches (see
# README.md).
MH_MOUNT_OPTIONS=${MH_GLUSTER_MOUNT_OPTIONS:-direct-io-mode=enable,attribute-timeout=0,entry-timeout=0}
# The mount where the sharing check must find a fault: a size kept for a
# second.
MH_STALE_MOUNT_OPTIONS=direct-io-mode=enable,attribute-timeout=1,entry-timeout=0

mh_gluster() { local n=$1; shift; mh_in "$n" gluster --mode=script "$@"; }

mh_start_glusterd() {
  local n=$1
  mh_in "$n" glusterd -p /run/glusterd.pid || mh_fail "glusterd did not start on host $n"
  mh_wait_for 200 mh_gluster "$n" pool list || mh_fail "glusterd on host $n does not answer"
}

# Prints the volume's state on host n's glusterd, for a failure's report.
mh_volume_report() {
  mh_gluster "$1" volume status "$MH_VOLUME" 2>&1 | sed 's/^/  /'
}

# The volume on servers $1..$3, started.
mh_make_volume() {
  local first=$1 n bricks=()
  for n in "$@"; do mh_start_glusterd "$n"; done
  for n in "${@:2}"; do
    mh_gluster "$first" peer probe "$(mh_addr "$n")" >/dev/null || mh_fail "peer probe of host $n"
  done
  peers_joined() { [ "$(mh_gluster "$first" pool list | grep -c Connected)" -eq $# ]; }
  mh_wait_for 300 peers_joined "$@" || mh_fail "the servers did not join: $(mh_gluster "$first" pool list)"
  for n in "$@"; do bricks+=("$(mh_addr "$n"):$(mh_dir "$n")/brick/b"); done
  # "force": the bricks are directories of a tmpfs, not file systems of their own.
  mh_gluster "$first" volume create "$MH_VOLUME" replica 3 transport tcp "${bricks[@]}" force \
    >/dev/null || mh_fail "volume create"
  local i
  for (( i = 0; i < ${#MH_VOLUME_OPTIONS[@]}; i += 2 )); do
    mh_gluster "$first" volume set "$MH_VOLUME" "${MH_VOLUME_OPTIONS[i]}" "${MH_VOLUME_OPTIONS[i+1]}" \
      >/dev/null || mh_fail "volume set ${MH_VOLUME_OPTIONS[i]} ${MH_VOLUME_OPTIONS[i+1]}"
  done
  mh_gluster "$first" volume start "$MH_VOLUME" >/dev/null || mh_fail "volume start"
  bricks_online() { [ "$(mh_gluster "$first" volume status "$MH_VOLUME" detail | grep -c '^Online.*: Y')" -eq 3 ]; }
  mh_wait_for 300 bricks_online || { mh_volume_report "$first"; mh_fail "the bricks did not come online"; }
}

# A second volume `name` on servers $2..$4 with GlusterFS's own settings
# (its caches on), where the door's sharing does not hold: the sharing
# check must find that there.
mh_make_default_volume() {
  local name=$1 n bricks=()
  shift
  for n in "$@"; do bricks+=("$(mh_addr "$n"):$(mh_dir "$n")/brick/$name"); done
  mh_gluster "$1" volume create "$name" replica 3 transport tcp "${bricks[@]}" force >/dev/null ||
    mh_fail "volume create $name"
  mh_gluster "$1" volume start "$name" >/dev/null || mh_fail "volume start $name"
  online() { [ "$(mh_gluster "$1" volume status "$name" detail | grep -c '^Online.*: Y')" -eq 3 ]; }
  mh_wait_for 300 online "$1" || mh_fail "the bricks of $name did not come online"
}

# Mounts the volume on host n from server $2 (the others as backups).
mh_mount_volume() {
  local n=$1 server=$2 backups=$3
  mkdir -p "$MH_MOUNT"
  mh_in "$n" mount -t glusterfs -o "$MH_MOUNT_OPTIONS,backup-volfile-servers=$backups" \
    "$(mh_addr "$server"):/$MH_VOLUME" "$MH_MOUNT" || mh_fail "mount on host $n"
  mh_wait_for 100 mh_in "$n" stat "$MH_MOUNT/." || mh_fail "the mount on host $n does not answer"
}

# What multihost.sh and the phases ask of a file system (moosefs.sh has
# the same): its tools, making it, mounting it on host n, a line of what
# was made, whether it takes writes, and whether a host cut off has its
# client back.
mh_fs_tools() {
  local tool
  for tool in glusterd gluster mount.glusterfs; do
    command -v "$tool" >/dev/null ||
      skip "needs $tool (glusterfs-server and glusterfs-client: scripts/setup installs them as root)"
  done
}
mh_make_fs() { mh_make_volume 1 2 3; }
mh_mount_fs() { mh_mount_volume "$1" $(( ($1 - 1) % 3 + 1 )) "$(mh_addr 2):$(mh_addr 3)"; }
mh_fs_report() { echo "volume $MH_VOLUME: replica 3 on hosts 1-3, mounted on hosts 1-5"; }
mh_fs_ready() { true; }
# The last warnings and errors of host n's client, for a failure's report.
mh_fs_client_log() { cat "$(mh_dir "$1")"/log/*mnt.log 2>/dev/null | grep ' [EW] \[' | tail -n "${2:-12}" | cut -c1-300; }
mh_fs_client_back() { mh_client_on_every_brick "$1" 1; }
MH_DEAD_LOCK_RETRIES=0  # a dead host's locks go within the door's ten seconds
MH_FS_BACK_TENTHS=600   # how long a cut-off host's client may take to be back

# True when host n's mount is connected to every brick again, as the
# servers see it.
mh_client_on_every_brick() {
  local n=$1 server=$2
  [ "$(mh_gluster "$server" volume status "$MH_VOLUME" clients | grep -c "^$(mh_addr "$n"):")" -ge 3 ]
}
