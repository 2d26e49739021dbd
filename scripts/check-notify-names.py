#!/usr/bin/env python3
"""Fails on a bare number of the notification bus in the sources.

Every notification type and code, list operation, kind of refused login and
system folder type has a name (base/NotifyCodes.h for the bus, kelvane/StoreTypes.h
for folder types); a number written in its place is found here, so that a
reader never has to work out which notification `ExecNotify(12, 35, ...)` is.

    scripts/check-notify-names.py [root]       exit 1 and one line per finding
    scripts/check-notify-names.py --self-test  the rules against lines they must and must not find

Run by the test suite (NotifyNamesNoBareNumbers). The bus's own tests, which
post arbitrary numbers to test the delivery, are left out.
"""

import os
import re
import sys

SOURCE_DIRS = ["backup", "caldb", "calendar", "client", "contacts", "middleware", "mime",
               "outside", "plug-in", "pubaccount", "tests", "update"]
SKIPPED = {
    "outside/base/include/base/NotifyCodes.h",   # where the numbers are named
    "outside/base/tests/NotifyTest.cpp",          # the bus's delivery, with numbers of no meaning
}

NUMBER = r"-?\d+"
# A callback of the bus, (int code, void *data, void *context), or of the
# IMAP agent, (int code, void *data, const char *account, void *extra).
BUS_CALLBACK = re.compile(r"\(\s*int\s+\w*\s*,\s*void\s*\*\s*\w*\s*,\s*(const\s+char\s*\*\s*\w*\s*,\s*)?"
                          r"void\s*\*\s*\w*\s*\)")

RULES = [
    ("notification type", re.compile(r"\b(ExecNotify|AddNotify)\s*\(\s*" + NUMBER + r"\b")),
    ("notification code", re.compile(r"\bExecNotify\s*\(\s*[^,()]+,\s*" + NUMBER + r"\b")),
    ("notification type or code", re.compile(r"\b(type|code)\s*==\s*\d+\s*&&\s*[\w.>-]*\bcode\s*==\s*\d+")),
    ("notification type", re.compile(r"(?<!row)(\.|->)type\s*(==|!=)\s*\d+\s*(&&|\|\||\))")),
    ("notification type and code", re.compile(r"\bof\s*\(\s*\d+\s*,\s*\d+\s*\)")),
    ("list operation", re.compile(r"\b(operation|op)\s*(=|==|!=)\s*\d+\b")),
    ("list operation", re.compile(r"\b[Pp]ost(ListChanged|FolderTree|SyncChange)\s*\(\s*\d")),
    ("list operation", re.compile(r"(\.|->)(operation|op)\s*,\s*\d+\s*\)")),
    ("login kind", re.compile(r"\bdata\.code\s*=\s*[1-9]\d*\s*;")),
    ("IMAP agent code", re.compile(r"\bImapAgentCallback\s*\(\s*\d")),
    ("login kind", re.compile(r"\bCoreCallbackTable::call\s*\([^,()]+,\s*\d")),
    ("folder type", re.compile(r"\bconstexpr\s+int\s+k(Folder(Drafts|Sent|Inbox|Spam|Deleted|User|Type)"
                               r"|(Inbox|Drafts|Sent|Spam|User)(Type|Folder))\w*\s*=\s*\d")),
    ("folder type", re.compile(r"\bGetAccountSystemFolderID\s*\([^,]+,\s*\d")),
]
# Only inside a file that holds a bus callback: its code tests and cases.
CALLBACK_RULES = [
    ("notification code", re.compile(r"(?<![\w.>])code\s*(==|!=)\s*[1-9]\d*\b")),
    ("notification code", re.compile(r"\bcase\s+\d+\s*:")),
]


def strip_comment(line):
    return line.split("//", 1)[0]


