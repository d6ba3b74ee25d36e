#!/usr/bin/env bash
# Sets up a fresh machine, builds Tolvin and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -x "$root/build/src/tolvin" ]; then
    exec "$root/build/src/tolvin"
fi
echo "Tolvin's core is built, but the application has no window yet: the tray application is still to come."
