"""A continuous signal cut into parts, the parts encoded in each format the player offers, and
the measures of how the parts join again in a recording: where each part starts, samples lost
or added at each join, the silence between the last sample of one part and the first of the
next, and the largest step at the join against the signal's own largest step.

Shared by tests/e2e/test_gapless.py and bench/gapless.py. Needs numpy (python3-numpy), sox,
lame and gst-launch-1.0.
"""

import math
import shutil
import subprocess
import wave
from pathlib import Path
from typing import NamedTuple

import numpy as np

RATE = 44100
CHANNELS = 2
AMPLITUDE = 0.5 * 32767
LOW_HZ, HIGH_HZ = 220.0, 1760.0   # a sweep: every position of it sounds different
# Part lengths in samples: odd, so no multiple of any codec's frame (MP3 576/1152, AAC 1024,
# Vorbis 64..8192, Opus 120..2880 at 48 kHz, FLAC 4096, WMA 2048), and one of 0.2 s.
PARTS = (8821, 57331, 30871)

# name: (suffix, what it is, the command that encodes a WAV into it, the element it needs)
FORMATS = {
    "WAV": (".wav", "16-bit PCM", None, None),
    "FLAC": (".flac", "flacenc", "wavparse ! audioconvert ! flacenc ! filesink", "flacenc"),
    "Vorbis": (".ogg", "vorbisenc q0.5 in Ogg",
               "wavparse ! audioconvert ! vorbisenc ! oggmux ! filesink", "vorbisenc"),
    "Opus": (".opus", "opusenc 128 kb/s at 48 kHz in Ogg",
             "wavparse ! audioconvert ! audioresample ! audio/x-raw,rate=48000 ! "
             "opusenc bitrate=128000 ! oggmux ! filesink", "opusenc"),
    "MP3": (".mp3", "lame -b 192, LAME/Xing header", "lame", None),
    "AAC": (".m4a", "avenc_aac 192 kb/s in mp4mux",
            "wavparse ! audioconvert ! avenc_aac bitrate=192000 ! mp4mux ! filesink",
            "avenc_aac"),
    "WMA": (".wma", "avenc_wmav2 192 kb/s in asfmux",
            "wavparse ! audioconvert ! avenc_wmav2 bitrate=192000 ! asfmux ! filesink",
            "avenc_wmav2"),
}
# Below this (-60 dBFS) a sample counts as silence: a gap the output fills is not always
# digital zero, and the sweep itself passes so low only for a sample at a zero crossing.
QUIET = 32
# Formats whose decode must hold exactly the samples of the original.
LOSSLESS = ("WAV", "FLAC")


class MediaError(Exception):
    pass


def _run(cmd, timeout=60):
    done = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise MediaError(f"{cmd[0]} failed ({done.returncode}): {done.stderr.strip()[-400:]}")
    return done.stdout


def make_signal(samples=sum(PARTS), rate=RATE):
    """A logarithmic sine sweep from LOW_HZ to HIGH_HZ over the whole length, the right channel
    a quarter period behind the left; int16, shape (samples, 2)."""
    t = np.arange(samples) / rate
    length = samples / rate
    k = math.log(HIGH_HZ / LOW_HZ)
    phase = 2 * math.pi * LOW_HZ * length / k * (np.exp(t * k / length) - 1)
    left = np.round(AMPLITUDE * np.sin(phase))
    right = np.round(AMPLITUDE * np.sin(phase - math.pi / 2))
    return np.stack([left, right], axis=1).astype(np.int16)


def split(signal, lengths=PARTS):
    bounds = np.cumsum((0,) + tuple(lengths))
    return [signal[a:b] for a, b in zip(bounds, bounds[1:])]


def largest_step(samples):
    """The largest change from one sample to the next on either channel."""
    return int(np.abs(np.diff(samples.astype(np.int32), axis=0)).max())


def join_step(before, after):
    """The largest step the signal itself makes where after follows before: inside either,
    and from the last sample of before to the first of after (the wrap from the end of a
    sweep to its start is a step of the signal's own)."""
    edge = np.concatenate([before[-1:], after[:1]])
    return max(largest_step(before), largest_step(after), largest_step(edge))


