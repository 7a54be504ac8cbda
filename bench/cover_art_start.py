#!/usr/bin/python3
"""Whether a large embedded picture delays a track's start: details_bench opens an MP3 with a
20 MB front cover (ID3 APIC, skipped for its size) with the details reader asked right after
the load, as the media controls ask, the same file without the reader, and the same sound
without the picture, in turns; it prints the medians and the differences.

Under the test services (a sound server), from a build with the benchmarks:
  scripts/with-test-services.sh bench/cover_art_start.py --build-dir build-test [--rounds N]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))

import tagged_media as tm  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="quavero-bench-") as tmp:
        tmp = Path(tmp)
        (tmp / "a").mkdir()
        (tmp / "b").mkdir()
        picture = tm.mp3(tmp / "a" / "picture.mp3", seconds=args.seconds, texts={"TRCK": "1"},
                         pictures=[(tm.png(padding=20_000_000), "image/png", tm.FRONT_COVER)])
        plain = tm.mp3(tmp / "b" / "plain.mp3", seconds=args.seconds, texts={"TRCK": "1"})
        done = subprocess.run(
            [str(Path(args.build_dir) / "bench" / "details_bench"), "--picture", str(picture),
             "--plain", str(plain), "--cache", str(tmp / "cache"), "--rounds",
             str(args.rounds)], capture_output=True, text=True, timeout=600,
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        if done.returncode != 0:
            sys.exit(f"details_bench failed: {done.stderr}")
        samples = json.loads(done.stdout)
        kept = list((tmp / "cache").rglob("*"))
    median = {name: statistics.median(v) for name, v in samples.items()}
    for name in sorted(median):
        v = samples[name]
        print(f"{name:22} median {median[name]:7.1f} ms  ({min(v):.1f}-{max(v):.1f}, n={len(v)})")
    for what in ("play", "flow"):
        print(f"{what}: the reader's cost {median[f'picture_read_{what}'] - median[f'picture_unread_{what}']:+.1f} ms, "
              f"the picture's in all {median[f'picture_read_{what}'] - median[f'plain_read_{what}']:+.1f} ms")
    print(f"files in the cache folder: {len(kept)}")


if __name__ == "__main__":
    main()
