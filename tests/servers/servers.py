#!/usr/bin/python3
"""Starts and stops the loopback mail servers the tests talk to.

    servers.py start DIR [--owner PID|parent]
                            Dovecot (IMAP, IMAPS, POP3, POP3S) and the SMTP sink
                            (SMTP with STARTTLS, SMTPS) on 127.0.0.1, on free ports
    servers.py stop DIR     stops them; never fails when nothing runs
    servers.py remove DIR   stops them and removes what of DIR lives outside it
                            (users, mailboxes and run folder moved to /tmp)

DIR holds everything of one instance of the servers: configuration, certificate,
users, mailboxes, received mail, logs, and "servers.json", the descriptor the tests
read (written last, so its presence means the servers are up). Several instances
may run at the same time, each with its own DIR and its own ports; start, stop and
remove touch the processes of their own DIR only.

An instance started with --owner belongs to that process ("parent": the one that
ran this script, such as CTest): its DIR records it in "owner.json". Instances
live side by side as the folders of one parent folder (one per run of CTest in
the build's test-servers folder), and a start ends the instances there whose
owner is gone, however it ended, and removes their folders; an instance whose
owner lives is left alone, as is one without an owner (a start without --owner
cleans up nothing beside its own DIR).

Runs with Debian's /usr/bin/python3 (it has python3-aiosmtpd).
"""

import argparse
import fcntl
import hashlib
import json
import os
import grp
import pwd
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DOVECOT = "/usr/sbin/dovecot"
HOST = "127.0.0.1"
TLS_NAME = "localhost"
START_TIMEOUT = 120.0  # only catches a hang: a busy machine may take long to start them
START_ATTEMPTS = 5

# The users every run has; tests that change mailboxes make their own users
# through the test library, so that test programs running in parallel do not
# see each other's mail.
FIXED_USERS = [
    {"login": "alice", "password": "alice-secret", "address": "alice@example.test"},
    {"login": "bob@example.test", "password": "bob-secret", "address": "bob@example.test"},
]


class Layout:
    """Where each piece of state of one DIR lives."""

    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.tag = "orvana-" + hashlib.sha1(self.root.encode()).hexdigest()[:10]
        self.descriptor = os.path.join(self.root, "servers.json")
        self.pids = os.path.join(self.root, "pids.json")
        self.owner = os.path.join(self.root, "owner.json")
        self.conf = os.path.join(self.root, "dovecot.conf")
        self.tls = os.path.join(self.root, "tls")
        self.cert = os.path.join(self.tls, "cert.pem")
        self.key = os.path.join(self.tls, "key.pem")
        self.state = os.path.join(self.root, "state")
        self.logs = os.path.join(self.root, "log")
        self.sink = os.path.join(self.root, "sink")
        # Unix socket paths are limited to 108 bytes: Dovecot's run folder
        # moves to /tmp when the build folder's path is long.
        run = os.path.join(self.root, "run")
        self.run = run if len(run) <= 70 else os.path.join("/tmp", self.tag + "-run")
        # Dovecot's auth and mail processes run as unprivileged users who
        # must reach the users' passwd-files and the mailboxes; a build folder
        # below a closed folder (/root) cannot be reached.
        shared = self.root if reachable_by_others(self.root) else os.path.join("/tmp", self.tag)
        self.users = os.path.join(shared, "users")  # one passwd-file per login
        self.mail = os.path.join(shared, "mail")


def reachable_by_others(path):
    while True:
        try:
            if not os.stat(path).st_mode & 0o001:
                return False
        except FileNotFoundError:
            pass
        parent = os.path.dirname(path)
        if parent == path:
            return True
        path = parent


def log(text):
    print("servers: " + text, flush=True)


# ---------------------------------------------------------------- processes

