#!/usr/bin/env python3
"""What scripts/selftest-folders lets a self-test leave in the user's folders: a table of changes."""
import os
import shutil
import subprocess
import sys
import tempfile

SCRIPT = sys.argv[1]
LOG = ".local/share/app.varnok.Varnok/マクロの記録/mac.jsonl"
SETTINGS = ".config/varnok/defaults/app.varnok.Varnok.json"
ALLOWED = '{"macro":"設定の試し2","result":"ok"}'


def write(home, rel, data):
    path = os.path.join(home, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


# name, the run log before (None: none), what the run does, the report's bytes, passes
CASES = [
    ("nothing changes", '{"macro":"a"}', lambda h: None, b"OK", True),
    ("the one line, to a fresh log", None, lambda h: write(h, LOG, ALLOWED), b"OK", True),
    ("the one line, appended", '{"macro":"a"}', lambda h: write(h, LOG, '{"macro":"a"}\n' + ALLOWED), b"OK", True),
    ("two of the line", None, lambda h: write(h, LOG, ALLOWED + "\n" + ALLOWED), b"OK", False),
    ("another macro's line", None, lambda h: write(h, LOG, ALLOWED + '\n{"macro":"自己テスト"}'), b"OK", False),
    ("an old line rewritten", '{"macro":"a"}', lambda h: write(h, LOG, '{"macro":"b"}\n' + ALLOWED), b"OK", False),
    ("a setting changed", '{"macro":"a"}', lambda h: write(h, SETTINGS, '{"k":2}'), b"OK", False),
    ("a new file", None, lambda h: write(h, ".local/share/app.varnok.Varnok/x.json", "{}"), b"OK", False),
    ("a file removed", None, lambda h: os.remove(os.path.join(h, SETTINGS)), b"OK", False),
    ("a report cut mid-character", None, lambda h: None, "上限 5 MB）".encode()[:-2], False),
]

failures = 0
for name, log, change, report, passes in CASES:
    home = tempfile.mkdtemp()
    try:
        write(home, SETTINGS, '{"k":1}')
        if log is not None:
            write(home, LOG, log)
        before = os.path.join(home, "before.json")
        with open(before, "w") as f:
            subprocess.run([sys.executable, SCRIPT, "snapshot", home], stdout=f, check=True)
        change(home)
        write(home, "report.txt", report)
        status = subprocess.run([sys.executable, SCRIPT, "compare", home, before, os.path.join(home, "report.txt")],
                                capture_output=True).returncode
        if (status == 0) != passes:
            print(f"FAIL {name}: status {status}")
            failures += 1
    finally:
        shutil.rmtree(home)
sys.exit(1 if failures else 0)
