#!/usr/bin/env python3
"""What the balance element costs at the centre: the program's output chain (converter,
volume at the bar's -2.75 dB, audiopanorama) over 10 minutes of a stereo WAV, decoded as
fast as the machine goes into a fakesink, with audiopanorama copying at 0 (as it does by
itself), in passthrough (as the engine puts it at 0), and at a balance of +1800.
CPU of the whole process, median and range of the runs, also scaled to 30 s of sound.

/usr/bin/python3 bench/balance_element.py [--runs 5]   (needs python3-gi)
"""

import argparse
import resource
import statistics
import subprocess
import tempfile
from pathlib import Path

import gi
gi.require_version("Gst", "1.0")
gi.require_version("GstBase", "1.0")
from gi.repository import Gst, GstBase  # noqa: E402

SECONDS = 600


def cpu_of(wav, mode):
    p = Gst.parse_launch(
        f"filesrc location={wav} ! wavparse ! audioconvert ! "
        "volume volume=0.7286181745132277 ! audiopanorama name=b method=simple ! "
        "fakesink sync=false")
    b = p.get_by_name("b")
    if mode == "balance +1800":
        b.set_property("panorama", 0.8741074588205833)
    if mode == "passthrough at 0":
        GstBase.BaseTransform.set_passthrough(b, True)
    before = resource.getrusage(resource.RUSAGE_SELF)
    p.set_state(Gst.State.PLAYING)
    p.get_bus().timed_pop_filtered(Gst.CLOCK_TIME_NONE,
                                   Gst.MessageType.EOS | Gst.MessageType.ERROR)
    after = resource.getrusage(resource.RUSAGE_SELF)
    p.set_state(Gst.State.NULL)
    return (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) * 1000


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    Gst.init(None)
    with tempfile.TemporaryDirectory(prefix="quavero-balance-") as tmp:
        wav = Path(tmp) / "tone.wav"
        subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", "wave=sine",
                        f"num-buffers={SECONDS * 44100 // 1024}", "samplesperbuffer=1024",
                        "!", "audio/x-raw,format=S16LE,rate=44100,channels=2", "!", "wavenc",
                        "!", "filesink", f"location={wav}"], check=True)
        modes = ("copy at 0", "passthrough at 0", "balance +1800")
        ms = {m: [] for m in modes}
        for _ in range(args.runs):
            for m in modes:
                ms[m].append(cpu_of(wav, m))
    for m in modes:
        med = statistics.median(ms[m])
        print(f"{m:18s} {med:6.1f} ms ({min(ms[m]):.1f}-{max(ms[m]):.1f}) for {SECONDS} s,"
              f" {med * 30 / SECONDS:.2f} ms per 30 s")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