def proc_stat(pid):
    """(state, process group, start time) of a process, or None when gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            text = f.read()
    except (FileNotFoundError, ProcessLookupError):
        return None
    fields = text[text.rindex(")") + 2:].split()
    return fields[0], int(fields[2]), int(fields[19])


def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def all_pids():
    return [int(name) for name in os.listdir("/proc") if name.isdigit()]


def ours(layout, pid):
    """A process of this DIR: Dovecot's master (started with this DIR's
    configuration), its children (their titles carry the instance name), or
    the sink (started with this DIR's spool)."""
    text = cmdline(pid)
    return (text.startswith("dovecot-%s/" % layout.tag)
            or text.startswith("%s -F -c %s " % (DOVECOT, layout.conf))
            or ("/smtp_sink.py " in text and " --spool %s " % layout.sink in text))


def living(pid):
    st = proc_stat(pid)
    return st is not None and st[0] != "Z"


def process_record(pid):
    """What names one process for as long as it lives: its number and start time
    (a number is used again once its process is gone)."""
    st = proc_stat(pid)
    return {"pid": pid, "start": st[2] if st else 0}


def alive(record):
    st = proc_stat(record["pid"])
    return st is not None and st[0] != "Z" and st[2] == record["start"]


def stop_processes(layout):
    """Ends every process this DIR started: first by the recorded process
    groups (Dovecot and the sink each lead one), then any straggler that still
    names this DIR. SIGTERM, a short grace, then SIGKILL: nothing in a test
    server holds data worth a slower shutdown."""
    groups = set()
    try:
        with open(layout.pids) as f:
            for entry in json.load(f).values():
                st = proc_stat(entry["pid"])
                if st and st[2] == entry["start"]:
                    groups.add(entry["pid"])
    except (OSError, ValueError, KeyError, TypeError):
        pass

    def victims():
        found = []
        for pid in all_pids():
            if pid == os.getpid():
                continue
            st = proc_stat(pid)
            if st is None or st[0] == "Z":
                continue
            if st[1] in groups or ours(layout, pid):
                found.append(pid)
        return found

    def signal_all(pids, sig):
        for pid in pids:
            try:
                os.kill(pid, sig)
            except (ProcessLookupError, PermissionError):
                pass

    pids = victims()
    if not pids:
        return 0
    signal_all(pids, signal.SIGTERM)
    deadline = time.monotonic() + 0.3
    while time.monotonic() < deadline and any(living(p) for p in pids):
        time.sleep(0.01)
    # Dovecot's master leaves within milliseconds; its log and mail processes
    # would linger about two seconds more.
    for _ in range(3):
        rest = victims()
        if not rest:
            break
        signal_all(rest, signal.SIGKILL)
        deadline = time.monotonic() + 60.0  # ends as soon as they are gone
        while time.monotonic() < deadline and any(living(p) for p in rest):
            time.sleep(0.01)
    left = victims()
    if left:
        raise RuntimeError("processes %s did not end" % left)
    return len(pids)


# ------------------------------------------------------------------- ports

def ephemeral_low():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


def bound_socket(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind((HOST, port))
    except OSError:
        s.close()
        return None
    return s


def pick_sockets(count):
    """Bound sockets on free ports below the kernel's ephemeral range, where
    outgoing connections never take a port between the pick and the server's
    own bind."""
    low, high = 10000, ephemeral_low() - 1
    if high <= low:
        low, high = 1024, 65535
    picked, used = [], set()
    while len(picked) < count:
        port = random.randint(low, high)
        if port in used:
            continue
        used.add(port)
        s = bound_socket(port)
        if s is not None:
            picked.append(s)
    return picked


def listening(ports):
    """The ports of 127.0.0.1 in the LISTEN state, read from the kernel
    (probing by connecting would make the servers log a connection each)."""
    want = {"0100007F:%04X" % p: p for p in ports}
    found = set()
    try:
        with open("/proc/net/tcp") as f:
            next(f)
            for line in f:
                fields = line.split()
                if fields[3] == "0A" and fields[1] in want:
                    found.add(want[fields[1]])
    except OSError:
        pass
    return found


# ----------------------------------------------------------------- start

def make_certificate(layout):
    os.makedirs(layout.tls, exist_ok=True)
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-days", "30", "-subj", "/CN=" + TLS_NAME,
         "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
         "-keyout", layout.key, "-out", layout.cert],
        check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.chmod(layout.key, 0o600)


def mail_owner():
    """(uid, gid, internal user, internal group, login user): the account
    Dovecot runs mail processes as, and its own services. Dovecot refuses root
    for mail; started by another user, everything runs as that user."""
    if os.geteuid() == 0:
        return 65534, 65534, "dovecot", "dovecot", "dovenull"
    me = pwd.getpwuid(os.geteuid()).pw_name
    return os.geteuid(), os.getegid(), me, grp.getgrgid(os.getegid()).gr_name, me


def make_open_folder(path):
    """A folder Dovecot's unprivileged processes can enter, whatever the umask."""
    parent = os.path.dirname(path)
    if not os.path.isdir(parent):
        make_open_folder(parent)
    os.makedirs(path, exist_ok=True)
    os.chmod(path, 0o755)


def write_users(layout, uid, gid):
    make_open_folder(layout.users)
    for user in FIXED_USERS:
        with open(os.path.join(layout.users, user["login"]), "w") as f:
            f.write("%s:{PLAIN}%s:%d:%d::%s::\n" % (
                user["login"], user["password"], uid, gid, os.path.join(layout.mail, user["login"])))
        os.chmod(os.path.join(layout.users, user["login"]), 0o644)


def write_dovecot_conf(layout, ports, internal_user, internal_group, login_user):
    with open(os.path.join(HERE, "dovecot.conf.in")) as f:
        text = f.read()
    fields = {
        "INSTANCE": layout.tag,
        "RUN_DIR": layout.run,
        "STATE_DIR": layout.state,
        "LOG_DIR": layout.logs,
        "INTERNAL_USER": internal_user,
        "INTERNAL_GROUP": internal_group,
        "LOGIN_USER": login_user,
        "USERS_DIR": layout.users,
        "CERT_FILE": layout.cert,
        "KEY_FILE": layout.key,
        "IMAP_PORT": ports["imap"],
        "IMAPS_PORT": ports["imaps"],
        "POP3_PORT": ports["pop3"],
        "POP3S_PORT": ports["pop3s"],
    }
    for name, value in fields.items():
        text = text.replace("@%s@" % name, str(value))
    leftover = re.findall(r"@[A-Z0-9_]+@", text)
    if leftover:
        raise RuntimeError("unfilled fields in dovecot.conf.in: %s" % leftover)
    with open(layout.conf, "w") as f:
        f.write(text)


def spawn(argv, log_file, pass_fds=()):
    with open(log_file, "ab") as out:
        return subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                pass_fds=pass_fds, start_new_session=True, close_fds=True)


