#!/usr/bin/env bash
# Loopback mail servers for trying the client without a mail account of one's own.
#   scripts/demo-servers.sh start   builds its seeding program if missing, starts Dovecot (IMAP, POP3) and
#                                   an SMTP sink on 127.0.0.1, fills one account's inbox with
#                                   2,000 mails, names the demo domain the service's own in
#                                   the program folder's config/serverconfig.ini, makes a
#                                   stand-in USB disk and prints what to type into the account
#                                   dialog and how to try the USB-disk export and edition
#   scripts/demo-servers.sh stop    stops them; no process is left behind
# The servers are those of the tests (tests/servers), in a folder of their own:
# build/<type>/demo-servers. Every start begins with an empty mailbox.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
export ORVANA_BUILD_DIR="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"
# The same build as scripts/start.sh's, the USB-disk edition included.
export ORVANA_CMAKE_ARGS="-DORVANA_UDISK_EDITION=ON ${ORVANA_CMAKE_ARGS:-}"
folder="$ORVANA_BUILD_DIR/demo-servers"
servers=(/usr/bin/python3 "$root/tests/servers/servers.py")

# Names `domain` the service's own domain ("servicedomain" of [General]) in
# the program folder's config/serverconfig.ini, keeping every other line;
# the file is replaced whole.
set_service_domain() {
    local file="$ORVANA_BUILD_DIR/bin/config/serverconfig.ini"
    mkdir -p "$(dirname "$file")"
    /usr/bin/python3 - "$file" "$1" <<'PY'
import os
import sys

path, domain = sys.argv[1], sys.argv[2]
lines = open(path, encoding='utf-8').read().splitlines() if os.path.exists(path) else []
out, section, written = [], None, False
for line in lines:
    text = line.strip()
    if text.startswith('[') and text.endswith(']'):
        if section == 'general' and not written:
            out.append('servicedomain=' + domain)
            written = True
        section = text[1:-1].strip().lower()
    elif section == 'general' and text.split('=', 1)[0].strip().lower() == 'servicedomain':
        if not written:
            out.append('servicedomain=' + domain)
            written = True
        continue
    out.append(line)
if not written:
    if section != 'general':
        out.append('[General]')
    out.append('servicedomain=' + domain)
with open(path + '.new', 'w', encoding='utf-8') as f:
    f.write('\n'.join(out) + '\n')
os.replace(path + '.new', path)
PY
}

# A folder the client takes for a USB stick: a system tree of its own (mount
# table, sysfs, /dev/disk) names it a removable vfat volume; the client reads
# that tree where ORVANA_TEST_DRIVE_ROOT points, as the tests do. What was
# installed on the stand-in disk stays from one start to the next.
make_stand_in_disk() {
    local tree="$folder/udisk" stick="$folder/udisk/stick"
    rm -rf "$tree/proc" "$tree/sys" "$tree/dev"
    mkdir -p "$tree/proc/self" "$tree/sys/block/sdb/sdb1" "$tree/dev/disk/by-uuid" "$stick"
    echo 1 >"$tree/sys/block/sdb/removable"
    ln -s ../../sdb1 "$tree/dev/disk/by-uuid/ABCD-1234"
    echo "30 1 8:17 / ${stick// /\\040} rw,nosuid - vfat /dev/sdb1 rw" >"$tree/proc/self/mountinfo"
}

case "${1:-}" in
start)
    "$root/scripts/setup.sh"
    # The seeding program alone (a test build makes it too); nothing is
    # configured again in a built folder (scripts/build.sh).
    "$root/scripts/build.sh" orvana_demo_seed
    "${servers[@]}" start "$folder"
    if ! account="$("$ORVANA_BUILD_DIR/test-bin/orvana_demo_seed" "$folder")"; then
        "${servers[@]}" stop "$folder" >/dev/null
        exit 1
    fi
    { read -r login; read -r password; read -r address; } <<<"$account"
    set_service_domain "${address#*@}"
    make_stand_in_disk
    port() { /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["ports"][sys.argv[2]])' \
        "$folder/servers.json" "$1"; }
    ca="$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["ca_file"])' "$folder/servers.json")"
    cat <<TEXT

The demo servers run. Start the client with their certificate trusted:

    export ORVANA_EXTRA_CA_FILE=$ca
    scripts/start.sh

In the "New Account" (新建账户) dialog type:

    Mail Account (邮箱账户):       $address
    password (密码):               $password

then press "manual setting" (手动设置) and type:

    Server Type (服务器类型):      IMAP
    RecipientServer (收件服务器):  127.0.0.1    SSL off (grey)    Port (端口): $(port imap)
    SendingServer (发件服务器):    127.0.0.1    SSL off (grey)    Port (端口): $(port smtp)

and press "create" (创建). Without SSL the client upgrades both connections with STARTTLS.
(IMAP over SSL: port $(port imaps); SMTP over SSL: port $(port smtps); POP3: $(port pop3), POP3 over SSL: $(port pop3s).)
The 2,000 mails were in the inbox before the account was made, so they count as older mail:
the inbox starts empty with "2000 mails not received yet" (2000封邮件未收取) under the list;
press it and choose "Receive All" (全部收取) to receive them.
Mail sent through the SMTP sink is kept in $folder/sink and goes nowhere.

The USB-disk export and edition: "${address#*@}" is now the service's own domain of the
program folder (servicedomain in $ORVANA_BUILD_DIR/bin/config/serverconfig.ini),
so the demo account may go onto a disk. Without a USB stick, a folder stands in for one:

    export ORVANA_EXTRA_CA_FILE=$ca
    export ORVANA_TEST_DRIVE_ROOT=$folder/udisk
    scripts/start.sh

add the account as above, then Setting (设置) > "export udisk" (导出U盘): tick the agreement,
choose the disk (it is $folder/udisk/stick), keep the account ticked and install.
Quit the client, then start the USB-disk edition from the stand-in disk (with the same two
variables exported) and log in with the password $password:

    sh $folder/udisk/stick/NimboYonder.sh

Stop the servers with: scripts/demo-servers.sh stop
TEXT
    ;;
stop)
    "${servers[@]}" stop "$folder"
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
