# Figures of the long multi-host run, sourced by phases.sh: one door alone
# on client host 4 making deposits of a minute on a board of its own on the
# shared file system, first as the hosts are, then with a delay on host
# 4's link (delay.sh), and the same moves on a board on host 4's own disk.
# A third board, SPLIT, is shared but for its node's directory: host 4 has
# a directory of its own disk mounted over NODE1 there (its door file, the
# node's working files), while the door's directory (VORTAN.DAT, the log)
# stays on the shared file system, as a board whose nodes each run on one
# host can lay itself out.
# A move is timed by the caller from the Enter that confirms the amount to
# the next menu. The round trip is measured on the same link in the same
# run, while the delayed moves go on, since it grows when the CPUs are busy.
# Then the round trips of a move:
#
#   N = (move with the delay - move without) / (round trip with - without)
#
# and one move under strace, to show where they go, call by call
# (trace_move.awk). Each board is its own, so the shared board's account
# stays as checked.

MH_DELAY_MS=${MH_DELAY_MS:-5}  # each way: a round trip grows by twice this

mh_median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
mh_move_times() { awk '$1 == "move" && $3 == "accepted" { print $4 }' "$1"; }
mh_ms() { awk -v us="$1" 'BEGIN { printf "%.2f", us / 1000 }'; }
mh_deposits() {
  local i list=""
  for (( i = 0; i < $1; i++ )); do list="$list+1,"; done
  echo "${list%,}"
}

# `count` deposits by one caller on host 4 on `board`; sets MH_MOVE_US to
# the median move in microseconds. The first move makes the account and is
# left out.
mh_measure_moves() {
  local board=$1 count=$2 out=$3
  mh_in 4 "$build/multihost_caller" "$board" 1 "MEASURE CALLER" "$(mh_deposits $(( count + 1 )))" \
    --console "$out.console" >"$out" 2>&1
  [ "$(mh_accepted_count "$out")" = $(( count + 1 )) ] ||
    mh_fail "the measured moves did not all go through: $(cat "$out"; tail -c 300 "$out.console"; mh_fs_client_log 4)"
  MH_MOVE_US=$(mh_move_times "$out" | tail -n +2 | mh_median)
}

local_board="$(mh_dir 4)/local/BBS"
volume_board="$MH_MOUNT/MEASURE"
split_board="$MH_MOUNT/SPLIT"
split_node="$(mh_dir 4)/local/SPLITNODE1"
mkdir -p "$(dirname "$local_board")"
for board in "$local_board" "$volume_board" "$split_board"; do
  mh_in 4 "$build/vortan-board" init "$board" --nodes 1 --switches "/M=1000000" >/dev/null ||
    mh_fail "vortan-board init $board"
done
mh_in 4 cp -r "$split_board/NODE1" "$split_node" || mh_fail "the split board's local node directory"
mh_in 4 mount --bind "$split_node" "$split_board/NODE1" || mh_fail "the split board's node mount"

mh_measure_moves "$local_board" 40 "$MH_WORK/measure-local.out"
local_us=$MH_MOVE_US
mh_measure_moves "$volume_board" 40 "$MH_WORK/measure-volume.out"
plain_us=$MH_MOVE_US
mh_measure_moves "$split_board" 40 "$MH_WORK/measure-split.out"
split_plain_us=$MH_MOVE_US
plain_rtt_us=$(mh_round_trips 4 50 | mh_median)

mh_delay 4 "$MH_DELAY_MS"
# Round trips alongside the delayed moves, a few a second, until they end.
( while [ ! -e "$MH_WORK/measure.stop" ] && kill -0 "${MH_KEEPER[4]}" 2>/dev/null; do
    mh_round_trips 4 5; sleep 0.2
  done ) \
  >"$MH_WORK/measure-rtt.txt" &
probes=$!
mh_measure_moves "$volume_board" 10 "$MH_WORK/measure-delayed.out"
delayed_us=$MH_MOVE_US
mh_measure_moves "$split_board" 10 "$MH_WORK/measure-split-delayed.out"
split_delayed_us=$MH_MOVE_US
touch "$MH_WORK/measure.stop"
wait "$probes"
rtt_us=$(mh_median <"$MH_WORK/measure-rtt.txt")

