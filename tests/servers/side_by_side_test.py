#!/usr/bin/python3
"""Two instances of the test servers started from one parent folder, as two runs
of CTest in one build folder start them: each start, stop and clean-up touches
its own instance only, and an instance whose owner is gone is still cleaned up.

    side_by_side_test.py CASE     runs one case (CTest runs each as a test)
    side_by_side_test.py          runs them all

Runs with Debian's /usr/bin/python3, as servers.py does.
"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import servers  # noqa: E402  (beside this file)

SCRIPT = os.path.join(HERE, "servers.py")


def run_script(*args):
    done = subprocess.run(["/usr/bin/python3", SCRIPT] + list(args), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise AssertionError("servers.py %s failed:\n%s" % (" ".join(args), done.stdout.decode(errors="replace")))
    return done.stdout.decode(errors="replace")


def descriptor(folder):
    with open(os.path.join(folder, "servers.json")) as f:
        return json.load(f)


def greeting(port):
    """The first line a server sends on `port` of the loopback address."""
    with socket.create_connection((servers.HOST, port), timeout=60) as s:
        data = b""
        while not data.endswith(b"\n"):
            chunk = s.recv(512)
            if not chunk:
                break
            data += chunk
        return data.decode(errors="replace")


def processes_of(folder):
    layout = servers.Layout(folder)
    return [pid for pid in servers.all_pids() if servers.living(pid) and servers.ours(layout, pid)]


class SuiteRunsSideBySide(unittest.TestCase):
    def setUp(self):
        # The test's own home (CTest gives each test one); the instances are
        # its folders, as the runs' instances are those of test-servers.
        self.parent = tempfile.mkdtemp(prefix="test-servers-", dir=os.environ.get("HOME") or None)
        self.started = []
        self.owners = []

    def tearDown(self):
        for folder in self.started:
            try:
                run_script("remove", folder)
            except AssertionError as e:
                print(e)
        for owner in self.owners:
            if owner.poll() is None:
                owner.kill()
                owner.wait()
        shutil.rmtree(self.parent, ignore_errors=True)

    def start(self, name, owner=None):
        folder = os.path.join(self.parent, name)
        self.started.append(folder)
        run_script("start", folder, "--owner", str(owner if owner is not None else os.getpid()))
        return folder

    def assertServing(self, folder):
        """The instance's descriptor is there, and its IMAP and POP3 servers
        and its SMTP sink greet."""
        self.assertTrue(os.path.exists(os.path.join(folder, "servers.json")), folder + " has no descriptor")
        ports = descriptor(folder)["ports"]
        self.assertTrue(greeting(ports["imap"]).startswith("* OK"), folder)
        self.assertTrue(greeting(ports["pop3"]).startswith("+OK"), folder)
        self.assertTrue(greeting(ports["smtp"]).startswith("220"), folder)

    def test_StartingOneLeavesTheOtherServing(self):
        first = self.start("run-first")
        second = self.start("run-second")
        self.assertServing(first)
        self.assertServing(second)
        self.assertNotEqual(descriptor(first)["ports"], descriptor(second)["ports"])
        # A start again of the same instance (an earlier run of its folder)
        # still ends and replaces its own servers only.
        before = set(processes_of(second))
        self.start("run-second")
        self.assertServing(first)
        self.assertServing(second)
        self.assertFalse(before & set(processes_of(second)), "the second's earlier servers still run")

    def test_StoppingOneLeavesTheOtherServing(self):
        first = self.start("run-first")
        second = self.start("run-second")
        run_script("stop", first)
        self.assertEqual(processes_of(first), [])
        self.assertFalse(os.path.exists(os.path.join(first, "servers.json")))
        self.assertServing(second)
        run_script("remove", first)
        self.assertServing(second)
        self.assertTrue(os.path.isdir(first), "a stopped instance keeps its logs until it is swept")

    def test_AnInstanceWhoseOwnerIsGoneIsCleaned(self):
        owner = subprocess.Popen(["sleep", "infinity"])
        self.owners.append(owner)
        orphan = self.start("run-orphan", owner.pid)
        living = self.start("run-living")
        unowned = os.path.join(self.parent, "by-hand")
        self.started.append(unowned)
        run_script("start", unowned)  # no owner: never another's to clean up
        # Its owner lives: a start beside it leaves it serving.
        self.start("run-third")
        self.assertServing(orphan)

        owner.kill()
        owner.wait()
        shared = os.path.dirname(servers.Layout(orphan).users)
        self.assertTrue(processes_of(orphan))
        self.start("run-fourth")
        self.assertEqual(processes_of(orphan), [])
        self.assertFalse(os.path.exists(orphan), "the orphan's folder stays")
        self.assertFalse(os.path.exists(shared), "the orphan's mail folder stays")
        for folder in (living, unowned, os.path.join(self.parent, "run-third"), os.path.join(self.parent, "run-fourth")):
            self.assertServing(folder)


if __name__ == "__main__":
    if len(sys.argv) == 2:
        suite = unittest.TestSuite([SuiteRunsSideBySide("test_" + sys.argv[1])])
    else:
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(SuiteRunsSideBySide)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
