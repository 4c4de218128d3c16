#!/usr/bin/python3
"""The include check of check_layers.py on small trees, one case a row."""

import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# (file, the line it holds, the problem expected or None[, other files of the tree])
CASES = [
    ("driver/core/a.cpp", '#include "writer/coding.h"',
     "driver/core/a.cpp:1: driver/core includes writer/coding.h of writer, which it may not use"),
    ("jet/a.h", '  #  include "driver/core/database.h"',
     "jet/a.h:1: jet includes driver/core/database.h of driver/core, which it may not use"),
    ("dataaccess/a.h", '#include "components/SysUtils.h"',
     "dataaccess/a.h:1: dataaccess includes components/SysUtils.h of components, which it may "
     "not use"),
    ("driver/core/a.cpp", '#include "testing/temp_dir.h"',
     "driver/core/a.cpp:1: driver/core includes testing/temp_dir.h of testing, which it may not "
     "use"),
    ("driver/core/a_test.cpp", '#include "testing/temp_dir.h"', None),
    ("driver/odbc/testing/client.h", '#include "testing/herbal_fixture.h"', None),
    ("driver/odbc/a.cpp", '#include "driver/core/database.h"', None),
    ("driver/odbc/a.cpp", '#include <writer/coding.h>', None),  # not ours: a system header
    ("driver/odbc/a.cpp", '#include <writer/coding.h>',
     "driver/odbc/a.cpp:1: driver/odbc includes writer/coding.h of writer, which it may not use",
     ["writer/coding.h"]),  # ours, in angle brackets
    ("jet/a.cpp", '#include <common/status.h>', None, ["common/status.h"]),
    ("program/a.cpp", '#include "dataaccess/ADODB.h"', None),
    ("driver/sql/dialect/a.cpp", '#include "driver/sql/engine/engine.h"',
     "driver/sql/dialect/a.cpp:1: driver/sql/dialect includes driver/sql/engine/engine.h of "
     "driver/sql/engine, which it may not use"),
    ("driver/sql/engine/a.cpp", '#include "driver/sql/dialect/access_dialect.h"', None),
    ("driver/odbc/a.cpp", '#include "driver/sql/dialect/access_dialect.h"',
     "driver/odbc/a.cpp:1: driver/odbc includes driver/sql/dialect/access_dialect.h of "
     "driver/sql/dialect, which it may not use"),
    ("tools/a.cpp", '#include "common/status.h"',
     "tools/a.cpp: lies outside every layer; add its folder to scripts/check_layers.py"),
]


def main():
    failures = 0
    for path, line, expected, *others in CASES:
        with tempfile.TemporaryDirectory() as root:
            for other in others[0] if others else []:
                os.makedirs(os.path.join(root, os.path.dirname(other)), exist_ok=True)
                open(os.path.join(root, other), "w").close()
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(line + "\n")
            problems, _ = check_layers.check(root)
            want = [expected] if expected else []
            if problems != want:
                failures += 1
                print(f"FAIL {path}: {line}\n  expected {want}\n  got      {problems}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
