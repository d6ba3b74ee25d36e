#!/usr/bin/env bash
# Runs one test executable in a throw-away HOME, XDG folders and TMPDIR, removed afterwards.
set -u
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/tolvin-test.XXXXXX") || exit 1
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox"/{home,config,data,cache,state,runtime,tmp}
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CACHE_HOME="$sandbox/cache"
export XDG_STATE_HOME="$sandbox/state"
export XDG_RUNTIME_DIR="$sandbox/runtime"
export TMPDIR="$sandbox/tmp"
export QT_QPA_PLATFORM=offscreen
export TOLVIN_TEST_SANDBOX="$sandbox"
unset ZDOTDIR
"$@"