# How near a join a step counts as the join's: 10 ms either side.
NEAR_JOIN = RATE // 100


def step_near(recording, join, guard=NEAR_JOIN):
    """The largest step the recording makes within guard samples of the join."""
    return largest_step(recording[max(0, join - guard):join + guard].astype(np.int32))


def played_step(recording, lo, join, hi, guard=NEAR_JOIN):
    """The largest step the recording makes in [lo, hi) away from its ends and from the join
    (guard samples from each): the signal's own as played, where a lossy stream is resampled or rounded
    on its way to the sink by another filter than its reference decode's."""
    rec = recording.astype(np.int32)
    spans = [rec[max(0, lo + guard):max(0, join - guard)],
             rec[join + guard:max(0, hi - guard)]]
    return max((largest_step(x) for x in spans if len(x) > 1), default=0)


def write_wav(path, samples, rate=RATE, bits=16):
    """samples: int16, or with bits=24 int32 values in the 24-bit range; shape (n, channels)."""
    with wave.open(str(path), "wb") as w:
        w.setnchannels(samples.shape[1])
        w.setsampwidth(bits // 8)
        w.setframerate(rate)
        if bits == 24:
            wide = samples.astype("<i4").reshape(-1, 1).view(np.uint8).reshape(-1, 4)
            w.writeframes(wide[:, :3].tobytes())
        else:
            w.writeframes(samples.astype("<i2").tobytes())
    return Path(path)


def read_wav(path):
    with wave.open(str(path), "rb") as w:
        data = w.readframes(w.getnframes())
        channels = w.getnchannels()
    return np.frombuffer(data, dtype="<i2").reshape(-1, channels)


def available(name):
    """Whether this machine can encode the format."""
    element = FORMATS[name][3]
    if name == "MP3":
        return shutil.which("lame") is not None
    if element is None:
        return True
    return subprocess.run(["gst-inspect-1.0", "--exists", element]).returncode == 0


def encode(name, wav, out):
    """Encodes the WAV file into the format; returns the new file's path."""
    out = Path(out)
    how = FORMATS[name][2]
    if how is None:
        shutil.copyfile(wav, out)
    elif how == "lame":
        _run(["lame", "--quiet", "-b", "192", str(wav), str(out)])
    else:
        head, _, tail = how.rpartition("!")
        _run(["gst-launch-1.0", "-q", "filesrc", f"location={wav}", "!", *head.split(), "!",
              *tail.split(), f"location={out}"])
    return out


def decode(path, rate=RATE):
    """The file as GStreamer's decodebin gives it, as 16-bit stereo at rate; int16 (n, 2)."""
    raw = Path(str(path) + ".decoded.raw")
    try:
        _run(["gst-launch-1.0", "-q", "filesrc", f"location={path}", "!", "decodebin", "!",
              "audioconvert", "dithering=none", "!", "audioresample", "!",
              f"audio/x-raw,format=S16LE,rate={rate},channels=2,layout=interleaved", "!",
              "filesink", f"location={raw}"])
        return np.frombuffer(raw.read_bytes(), dtype="<i2").reshape(-1, 2)
    finally:
        raw.unlink(missing_ok=True)


def make_parts(folder, names, signal=None, lengths=PARTS):
    """The signal cut into parts, written as name.wav and encoded in each named format;
    returns (signal, parts, {format: [paths]})."""
    folder = Path(folder)
    signal = make_signal(sum(lengths)) if signal is None else signal
    parts = split(signal, lengths)
    files = {}
    for name in names:
        suffix = FORMATS[name][0]
        paths = []
        for i, part in enumerate(parts):
            wav = write_wav(folder / f"part{i + 1}-source.wav", part)
            paths.append(encode(name, wav, folder / f"{name.lower()} part {i + 1}{suffix}"))
        files[name] = paths
    return signal, parts, files


# ---- a chain of files that differ in rate, sample format, channels and codec ---------------

class Link(NamedTuple):
    """One file of a chain: its format (FORMATS), sample rate, channels, bits per sample (WAV
    and FLAC; the lossy codecs take 16) and length in its own samples (odd: no multiple of
    any codec's frame)."""
    fmt: str
    rate: int
    channels: int
    bits: int
    samples: int

    def what(self):
        return (f"{self.fmt} {self.rate / 1000:g} kHz" + (f" {self.bits}-bit" if
                self.fmt in LOSSLESS else "") + (" mono" if self.channels == 1 else ""))


# Every kind of change at once: each join changes the rate (44.1, 48, 22.05, 16, 96 kHz),
# the sample format (16/24 bit), the channels or the codec, most of them several.
MIXED = (Link("WAV", 44100, 2, 16, 13231), Link("FLAC", 48000, 2, 16, 24007),
         Link("Vorbis", 22050, 2, 16, 8821), Link("WAV", 16000, 1, 16, 4801),
         Link("WAV", 96000, 2, 24, 28801), Link("MP3", 44100, 2, 16, 22051),
         Link("Opus", 48000, 2, 16, 19201), Link("FLAC", 44100, 1, 24, 13229))
# One change at each join: the rate there and back, the sample format, the channels (the
# wrap changes both back).
ONE_AT_A_TIME = (Link("WAV", 44100, 2, 16, 13231), Link("WAV", 48000, 2, 16, 14401),
                 Link("WAV", 44100, 2, 16, 13229), Link("WAV", 44100, 2, 24, 13227),
                 Link("WAV", 44100, 1, 24, 13233))
# 100 tracks of about 50 ms in a row, odd lengths around 2205 samples.
SHORT_RUN = tuple(Link("WAV", 44100, 2, 16, 2201 + 2 * (i % 5)) for i in range(100))


def chain_seconds(chain):
    return sum(link.samples / link.rate for link in chain)


def sweep_at(t, length):
    """The sweep's left and right channel at the times t (seconds) of a sweep length long,
    as floats of full scale 1."""
    k = math.log(HIGH_HZ / LOW_HZ)
    phase = 2 * math.pi * LOW_HZ * length / k * (np.exp(t * k / length) - 1)
    return 0.5 * np.sin(phase), 0.5 * np.sin(phase - math.pi / 2)


def make_chain(folder, chain, stem="link"):
    """One sweep through the whole chain, each link its stretch of it sampled at its own rate
    in its own format; returns the paths in order."""
    folder = Path(folder)
    length, start, paths = chain_seconds(chain), 0.0, []
    for i, link in enumerate(chain):
        t = start + np.arange(link.samples) / link.rate
        full = 2 ** (link.bits - 1) - 1
        left, right = sweep_at(t, length)
        channels = [left] if link.channels == 1 else [left, right]
        samples = np.round(np.stack(channels, axis=1) * full).astype(np.int32)
        wav = write_wav(folder / f"{stem}{i + 1}-source.wav", samples, link.rate, link.bits)
        suffix = FORMATS[link.fmt][0]
        paths.append(encode(link.fmt, wav, folder / f"{stem} {i + 1:03d}{suffix}"))
        start += link.samples / link.rate
    return paths


def own_decodes(paths, chain):
    """Each file's own decode at the sink's rate (a 44.1 kHz 16-bit stereo WAV is its own)."""
    return [read_wav(p) if (link.fmt, link.rate, link.bits, link.channels) ==
            ("WAV", RATE, 16, CHANNELS) else decode(p) for p, link in zip(paths, chain)]


def silences(recording, longer_than, after=0):
    """[(start, length)] in samples of the runs below QUIET from the first sound to the last
    that are longer than longer_than samples and start after samples from the first sound
    or later."""
    loud = np.any(np.abs(recording.astype(np.int32)) > QUIET, axis=1)
    idx = np.nonzero(loud)[0]
    if not len(idx):
        return []
    inner = loud[idx[0]:idx[-1] + 1].astype(np.int8)
    edges = np.diff(np.concatenate([[1], inner, [1]]))
    starts, ends = np.nonzero(edges == -1)[0], np.nonzero(edges == 1)[0]
    return [(int(idx[0] + a), int(b - a)) for a, b in zip(starts, ends)
            if b - a > longer_than and a >= after]


# ---- placing parts in a recording ----------------------------------------------------------

def _correlate(haystack, needle):
    """Normalised cross-correlation of needle at every offset of haystack (1-D float)."""
    n = len(needle)
    if len(haystack) < n:
        return np.zeros(0)
    size = 1 << int(math.ceil(math.log2(len(haystack) + n)))
    spectrum = np.fft.rfft(haystack, size) * np.conj(np.fft.rfft(needle, size))
    raw = np.fft.irfft(spectrum, size)[: len(haystack) - n + 1]
    energy = np.concatenate(([0.0], np.cumsum(haystack * haystack)))
    window = energy[n:] - energy[:-n]
    scale = np.sqrt(np.maximum(window, 1e-9) * float(np.dot(needle, needle)))
    return raw / scale


def locate(recording, part, start=0, stop=None, probe=4410, first=False):
    """Where the first samples of part start in recording[start:stop], by normalised
    cross-correlation of the left channel; returns (index, correlation 0..1). With first,
    the earliest place that matches nearly as well as the best one (a part may be heard
    more than once)."""
    needle = part[:probe, 0].astype(np.float64)
    hay = recording[start:stop, 0].astype(np.float64)
    corr = _correlate(hay, needle)
    if not len(corr):
        return None, 0.0
    best = int(np.argmax(corr))
    if first:
        early = int(np.argmax(corr >= 0.98 * corr[best]))
        best = early + int(np.argmax(corr[early:early + len(needle)]))
    return start + best, float(corr[best])


def delay_and_padding(decoded, original):
    """What a decode adds to the original: (samples before its first sample, samples after
    its last), negative where the decode lacks some; and the correlation of the placing."""
    at, corr = locate(decoded, original, stop=len(original) // 2 + 8192)
    if at is None:
        return None, None, 0.0
    # The original's first sample may be missing from the decode: place its middle instead.
    mid = len(original) // 2
    at_mid, corr_mid = locate(decoded, original[mid:], start=max(0, at + mid - 4096),
                              stop=at + mid + 4096 + 4410)
    lead = at_mid - mid if corr_mid > corr else at
    return lead, len(decoded) - lead - len(original), max(corr, corr_mid)


def place(recording, part, start=0, stop=None, probe=4410, first=False):
    """Where part's first sample lies in recording[start:stop], found by the middle of the
    part (its head may be missing where the sound output starts); returns (index,
    correlation)."""
    probe = min(probe, len(part) // 2)
    offset = (len(part) - probe) // 2
    lo = max(0, start + offset)
    at, corr = locate(recording, part[offset:offset + probe], lo,
                      None if stop is None else stop + offset + probe, first=first)
    return (None, corr) if at is None else (at - offset, corr)


def joins(recording, parts, search_from=0, min_corr=0.9, first_within=3 * RATE):
    """Places each part in turn in the recording and measures each join.

    Returns ([where each part's first sample lies in the recording], [join dicts]); a part
    not found ends the list. Each join: added (samples between where the next part starts
    and where the one before ends, negative for samples lost), silence (samples below
    QUIET between the last sound of the part before and the first sample of the next), cut
    (samples at the end of the part before not heard), step (largest sample step from 4
    samples before the join to 4 after).
    """
    starts = []
    for i, part in enumerate(parts):
        if starts:
            # The next part starts near where the one before ends; look a second around it.
            expect = starts[-1] + len(parts[i - 1])
            lo, hi = max(0, expect - RATE), expect + RATE
        else:
            lo, hi = search_from, search_from + first_within
        at, corr = place(recording, part, lo, hi, first=not starts)
        if at is None or corr < min_corr:
            break
        starts.append(at)
    result = []
    rec = recording.astype(np.int32)
    for i in range(len(starts) - 1):
        a, b = starts[i], starts[i + 1]
        end = a + len(parts[i])
        loud = np.nonzero(np.any(np.abs(rec[max(0, a):max(0, b)]) > QUIET, axis=1))[0]
        last = max(0, a) + int(loud[-1]) if len(loud) else a
        j = min(end, b)
        around = rec[max(0, j - 4): j + 5]
        result.append({
            "added": b - end,
            "silence": max(0, b - last - 1),
            "cut": max(0, end - last - 1),
            "step": int(np.abs(np.diff(around, axis=0)).max()) if len(around) > 1 else 0,
        })
    return starts, result


def sound_spans(recording, shortest=100):
    """[(start, length)] in seconds of the stretches of sound in the recording, for the
    report of a recording that cannot be placed."""
    loud = np.any(np.abs(recording.astype(np.int32)) > QUIET, axis=1).astype(np.int8)
    edges = np.diff(np.concatenate([[0], loud, [0]]))
    return [(round(a / RATE, 3), round((b - a) / RATE, 3))
            for a, b in zip(np.nonzero(edges == 1)[0], np.nonzero(edges == -1)[0])
            if b - a >= shortest]


def matches(recording, start, original):
    """How the recording from start compares with original sample for sample:
    (samples that differ, largest difference)."""
    got = recording[start:start + len(original)].astype(np.int32)
    if len(got) < len(original):
        return len(original), 65535
    diff = np.abs(got - original.astype(np.int32))
    return int(np.count_nonzero(np.any(diff != 0, axis=1))), int(diff.max())


def round_off(recording, first, length, speed, probe=512):
    """At a speed off 1x, where the tempo filter splices the signal: how far (samples) the
    start of the first file of a playlist is heard again after one round, against the round's
    length at 1x (samples) over the speed; None where it is not found. The probe, 11.6 ms,
    lies within one of the filter's strides."""
    head = first[:probe]
    loud = np.nonzero(np.any(np.abs(recording.astype(np.int32)) > QUIET, axis=1))[0]
    if not len(loud):
        return None
    at1, c1 = locate(recording, head, int(loud[0]), int(loud[0]) + RATE, first=True)
    if at1 is None or c1 < 0.8:
        return None
    expect = length / speed
    at2, c2 = locate(recording, head, int(at1 + expect - RATE // 4),
                     int(at1 + expect + RATE // 4))
    return None if at2 is None or c2 < 0.8 else int(at2 - at1 - expect)


# ---- recording the sink --------------------------------------------------------------------

class SinkRecorder:
    """Records the null sink's monitor, 16-bit stereo at RATE, from its start until stop().

    Keeps the arrival time (time.monotonic) of each read, so that a sample's index can be
    turned into the moment it was played: the sink hands samples on in real time, so each
    read's arrival minus the duration of all samples read so far bounds the recording's start
    from above, and the smallest of those bounds is the best estimate.
    """

    def __init__(self, device="null.monitor"):
        import threading
        self.data = bytearray()
        self.start_bound = float("inf")
        self.proc = subprocess.Popen(
            ["parec", "-d", device, "--raw", "--format=s16le", f"--rate={RATE}",
             f"--channels={CHANNELS}", "--latency-msec=10"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        import time
        while True:
            chunk = self.proc.stdout.read1(65536)
            if not chunk:
                return
            now = time.monotonic()
            self.data += chunk
            self.start_bound = min(self.start_bound, now - len(self.data) / 4 / RATE)

    def seconds(self):
        return len(self.data) / 4 / RATE

    def check(self, deadline):
        """Raises if the recorder has ended or the deadline (monotonic) has passed."""
        import time
        if self.proc.poll() is not None:
            raise MediaError("parec ended: " + self.proc.stderr.read().decode(errors="replace"))
        if time.monotonic() > deadline:
            raise MediaError(f"the recording has only {self.seconds():.1f} s in time")

    def time_of(self, index):
        """The monotonic time at which sample index was played."""
        return self.start_bound + index / RATE

    def stop(self):
        self.proc.kill()
        self.proc.wait(timeout=10)
        self.reader.join(timeout=10)
        whole = len(self.data) // 4 * 4
        return np.frombuffer(bytes(self.data[:whole]), dtype="<i2").reshape(-1, 2).copy()


def signal_to_error(recording, start, original):
    """How far (dB) the recording from start lies below original in error energy."""
    got = recording[start:start + len(original)].astype(np.float64)
    want = original[:len(got)].astype(np.float64)
    error = float(((got - want) ** 2).sum())
    return float("inf") if error == 0 else 10 * math.log10(float((want ** 2).sum()) / error)
