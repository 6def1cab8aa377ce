# Where the time of one move goes, from `strace -f -ttt -T -y` of a door:
# the last move of the trace, from the read of the caller's Enter to the
# write that ends the next menu's prompt ("Enter Option: "), call by call. Each call's time over the
# round trip `rtt_us` gives its round trips.
#
#   awk -v rtt_us=10500 -v root=/mnt/BOARD -f trace_move.awk TRACE
#
# Prints "call" lines (group, system call, file as under the board, count,
# milliseconds, round trips), then "group" lines (group, milliseconds,
# round trips, share of the window) and one "window" line (milliseconds of
# the whole move, of its system calls, round trips of the calls). The
# groups:
#   door file   the node's door file (its claim, reads, rewrite) and the
#               temporary directory of the rewrite
#   scan        the newest-door-file scan: the listing of the node's
#               directory and the look at each candidate it shows (the
#               door files' looks before the door file is opened)
#   VORTAN.DAT  the account file, and the door directory's listing
#   VORTAN.LOG  the log
#   move record the node's record of a move in flight (VORTAN.nnn)
#   other       everything else (the line, the clock, memory)

function shown(path) {
  sub(/\(deleted\)$/, "", path)
  if (root != "" && index(path, root "/") == 1) path = substr(path, length(root) + 2)
  return path
}

# The file a call acts on: its descriptor's path (strace -y), joined with
# the name that a call of the *at family gives relative to it, or the
# absolute name it gives.
function target(call, args,    dir, name, rest) {
  if (match(args, /^[0-9]+<[^>]*>/)) {
    dir = substr(args, 1, RLENGTH)
    sub(/^[0-9]+</, "", dir); sub(/>$/, "", dir)
    if (dir ~ /^socket:/) return "(line)"
    rest = substr(args, RLENGTH + 1)
    if (call ~ /at$/ && match(rest, /^, "[^"]*"/)) {
      name = substr(rest, 4, RLENGTH - 4)
      if (name == "") return shown(dir)
      if (name ~ /^\//) return shown(name)
      return shown(dir "/" name)
    }
    return shown(dir)
  }
  if (match(args, /"[^"]*"/)) return shown(substr(args, RSTART + 1, RLENGTH - 2))
  return ""
}

function group(call, path, args) {
  if (path ~ /VORTAN\.LOG/) return "VORTAN.LOG"
  if (path ~ /VORTAN\.[0-9][0-9][0-9]$/) return "move record"
  if (path ~ /VORTAN\.DAT/ || path ~ /(^|\/)DOOR$/) return "VORTAN.DAT"
  if (path ~ /NODE[0-9]+\/SF[A-Z]+\.DAT$/ && call ~ /^open/) opened = 1
  if (path ~ /NODE[0-9]+\/SF[A-Z]+\.DAT$/ && call ~ /stat/ && !opened) return "scan"
  if (path ~ /NODE[0-9]+$/ && call ~ /^(openat|getdents64|lseek|close)$/ && args !~ /O_PATH/ &&
      !opened) return "scan"
  if (path ~ /NODE[0-9]+/) return "door file"
  return "other"
}

{
  line = $0
  if (line ~ /unfinished \.\.\.>|resumed>/) next
  # PID TIME call(args) = result <seconds>
  if (!match(line, /^[0-9]+ +[0-9.]+ [a-z_0-9]+\(/)) next
  head = substr(line, 1, RLENGTH - 1)
  split(head, f, / +/)
  stamp = f[2]; call = f[3]
  args = substr(line, RLENGTH + 1)
  seconds = 0
  if (match(line, /<[0-9.]+>$/)) seconds = substr(line, RSTART + 1, RLENGTH - 2)
  if (call == "recvfrom" && args ~ /^3<socket:[^>]*>, "\\r", 1,/) {
    # The Enter: a window starts; an earlier one is dropped.
    inside = 1; start = stamp; n = 0; opened = 0
    delete c; delete ms; delete order; delete gms
    next
  }
  if (!inside) next
  if (call == "sendto" && args ~ /: ", [0-9]+,/) {
    # The end of the next prompt, the menu's (the menu may come in pieces).
    inside = 0; done = 1
    window_ms = (stamp - start) * 1000
    for (k in ms) kept_ms[k] = ms[k]
    for (k in c) kept_c[k] = c[k]
    kept_n = n
    for (i = 1; i <= n; i++) kept_order[i] = order[i]
    for (k in gms) kept_gms[k] = gms[k]
    next
  }
  path = target(call, args)
  g = group(call, path, args)
  key = g "\t" call "\t" path
  if (!(key in c)) order[++n] = key
  c[key]++
  ms[key] += seconds * 1000
  gms[g] += seconds * 1000
}

END {
  if (!done) { print "no whole move in the trace"; exit 1 }
  total = 0
  for (i = 1; i <= kept_n; i++) {
    k = kept_order[i]
    printf "call\t%s\t%d\t%.1f\t%.1f\n", k, kept_c[k], kept_ms[k], kept_ms[k] * 1000 / rtt_us
    total += kept_ms[k]
  }
  split("door file,scan,VORTAN.DAT,VORTAN.LOG,move record,other", names, ",")
  for (i = 1; i <= 6; i++) {
    g = names[i]
    printf "group\t%s\t%.1f\t%.1f\t%.0f %%\n", g, kept_gms[g], kept_gms[g] * 1000 / rtt_us,
      (total > 0 ? 100 * kept_gms[g] / total : 0)
  }
  printf "window\t%.1f\t%.1f\t%.1f\n", window_ms, total, total * 1000 / rtt_us
}
