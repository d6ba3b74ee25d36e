#!/usr/bin/env bash
# Runs a command with TMPDIR a folder of 90 characters under /tmp, as under a home folder, removed
# afterwards.
set -u
base=$(mktemp -d /tmp/tolvin-long.XXXXXX) || exit 1
trap 'rm -rf "$base"' EXIT
padding=$((90 - ${#base} - 1))
long="$base/$(head -c "$padding" /dev/zero | tr '\0' x)"
mkdir "$long" || exit 1
TMPDIR="$long" "$@"
