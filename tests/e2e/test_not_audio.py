"""Files that are no audio at all in the playlist, reached by the end-of-track advance: a
text named .mp3, an empty file named .flac, a picture named .wav, a video with no sound in
Ogg (Theora) and one in WebM (VP8). Each gets the error report that any unreadable file gets
(source, number and a description that names the file), and then the rules as for any open
that fails: the label names the file, its entry stays selected, nothing plays; a good entry
double-clicked afterwards plays and its end advances to the next one. The program never
ends by itself (a video sink of the machine's must never be asked to show a picture).

python3 test_not_audio.py --binary PATH --assets DIR
"""

import re

import gapless_player
import harness
import test_accessibility

HEARD_DB = -40.0
GOOD_SECONDS = 0.5
REPORT = re.compile(r"Error Source: (?P<source>.+)\r?\nError Number: (?P<number>-?\d+)\r?\n"
                    r"Error Description: \r?\n(?P<description>.+)", re.S)


def gst(*pipeline):
    harness.run(["gst-launch-1.0", "-q", *pipeline], timeout=60)


def make_files(folder):
    """[(what, path)] of the files that are no audio."""
    text = folder / "notes.mp3"
    text.write_text("These are notes, not a song.\n" * 40)
    empty = folder / "empty.flac"
    empty.write_bytes(b"")
    picture = folder / "picture.wav"
    gst("videotestsrc", "num-buffers=1", "!", "video/x-raw,width=64,height=48", "!",
        "pngenc", "!", "filesink", f"location={picture}")
    theora = folder / "silent video.ogg"
    gst("videotestsrc", "num-buffers=30", "!", "video/x-raw,width=64,height=48", "!",
        "theoraenc", "!", "oggmux", "!", "filesink", f"location={theora}")
    vp8 = folder / "silent video.webm"
    gst("videotestsrc", "num-buffers=30", "!", "video/x-raw,width=64,height=48", "!",
        "vp8enc", "!", "webmmux", "!", "filesink", f"location={vp8}")
    return [("a text", text), ("an empty file", empty), ("a picture", picture),
            ("a Theora video", theora), ("a VP8 video", vp8)]


def report_text(program, pyatspi):
    """The text of the error report's box over AT-SPI, or None while it is not there."""
    for i in range(program.childCount):
        window = program.getChildAtIndex(i)
        if window is None:
            continue
        for acc in test_accessibility.descendants(window):
            if acc.getRole() == pyatspi.ROLE_LABEL and acc.name.startswith("Error Source: "):
                return acc.name
    return None


def test(ctx):
    pyatspi = gapless_player.pyatspi_or_skip()
    with gapless_player.accessibility_bus(), ctx.app() as app:
        bad = make_files(app.tmp)
        good = [harness.make_sine_wav(app.tmp / f"good {i + 1}.wav", seconds=GOOD_SECONDS,
                                      freq=440 + 110 * i) for i in range(len(bad))]
        # Each good entry followed by one that is no audio.
        entries = [p for pair in zip(good, (path for _, path in bad)) for p in pair]
        main, program, watch = gapless_player.start_watched(app, entries)
        for k, (what, path) in enumerate(bad):
            harness.double_click(main, *gapless_player.row_centre(main, 2 * k))
            # The good entry plays to its end, and the advance opens the next one.
            box = harness.wait_other_window(app, "Quavero", [main], timeout=30)
            text = harness.wait_until(lambda: report_text(program, pyatspi), 10,
                                      what="the error report's text")
            form = REPORT.match(text)
            ctx.check(form is not None and form["description"].rstrip().endswith(str(path)),
                      f"{what}: the error report names the file ({text!r})")
            harness.key(box, "Return")
            harness.wait_window_gone(box)
            app.check_alive()
            shown, selected = watch.now()
            ctx.check(shown == str(path) and selected == 2 * k + 1,
                      f"{what}: the label names it and its entry stays selected "
                      f"(label {shown!r}, row {selected})")
            recording = harness.record(1.0, ctx.artifacts / f"not-audio-{k + 1}.wav")
            ctx.check(not harness.heard(recording, HEARD_DB)[2],
                      f"{what}: nothing plays after its report")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
