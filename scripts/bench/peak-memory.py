#!/usr/bin/env python3
"""Peak resident memory of one command against the size of a file it reads.

    scripts/bench/peak-memory.py FILE -- COMMAND [ARGS...]

Prints the wall time, the peak resident set of the command and its ratio to FILE's size.
"""
import os
import resource
import subprocess
import sys
import time

split = sys.argv.index("--")
path, command = sys.argv[1], sys.argv[split + 1 :]
start = time.monotonic()
result = subprocess.run(command, stdout=subprocess.PIPE, text=True, check=True)
elapsed = time.monotonic() - start
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024  # KiB on Linux
size = os.path.getsize(path)
print(
    f"  {os.path.basename(path)}: {size / 1e6:.1f} MB, {elapsed * 1000:.0f} ms cold, "
    f"peak memory {peak / 1e6:.1f} MB = {peak / size:.2f}x the text (target <= 3x); {result.stdout.strip()}"
)
