#!/usr/bin/env python3
"""Mutation runs of zuno-tool on real inputs, for the sanitizer build.

Takes the playlists, guides and Xtream answers under ../shared/testdata, damages a copy of one
at random (flipped bits, bytes inserted or deleted, pieces repeated or cut, the text cut short,
bytes that are not UTF-8, a gzip stream cut) and runs the matching zuno-tool command on it. A run
passes when the tool ends with status 0 or 2 within its time and prints no sanitizer report;
each other run is kept in <build>/mutations/ with the command and what it printed.

    scripts/mutate.py <seconds> [build-dir]     (build-dir defaults to build-sanitize)

Prints the number of runs and of failures; exits 1 when there was any failure.
"""

import gzip
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TESTDATA = os.path.join(os.path.dirname(ROOT), "shared", "testdata")
SEED_BYTES = 256 * 1024  # larger seeds are cut to this, so a run takes well under a second
RUN_SECONDS = 60
NOW_MS = "1704067200000"
XTREAM_ACTIONS = ["get_live_streams", "get_vod_streams", "get_series", "get_live_categories",
                  "get_series_info", "get_vod_info"]
SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:",
                   b"UndefinedBehaviorSanitizer")


def seeds():
    found = {"m3u": [], "xmltv": [], "xtream": []}
    for kind, suffixes in (("m3u", (".m3u", ".m3u8")), ("xmltv", (".xml", ".xml.gz")), ("xtream", (".json",))):
        for folder, _, names in os.walk(os.path.join(TESTDATA, kind)):
            for name in names:
                if name.endswith(suffixes):
                    found[kind].append(os.path.join(folder, name))
    return {kind: paths for kind, paths in found.items() if paths}


def read_seed(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        try:
            data = gzip.decompress(data)
        except (OSError, EOFError):
            pass
        data = data[:SEED_BYTES]
        return gzip.compress(data) if random.random() < 0.5 else data
    return data[:SEED_BYTES]


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        if not data:
            data += b"\x00"
        choice = rng.randrange(8)
        at = rng.randrange(len(data))
        if choice == 0:
            data[at] ^= 1 << rng.randrange(8)
        elif choice == 1:
            data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 16)))
        elif choice == 2:
            del data[at:at + rng.randint(1, 64)]
        elif choice == 3:
            piece = data[at:at + rng.randint(1, 512)]
            data[at:at] = piece * rng.randint(1, 20)
        elif choice == 4:
            del data[at:]
        elif choice == 5:
            data[at:at] = rng.choice([b"\xff", b"\xc3", b"\xe9", b"\xed\xa0\x80", b"\xf4\x90\x80\x80", b"\x00"])
        elif choice == 6:
            data[at:at] = rng.choice([b"<", b">", b"\"", b"&", b"&#0;", b"]]>", b"{", b"}", b"[", b",", b":",
                                      b"#EXTINF:", b"\n", b"\r", b"1e400", b"-0", b"99999999999999999999"])
        else:
            data[at] = rng.randrange(256)
    return bytes(data)


def command(tool, kind, path, rng, scratch):
    if kind == "m3u":
        if rng.random() < 0.1:
            return [tool, "import", path, "--data-dir", os.path.join(scratch, "data")]
        return [tool, "m3u", path]
    if kind == "xmltv":
        return [tool, "xmltv", path, "--now", NOW_MS]
    return [tool, "xtream-file", rng.choice(XTREAM_ACTIONS), path]


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    seconds = float(sys.argv[1])
    build = os.path.join(ROOT, sys.argv[2] if len(sys.argv) > 2 else "build-sanitize")
    tool = os.path.join(build, "bin", "zuno-tool")
    if not os.path.exists(tool):
        print(f"mutate: {tool} is not built", file=sys.stderr)
        return 2
    found = seeds()
    if not found:
        print(f"mutate: no inputs under {TESTDATA}", file=sys.stderr)
        return 2
    findings = os.path.join(build, "mutations")
    os.makedirs(findings, exist_ok=True)
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=1",
               UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1",
               LSAN_OPTIONS="suppressions=" + os.path.join(ROOT, "scripts", "lsan.supp"))
    rng = random.Random(int(time.time()))
    runs = failures = 0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        kind = rng.choice(sorted(found))
        seed = rng.choice(found[kind])
        scratch = tempfile.mkdtemp(prefix="zuno-mutate-")
        try:
            suffix = ".xml.gz" if kind == "xmltv" else (".m3u" if kind == "m3u" else ".json")
            path = os.path.join(scratch, "input" + suffix)
            with open(path, "wb") as f:
                f.write(mutate(read_seed(seed), rng))
            args = command(tool, kind, path, rng, scratch)
            try:
                done = subprocess.run(args, env=env, capture_output=True, timeout=RUN_SECONDS)
                status, output = done.returncode, done.stdout + done.stderr
            except subprocess.TimeoutExpired as expired:
                status, output = "timeout", (expired.stdout or b"") + (expired.stderr or b"")
            runs += 1
            if status not in (0, 2) or any(mark in output for mark in SANITIZER_MARKS):
                failures += 1
                kept = os.path.join(findings, f"{kind}-{runs}")
                os.makedirs(kept, exist_ok=True)
                shutil.copy(path, kept)
                with open(os.path.join(kept, "report.txt"), "wb") as f:
                    f.write(f"seed: {seed}\ncommand: {' '.join(args[1:])}\nstatus: {status}\n\n".encode() + output)
                print(f"mutate: {kind} run {runs} ended with {status}; kept in {kept}", file=sys.stderr)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    print(f"runs: {runs}\nfailures: {failures}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
