#!/usr/bin/env bash
# Every manual page is clean for both of Debian's formatters: mandoc's lint
# (down to style) and groff with every warning on find nothing, and each
# page renders through man and names the package's version in its title.
#   manpages_lint_test.sh MAN_DIR VERSION
set -uo pipefail
. "$(dirname "$0")/package_files.sh"
NeedTool mandoc
NeedTool groff
NeedTool man

dir=$1 version=$2
for page in vortan.1 vortan-admin.8 vortan-board.1; do
  [ -f "$dir/$page" ] || Fail "man/$page is missing"
done
pages=("$dir"/*.[1-8])
for page in "${pages[@]}"; do
  lint=$(mandoc -T lint -W style "$page" 2>&1)
  [ -z "$lint" ] || Fail "mandoc -T lint $page:"$'\n'"$lint"
  warnings=$(groff -ww -z -man "$page" 2>&1)
  [ -z "$warnings" ] || Fail "groff -ww $page:"$'\n'"$warnings"
  grep '^\.TH ' "$page" | grep -q -F " \"VORTAN $version\" " ||
    Fail "$page: its .TH line does not name \"VORTAN $version\" (packaging/changelog)"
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
