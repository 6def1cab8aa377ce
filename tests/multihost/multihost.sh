#!/usr/bin/env bash
# The door on several hosts sharing one GlusterFS volume (or, with --fs
# moosefs, one MooseFS file system: moosefs.sh).
#
#   multihost.sh BUILD_DIR [--short] [--fs glusterfs|moosefs]
#
# Five hosts (network and mount namespaces on a bridge of their own): three
# run glusterd and hold a replica-3 volume, two are clients only; every
# host mounts the volume. A board is laid out on it, and doors on every
# host move minutes on one account, starting without VORTAN.DAT. Then the
# faults: a host killed while its door holds the account file, and a host
# cut off while its door is in a move. After each phase: every accepted
# move is in the balance, in its node's line 16 and in the log, every
# record is whole, and every door ended as it should.
#
# --short is the form `make test` runs (a minute or two); without it the
# run is longer and also measures a move on the volume against one on a
# local disk. Everything is torn down at the end, also when a step fails.
# Exit 77 (skipped) when the machine cannot run it, and says why.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
usage="usage: multihost.sh BUILD_DIR [--short] [--fs glusterfs|moosefs]"
build=${1:?$usage}
build=$(cd "$build" && pwd)
shift
short=0
MH_FS=glusterfs
while [ $# -gt 0 ]; do
  case $1 in
    --short) short=1 ;;
    --fs) MH_FS=${2:?$usage}; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
case $MH_FS in
  glusterfs|gluster) MH_FS=glusterfs; fs_script=volume.sh ;;
  moosefs) fs_script=moosefs.sh ;;
  *) echo "multihost: no file system '$MH_FS' (glusterfs or moosefs)" >&2; exit 2 ;;
esac

skip() { echo "multihost: SKIPPED: $*"; exit 77; }

# What the run needs of this machine.
[ "$(id -u)" -eq 0 ] || skip "needs root (network and mount namespaces, FUSE mounts)"
[ -c /dev/fuse ] || skip "needs /dev/fuse"
for tool in ip unshare nsenter; do
  command -v "$tool" >/dev/null || skip "needs $tool (iproute2 and util-linux)"
done
if (( ! short )); then
  for tool in vde_switch wirefilter strace; do
    command -v "$tool" >/dev/null ||
      skip "the long run needs $tool (vde2 and strace: scripts/setup installs them as root)"
  done
fi
probe="vtmhprobe$$"
ip netns add "$probe" 2>/dev/null || skip "cannot make network namespaces here"
ip netns del "$probe"
unshare --mount true 2>/dev/null || skip "cannot make mount namespaces here"

MH_WORK=$(mktemp -d "${TMPDIR:-/tmp}/vortan-multihost.$$.XXXXXX")
MH_TAG="vm$$"
source "$here/hosts.sh"
# What an earlier run left when it was killed before its teardown could run
# (SIGKILL, a ctest timeout): its hosts, named after its process, and its
# directory.
mh_sweep_stale "${TMPDIR:-/tmp}"
source "$here/delay.sh"
source "$here/$fs_script"
mh_fs_tools
source "$here/doors.sh"

teardown() {
  local status=$?
  trap - EXIT INT TERM
  local left=0
  mh_remove_hosts || left=1
  # What is left of this script's own background jobs (holders waiting at
  # a pipe) once the hosts are gone.
  local jobs_left
  jobs_left=$(jobs -p)
  [ -n "$jobs_left" ] && kill $jobs_left 2>/dev/null
  if [ $left -eq 0 ] && [ -n "${MH_KEEP:-}" ]; then
    : >"$MH_WORK/kept"
    mh_say "teardown: no process, namespace or mount left; $MH_WORK kept (MH_KEEP)"
  elif [ $left -eq 0 ]; then
    rm -rf "$MH_WORK"
    mh_say "teardown: no process, namespace or mount left"
  else
    echo "multihost: teardown left things behind (see above); $MH_WORK kept" >&2
    status=1
  fi
  exit $status
}
trap teardown EXIT
trap 'exit 130' INT TERM

mh_say "hosts on ${MH_SUBNET}.0/24, work in $MH_WORK"
mh_make_switch
for n in 1 2 3 4 5; do mh_make_host "$n"; done
mh_make_fs
for n in 1 2 3 4 5; do mh_mount_fs "$n"; done
mh_wait_for 600 mh_fs_ready 5 || mh_fail "$MH_FS_NAME does not take writes"
mh_say "$MH_FS_NAME: $(mh_fs_report)"

source "$here/phases.sh"
