# The MooseFS file system of the multi-host run (FS=moosefs), sourced by
# multihost.sh after hosts.sh in place of volume.sh: the master on host 1,
# chunk servers on hosts 2 and 3 (each with a directory of its own), and
# the FUSE mount on every host at MH_MOUNT, with the
# client's caches off: direct cache mode, no attribute, entry or directory
# entry cache. Each daemon's configuration and data live in its host's
# directory, so the machine's own /etc/mfs and /var/lib/mfs are never used.
#
# The master's SESSION_SUSTAIN_TIME is how long it keeps a client's
# session, and so its locks, after the client is gone; MH_MFS_SUSTAIN sets
# it (10 s by default, the door's ten seconds of retrying; MooseFS's own
# default is a day).

MH_FS_NAME=MooseFS
MH_MOUNT="$MH_WORK/mnt"
MH_MFS_SUSTAIN=${MH_MFS_SUSTAIN:-10}
MH_MOUNT_OPTIONS=${MH_MFS_MOUNT_OPTIONS:-mfscachemode=DIRECT,mfsattrcacheto=0,mfsentrycacheto=0,mfsdirentrycacheto=0,mfsnegentrycacheto=0}

mh_fs_tools() {
  local tool
  for tool in mfsmaster mfschunkserver mfsmount; do
    command -v "$tool" >/dev/null ||
      skip "needs $tool (moosefs-master, moosefs-chunkserver, moosefs-client: scripts/setup installs them as root)"
  done
}

mh_start_master() {
  local n=$1 dir
  dir="$(mh_dir "$n")/mfsmaster"
  mkdir -p "$dir/data"
  cp /var/lib/mfs/metadata.mfs.empty "$dir/data/metadata.mfs"
  echo "* / rw,alldirs,maproot=0" >"$dir/mfsexports.cfg"
  cat >"$dir/mfsmaster.cfg" <<EOF
WORKING_USER = root
WORKING_GROUP = root
DATA_PATH = $dir/data
EXPORTS_FILENAME = $dir/mfsexports.cfg
TOPOLOGY_FILENAME = $dir/mfstopology.cfg
SESSION_SUSTAIN_TIME = $MH_MFS_SUSTAIN
EOF
  : >"$dir/mfstopology.cfg"
  mh_in "$n" mfsmaster -c "$dir/mfsmaster.cfg" start >"$dir/start.log" 2>&1 ||
    mh_fail "mfsmaster did not start on host $n: $(cat "$dir/start.log")"
}

mh_start_chunkserver() {
  local n=$1 master=$2 dir
  dir="$(mh_dir "$n")/mfschunk"
  mkdir -p "$dir/data" "$dir/chunks"
  echo "$dir/chunks" >"$dir/mfshdd.cfg"
  cat >"$dir/mfschunkserver.cfg" <<EOF
WORKING_USER = root
WORKING_GROUP = root
DATA_PATH = $dir/data
HDD_CONF_FILENAME = $dir/mfshdd.cfg
HDD_LEAVE_SPACE_DEFAULT = 4MiB
MASTER_HOST = $(mh_addr "$master")
EOF
  mh_in "$n" mfschunkserver -c "$dir/mfschunkserver.cfg" start >"$dir/start.log" 2>&1 ||
    mh_fail "mfschunkserver did not start on host $n: $(cat "$dir/start.log")"
}

# The file system: master on host 1, chunk servers on 2 and 3.
mh_make_fs() {
  mh_start_master 1
  mh_start_chunkserver 2 1
  mh_start_chunkserver 3 1
}

mh_mount_fs() {
  local n=$1
  mkdir -p "$MH_MOUNT"
  mh_in "$n" mfsmount "$MH_MOUNT" -H "$(mh_addr 1)" -o "$MH_MOUNT_OPTIONS" \
    >"$(mh_dir "$n")/mfsmount.log" 2>&1 || mh_fail "mfsmount on host $n: $(cat "$(mh_dir "$n")/mfsmount.log")"
  mh_wait_for 100 mh_in "$n" stat "$MH_MOUNT/." || mh_fail "the mount on host $n does not answer"
}

# A file written on host 1 is read back whole on host n: the chunk servers
# take writes (a file of goal 2 needs both).
mh_fs_ready() {
  mh_in 1 sh -c "echo ready >'$MH_MOUNT/.ready'" && [ "$(mh_in "$1" cat "$MH_MOUNT/.ready")" = ready ]
}

# mfsmount logs to the system log, which the hosts share with the machine:
# nothing of its own to report.
mh_fs_client_log() { true; }

mh_fs_report() { echo "master on host 1 (session sustain $MH_MFS_SUSTAIN s), chunk servers on hosts 2 and 3, mounted on hosts 1-5"; }

# True once host n's client answers again after its cable was put back.
mh_fs_client_back() { mh_in "$1" stat "$MH_BBS/DOOR/." >/dev/null 2>&1; }
# A host cut off long enough for the master to give its locks to another
# host writes, once it is back, through a descriptor whose locks are gone:
# MooseFS lets that write through. The doors ask their claim again before
# each write and refuse it (README.md, "Nodes on several hosts").
export VORTAN_CHECK_LOCKS=1
# A cut-off client takes a minute or more to be back once its cable is.
MH_FS_BACK_TENTHS=3000
# The master keeps a dead client's locks with its session: the phases
# wait up to 30 more tries of ten seconds and say how long it took.
MH_DEAD_LOCK_RETRIES=30
