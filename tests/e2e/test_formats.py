"""FLAC, Ogg Vorbis, Opus and AAC in an MP4 container, encoded here by GStreamer, open through
File > Open in the real program and are heard on the sound server's sink at their pitch.

python3 test_formats.py --binary PATH --assets DIR   (under ./test's services)
"""


import harness

HEARD_DB = -40.0
FORMATS = [  # file, encoder and muxer, tone
    ("tone.flac", "flacenc", 440),
    ("tone.ogg", "vorbisenc ! oggmux", 550),
    ("tone.opus", "audioresample ! opusenc ! oggmux", 660),
    ("tone.m4a", "avenc_aac ! mp4mux", 880),
]


def encode(path, encoder, freq, seconds=4):
    harness.run(["gst-launch-1.0", "-q", "audiotestsrc", "wave=sine", f"freq={freq}",
                 "volume=0.5", f"num-buffers={int(seconds * 100)}", "samplesperbuffer=441",
                 "!", "audio/x-raw,rate=44100,channels=2", "!", "audioconvert", "!",
                 *encoder.split(), "!", "filesink", f"location={path}"], timeout=60)


def test(ctx):
    with ctx.app() as app:
        files = []
        for name, encoder, freq in FORMATS:
            path = app.tmp / name
            encode(path, encoder, freq)
            files.append((path, freq))
        app.start()
        main = app.wait_window("Quavero")
        harness.wait_painted(main)
        for path, freq in files:
            harness.key(main, "ctrl+o")
            harness.choose_file(app, "Select Media File", path)
            harness.key(main, "F2")
            harness.wait_sink(loud=True, threshold=HEARD_DB)
            recording = harness.record(1.5, ctx.artifacts / f"format-{path.suffix[1:]}.wav")
            left, right, loud = harness.heard(recording, HEARD_DB)
            heard_freq = harness.rough_frequency(recording) if loud else 0
            print(f"{path.name}: RMS {left:.1f} / {right:.1f} dB, about {heard_freq} Hz")
            ctx.check(loud and abs(heard_freq - freq) <= 0.12 * freq,
                      f"{path.name} is heard at {freq} Hz")
            ctx.check([w for w in harness.find_windows("Quavero") if w != main] == [],
                      f"{path.name} opened without an error report")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
