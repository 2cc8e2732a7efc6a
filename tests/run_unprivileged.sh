#!/bin/sh
# Runs a test program as the unprivileged user nobody when the suite runs as
# the superuser, whom file permissions do not bind, so that tests of
# unreadable and read-only files are checked on every run. For any other user
# the program runs as it is.
#
#   run_unprivileged.sh [--data DIR] PROGRAM [ARGS...]
#
# As the superuser, the program and the fixture folder DIR are first copied
# into a private folder that nobody owns (so both are readable whatever the
# permissions of the build and source trees); the program then finds the
# copy of DIR through TALVO_TEST_DATA_DIR and uses a temporary folder of its
# own inside the copy.
set -eu

data=""
if [ "${1:-}" = "--data" ]; then
  data=$2
  shift 2
fi
if [ "$#" -eq 0 ]; then
  echo "usage: run_unprivileged.sh [--data DIR] PROGRAM [ARGS...]" >&2
  exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
if ! command -v setpriv >/dev/null 2>&1; then
  echo "run_unprivileged.sh: setpriv (util-linux) is needed to drop privileges" >&2
  exit 1
fi

program=$1
shift
# Under /tmp, which every user can reach, whatever TMPDIR says.
stage=$(mktemp -d /tmp/talvo_unprivileged.XXXXXX)
trap 'rm -rf "$stage"' EXIT
cp "$program" "$stage/program"
mkdir "$stage/tmp"
if [ -n "$data" ]; then
  cp -R "$data" "$stage/data"
fi
chown -R nobody:nogroup "$stage"
chmod -R u+rwX,go+rX "$stage"

if [ -n "$data" ]; then
  export TALVO_TEST_DATA_DIR="$stage/data"
fi
status=0
TMPDIR="$stage/tmp" setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$stage/program" "$@" || status=$?
exit "$status"
