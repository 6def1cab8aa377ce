#!/usr/bin/env bash
# `make install` with PREFIX and DESTDIR puts every program, manual page
# and doc in its GNU place under DESTDIR/PREFIX and nothing anywhere else;
# the installed board finds the installed door beside it and runs a call.
#   make_install_test.sh SOURCE_DIR BUILD_DIR WITH_ADMIN
set -uo pipefail
. "$(dirname "$0")/package_files.sh"
NeedTool make
NeedTool man

source=$1 build=$2 withAdmin=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix=/opt/vortan-test

make -s -C "$source" --no-print-directory install-files \
  BUILD="$build" PREFIX="$prefix" DESTDIR="$root/dest" >"$root/install.out" 2>&1 ||
  Fail "make install-files failed:"$'\n'"$(cat "$root/install.out")"

# Nothing lands outside DESTDIR/PREFIX.
outside=$(cd "$root/dest" && find . -mindepth 1 -maxdepth 2 | grep -v -x -e ./opt -e ./opt/vortan-test)
[ -z "$outside" ] || Fail "installed outside the prefix:"$'\n'"$outside"

expected=$(ExpectedFiles "$source" "$withAdmin")
installed=$(FilesUnder "$root/dest$prefix")
if [ "$expected" != "$installed" ]; then
  Fail "installed files differ from the expected ones (< expected, > installed):"$'\n'"$(
    diff <(echo "$expected") <(echo "$installed"))"
fi

for program in "$root/dest$prefix"/bin/*; do
  [ -x "$program" ] || Fail "$program is not executable"
done
for file in "$root/dest$prefix"/share/man/*/* "$root/dest$prefix"/share/doc/vortan/*; do
  [ "$(stat -c %a "$file")" = 644 ] || Fail "$file has mode $(stat -c %a "$file"), not 644"
done
for doc in README.md README.LOG; do
  cmp -s "$source/$doc" "$root/dest$prefix/share/doc/vortan/$doc" ||
    Fail "the installed $doc is not the source's"
done
CheckPagesRender "$root/dest$prefix"

# The installed board starts the installed door: a caller on a socket who
# hangs up at once still begins the door, which logs it and ends.
board=$root/dest$prefix/bin/vortan-board
"$board" init "$root/bbs" >/dev/null || Fail "the installed vortan-board cannot init a board"
"$board" call "$root/bbs" --line socket --name "Install Check" --level 10 \
  </dev/null >"$root/call.out" 2>&1
status=$?
[ $status -eq 0 ] || Fail "the installed board's call ended with $status:"$'\n'"$(cat "$root/call.out")"
grep -q "Install Check began VORTAN" "$root/bbs/DOOR/VORTAN.LOG" ||
  Fail "the installed door did not run: $(cat "$root/call.out")"
echo "make install: $(wc -l <<<"$installed") files in place"
