#!/usr/bin/env bash
# The Debian package of this build: its control fields, every file in its
# place owned by root with Debian's modes, lintian finding no error and no
# warning, and an install and a purge in a throwaway root that leave
# nothing behind.
#   deb_test.sh SOURCE_DIR BUILD_DIR WITH_ADMIN VERSION
set -uo pipefail
. "$(dirname "$0")/package_files.sh"
NeedTool cpack
NeedTool dpkg-deb
NeedTool dpkg
NeedTool lintian
NeedTool man

source=$1 build=$2 withAdmin=$3 version=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
arch=$(dpkg --print-architecture)

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.out" 2>&1 ||
  Fail "cpack failed:"$'\n'"$(cat "$work/cpack.out")"
deb=$work/out/vortan_${version}_${arch}.deb
[ -f "$deb" ] || Fail "no $deb:"$'\n'"$(cat "$work/cpack.out")"

Field() { dpkg-deb -f "$deb" "$1"; }
[ "$(Field Package)" = vortan ] || Fail "Package is $(Field Package)"
[ "$(Field Version)" = "$version" ] || Fail "Version is $(Field Version), not $version"
[ "$(Field Architecture)" = "$arch" ] || Fail "Architecture is $(Field Architecture)"
[ "$(Field Maintainer)" = "VORTAN developers <maintainers@vortan.invalid>" ] ||
  Fail "Maintainer is $(Field Maintainer)"
grep -q "libc6 (>=" <<<"$(Field Depends)" || Fail "Depends lacks libc6: $(Field Depends)"

# The files, under /usr, as the package lists them.
listing=$(dpkg-deb -c "$deb") || Fail "dpkg-deb -c failed"
expected=$(ExpectedFiles "$source" "$withAdmin" | sed 's|^|usr/|')
packed=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | LC_ALL=C sort)
if [ "$expected" != "$packed" ]; then
  Fail "packed files differ from the expected ones (< expected, > packed):"$'\n'"$(
    diff <(echo "$expected") <(echo "$packed"))"
fi
while read -r mode owner _ _ _ path; do
  [ "$owner" = root/root ] || Fail "$path is owned by $owner"
  case "$mode:$path" in
    d*) want=drwxr-xr-x ;;
    *:./usr/bin/*) want=-rwxr-xr-x ;;
    *) want=-rw-r--r-- ;;
  esac
  [ "$mode" = "$want" ] || Fail "$path has mode $mode, not $want"
done <<<"$listing"

lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1 ||
  Fail "lintian:"$'\n'"$(cat "$work/lintian.out")"

# Install into a throwaway root whose package database knows only the
# libraries the package depends on, as this machine has them.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
depends=$(Field Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/ //g')
for dep in $depends; do
  dpkg-query -s "$dep" >>"$root/var/lib/dpkg/status" 2>/dev/null ||
    Fail "this machine lacks $dep, which the package depends on"
  echo >>"$root/var/lib/dpkg/status"
  touch "$root/var/lib/dpkg/info/$(dpkg-query -W -f='${binary:Package}' "$dep").list"
done
Dpkg() { dpkg --root="$root" --log=/dev/null --force-not-root "$@"; }
Dpkg -i "$deb" >"$work/dpkg.out" 2>&1 || Fail "dpkg -i failed:"$'\n'"$(cat "$work/dpkg.out")"
Status() { dpkg-query --root="$root" -W -f='${Status}' vortan 2>/dev/null; }
[ "$(Status)" = "install ok installed" ] || Fail "vortan is not installed in the throwaway root: $(Status)"
installed=$(cd "$root/usr" && find . -type f | sed 's|^\./|usr/|' | LC_ALL=C sort)
[ "$installed" = "$expected" ] || Fail "dpkg installed other files than the package lists"
"$root/usr/bin/vortan-board" --help >/dev/null || Fail "the installed vortan-board does not run"
[ "$("$root/usr/bin/vortan" --version </dev/null)" = "VORTAN Time Bank Door - Version $version" ] ||
  Fail "the installed vortan --version does not give the door's version line"
"$root/usr/bin/vortan" --help </dev/null | grep -q "README.LOG" ||
  Fail "the installed vortan --help does not name README.LOG"
CheckPagesRender "$root/usr"

Dpkg --purge vortan >"$work/dpkg.out" 2>&1 || Fail "dpkg --purge failed:"$'\n'"$(cat "$work/dpkg.out")"
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
  -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
[ -z "$left" ] || Fail "the purge left files behind:"$'\n'"$left"
case "$(Status)" in
  "" | *not-installed) ;;
  *) Fail "vortan is still there after the purge: $(Status)" ;;
esac
echo "deb: $(basename "$deb"), $(wc -l <<<"$packed") files, lintian clean, installs and purges cleanly"
