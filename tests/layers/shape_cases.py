#!/usr/bin/env python3
"""The layer check refuses what a widened row could let through: one feature's views including
another's, a feature's logic including the model, a folder under src/app/views that is no window
of the application's own, and anything but the composition including the whole model. Each case is a small tree whose table allows the edge."""
import pathlib
import subprocess
import sys
import tempfile

check = pathlib.Path(sys.argv[1])
TABLE = """<!-- layers:begin -->
| folder | Qt | Widgets in headers | JSON in headers | may include |
|---|---|---|---|---|
| `app` | no | no | no | `links` |
| `links` | no | no | no | |
| `clipboard` | no | no | no | `app` `links` |
| `tools` | no | no | no | `app` |
| `selftest/suites` | no | no | no | `app` |
| `look` | yes | yes | no | `app` |
| `remap/views` | yes | yes | no | `app` `look` |
| `palette/views` | yes | yes | no | `remap/views` `app` `look` |
| `app/views` | yes | yes | no | `app` `remap/views` `palette/views` |
<!-- layers:end -->
"""
CASES = [
    # (file, include, the problem's words or None when it passes)
    ("palette/views/Pane.cpp", "remap/views/Sheet.h", "include no other feature's views"),
    ("palette/views/Pane.cpp", "look/Button.h", None),
    ("clipboard/History.cpp", "app/Model.h", "logic does not include the model"),
    ("clipboard/History.cpp", "links/Links.h", None),
    ("tools/Runner.cpp", "app/Model.h", None),
    ("selftest/suites/Suite.cpp", "app/Model.h", None),
    ("look/Field.cpp", "app/Model.h", None),
    ("app/views/main/Window.cpp", "palette/views/Pane.h", None),
    ("app/views/window/Pane.cpp", "app/Model.h", "belongs in its feature's views"),
    ("palette/views/Pane.cpp", "app/AppModel.h", "only the composition includes the whole model"),
    ("look/Field.cpp", "app/AppModel.h", "only the composition includes the whole model"),
    ("app/views/main/Window.cpp", "app/AppModel.h", None),
    ("tools/Runner.cpp", "app/AppModel.h", None),
    ("selftest/suites/Suite.cpp", "app/AppModel.h", None),
]
failures = []
for file, target, problem in CASES:
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        (root / "docs").mkdir()
        (root / "docs" / "architecture.md").write_text(TABLE, encoding="utf-8")
        for rel, text in ((target, ""), (file, f'#include "{target}"\n')):
            path = root / "src" / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
        run = subprocess.run([sys.executable, str(check), str(root)], capture_output=True, text=True)
        if problem is None and run.returncode != 0:
            failures.append(f"{file} -> {target}: refused\n{run.stdout}")
        if problem is not None and (run.returncode == 0 or problem not in run.stdout):
            failures.append(f"{file} -> {target}: expected '{problem}'\n{run.stdout}")
# A library's DEPS follow its folder's row as its includes do: (the folder's CMakeLists.txt, the
# problem's words or None).
LIBRARY_CASES = [
    ("varnok_folder_library(varnok_palette_views DEPS varnok_remap_views varnok_app Qt6::Widgets)", None),
    ("varnok_folder_library(varnok_palette_views DEPS varnok_clipboard)", "which its row does not allow"),
    ("set(deps varnok_app)\nlist(APPEND deps varnok_clipboard)\nvarnok_folder_library(varnok_palette_views DEPS ${deps})",
     "links varnok_clipboard"),
]
LIBRARIES = {"remap/views": "varnok_remap_views", "app": "varnok_app", "clipboard": "varnok_clipboard"}
for lists, problem in LIBRARY_CASES:
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        (root / "docs").mkdir()
        (root / "docs" / "architecture.md").write_text(TABLE, encoding="utf-8")
        for folder, library in list(LIBRARIES.items()) + [("palette/views", None)]:
            (root / "src" / folder).mkdir(parents=True, exist_ok=True)
            text = lists if library is None else f"varnok_folder_library({library} DEPS)\n"
            (root / "src" / folder / "CMakeLists.txt").write_text(text, encoding="utf-8")
        run = subprocess.run([sys.executable, str(check), str(root)], capture_output=True, text=True)
        if problem is None and run.returncode != 0:
            failures.append(f"{lists}: refused\n{run.stdout}")
        if problem is not None and (run.returncode == 0 or problem not in run.stdout):
            failures.append(f"{lists}: expected '{problem}'\n{run.stdout}")
for f in failures:
    print(f)
total = len(CASES) + len(LIBRARY_CASES)
print(f"{total - len(failures)} of {total} cases as expected")
sys.exit(1 if failures else 0)
