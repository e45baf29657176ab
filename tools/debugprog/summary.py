#!/usr/bin/env python3
"""summary.py FILE.json ...: the counts and differences of several
compare.py --json runs added up, printed as compare.py prints one run's."""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402


def main():
    report = compare.Report()
    programs = {}
    for path in sys.argv[1:]:
        try:
            with open(path) as f:
                data = json.load(f)
        except (OSError, ValueError):
            report.failed.append("%s: no result" % os.path.basename(path))
            continue
        for build, counts in data["counts"].items():
            for what, n in counts.items():
                report.count(build, what, n)
        for build, kind, n in data["diffs"]:
            report.diffs[(build, kind)] = report.diffs.get((build, kind), 0) + n
            programs[(build, kind)] = programs.get((build, kind), 0) + 1
        for build, kind, examples in data["examples"]:
            report.examples.setdefault((build, kind), [])
            if not report.examples[(build, kind)]:
                report.examples[(build, kind)] = examples[:1]
        report.failed += data["failed"]
    text, bad = compare.summary(report, {}, programs)
    print(text)
    # every program asked for is accounted for: compared, or failed and why
    print("programs: %d asked, %d compared, %d failed (each named above with why)" %
          (len(sys.argv) - 1, len(sys.argv) - 1 - len(report.failed), len(report.failed)))
    return 2 if report.failed else 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
