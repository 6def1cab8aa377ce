# Sourced by the package tests. The files an install holds, relative to
# its prefix, one a line in sorted order; the docs are README.md,
# README.LOG, the licence, the change log and every page of docs/.
#   ExpectedFiles SOURCE_DIR WITH_ADMIN
ExpectedFiles() {
  local source=$1 withAdmin=$2 doc
  {
    echo bin/vortan
    echo bin/vortan-board
    echo share/man/man1/vortan.1.gz
    echo share/man/man1/vortan-board.1.gz
    if [ "$withAdmin" = 1 ]; then
      echo bin/vortan-admin
      echo share/man/man8/vortan-admin.8.gz
    fi
    for doc in README.md README.LOG LICENSE copyright changelog.gz; do
      echo "share/doc/vortan/$doc"
    done
    for doc in "$source"/docs/*.md; do
      echo "share/doc/vortan/${doc##*/}"
    done
  } | LC_ALL=C sort
}

# The files under DIR, relative to it, sorted the same way.
#   FilesUnder DIR
FilesUnder() {
  (cd "$1" && find . -type f -o -type l) | sed 's|^\./||' | LC_ALL=C sort
}

# The manual pages of an installed tree render: each names itself in its
# NAME section, and man says nothing on its error output.
#   CheckPagesRender PREFIX_DIR
CheckPagesRender() {
  local page rendered errors
  for page in "$1"/share/man/man*/*.gz; do
    errors=$(mktemp)
    rendered=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>"$errors") || Fail "man -l $page failed: $(cat "$errors")"
    [ -s "$errors" ] && Fail "man -l $page: $(cat "$errors")"
    rm -f "$errors"
    local name=${page##*/}
    name=${name%.*.gz}
    grep -q "^NAME" <<<"$rendered" || Fail "$page renders without a NAME section"
    grep -q "^ *$name - " <<<"$rendered" || Fail "$page does not name $name"
  done
}

Fail() {
  echo "FAIL: $*" >&2
  exit 1
}

NeedTool() {
  command -v "$1" >/dev/null || Fail "$1 is not installed (scripts/setup installs it)"
}
