# The phases of the multi-host run, sourced by multihost.sh once the volume
# is mounted on every host: new callers on every host making their first
# move at once, new files read on another host just after they are made,
# doors on every host at once on one account, doors moving while another
# host's vortan-admin renames new banks onto VORTAN.DAT, (long form) the
# figures, the sharing check, then a host killed while its door holds the
# account file, then a host cut off while its door is in a move. After each
# phase the board is read back (doors.sh).

mh_in 1 "$build/vortan-board" init "$MH_BBS" --nodes 5 --switches "/M=1000000" >/dev/null ||
  mh_fail "vortan-board init on the volume"
mh_in 1 test ! -e "$MH_BBS/DOOR/VORTAN.DAT" || mh_fail "the board starts with a VORTAN.DAT"

# New accounts first: the phase that a stale size of VORTAN.DAT or the log
# shows in at once.
source "$here/new_accounts.sh"
if [ -n "${MH_NEW_ACCOUNTS:-}" ]; then mh_new_accounts "$MH_NEW_ACCOUNTS"
elif (( short )); then mh_new_accounts 4; else mh_new_accounts 20; fi
# MH_ONLY_NEW_ACCOUNTS: the run ends here (to count a phase run after run).
[ -z "${MH_ONLY_NEW_ACCOUNTS:-}" ] || return 0

# The stale read after a first write, looked for on purpose: host 2 makes
# new files one after another as the door makes VORTAN.DAT, host 4 reads
# each under the door's hold as soon as host 2 has closed it; every read
# must find the record written.
if (( short )); then first_writes=50; else first_writes=300; fi
mh_in 1 mkdir -p "$MH_MOUNT/FIRSTW"
mh_in 2 "$build/multihost_first_write" write "$MH_MOUNT/FIRSTW" "$first_writes" \
  >"$MH_WORK/first-write.out" 2>&1 &
writer=$!
mh_in 4 "$build/multihost_first_write" read "$MH_MOUNT/FIRSTW" "$first_writes" \
  >"$MH_WORK/first-read.out" 2>&1
reader_status=$?
wait "$writer"; writer_status=$?
(( reader_status == 0 && writer_status == 0 )) ||
  mh_fail "the first writes: $(cat "$MH_WORK/first-write.out" "$MH_WORK/first-read.out")"
grep -q "^read $first_writes of $first_writes whole, 0 short$" "$MH_WORK/first-read.out" ||
  mh_fail "a stale read after a first write: $(cat "$MH_WORK/first-read.out")"
mh_say "first writes: $first_writes new files made on host 2, each read whole under the lock on host 4 just after it was closed"

# Doors on every host at once, one node each, one account.
if (( short )); then rounds=1; count=6; else rounds=3; count=20; fi
for (( round = 1; round <= rounds; round++ )); do
  pids=()
  for n in 1 2 3 4 5; do
    mh_start_caller "$n" "$n" "$(mh_moves "$count")" "$MH_WORK/round$round-h$n.out"
    pids+=("$MH_CALLER_PID")
  done
  wait "${pids[@]}"
  for n in 1 2 3 4 5; do mh_check_door "$MH_WORK/round$round-h$n.out" "$n" 0; done
  mh_check_board
  busy=$(cat "$MH_WORK"/round$round-h*.out | grep -c ' busy$')
  mh_say "round $round: 5 doors on 5 hosts, $MH_EXPECTED_MOVES moves accepted so far ($busy busy), balance $MH_EXPECTED: in VORTAN.DAT, line 16 and the log"
done

# Changes of the bank from host 1 (new files renamed onto VORTAN.DAT)
# while doors on the other hosts move.
source "$here/bank_changes.sh"
if (( short )); then mh_bank_changes 5; else mh_bank_changes 20; fi

(( short )) || source "$here/measure.sh"

# vortan-admin check-sharing on hosts 4 and 5 at once, meeting in `dir` (as
# the hosts see it); each side's report in $MH_WORK/NAME-hN.out. Sets
# MH_CHECK_EXIT4 and MH_CHECK_EXIT5 and MH_CHECK_SECONDS.
mh_check_sharing() {
  local dir=$1 name=$2 n started=$SECONDS pid4 pid5
  for n in 4 5; do
    mh_in "$n" "$build/vortan-admin" check-sharing "$dir" --meet-seconds 60 \
      >"$MH_WORK/$name-h$n.out" 2>&1 &
    eval "pid$n=\$!"
  done
  wait "$pid4"; MH_CHECK_EXIT4=$?
  wait "$pid5"; MH_CHECK_EXIT5=$?
  MH_CHECK_SECONDS=$(( SECONDS - started ))
}

