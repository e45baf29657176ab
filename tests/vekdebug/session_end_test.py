#!/usr/bin/env python3
"""The every-line comparison's vek session that ends early (a crash, the
watchdog's kill) is reported with why and what vek printed last, whether it
ended between two batches of commands (the next batch finds no reader) or
while it answered one. A shell script stands in for vek."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "debugprog"))
import compare  # noqa: E402

# (script, wait for its end before the second batch, what the error must hold)
CASES = [
    ("read a; read b; echo answer; echo @@1.0; echo dying words; exit 3", True,
     ["at print x", "exit status 3", "answer", "dying words"]),
    ("read a; read b; echo answer; echo @@1.0; read c; echo half an answer; kill -9 $$", False,
     ["at print x", "killed by signal 9", "answer", "half an answer"]),
]

failed = 0
work = tempfile.mkdtemp(prefix="sessionend.")
try:
    for script, wait, expected in CASES:
        vek = compare.Vek("sh", script, work)
        try:
            first = vek.ask(["step"])
            if wait:
                vek.p.wait()
            vek.ask(["print x"])
            error = "no error (first batch %r)" % first
        except Exception as e:  # noqa: BLE001 - any other error is the fault shown
            error = "%s: %s" % (type(e).__name__, e)
        finally:
            vek.close()
        missing = [x for x in expected if x not in error]
        if not error.startswith("RuntimeError") or missing:
            print("FAIL %r: %s (missing %s)" % (script, error, missing))
            failed += 1
finally:
    shutil.rmtree(work, ignore_errors=True)
print("%d of %d cases failed" % (failed, len(CASES)))
sys.exit(1 if failed else 0)
