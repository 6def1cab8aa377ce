# Figures of the long multi-host run, sourced by phases.sh: one door alone
# making the same moves on a board on the volume and on a board on a local
# disk, on the same host in the same run, and the bridge's round trip.
# Each board is its own, so the shared board's account stays as checked.

mh_median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
mh_move_times() { awk '$1 == "move" && $3 == "accepted" { print $4 }' "$1"; }

measure_moves=$(for (( i = 0; i < 40; i++ )); do printf '+1,'; done)
measure_moves=${measure_moves%,}
local_board="$(mh_dir 1)/local/BBS"
volume_board="$MH_MOUNT/MEASURE"
mkdir -p "$(dirname "$local_board")"
for board in "$local_board" "$volume_board"; do
  mh_in 1 "$build/vortan-board" init "$board" --nodes 1 --switches "/M=1000000" >/dev/null ||
    mh_fail "vortan-board init $board"
done
mh_in 1 "$build/multihost_caller" "$local_board" 1 "MEASURE CALLER" "$measure_moves" \
  >"$MH_WORK/measure-local.out" 2>&1
mh_in 1 "$build/multihost_caller" "$volume_board" 1 "MEASURE CALLER" "$measure_moves" \
  >"$MH_WORK/measure-volume.out" 2>&1
for out in "$MH_WORK/measure-local.out" "$MH_WORK/measure-volume.out"; do
  [ "$(mh_accepted_count "$out")" = 40 ] || mh_fail "the measured moves did not all go through: $(cat "$out")"
done
local_us=$(mh_move_times "$MH_WORK/measure-local.out" | mh_median)
volume_us=$(mh_move_times "$MH_WORK/measure-volume.out" | mh_median)

# The bridge's round trip: a TCP connect from host 4 to glusterd on host 1
# returns after one round trip (SYN, SYN-ACK), timed inside one shell.
rtt_us=$(mh_in 4 bash -c '
  for (( i = 0; i < 50; i++ )); do
    t0=$EPOCHREALTIME
    exec 3<>"/dev/tcp/$1/24007" || exit 1
    t1=$EPOCHREALTIME
    exec 3>&-
    echo $(( ${t1/./} - ${t0/./} ))
  done' _ "$(mh_addr 1)" | mh_median)

mh_say "figures: a move (deposit, Enter to the next menu), median of 40, one door alone on host 1:"
mh_say "  local disk: $local_us us; the volume: $volume_us us ($(( volume_us / (local_us > 0 ? local_us : 1) )) times as long)"
mh_say "  the bridge's round trip (TCP connect host 4 to host 1, median of 50): $rtt_us us; no delay added (no netem here)"
