#!/usr/bin/env bash
# Sets up a fresh machine for building and running (not the tests), builds Tolvin (the application and its
# launcher) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVIN_TESTS=OFF
exec "$root/build/src/tolvin"
