#!/usr/bin/env bash
# Every manual page is clean for both of Debian's formatters: mandoc's lint
# (down to style) and groff with every warning on find nothing, and each
# page renders through man.
#   manpages_lint_test.sh MAN_DIR
set -uo pipefail
. "$(dirname "$0")/package_files.sh"
NeedTool mandoc
NeedTool groff
NeedTool man

dir=$1
pages=("$dir"/*.[1-8])
[ ${#pages[@]} -eq 3 ] || Fail "expected 3 manual pages in man/, found ${#pages[@]}"
for page in "${pages[@]}"; do
  lint=$(mandoc -T lint -W style "$page" 2>&1)
  [ -z "$lint" ] || Fail "mandoc -T lint $page:"$'\n'"$lint"
  warnings=$(groff -ww -z -man "$page" 2>&1)
  [ -z "$warnings" ] || Fail "groff -ww $page:"$'\n'"$warnings"
done

# Rendered from a compressed copy, as they are installed.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
for page in "${pages[@]}"; do
  name=${page##*/}
  mkdir -p "$tree/share/man/man${name##*.}"
  gzip -9n -c "$page" >"$tree/share/man/man${name##*.}/$name.gz"
done
CheckPagesRender "$tree"
echo "manual pages: ${#pages[@]} clean"
