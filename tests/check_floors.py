#!/usr/bin/env python3
"""Checks the floors of src/: a file includes headers of its own folder or of a lower floor,
never of a higher one nor of another folder on its own floor, and no two modules (a header with
its source) include each other, even by way of others. Reads the #include lines and nothing
else; exits 1 on any finding."""

import pathlib
import re
import sys

FLOORS = {
    "text": 0,
    "platform": 1,
    "host": 2,
    "settings": 3,
    "story": 4,
    "meters": 5,
    "backup": 5,
    "changes": 6,
    "commands": 7,
    "menu": 8,
    "extmenu": 8,
    "app": 9,
}

src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
findings = []
graph = {}  # module ("menu/input") -> modules it includes

for path in sorted(src.rglob("*")):
    if path.suffix not in (".h", ".cpp"):
        continue
    relative = path.relative_to(src)
    folder = relative.parts[0]
    if folder not in FLOORS:
        findings.append(f"{relative}: folder {folder} has no floor")
        continue
    module = str(relative.with_suffix(""))
    edges = graph.setdefault(module, set())
    for target in include.findall(path.read_text(encoding="utf-8")):
        target_folder = target.split("/")[0]
        if target_folder not in FLOORS:
            findings.append(f"{relative}: includes {target}, outside the floors")
            continue
        if FLOORS[target_folder] > FLOORS[folder]:
            findings.append(f"{relative} (floor {FLOORS[folder]}) includes {target} "
                            f"(floor {FLOORS[target_folder]})")
        elif FLOORS[target_folder] == FLOORS[folder] and target_folder != folder:
            findings.append(f"{relative} includes {target}, of another folder on its floor "
                            f"({FLOORS[folder]})")
        target_module = str(pathlib.PurePosixPath(target).with_suffix(""))
        if target_module != module:
            edges.add(target_module)

# A circle between modules: depth-first search with the path on a stack.
state = {}
def visit(module, stack):
    state[module] = "open"
    stack.append(module)
    for target in sorted(graph.get(module, ())):
        if state.get(target) == "open":
            circle = stack[stack.index(target):] + [target]
            findings.append("circle: " + " -> ".join(circle))
        elif target not in state:
            visit(target, stack)
    stack.pop()
    state[module] = "done"

for module in sorted(graph):
    if module not in state:
        visit(module, [])

arrows = {(a.split("/")[0], b.split("/")[0]) for a, edges in graph.items() for b in edges
          if a.split("/")[0] != b.split("/")[0]}
for finding in findings:
    print(finding)
print(f"{len(graph)} modules, {len(arrows)} arrows between folders, "
      f"{len(findings)} findings")
sys.exit(1 if findings else 0)
