#!/usr/bin/env bash
# Loopback mail servers for trying the client without a mail account of one's own.
#   scripts/demo-servers.sh start   builds what is missing, starts Dovecot (IMAP, POP3) and
#                                   an SMTP sink on 127.0.0.1, fills one account's inbox with
#                                   2,000 mails and prints what to type into the account dialog
#   scripts/demo-servers.sh stop    stops them; no process is left behind
# The servers are those of the tests (tests/servers), in a folder of their own:
# build/<type>/demo-servers. Every start begins with an empty mailbox.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
type="${ORVANA_BUILD_TYPE:-RelWithDebInfo}"
export ORVANA_BUILD_DIR="${ORVANA_BUILD_DIR:-$root/build/${type,,}}"
folder="$ORVANA_BUILD_DIR/demo-servers"
servers=(/usr/bin/python3 "$root/tests/servers/servers.py")

case "${1:-}" in
start)
    "$root/scripts/setup.sh"
    "$root/scripts/build.sh"
    cmake --build "$ORVANA_BUILD_DIR" --target orvana_demo_seed >/dev/null
    "${servers[@]}" start "$folder"
    if ! account="$("$ORVANA_BUILD_DIR/test-bin/orvana_demo_seed" "$folder")"; then
        "${servers[@]}" stop "$folder" >/dev/null
        exit 1
    fi
    { read -r login; read -r password; read -r address; } <<<"$account"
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
