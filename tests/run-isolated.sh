#!/usr/bin/env bash
# Runs one test executable in a throw-away HOME, XDG folders and TMPDIR, removed afterwards, with nothing
# of the user's desktop in its environment, so that the suite gives one answer on any machine.
set -u
# ctest ends a test at its time-out (300 s, tests/CMakeLists.txt) without a chance to clean up: the program
# is ended here before that, and what it leaves is swept as after any run.
time_limit=${TOLVIN_TEST_TIME_LIMIT:-280}
machine_folders=${TOLVIN_TEST_PROGRAM_FOLDERS:-/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin}
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/tolvin-test.XXXXXX") || exit 1
# A socket's path holds 108 bytes: sockets go under a short runtime folder of the test's own, whatever
# TMPDIR is.
runtime=$(mktemp -d /tmp/tolvin-run.XXXXXX) || exit 1
trap 'rm -rf "$sandbox" "$runtime"' EXIT
mkdir -p "$sandbox"/{home,config,data,cache,state,tmp,data-dirs,config-dirs,refusing}

# The desktop, its themes, its scaling, its locale, its shells' start-up files and the user's choice of
# programs are all left behind.
for variable in $(compgen -e); do
    case $variable in
    QT_* | QML_* | XDG_* | GTK_* | GDK_* | GIO_* | KDE_* | GNOME_* | DBUS_* | WAYLAND_* | LC_* | TOLVIN_*)
        unset "$variable"
        ;;
    esac
done
unset DISPLAY XAUTHORITY XMODIFIERS DESKTOP_SESSION SESSION_MANAGER LANGUAGE TZ ZDOTDIR BASH_ENV ENV CDPATH \
    TERMINAL BROWSER EDITOR VISUAL

export HOME="$sandbox/home"
export XDG_CONFIG_HOME="$sandbox/config"
export XDG_DATA_HOME="$sandbox/data"
export XDG_CACHE_HOME="$sandbox/cache"
export XDG_STATE_HOME="$sandbox/state"
export XDG_RUNTIME_DIR="$runtime"
# No application the machine has installed is found (editors, file managers): tests write the entries
# they need.
export XDG_DATA_DIRS="$sandbox/data-dirs"
export XDG_CONFIG_DIRS="$sandbox/config-dirs"
export TMPDIR="$sandbox/tmp"
export LANG=C.UTF-8
export TZ=UTC
export SHELL=/bin/zsh
# An address no bus listens on: nothing reaches the user's session bus, and nothing starts one.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/no-session-bus"
export QT_QPA_PLATFORM=offscreen
# The machine's choice of sans-serif and monospace faces is left behind too: the desktop font of every test
# is DejaVu, whatever else is installed. Tests that draw in other faces name them.
cat >"$sandbox/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <alias binding="strong"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="strong"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
</fontconfig>
EOF
export FONTCONFIG_FILE="$sandbox/fonts.conf"
export TOLVIN_TEST_SANDBOX="$sandbox"

# Programs of the user's desktop are refused: a test that starts one fails, whatever else it checks.
# Tests that need a terminal, xdg-open or an editor put a stand-in of their own first on PATH.
refused="$sandbox/refused"
cat >"$sandbox/refusing/refuse" <<EOF
#!/bin/sh
printf '%s %s\n' "\$(basename "\$0")" "\$*" >>'$refused'
echo "Refused to start \$(basename "\$0"): tests never start programs of the user's desktop" >&2
exit 97
EOF
chmod 755 "$sandbox/refusing/refuse"
for program in x-terminal-emulator gnome-terminal konsole xfce4-terminal kitty alacritty foot wezterm xterm \
    xdg-open gio kde-open gnome-open exo-open x-www-browser sensible-browser firefox chromium \
    nautilus dolphin thunar nemo pcmanfm code codium cursor zed windsurf; do
    ln -s refuse "$sandbox/refusing/$program"
done
export TERMINAL="$sandbox/refusing/x-terminal-emulator"

# The machine's programs are reached through links in a folder of the sandbox, the only folder on PATH
# after the refusing stand-ins, which leaves out the tunnel clients: one a test does not put in place itself
# is never found, and never opens a public tunnel. TOLVIN_TEST_PROGRAM_FOLDERS names the machine's folders.
programs="$sandbox/programs"
mkdir "$programs"
IFS=: read -r -a folders <<<"$machine_folders"
for folder in "${folders[@]}"; do
    # The first folder that holds a name gives its link, as on PATH.
    [ -d "$folder" ] && find "$folder" -maxdepth 1 \( -type f -o -type l \) -perm /111 -exec ln -s -t "$programs" {} + 2>/dev/null
done
for program in cloudflared tmole "$sandbox"/refusing/*; do
    rm -f "$programs/$(basename "$program")"
done
export PATH="$sandbox/refusing:$programs"

# Whatever the test leaves running ends with it, and fails it: everything started here has the sandbox in
# its environment. Each pass reads /proc anew and stops what it finds before killing it, so that a leftover
# that keeps starting processes is ended with all it started.
sweep() {
    unset TOLVIN_TEST_SANDBOX
    local deadline=$((SECONDS + 5)) pids pid reported=" "
    while :; do
        pids=()
        for environ in $(grep -lzxF "TOLVIN_TEST_SANDBOX=$sandbox" /proc/[0-9]*/environ 2>/dev/null); do
            pid=${environ#/proc/}
            pid=${pid%/environ}
            [ "$pid" != $$ ] && pids+=("$pid")
        done
        [ ${#pids[@]} -eq 0 ] && return 0
        if [ $SECONDS -ge $deadline ]; then
            echo "FAIL: processes the test left running outlived SIGKILL: ${pids[*]}" >&2
            status=1
            return 1
        fi
        kill -STOP "${pids[@]}" 2>/dev/null
        for pid in "${pids[@]}"; do
            case $reported in *" $pid "*) continue ;; esac
            reported+="$pid "
            echo "FAIL: the test left process $pid running: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
            status=1
        done
        kill -KILL "${pids[@]}" 2>/dev/null
    done
}

# The test runs in the background of this shell, which waits for it: a signal that ends this runner
# (Ctrl-C, which reaches the test too, or a TERM) is passed on to the test, and the sweep still runs.
interrupted=0
trap 'interrupted=130; kill -INT "$test" 2>/dev/null' INT
trap 'interrupted=143; kill -TERM "$test" 2>/dev/null' TERM
started=$SECONDS
timeout --foreground --kill-after=10 "$time_limit" "$@" &
test=$!
while :; do
    wait "$test"
    status=$?
    # A trapped signal ends the wait early: wait again while the test still runs.
    if [ $status -gt 128 ] && kill -0 "$test" 2>/dev/null; then
        continue
    fi
    break
done
if [ $status -eq 124 ] || { [ $status -eq 137 ] && [ $((SECONDS - started)) -ge "$time_limit" ]; }; then
    echo "FAIL: the test ran past its time limit of $time_limit s and was ended" >&2
    status=1
fi
sweep
if [ -s "$refused" ]; then
    echo "FAIL: the test started programs of the user's desktop:" >&2
    cat "$refused" >&2
    status=1
fi
if [ $interrupted -ne 0 ]; then
    echo "The run was interrupted" >&2
    status=$interrupted
fi
exit $status
