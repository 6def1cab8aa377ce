# Changes of the bank from another host while doors move, sourced by
# phases.sh: on a board of its own, doors on hosts 2 to 5 (a node each)
# move minutes on one account while host 1's vortan-admin takes a csv of
# MH_BANK_OTHERS other accounts again and again (import --replace). A
# change of more than one record is a new VORTAN.DAT renamed onto the old
# one, so each import gives the name a new file under the doors' feet; the
# doors wait while it is written (the more accounts, the longer) and try
# again. A door that opened the old file just before the rename and
# claims it just after must find, looking at the name again, that the name
# holds another file (a host that keeps a name for a while finds the old
# one, and the move goes into a file that is gone). Then the account holds
# every accepted move, each node's line 16 its own, the other accounts the
# last import's balances, and the log every accepted move.
#
# mh_bank_changes MOVES: each door's number of moves.

MH_BANK_OTHERS=${MH_BANK_OTHERS:-400}

# The csv of the other accounts, each with the balance $1.
mh_other_accounts() {
  echo "name,balance,last_change"
  local k
  for (( k = 1; k <= MH_BANK_OTHERS; k++ )); do echo "OTHER $k,$1,"; done
}

mh_bank_changes() {
  local count=$1 bbs="$MH_MOUNT/BANKCHG" stop="$MH_WORK/bank-changes.stop"
  local n pids=() csv="$MH_WORK/bank-changes.csv"
  rm -f "$stop"
  mh_in 1 "$build/vortan-board" init "$bbs" --nodes 5 --switches "/M=1000000" >/dev/null ||
    mh_fail "vortan-board init $bbs"
  mh_other_accounts 0 >"$csv"
  mh_in 1 "$build/vortan-admin" --bank "$bbs/DOOR" import "$csv" >"$MH_WORK/bank-changes-admin.out" 2>&1 ||
    mh_fail "the first import: $(cat "$MH_WORK/bank-changes-admin.out")"
  # Host 1's imports, one after another until the doors are done; each
  # line of its output says how one ended (0 done, 3 busy).
  ( i=0
    while [ ! -e "$stop" ]; do
      i=$(( i + 1 ))
      mh_other_accounts "$i" >"$csv.$i"
      mh_in 1 "$build/vortan-admin" --bank "$bbs/DOOR" import "$csv.$i" --replace >/dev/null 2>&1
      echo "$i $?"
    done ) >"$MH_WORK/bank-changes-imports.txt" &
  local importer=$!
  for n in 2 3 4 5; do
    mh_in "$n" "$build/multihost_caller" "$bbs" "$n" "$MH_NAME" "$(mh_moves "$count")" --retry-busy 6 \
      --console "$MH_WORK/bank-changes-$n.console" >"$MH_WORK/bank-changes-$n.out" 2>&1 &
    pids+=("$!")
  done
  wait "${pids[@]}"
  touch "$stop"
  wait "$importer"

  local out sum=0 moves=0 line16 last imports
  for n in 2 3 4 5; do
    out="$MH_WORK/bank-changes-$n.out"
    [ "$(mh_exit_of "$out")" = 0 ] || mh_fail "bank changes: the door of node $n: $(cat "$out")"
    line16=$(mh_in 1 sed -n 16p "$bbs/NODE$n/SFDOORS.DAT" | tr -d '\r')
    [ "$line16" = "$(( -60 * $(mh_accepted_sum "$out") ))" ] ||
      mh_fail "bank changes: line 16 of node $n is '$line16'; its accepted moves give $(( -60 * $(mh_accepted_sum "$out") ))"
    sum=$(( sum + $(mh_accepted_sum "$out") ))
    moves=$(( moves + $(mh_accepted_count "$out") ))
  done
  awk '$2 != 0 && $2 != 3 { bad = 1 } END { exit bad }' "$MH_WORK/bank-changes-imports.txt" ||
    mh_fail "bank changes: an import failed: $(awk '$2 != 0 && $2 != 3' "$MH_WORK/bank-changes-imports.txt" | head -3)"
  imports=$(awk '$2 == 0' "$MH_WORK/bank-changes-imports.txt" | wc -l)
  last=$(awk '$2 == 0 { i = $1 } END { print i + 0 }' "$MH_WORK/bank-changes-imports.txt")
  (( imports > 0 )) || mh_fail "bank changes: no import went through: $(head -3 "$MH_WORK/bank-changes-imports.txt")"
  local report want records=$(( MH_BANK_OTHERS + 1 ))
  report=$(mh_in 1 "$build/multihost_accounts" "$bbs/DOOR/VORTAN.DAT" | sort)
  want=$({ echo "file $(( 51 * records )) bytes $records records whole"
           echo "account $MH_NAME $sum valid"
           mh_other_accounts "$last" | tail -n +2 | sed 's/^\(.*\),\(.*\),$/account \1 \2 valid/'; } | sort)
  [ "$report" = "$want" ] ||
    mh_fail "bank changes: VORTAN.DAT differs from what the accepted moves ($sum) and the last import ($last) give: $(diff <(echo "$want") <(echo "$report") | head -5 | tr '\n' '|')"
  local logged
  logged=$(mh_in 1 cat "$bbs/DOOR/VORTAN.LOG" | tr -d '\r' | awk '
    $2 == "Deposited" && $4 == "minutes" { s += $3; c++ }
    $2 == "Withdrew" && $4 == "minutes" { s -= $3; c++ }
    END { print s + 0, c + 0 }')
  [ "$logged" = "$sum $moves" ] ||
    mh_fail "bank changes: the log's moves give '$logged' (minutes, moves); accepted: $sum $moves"
  mh_say "bank changes: $moves moves by doors on hosts 2-5 while host 1 made $imports changes of the bank as new files renamed onto VORTAN.DAT ($(awk '$2 == 3' "$MH_WORK/bank-changes-imports.txt" | wc -l) busy): every move in the balance ($sum), line 16 and the log, the last change of $MH_BANK_OTHERS accounts whole"
}
