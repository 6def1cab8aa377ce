# Doors of the multi-host run, sourced by multihost.sh: callers started on a
# host, the held step of a move, and the board read back against the moves
# the callers were told were accepted.
#
# Each caller (multihost_caller) writes its outcomes to a file:
# "move +N accepted MICROSECONDS", "move +N busy", ..., and "exit N".

MH_BBS="$MH_MOUNT/BBS"
MH_NAME="SHARED CALLER"
MH_EXPECTED=0        # the balance the accepted moves give
MH_EXPECTED_MOVES=0  # how many moves were accepted
MH_CALLER_PID=0

# Starts a caller on host n, node `node`, making `moves` ("+3,-2"), its
# outcomes into file `out`; further arguments go to the caller.
mh_start_caller() {
  local n=$1 node=$2 moves=$3 out=$4; shift 4
  mh_in "$n" "$build/multihost_caller" "$MH_BBS" "$node" "$MH_NAME" "$moves" \
    --console "$(mh_dir "$n")/console-$node.txt" "$@" >"$out" 2>&1 &
  MH_CALLER_PID=$!
}

# `count` moves of 1 to 9 minutes; a withdrawal only of what this door has
# put in before, so that the account never runs short whatever the others do.
mh_moves() {
  local count=$1 net=0 i amount list=()
  for (( i = 0; i < count; i++ )); do
    amount=$(( RANDOM % 9 + 1 ))
    if (( RANDOM % 3 == 0 && amount <= net )); then
      list+=("-$amount"); net=$(( net - amount ))
    else
      list+=("+$amount"); net=$(( net + amount ))
    fi
  done
  (IFS=,; echo "${list[*]}")
}

mh_accepted_sum() { awk '$1 == "move" && $3 == "accepted" { s += $2 } END { print s + 0 }' "$1"; }
mh_accepted_count() { awk '$1 == "move" && $3 == "accepted" { c++ } END { print c + 0 }' "$1"; }
mh_exit_of() { awk '$1 == "exit" { print $2 }' "$1"; }

MH_READER=1  # the host the board is read back on

# Line 16 of a node's door file, as the board reads it back.
mh_line16() { mh_in "$MH_READER" sed -n 16p "$MH_BBS/NODE$1/SFDOORS.DAT" | tr -d '\r'; }

# Checks one ended caller: its exit code, and its node's line 16 against the
# moves it was told were accepted; adds those to the expected balance.
mh_check_door() {
  local out=$1 node=$2 want_exit=$3 sum count line16
  [ "$(mh_exit_of "$out")" = "$want_exit" ] ||
    mh_fail "the door of node $node ended with '$(mh_exit_of "$out")', not $want_exit: $(cat "$out")"
  sum=$(mh_accepted_sum "$out")
  count=$(mh_accepted_count "$out")
  line16=$(mh_line16 "$node")
  [ "$line16" = "$(( -60 * sum ))" ] ||
    mh_fail "line 16 of node $node is '$line16'; its accepted moves give $(( -60 * sum ))"
  MH_EXPECTED=$(( MH_EXPECTED + sum ))
  MH_EXPECTED_MOVES=$(( MH_EXPECTED_MOVES + count ))
}

# Checks VORTAN.DAT and the log against every move accepted so far: one
# whole, valid record holding the balance, and a log line for each accepted
# move and for no other.
mh_check_board() {
  local report logged
  report=$(mh_in "$MH_READER" "$build/multihost_accounts" "$MH_BBS/DOOR/VORTAN.DAT")
  [ "$report" = "file 51 bytes 1 records whole
account $MH_NAME $MH_EXPECTED valid" ] ||
    mh_fail "VORTAN.DAT is not one whole record of $MH_EXPECTED minutes: $report"
  logged=$(mh_in "$MH_READER" cat "$MH_BBS/DOOR/VORTAN.LOG" | tr -d '\r' | awk '
    $2 == "Deposited" && $4 == "minutes" { s += $3; c++ }
    $2 == "Withdrew" && $4 == "minutes" { s -= $3; c++ }
    END { print s + 0, c + 0 }')
  [ "$logged" = "$MH_EXPECTED $MH_EXPECTED_MOVES" ] ||
    mh_fail "the log's moves give '$logged' (minutes, moves); accepted: $MH_EXPECTED $MH_EXPECTED_MOVES"
}

# The held step: the door's first write to VORTAN.DAT waits at a named pipe
# (VORTAN_TEST_HOLD_WRITE) until it is let go. A holder process of this
# script opens the pipe, which tells that the door has come there holding
# the account file, and keeps it open until mh_release.
mh_hold_setting() { echo "VORTAN_TEST_HOLD_WRITE=VORTAN.DAT,$1"; }

mh_hold() {
  local pipe=$1
  mkfifo "$pipe" "$pipe.go"
  ( exec 3>"$pipe"; : >"$pipe.held"; read -r _ <"$pipe.go" ) &
}

mh_wait_held() { mh_wait_for "${2:-600}" test -e "$1.held"; }

mh_release() { timeout 10 bash -c 'echo go >"$1"' _ "$1.go"; }

# True once the caller of file `out` has reported a move or its end.
mh_reported() { grep -q '^move \|^exit ' "$1"; }