def wait_until(ready, processes, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if ready():
            return True
        if any(p.poll() is not None for p in processes):
            return False
        time.sleep(0.01)
    return False


def read_from(path, offset):
    try:
        with open(path, "rb") as f:
            f.seek(offset)
            return f.read().decode(errors="replace")
    except OSError:
        return ""


def tail(path, lines=15):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError:
        return ""


def start_dovecot(layout, owner):
    """Dovecot in the foreground of its own process group (so stop can end
    the whole group). Its ports are picked free just before it binds them;
    should another program take one in between, it starts again on others."""
    for attempt in range(START_ATTEMPTS):
        socks = pick_sockets(4)
        ports = dict(zip(["imap", "imaps", "pop3", "pop3s"], (s.getsockname()[1] for s in socks)))
        for s in socks:
            s.close()
        write_dovecot_conf(layout, ports, *owner[2:])
        remove(layout.run)
        out = os.path.join(layout.logs, "dovecot.out")
        log_file = os.path.join(layout.logs, "dovecot.log")
        seen = os.path.getsize(log_file) if os.path.exists(log_file) else 0
        proc = spawn([DOVECOT, "-F", "-c", layout.conf], out)

        # The master logs "starting up" once all its listeners stand; it may
        # bind the ports and still fail on a later one.
        def up():
            return (listening(ports.values()) == set(ports.values())
                    and "starting up" in read_from(log_file, seen))
        if wait_until(up, [proc], START_TIMEOUT):
            return proc, ports
        if proc.poll() is None:
            proc.kill()
            proc.wait()
            raise RuntimeError("Dovecot did not open its ports within %.0f s:\n%s"
                               % (START_TIMEOUT, tail(os.path.join(layout.logs, "dovecot.log"))))
        text = tail(out) + tail(os.path.join(layout.logs, "dovecot.log"))
        if "Address already in use" not in text:
            raise RuntimeError("Dovecot did not start:\n" + text)
    raise RuntimeError("Dovecot found no free ports in %d attempts" % START_ATTEMPTS)


def start_sink(layout):
    socks = pick_sockets(2)
    ports = {"smtp": socks[0].getsockname()[1], "smtps": socks[1].getsockname()[1]}
    os.makedirs(layout.sink, exist_ok=True)
    ready = os.path.join(layout.root, "sink.ready")
    if os.path.exists(ready):
        os.unlink(ready)
    argv = ["/usr/bin/python3", os.path.join(HERE, "smtp_sink.py"),
            "--smtp-fd", str(socks[0].fileno()), "--smtps-fd", str(socks[1].fileno()),
            "--cert", layout.cert, "--key", layout.key, "--users", layout.users,
            "--spool", layout.sink, "--ready", ready, "--log", os.path.join(layout.logs, "smtp-sink.log")]
    proc = spawn(argv, os.path.join(layout.logs, "smtp-sink.out"), pass_fds=[s.fileno() for s in socks])
    for s in socks:
        s.close()
    return proc, ports, ready


def process_start_time(pid):
    st = proc_stat(pid)
    return st[2] if st else 0


def write_json(path, data):
    tmp = path + ".tmp"
    with open(tmp, "w") as f:
        json.dump(data, f, indent=2)
        f.write("\n")
    os.rename(tmp, path)


def owner_gone(layout):
    """True when the instance in layout.root belongs to a process that is gone;
    False for one whose owner lives and for one without an owner."""
    try:
        with open(layout.owner) as f:
            record = json.load(f)
        return not alive({"pid": int(record["pid"]), "start": int(record["start"])})
    except FileNotFoundError:
        return False
    except (OSError, ValueError, KeyError, TypeError):
        return True  # a record cut short by a crash: nothing can own it


def end_orphans(layout):
    """Ends the instances beside layout.root whose owner is gone and removes
    them, under a lock of their parent folder, so that two starts side by side
    do not clean up one instance together."""
    parent = os.path.dirname(layout.root)
    ended = 0
    with open(os.path.join(parent, ".instances.lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for name in sorted(os.listdir(parent)):
            path = os.path.join(parent, name)
            if path == layout.root or not os.path.isdir(path) or os.path.islink(path):
                continue
            other = Layout(path)
            if not os.path.exists(other.owner) or not owner_gone(other):
                continue
            ended += stop_processes(other)
            remove(other.run)
            shared = os.path.dirname(other.users)
            if shared != other.root:
                remove(shared)
            remove(other.root)
            log("removed the instance %s, whose owner is gone" % name)
    return ended


def start(layout, owner=None):
    t0 = time.monotonic()
    os.makedirs(layout.root, exist_ok=True)
    remove(layout.descriptor)
    remove(layout.owner)
    if owner is not None:
        write_json(layout.owner, owner)
        orphans = end_orphans(layout)
        if orphans:
            log("ended %d process(es) of instances whose owner is gone" % orphans)
    stopped = stop_processes(layout)
    if stopped:
        log("ended %d stale process(es) of an earlier run" % stopped)
    for path in (layout.run, layout.state, layout.logs, layout.mail, layout.sink, layout.tls, layout.users,
                 layout.pids, layout.conf, os.path.join(layout.root, "sink.ready")):
        remove(path)
    os.makedirs(layout.state)
    os.makedirs(layout.logs)

    owner = mail_owner()
    uid, gid = owner[:2]
    make_open_folder(layout.mail)
    os.chown(layout.mail, uid, gid)
    make_certificate(layout)
    write_users(layout, uid, gid)

    processes = {}
    try:
        sink, sink_ports, sink_ready = start_sink(layout)
        processes["sink"] = sink
        dovecot, ports = start_dovecot(layout, owner)
        processes["dovecot"] = dovecot
        write_json(layout.pids, {name: {"pid": p.pid, "start": process_start_time(p.pid)}
                                 for name, p in processes.items()})
        if not wait_until(lambda: os.path.exists(sink_ready), [sink], START_TIMEOUT):
            raise RuntimeError("the SMTP sink did not start:\n"
                               + tail(os.path.join(layout.logs, "smtp-sink.out"))
                               + tail(os.path.join(layout.logs, "smtp-sink.log")))
    except BaseException:
        write_json(layout.pids, {name: {"pid": p.pid, "start": process_start_time(p.pid)}
                                 for name, p in processes.items()})
        stop_processes(layout)
        raise
    ports.update(sink_ports)

    write_json(layout.descriptor, {
        "host": HOST,
        "tls_name": TLS_NAME,
        "ports": ports,
        "ca_file": layout.cert,
        "users": FIXED_USERS,
        "users_dir": layout.users,
        "mail_root": layout.mail,
        "mail_uid": uid,
        "mail_gid": gid,
        "separator": "/",
        "sink_dir": layout.sink,
        "log_dir": layout.logs,
    })
    log("up in %.2f s: %s (descriptor %s)" % (
        time.monotonic() - t0, " ".join("%s=%d" % kv for kv in sorted(ports.items())), layout.descriptor))


def stop(layout):
    t0 = time.monotonic()
    remove(layout.descriptor)
    stopped = stop_processes(layout)
    remove(layout.pids)
    remove(os.path.join(layout.root, "sink.ready"))
    remove(layout.run)
    log("stopped %d process(es) in %.2f s" % (stopped, time.monotonic() - t0))


def remove_outside(layout):
    """Stops the servers and removes their folders that live outside DIR."""
    stop(layout)
    shared = os.path.dirname(layout.users)
    if shared != layout.root:
        remove(shared)


def remove(path):
    """Removes a file or a whole folder; nothing there is fine."""
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    else:
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass


def owner_record(text):
    try:
        pid = os.getppid() if text == "parent" else int(text)
    except ValueError:
        raise RuntimeError("--owner takes a process number or \"parent\", not %r" % text)
    record = process_record(pid)
    if not record["start"]:
        raise RuntimeError("no process %d owns the servers" % pid)
    return record


def main(argv):
    actions = {"start": start, "stop": stop, "remove": remove_outside}
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("action", choices=sorted(actions))
    parser.add_argument("dir")
    parser.add_argument("--owner")
    try:
        args = parser.parse_args(argv[1:])
    except SystemExit:
        sys.stderr.write(__doc__)
        return 2
    if args.owner is not None and args.action != "start":
        sys.stderr.write(__doc__)
        return 2
    layout = Layout(args.dir)
    try:
        if args.action == "start":
            start(layout, owner_record(args.owner) if args.owner is not None else None)
        else:
            actions[args.action](layout)
    except (RuntimeError, OSError, subprocess.CalledProcessError) as e:
        detail = e.stderr.decode(errors="replace") if isinstance(e, subprocess.CalledProcessError) and e.stderr else ""
        sys.stderr.write("servers: %s failed: %s\n%s" % (argv[1], e, detail))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
