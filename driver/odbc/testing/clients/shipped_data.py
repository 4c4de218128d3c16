"""The shipped database's source rows (data/*.csv), which the client checks
compare what the clients read with, and a small checking helper that prints
every statement it runs.

Empty CSV fields are written as NULL; a client's None is read back as "".
"""
import csv
import json
import os
import sys

CONTENT = "EH_QORVA_CONTENT"
CATEGORY = "EH_QORVA_TYPE"


def read_csv(data_dir, table):
    with open(os.path.join(data_dir, table + ".csv"), encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


class Checks:
    """Counts failed checks; each check prints what it compared."""

    def __init__(self):
        self.failures = 0
        self.out = open(sys.stdout.fileno(), "w", encoding="utf-8", closefd=False)

    def say(self, text):
        self.out.write(text + "\n")
        self.out.flush()

    def ran(self, client, sql, params=None):
        line = client + ": " + sql
        if params:
            line += "  with " + json.dumps(list(params), ensure_ascii=False)
        self.say(line)

    def equal(self, what, actual, expected):
        if actual == expected:
            self.say("  ok   " + what)
            return True
        self.failures += 1
        self.say("  FAIL " + what)
        self.say("       got      " + _show(actual))
        self.say("       expected " + _show(expected))
        return False

    def finish(self):
        self.say("%d failed check(s)" % self.failures)
        return 1 if self.failures else 0


def _show(value):
    text = json.dumps(value, ensure_ascii=False, default=str)
    return text if len(text) < 600 else text[:600] + "..."