def callback_spans(lines):
    """Line ranges of the bodies of the bus callbacks defined in a file."""
    spans = []
    for i, line in enumerate(lines):
        if not BUS_CALLBACK.search(line) or line.rstrip().endswith(";"):
            continue
        depth, opened = 0, False
        for j in range(i, len(lines)):
            text = strip_comment(lines[j])
            depth += text.count("{") - text.count("}")
            opened = opened or "{" in text
            if opened and depth <= 0:
                spans.append((i, j))
                break
    return spans


def check_file(path, relative):
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    findings = []
    spans = callback_spans(lines)
    for number, line in enumerate(lines):
        text = strip_comment(line)
        rules = list(RULES)
        if any(a <= number <= b for a, b in spans):
            rules += CALLBACK_RULES
        for what, rule in rules:
            if rule.search(text):
                findings.append(f"{relative}:{number + 1}: bare {what}: {line.strip()}")
                break
    return findings


# Lines each rule must find, and lines of the same shape written with names.
FOUND = [
    "ExecNotify(12, 35, &parents);",
    "ExecNotify(kNotifyCalendarData, 39, &copy);",
    "AddNotify(2, &Recorder::onNotify, this);",
    "return e.type == 9 && e.code == 37;",
    "if (data && slot->type == 15)",
    "const std::vector<Event> made = of(9, 36);",
    "note.operation = 3;",
    "if (mail.op != 1)",
    "postListChanged(1);",
    "PostSyncChange(3, folderId, mailId);",
    "EXPECT_EQ(changes[0].operation, 0);",
    "data.code = 5;",
    "CoreCallbackTable::call(CoreCallbackTable::kAccountStatus, 18, &data);",
    "ImapAgentCallback(9, &e, key, nullptr);",
    "constexpr int kFolderDrafts = 4;",
    "constexpr int kInboxType = 3;",
    "GetAccountSystemFolderID(unsigned(id), 3);",
]
PASSED = [
    "ExecNotify(kNotifyDepartment, kDepartmentsRemoved, &parents);",
    "AddNotify(kNotifyFolderTree, &Recorder::onNotify, this);",
    "return e.type == kNotifyWorkItem && e.code == kWorkChanged;",
    "note.operation = kIdsRemoved;",
    "postListChanged(kIdsAdded);",
    "EXPECT_EQ(changes[0].operation, kIdsReload);",
    "EXPECT_EQ(IsRunningFromUDisk(), row.type == 2);",
    "if (code != 0) {  // a result, outside a bus callback",
    "ExecNotify(kNotifyMail, kMailBodyReady, &id); // was (1, 12)",
    "constexpr int kMaxFolderDepth = 4096;",
]
CALLBACK = """void Receiver::notify(int code, void *data, void *context)
{
    if (code != 30 || !data)
        return;
    switch (code) {
    case 12:
        break;
    }
}
void Receiver::other(int code)
{
    if (code != 30)
        return;
}
"""


def self_test():
    failures = []
    for line in FOUND:
        if not any(rule.search(strip_comment(line)) for _, rule in RULES):
            failures.append("not found: " + line)
    for line in PASSED:
        if any(rule.search(strip_comment(line)) for _, rule in RULES + CALLBACK_RULES):
            failures.append("found: " + line)
    path = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"check-notify-names-{os.getpid()}.cpp")
    with open(path, "w", encoding="utf-8") as f:
        f.write(CALLBACK)
    try:
        lines = [finding.split(":")[1] for finding in check_file(path, "callback.cpp")]
    finally:
        os.remove(path)
    if lines != ["3", "6"]:
        failures.append(f"in and outside a callback: found lines {lines}, expected 3 and 6")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    findings = []
    for top in SOURCE_DIRS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d != "build"]
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root)
                if relative not in SKIPPED:
                    findings += check_file(path, relative)
    for finding in sorted(findings):
        print(finding)
    if findings:
        print(f"{len(findings)} bare numbers of the notification bus; use the names of base/NotifyCodes.h",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
