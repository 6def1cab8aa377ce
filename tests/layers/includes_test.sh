#!/usr/bin/env bash
# The layers of src/ as their includes keep them: outside src/platform/ no
# file (its tests included) includes a header of the operating system, and
# no folder includes one of a layer above its own. Prints every include
# that breaks a rule, with its file and line.
#   includes_test.sh SRC_DIR
set -uo pipefail

src=${1:?usage: includes_test.sh SRC_DIR}
# Lowest first: each folder may include itself and those before it.
layers=(platform util fileio cmdlog recbuf serial host caller accounts door admin)
# The host's own headers, which only the platform's code includes.
system='^(sys/.*|arpa/.*|netinet/.*|unistd\.h|fcntl\.h|signal\.h|grp\.h|pwd\.h|dirent\.h|termios\.h|poll\.h|netdb\.h|pthread\.h|pty\.h|spawn\.h|syslog\.h)$'
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]*)[>"]'

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

faults=0 files=0
Fault() {
  echo "$1"
  faults=$((faults + 1))
}

for folder in "${layers[@]:1}"; do
  [ -d "$src/$folder" ] || { Fault "src/$folder: no such folder"; continue; }
  files=$((files + $(find "$src/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) | wc -l)))
  while IFS= read -r hit; do
    file=${hit%%:*} rest=${hit#*:}
    line=${rest%%:*} text=${rest#*:}
    [[ $text =~ $include ]] || continue
    kind=${BASH_REMATCH[1]} header=${BASH_REMATCH[2]}
    where="src/${file#"$src"/}:$line"
    if [ "$kind" = "<" ]; then
      [[ $header =~ $system ]] &&
        Fault "$where: includes <$header>, a header of the operating system (only src/platform/ may)"
    else
      layer=${header%%/*}
      if [ "$layer" != "$header" ] && [ -n "${rank[$layer]+x}" ] &&
        [ "${rank[$layer]}" -gt "${rank[$folder]}" ]; then
        Fault "$where: includes \"$header\", of $layer, a layer above $folder"
      fi
    fi
  done < <(grep -rnE --include='*.h' --include='*.cpp' "$include" "$src/$folder" | LC_ALL=C sort)
done

[ "$files" -gt 0 ] || Fault "no sources found under $src"
if [ "$faults" -gt 0 ]; then
  echo "$faults includes break the layers of src/ (CONTRIBUTING.md, \"The layers\")"
  exit 1
fi
echo "layers: $files files outside src/platform/ include no host header and no higher layer"