# One move under strace at the same delay: the door is started through a
# wrapper that traces it.
trace="$MH_WORK/measure-trace.txt"
printf '#!/bin/sh\nexec strace -f -ttt -T -y -s 200 -o %q %q "$@"\n' "$trace" "$build/vortan" \
  >"$MH_WORK/traced-door"
chmod +x "$MH_WORK/traced-door"
mh_in 4 "$build/multihost_caller" "$volume_board" 1 "MEASURE CALLER" "+1" \
  --door "$MH_WORK/traced-door" >"$MH_WORK/measure-traced.out" 2>&1
[ "$(mh_accepted_count "$MH_WORK/measure-traced.out")" = 1 ] ||
  mh_fail "the traced move did not go through: $(cat "$MH_WORK/measure-traced.out")"
awk -v rtt_us="$rtt_us" -v root="$volume_board" -f "$here/trace_move.awk" "$trace" \
  >"$MH_WORK/measure-table.txt" || mh_fail "the traced move: $(cat "$MH_WORK/measure-table.txt")"
mh_undelay
# Every move of the split board is in its shared VORTAN.DAT, and its door
# file is on host 4's disk: the volume's NODE1 holds none.
[ "$(mh_in 4 "$build/multihost_accounts" "$split_board/DOOR/VORTAN.DAT")" = "file 51 bytes 1 records whole
account MEASURE CALLER 52 valid" ] ||
  mh_fail "the split board's VORTAN.DAT: $(mh_in 4 "$build/multihost_accounts" "$split_board/DOOR/VORTAN.DAT")"
mh_in 4 umount "$split_board/NODE1" || mh_fail "the split board's node mount stays"
mh_in 4 test ! -e "$split_board/NODE1/SFDOORS.DAT" ||
  mh_fail "the split board's door file went to the shared file system"

added_us=$(( rtt_us - plain_rtt_us ))
(( added_us > 0 )) || mh_fail "the delay added nothing to the round trip ($plain_rtt_us us, then $rtt_us us)"
trips=$(awk -v d=$(( delayed_us - plain_us )) -v r="$added_us" 'BEGIN { printf "%.0f", d / r }')
split_trips=$(awk -v d=$(( split_delayed_us - split_plain_us )) -v r="$added_us" 'BEGIN { printf "%.0f", d / r }')

mh_say "figures on $MH_FS_NAME: deposits of a minute by one door alone on client host 4, medians:"
mh_say "  local disk: $(mh_ms "$local_us") ms a move (40 moves)"
mh_say "  $MH_FS_NAME: $(mh_ms "$plain_us") ms a move (40 moves), round trip $(mh_ms "$plain_rtt_us") ms (50)"
mh_say "  $MH_FS_NAME with ${MH_DELAY_MS} ms each way on host 4's link: $(mh_ms "$delayed_us") ms a move (10 moves), round trip $(mh_ms "$rtt_us") ms ($(wc -l <"$MH_WORK/measure-rtt.txt") alongside)"
mh_say "  one move traced at that delay, by group (ms, round trips, share of the calls' time):"
awk -F'\t' '$1 == "group" { printf "multihost:    %-11s %8s ms %7s %5s\n", $2, $3, $4, $5 }
  $1 == "window" { printf "multihost:    the move took %s ms under strace, %s ms of it in its calls (%s round trips)\n", $2, $3, $4 }' \
  "$MH_WORK/measure-table.txt"
awk -F'\t' '$1 == "call" && $7 >= 1 { printf "multihost:      %-11s %-12s %-28s %3d calls %8s ms %6s\n", $2, $3, $4, $5, $6, $7 }' \
  "$MH_WORK/measure-table.txt"
mh_say "  $MH_FS_NAME but the node's directory on host 4's disk: $(mh_ms "$split_plain_us") ms a move (40 moves), $(mh_ms "$split_delayed_us") ms with the delay (10 moves): $split_trips round trips a move"
mh_say "round trips a move: $trips (round trip $(mh_ms "$rtt_us") ms, move $(mh_ms "$delayed_us") ms, local disk $(mh_ms "$local_us") ms)"
