#!/usr/bin/env python3
"""The host check finds the host wherever it hides above the seam, not in comments, and not below it."""
import pathlib
import subprocess
import sys
import tempfile

check = pathlib.Path(sys.argv[1])
CASES = [
    # (file under src/, its line, whether the check refuses it)
    ("look/Panel.cpp", 'const char* v = std::getenv("HOME");', True),
    ("claude/Work.cpp", 'auto dir = env.get("XDG_RUNTIME_DIR");', True),
    ("look/Panel.cpp", "if (QGuiApplication::platformName() == \"xcb\") w.raise();", True),
    ("base/Move.cpp", "::syscall(SYS_renameat2, 0, a, 0, b, 1u);", True),
    ("look/Panel.cpp", "#include <xcb/xcb.h>", True),
    ("look/Panel.cpp", "// on X11 the window manager stacks it", False),
    ("look/Panel.cpp", "/* XDG_DATA_HOME is the seam's */ int x = 0;", False),
    ("platform/linux/Folders.cpp", 'auto dir = env.get("XDG_DATA_HOME");', False),
]
failures = 0
for file, line, refused in CASES:
    with tempfile.TemporaryDirectory() as root:
        path = pathlib.Path(root) / "src" / file
        path.parent.mkdir(parents=True)
        path.write_text(line + "\n", encoding="utf-8")
        result = subprocess.run([sys.executable, str(check), root], capture_output=True, text=True)
        found = file in result.stdout
        if found != refused:
            failures += 1
            print(f"{file}: {line!r}: expected {'refused' if refused else 'passed'}:\n{result.stdout}")
print(f"{len(CASES) - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