# Requires the check `name` to have found a fault on both sides (exit 4,
# a line "FAULT: "), and says what each found first.
mh_require_fault_found() {
  local name=$1 what=$2 n status
  for n in 4 5; do
    status="MH_CHECK_EXIT$n"
    [ "${!status}" = 4 ] && grep -q '^FAULT: ' "$MH_WORK/$name-h$n.out" ||
      mh_fail "the sharing check on $what, host $n (exit ${!status}): $(cat "$MH_WORK/$name-h$n.out")"
  done
  mh_say "the sharing check on $what, hosts 4 and 5: a fault on both sides, exit 4, in $MH_CHECK_SECONDS s"
  for n in 4 5; do grep -m1 '^FAULT: ' "$MH_WORK/$name-h$n.out" | cut -c1-160 | sed "s/^/multihost:   host $n: /"; done
}

# The sharing check, once on host 4 and once on host 5, meeting on the
# volume: both find that the locks reach across and that writes under the
# lock are seen.
mh_in 1 mkdir -p "$MH_MOUNT/CHECK"
mh_check_sharing "$MH_MOUNT/CHECK" check
for n in 4 5; do
  status_var="MH_CHECK_EXIT$n"
  [ "${!status_var}" = 0 ] && grep -q '^Locks reach across' "$MH_WORK/check-h$n.out" &&
    grep -q '^Writes under the lock are seen across' "$MH_WORK/check-h$n.out" ||
    mh_fail "the sharing check on host $n (exit ${!status_var}): $(cat "$MH_WORK/check-h$n.out")"
done
mh_in 1 sh -c "! ls '$MH_MOUNT/CHECK/' | grep -q ." ||
  mh_fail "the sharing check left files: $(mh_in 1 ls "$MH_MOUNT/CHECK")"
mh_say "the sharing check on hosts 4 and 5: the locks reach across, writes under the lock are seen ($MH_CHECK_SECONDS s)"

# The sharing check where the sharing fails. First the same volume mounted
# a second time on hosts 4 and 5, with a size kept for a second
# (attribute-timeout=1), which loses new accounts' records (README.md):
# each side must find the fault and end with 4, neither waiting out the
# other.
if [ "$MH_FS" = glusterfs ]; then
  stale="$MH_WORK/stale"
  mkdir -p "$stale"
  for n in 4 5; do
    mh_in "$n" mount -t glusterfs -o "$MH_STALE_MOUNT_OPTIONS" "$(mh_addr 1):/$MH_VOLUME" "$stale" ||
      mh_fail "the stale mount on host $n"
  done
  mh_in 4 mkdir -p "$stale/STALECHK"
  mh_check_sharing "$stale/STALECHK" stale-check
  for n in 4 5; do mh_in "$n" umount "$stale" || mh_fail "the stale mount stays on host $n"; done
  mh_require_fault_found stale-check "a mount that keeps a size for a second ($MH_STALE_MOUNT_OPTIONS)"
  mh_in 1 sh -c "! ls '$MH_MOUNT/STALECHK/' | grep -q ." ||
    mh_fail "the sharing check on the stale mount left files: $(mh_in 1 ls "$MH_MOUNT/STALECHK")"
fi

# Then (long form) a second volume that keeps GlusterFS's own settings (its
# client caches on), mounted with the options of the first.
if (( ! short )) && [ "$MH_FS" = glusterfs ]; then
  stale="$MH_WORK/stale"
  mkdir -p "$stale"
  mh_make_default_volume vortanstale 1 2 3
  for n in 4 5; do
    mh_in "$n" mount -t glusterfs -o "$MH_MOUNT_OPTIONS" "$(mh_addr 1):/vortanstale" "$stale" ||
      mh_fail "the second volume's mount on host $n"
  done
  mh_in 4 mkdir -p "$stale/CHECK"
  mh_check_sharing "$stale/CHECK" default-check
  for n in 4 5; do mh_in "$n" umount "$stale" || mh_fail "the second volume stays mounted on host $n"; done
  mh_require_fault_found default-check "a volume with GlusterFS's own settings (caches on)"
fi

# A host killed while its door holds the account file: host 4's door is
# held at its write, inside its exclusive open; host 2's door asks for a
# move meanwhile and is kept waiting; host 4 loses every process at once.
# Host 2's move goes through within its ten seconds once the locks go.
pipe="$(mh_dir 4)/hold"
mh_hold "$pipe"
mh_start_caller 4 4 "+7" "$MH_WORK/killed-h4.out" --env "$(mh_hold_setting "$pipe")"
mh_wait_held "$pipe" || mh_fail "host 4's door did not reach its write: $(cat "$MH_WORK/killed-h4.out")"
# On a file system that keeps a dead host's locks longer than the door's
# ten seconds (MH_DEAD_LOCK_RETRIES more tries of ten seconds each), the
# run measures how long they stay and fails only on a lost update or a
# move reported that was not made.
mh_start_caller 2 2 "+6" "$MH_WORK/waiting-h2.out" --retry-busy "$MH_DEAD_LOCK_RETRIES"
waiting=$MH_CALLER_PID
sleep 1  # host 2's door is retrying now (nothing below depends on it)
mh_reported "$MH_WORK/waiting-h2.out" &&
  mh_fail "host 2's door moved while host 4's door held the account file: $(cat "$MH_WORK/waiting-h2.out")"
