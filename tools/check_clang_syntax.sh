#!/usr/bin/env bash
# Checks that every C++ translation unit of a configured build compiles with clang as C++17
# (syntax and semantics only, no code made), so a construct only another compiler or a later
# standard accepts cannot come back unnoticed. The batch files of an FH_UNITY build are checked
# whole, at a fraction of the cost (CI); FH_CLANG_EACH_SOURCE=1 checks their sources one by one.
#
#   tools/check_clang_syntax.sh [build folder, default build-test]
#
# CLANGXX (default clang++-14, else clang++) and JOBS (default the processor count) choose the
# compiler and the parallel runs. Each unit keeps the build's warning options (and its -Werror,
# which CI's FH_WERROR adds). Exits non-zero when any unit fails, after listing each one; the
# warnings of the others are shown too (tools/compiler_warnings.sh counts them).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-test}"
commands="$build/compile_commands.json"
if [[ ! -f "$commands" ]]; then
  echo "No $commands: configure the build first (cmake -S . -B $build -G Ninja ...)" >&2
  exit 2
fi
clangxx="${CLANGXX:-}"
if [[ -z "$clangxx" ]]; then
  if command -v clang++-14 >/dev/null; then clangxx=clang++-14; else clangxx=clang++; fi
fi
command -v "$clangxx" >/dev/null || { echo "$clangxx is not installed (Debian: clang-14)" >&2; exit 2; }
jobs="${JOBS:-$(nproc)}"

# One run per source: the compiler's arguments with the output dropped, the source named and the
# standard fixed. C++20 extensions are errors here whatever the build says, as the project is C++17.
exec python3 - "$commands" "$clangxx" "$jobs" "${FH_CLANG_EACH_SOURCE:-0}" <<'PYTHON'
import concurrent.futures, glob, json, os, re, shlex, subprocess, sys

commands, clangxx, jobs, each_source = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1"
include = re.compile(r'^\s*#\s*include\s+"([^"]+\.(?:cpp|cc|cxx))"\s*$')

def flags_of(args, source):
    flags, skip, output = [], False, None
    for arg in args[1:]:
        if skip:
            skip = False
        elif arg in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            if arg == "-o":
                output = args[args.index(arg) + 1]
        elif not (arg == source or arg.startswith("-std=") or arg in ("-MD", "-MMD")):
            flags.append(arg)
    return flags, output

# The database names each source of a batched target; its batch files lie in the target's
# folder of objects, and a batch is checked in place of the sources it includes.
units, batched = [], set()
for entry in json.load(open(commands)):
    source = entry["file"]
    if not source.endswith((".cpp", ".cc", ".cxx")):
        continue
    args = entry.get("arguments") or shlex.split(entry["command"])
    flags, output = flags_of(args, source)
    folder = entry["directory"]
    target = output[:output.index(".dir/") + 4] if output and ".dir/" in output else None
    batches = sorted(glob.glob(os.path.join(folder, target, "Unity", "unity_*_cxx.cxx"))) if target else []
    if batches and not each_source:
        for batch in batches:
            with open(batch) as text:
                if source in (m.group(1) for m in map(include.match, text) if m):
                    if batch not in batched:
                        batched.add(batch)
                        units.append((folder, flags, batch))
                    break
        else:
            units.append((folder, flags, source))
    else:
        units.append((folder, flags, source))

runs = [(folder, [clangxx, *flags, "-std=c++17", "-fsyntax-only", "-Werror=c++20-extensions",
                  "-Werror=c++20-designator", unit]) for folder, flags, unit in units]

def check(run):
    folder, command = run
    done = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return command[-1], done.returncode, done.stdout

failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    for source, code, output in pool.map(check, runs):
        if code != 0:
            failed.append(source)
            sys.stderr.write(f"FAILED {source}\n{output}\n")
        elif output:
            sys.stderr.write(f"WARNED {source}\n{output}\n")
print(f"clang C++17 syntax check: {len(runs)} translation units, {len(failed)} failed ({clangxx}, {jobs} jobs)")
sys.exit(1 if failed else 0)
PYTHON
