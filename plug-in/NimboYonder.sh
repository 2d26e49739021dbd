#!/bin/sh
# Starts the portable client installed beside this script on a removable
# disk. The client keeps its mail, configuration and log inside the
# "NimboYonder" folder, so everything stays on the disk.
#
#   sh /media/<user>/<disk>/NimboYonder.sh
#
# Running it through "sh" works also where the disk is mounted "noexec";
# the client itself cannot start from such a mount, and the script then
# says how to mount the disk so that it can.

here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd -P) || exit 1
client="$here/NimboYonder"
program="$client/OrvanaUDisk"

if [ ! -d "$client" ]; then
    echo "No portable client in $here (the folder NimboYonder is missing)." >&2
    exit 1
fi
if [ ! -f "$program" ]; then
    echo "The portable client in $client is incomplete: $program is missing." >&2
    exit 1
fi

# Is the disk mounted without the right to run programs?
options=$(awk -v dir="$here" '
    function unescape(s) { gsub(/\\040/, " ", s); gsub(/\\011/, "\t", s); gsub(/\\134/, "\\", s); return s }
    { mp = unescape($5); if (index(dir "/", mp "/") == 1 && length(mp) >= best) { best = length(mp); opts = $6 } }
    END { print opts }' /proc/self/mountinfo 2>/dev/null)
case ",$options," in
*,noexec,*)
    echo "The disk is mounted with \"noexec\": programs on it cannot run." >&2
    echo "Mount it again with execution allowed, for example:" >&2
    echo "    sudo mount -o remount,exec \"$here\"" >&2
    echo "then start this script again." >&2
    exit 126
    ;;
esac

cd "$client" || exit 1
# Chromium (the mail views' Qt WebEngine) will not run its sandbox as root.
if [ "$(id -u)" -eq 0 ]; then
    QTWEBENGINE_DISABLE_SANDBOX=1
    export QTWEBENGINE_DISABLE_SANDBOX
fi
[ -x "$program" ] || chmod u+x "$program" 2>/dev/null
exec "$program" "$@"