killed_at=$EPOCHREALTIME
mh_kill_host 4 || mh_fail "host 4's processes did not die"
mh_wait_for 4000 grep -q '^move +6 accepted\|^exit ' "$MH_WORK/waiting-h2.out"
moved_at=$EPOCHREALTIME
wait "$waiting"
mh_release "$pipe"
grep -q '^move +6 accepted' "$MH_WORK/waiting-h2.out" ||
  mh_fail "host 2's door did not go on once host 4 was gone: $(cat "$MH_WORK/waiting-h2.out")"
(( MH_DEAD_LOCK_RETRIES == 0 )) || [ "$(grep -c ' busy$' "$MH_WORK/waiting-h2.out")" = 0 ] ||
  mh_say "host 4's locks stayed $(awk -v a="$killed_at" -v b="$moved_at" 'BEGIN { printf "%.0f", b - a }') s after it died: host 2's door heard \"busy\" $(grep -c ' busy$' "$MH_WORK/waiting-h2.out") times (ten seconds each) before its move"
mh_check_door "$MH_WORK/waiting-h2.out" 2 0
[ "$(mh_line16 4)" = "0" ] || mh_fail "line 16 of the killed door's node is $(mh_line16 4)"
mh_check_board
mh_say "host 4 killed while its door held VORTAN.DAT: host 2's door waited, then moved ($(awk -v a="$killed_at" -v b="$moved_at" 'BEGIN { printf "%.1f", b - a }') s after the kill); balance $MH_EXPECTED"

# A host cut off while its door is in a move: host 5's door is held at its
# write, inside its exclusive open, and host 5's cable is pulled. The
# servers let its locks go; host 3's door moves (a busy answer is asked
# again). The cable goes back, host 5's mount reconnects, and only then is
# its door let go: it wrote under locks it no longer holds, so its write
# must fail with the run-time error and leave host 3's moves alone.
pipe="$(mh_dir 5)/hold"
mh_hold "$pipe"
mh_start_caller 5 5 "+9" "$MH_WORK/cut-h5.out" --env "$(mh_hold_setting "$pipe")"
cut=$MH_CALLER_PID
mh_wait_held "$pipe" || mh_fail "host 5's door did not reach its write: $(cat "$MH_WORK/cut-h5.out")"
mh_cut 5
cut_at=$EPOCHREALTIME
mh_start_caller 3 3 "+4,+5" "$MH_WORK/other-h3.out" --retry-busy $(( 6 + MH_DEAD_LOCK_RETRIES ))
wait "$MH_CALLER_PID"
other_at=$EPOCHREALTIME
mh_check_door "$MH_WORK/other-h3.out" 3 0
(( MH_DEAD_LOCK_RETRIES == 0 )) ||
  mh_say "host 5 cut off: host 3's two moves were done $(awk -v a="$cut_at" -v b="$other_at" 'BEGIN { printf "%.0f", b - a }') s after the cut ($(grep -c ' busy$' "$MH_WORK/other-h3.out") busy answers)"
[ "$(mh_accepted_count "$MH_WORK/other-h3.out")" = 2 ] ||
  mh_fail "host 3's moves did not go through while host 5 was cut off: $(cat "$MH_WORK/other-h3.out")"
mh_heal 5
mh_wait_for "$MH_FS_BACK_TENTHS" mh_fs_client_back 5 || mh_fail "host 5's mount did not come back"
mh_wait_for 100 mh_in 5 stat "$MH_BBS/DOOR/." || mh_fail "host 5's mount does not answer"
mh_release "$pipe"
wait "$cut"
cut_exit=$(mh_exit_of "$MH_WORK/cut-h5.out")
grep -q 'accepted' "$MH_WORK/cut-h5.out" &&
  mh_fail "host 5's door reported a move it could not write: $(cat "$MH_WORK/cut-h5.out")"
grep -q 'Runtime error' "$(mh_dir 5)/console-5.txt" ||
  mh_fail "host 5's door did not end with the run-time error (exit $cut_exit): $(tail -c 400 "$(mh_dir 5)/console-5.txt")"
[ "$(mh_line16 5)" = "0" ] || mh_fail "line 16 of the cut-off door's node is $(mh_line16 5)"
mh_check_board
mh_say "host 5 cut off inside its move: its write failed ($(grep -o 'Runtime error [0-9]*' "$(mh_dir 5)/console-5.txt" | head -1), exit $cut_exit), host 3's moves stand; balance $MH_EXPECTED"

mh_say "PASSED: $MH_EXPECTED_MOVES moves accepted on 5 hosts, every one in the balance ($MH_EXPECTED), in line 16 and in the log"
