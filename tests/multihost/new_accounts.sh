# New accounts, sourced by phases.sh: many callers, each new to the bank,
# on every host, make their first move at once on a board of their own
# (one node a caller). Each first move appends a record to VORTAN.DAT and
# lines to VORTAN.LOG, so a host that reads an old size of either writes
# over another host's record or line; the one-account rounds cannot show
# that, since their file never grows. Then every record and every log line
# is checked: caller k (node k) deposits k minutes, so each record and each
# line of the log belongs to one caller.
#
# mh_new_accounts N [BOARD]: N callers on each host, on a new board BOARD
# (NEWBANK) on the volume; fails the run on the first difference.

# The CPU seconds the run's GlusterFS or MooseFS processes have used so far.
mh_servers_cpu() {
  local total=0 name t pids
  pids=$(pgrep -d, -f "$MH_WORK")
  [ -n "$pids" ] || { echo 0; return; }
  while read -r name t; do
    case $name in gluster*|mfs*) total=$(( total + t )) ;; esac
  done < <(ps -o comm=,times= -p "$pids" 2>/dev/null)
  echo "$total"
}

mh_new_accounts() {
  local per_host=$1 bbs="$MH_MOUNT/${2:-NEWBANK}" go="$MH_WORK/new-accounts.go"
  rm -f "$go"
  local callers=$(( 5 * per_host )) n k node pids=() out
  mh_in 1 "$build/vortan-board" init "$bbs" --nodes "$callers" --switches "/M=1000000" >/dev/null ||
    mh_fail "vortan-board init $bbs"
  # The board is there on every host before its callers come (a mount
  # with an attribute cache may take a moment to see it).
  for n in 1 2 3 4 5; do
    mh_wait_for 100 mh_in "$n" test -s "$bbs/DOOR/VORTAN.CMD" ||
      mh_fail "host $n does not see the new board"
  done
  # The callers come in waves, one a host, each at its menu ("ready") or
  # ended before the next wave comes; then all move at once.
  at_menu() { grep -q '^ready$\|^exit ' "$1"; }
  for (( k = 1; k <= per_host; k++ )); do
    for n in 1 2 3 4 5; do
      node=$(( (n - 1) * per_host + k ))
      mh_in "$n" "$build/multihost_caller" "$bbs" "$node" "NEW CALLER $node" "+$node" \
        --go "$go" --retry-busy 3 --console "$MH_WORK/new-$node.console" >"$MH_WORK/new-$node.out" 2>&1 &
      pids+=("$!")
    done
    for n in 1 2 3 4 5; do
      node=$(( (n - 1) * per_host + k ))
      mh_wait_for 600 at_menu "$MH_WORK/new-$node.out" || mh_fail "new caller $node did not reach the menu"
    done
  done
  local began=$SECONDS servers_cpu
  servers_cpu=$(mh_servers_cpu)
  touch "$go"
  for (( node = 1; node <= callers; node++ )); do
    out="$MH_WORK/new-$node.out"
    grep -q '^ready$' "$out" ||
      mh_fail "new caller $node ended before its move: $(cat "$out"; tail -c 300 "$MH_WORK/new-$node.console")"
  done
  wait "${pids[@]}"
  local took=$(( SECONDS - began ))
  servers_cpu=$(( $(mh_servers_cpu) - servers_cpu ))

  # Each caller: its move accepted (a busy answer, asked again, logs the
  # request and the busy file), its door ended well, line 16 of its node.
  local requests=0 busy line16 expected_lines="$MH_WORK/new-expected.txt"
  : >"$expected_lines"
  for (( node = 1; node <= callers; node++ )); do
    out="$MH_WORK/new-$node.out"
    [ "$(mh_exit_of "$out")" = 0 ] && [ "$(mh_accepted_count "$out")" = 1 ] ||
      mh_fail "new caller $node: $(cat "$out")"
    line16=$(mh_in 1 sed -n 16p "$bbs/NODE$node/SFDOORS.DAT" | tr -d '\r')
    [ "$line16" = "$(( -60 * node ))" ] || mh_fail "line 16 of node $node is '$line16', not $(( -60 * node ))"
    busy=$(grep -c ' busy$' "$out")
    requests=$(( requests + busy ))
    {
      echo "        NEW CALLER $node began VORTAN with 1440 minutes left"
      echo "        .   0 minutes stored on database"
      for (( k = 0; k < busy; k++ )); do
        echo "        .   Deposit Requested"
        echo "        .   User file busy - no change made"
      done
      echo "        .   Deposit Requested"
      echo "        .   Deposited $node minutes"
      echo "        .   Option Q selected with $(( 1440 - node )) minutes left"
    } >>"$expected_lines"
  done

  # VORTAN.DAT: one whole, valid record for each caller, nothing else.
  local report want faults=""
  report=$(mh_in 1 "$build/multihost_accounts" "$bbs/DOOR/VORTAN.DAT")
  want=$(for (( node = 1; node <= callers; node++ )); do echo "account NEW CALLER $node $node valid"; done | sort)
  [ "$(head -1 <<<"$report")" = "file $(( 51 * callers )) bytes $callers records whole" ] &&
    [ "$(tail -n +2 <<<"$report" | sort)" = "$want" ] || {
    local missing
    missing=$(comm -23 <(echo "$want") <(tail -n +2 <<<"$report" | sort) | wc -l)
    faults="VORTAN.DAT holds $(head -1 <<<"$report" | cut -d' ' -f2-): $missing of the $callers callers' records missing or wrong; "
  }

  # VORTAN.LOG: every caller's lines, each whole, and no other (the time
  # of day on each "began" line aside). "Creating a user file" is the line
  # of a door that found no VORTAN.DAT: at least the first, perhaps more
  # (the others' create-new finds the file made and opens it).
  # A line whose log stayed busy for the door's ten seconds goes to the
  # fallback log, C:\PRIVATE.LOG, without the indent; it counts as logged.
  local logged="$MH_WORK/new-logged.txt" lost extra creating fallback=0
  if mh_in 1 test -e "$bbs/PRIVATE.LOG"; then
    fallback=$(mh_in 1 cat "$bbs/PRIVATE.LOG" | wc -l)
  fi
  { mh_in 1 cat "$bbs/DOOR/VORTAN.LOG"
    (( fallback == 0 )) || mh_in 1 sed 's/^/        /' "$bbs/PRIVATE.LOG"
  } | tr -d '\r' |
    sed -E 's/^( +NEW CALLER [0-9]+ began VORTAN with [0-9]+ minutes left) at [0-9:]+$/\1/' |
    sort >"$logged"
  creating=$(grep -c '^        \.   Creating a user file$' "$logged")
  (( creating >= 1 && creating <= callers )) ||
    faults+="VORTAN.LOG holds $creating lines 'Creating a user file'; "
  sed -i '/^        \.   Creating a user file$/d' "$logged"
  sort -o "$expected_lines" "$expected_lines"
  lost=$(comm -23 "$expected_lines" "$logged" | wc -l)
  extra=$(comm -13 "$expected_lines" "$logged" | wc -l)
  (( lost == 0 && extra == 0 )) ||
    faults+="VORTAN.LOG: $lost of the callers' $(wc -l <"$expected_lines") lines lost, $extra lines that no caller wrote (such as: $(comm -3 "$expected_lines" "$logged" | head -3 | tr '\n' '|'))"
  [ -z "$faults" ] || mh_fail "new accounts, after $callers first moves: $faults"
  mh_say "new accounts: $callers new callers on 5 hosts made their first move at once ($requests busy, asked again): $callers whole records and all $(( $(wc -l <"$expected_lines") + creating )) log lines ($creating made the file, $fallback in C:\\PRIVATE.LOG), in $took s, the file system's servers and clients $servers_cpu s of CPU"
}
