"""Media files that carry pictures and the extra tags, written with the tag blocks made here
(no tagging library on this machine): a FLAC PICTURE metadata block, an ID3v2.3 tag with an
APIC frame ahead of a LAME MP3, and an Ogg Vorbis whose comment header holds a base64
METADATA_BLOCK_PICTURE (put there by vorbisenc from an injected comment). Also small real
pictures: a PNG drawn here, a JPEG from GStreamer's encoder.
"""

import base64
import struct
import subprocess
import zlib
from pathlib import Path

FRONT_COVER = 3
OTHER = 0


def png(width=8, height=8, rgb=(200, 40, 40), padding=0):
    """A whole PNG; padding adds an ancillary chunk of that many bytes (a huge picture)."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    rows = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                           0, 0, 0))
    if padding:
        out += chunk(b"zzZz", bytes(padding))
    return out + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def jpeg(path):
    """A whole JPEG made by GStreamer's encoder; returns its bytes."""
    subprocess.run(["gst-launch-1.0", "-q", "videotestsrc", "num-buffers=1", "!",
                    "video/x-raw,width=32,height=32", "!", "jpegenc", "!", "filesink",
                    f"location={path}"], check=True, timeout=60, capture_output=True)
    return Path(path).read_bytes()


def picture_block(data, mime, kind=FRONT_COVER, description=b""):
    """The FLAC PICTURE block's body, which Vorbis comments carry in base64 as well."""
    mime = mime.encode()
    return (struct.pack(">II", kind, len(mime)) + mime + struct.pack(">I", len(description))
            + description + struct.pack(">IIIII", 0, 0, 0, 0, len(data)) + data)


def _gst(*pipeline):
    subprocess.run(["gst-launch-1.0", "-q", *pipeline], check=True, timeout=120,
                   capture_output=True)


def _tone(seconds):
    return ["audiotestsrc", f"num-buffers={int(seconds * 44100 / 1024)}", "samplesperbuffer=1024",
            "volume=0.3", "!", "audio/x-raw,rate=44100,channels=2", "!", "audioconvert"]


def _quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _tag_string(tags):
    """GStreamer's tag list text for taginject."""
    def value(v):
        return f"(uint){v}" if isinstance(v, int) else _quoted(str(v))
    return ",".join(f"{k}={value(v)}" for k, v in tags.items())


def _inject(text):
    """taginject with these tags; gst-launch parses its arguments once more, as one line."""
    return ["taginject", f"tags={_quoted(text)}", "!"] if text else []


def flac(path, seconds=3, pictures=(), tags=None):
    """pictures: (bytes, mime, kind) each, as PICTURE blocks after STREAMINFO."""
    path = Path(path)
    _gst(*_tone(seconds), "!", *_inject(_tag_string(tags or {})), "flacenc", "!", "filesink",
         f"location={path}")
    data = path.read_bytes()
    assert data[:4] == b"fLaC"
    pos, blocks = 4, []
    while True:
        header = data[pos]
        size = int.from_bytes(data[pos + 1:pos + 4], "big")
        blocks.append((header & 0x7F, data[pos + 4:pos + 4 + size]))
        pos += 4 + size
        if header & 0x80:
            break
    blocks[1:1] = [(6, picture_block(d, m, k)) for d, m, k in pictures]
    out = b"fLaC"
    for i, (kind, body) in enumerate(blocks):
        last = 0x80 if i == len(blocks) - 1 else 0
        out += bytes([kind | last]) + len(body).to_bytes(3, "big") + body
    path.write_bytes(out + data[pos:])
    return path


def _syncsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def _id3_frame(name, body):
    return name.encode() + struct.pack(">I", len(body)) + b"\0\0" + body


def _id3_text(name, text):
    return _id3_frame(name, b"\x03" + text.encode() + b"\0")  # 3: UTF-8


def mp3(path, seconds=3, pictures=(), texts=None):
    """An MP3 from LAME with an ID3v2.3 tag before it: APIC frames (bytes, mime, kind) and text
    frames by their IDs (TIT2, TRCK, TPOS, TPE2, TCON …)."""
    path = Path(path)
    wav = path.with_suffix(".tone.wav")
    _gst(*_tone(seconds), "!", "wavenc", "!", "filesink", f"location={wav}")
    subprocess.run(["lame", "--quiet", "-b", "128", str(wav), str(path)], check=True,
                   timeout=60)
    wav.unlink()
    frames = b"".join(_id3_text(k, v) for k, v in (texts or {}).items())
    for data, mime, kind in pictures:
        frames += _id3_frame("APIC", b"\0" + mime.encode() + b"\0" + bytes([kind]) + b"\0"
                             + data)
    tag = b"ID3\x03\x00\x00" + _syncsafe(len(frames)) + frames
    path.write_bytes(tag + path.read_bytes())
    return path


def ogg_vorbis(path, seconds=3, pictures=(), tags=None):
    """An Ogg Vorbis whose comment header holds each picture as METADATA_BLOCK_PICTURE."""
    path = Path(path)
    tags = dict(tags or {})
    comments = [f"METADATA_BLOCK_PICTURE={base64.b64encode(picture_block(d, m, k)).decode()}"
                for d, m, k in pictures]
    # One extended comment each; taginject takes a list of values for a tag as { … }.
    text = _tag_string(tags)
    if comments:
        text += ("," if text else "") + "extended-comment={" + ",".join(
            _quoted(c) for c in comments) + "}"
    _gst(*_tone(seconds), "!", *_inject(text), "vorbisenc", "!", "oggmux", "!", "filesink",
         f"location={path}")
    return path
