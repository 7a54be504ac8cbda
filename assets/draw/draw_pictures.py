#!/usr/bin/python3
"""Draws every picture Quavero loads and writes it into assets/.

The pictures are kept in the repository, so building the player needs no
drawing tools; this script only exists to redraw them.  Everything is drawn at
SS times the final size and scaled down with LANCZOS, which gives smooth edges
without relying on antialiased primitives.

    /usr/bin/python3 assets/draw/draw_pictures.py [--sheet /tmp/contact.png]
"""

import argparse
import math
from dataclasses import dataclass
from functools import lru_cache
from pathlib import Path
from typing import Callable, Optional

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageOps

ASSETS = Path(__file__).resolve().parent.parent
BUILTIN = ASSETS / "builtin"
FONT_DIR = Path("/usr/share/fonts/truetype/dejavu")

SS = 4                        # supersampling factor
LANCZOS = Image.Resampling.LANCZOS
WINDOW_FACE = (240, 240, 240)  # the light grey face behind the buttons
TRANSPORT_SIZE = (67, 58)
SAVE_SIZE = (103, 29)
PREVIEW_SIZE = (305, 207)
PRESS_SHIFT = 2               # pixels the glyph moves down-right when pressed

Colour = tuple


# --------------------------------------------------------------------------
# Small helpers

@lru_cache(maxsize=None)
def font(size: int, bold: bool = False) -> ImageFont.FreeTypeFont:
    name = "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"
    return ImageFont.truetype(str(FONT_DIR / name), size)


def lerp(a: Colour, b: Colour, t: float) -> Colour:
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def darker(c: Colour, f: float) -> Colour:
    return lerp(c, (0, 0, 0), f)


def solid(size, colour) -> Image.Image:
    return Image.new("RGB", size, colour)


def vgradient(size, top: Colour, bottom: Colour) -> Image.Image:
    mask = Image.linear_gradient("L").resize(size)
    return Image.composite(solid(size, bottom), solid(size, top), mask)


def rgradient(size, centre: Colour, edge: Colour, focus=(0.5, 0.5), reach=1.0):
    """Radial gradient, centre colour at `focus` (fractions of size)."""
    w, h = size
    gw, gh = max(1, round(w * reach * 2)), max(1, round(h * reach * 2))
    grad = Image.radial_gradient("L").resize((gw, gh))
    mask = Image.new("L", size, 255)
    mask.paste(grad, (round(w * focus[0] - gw / 2), round(h * focus[1] - gh / 2)))
    return Image.composite(solid(size, edge), solid(size, centre), mask)


def shape_mask(size, box, radius) -> Image.Image:
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).rounded_rectangle(box, radius, fill=255)
    return m


def scaled(mask: Image.Image, opacity: float) -> Image.Image:
    return mask.point(lambda v: round(v * opacity))


def shifted(mask: Image.Image, dx: int, dy: int) -> Image.Image:
    out = Image.new(mask.mode, mask.size, 0)
    out.paste(mask, (dx, dy))
    return out


def ink(img: Image.Image, mask: Image.Image, colour, opacity: float = 1.0):
    """Paints `colour` into img wherever the mask is set."""
    if opacity < 1.0:
        mask = scaled(mask, opacity)
    img.paste(solid(img.size, colour), (0, 0), mask)


def layer(img: Image.Image, src: Image.Image, mask: Image.Image):
    img.paste(src, (0, 0), mask)


def bevel(draw: ImageDraw.ImageDraw, box, width, light, dark):
    """Classic raised edge: light along top and left, dark along bottom and right."""
    x0, y0, x1, y1 = box
    w = width
    draw.polygon([(x0, y0), (x1, y0), (x1 - w, y0 + w), (x0 + w, y0 + w),
                  (x0 + w, y1 - w), (x0, y1)], fill=light)
    draw.polygon([(x1, y1), (x0, y1), (x0 + w, y1 - w), (x1 - w, y1 - w),
                  (x1 - w, y0 + w), (x1, y0)], fill=dark)


def downscale(img: Image.Image, size) -> Image.Image:
    return img.resize(size, LANCZOS)


def washout(img: Image.Image, backdrop: Colour) -> Image.Image:
    """The disabled look: mostly grey, faded towards the backdrop."""
    grey = ImageOps.grayscale(img).convert("RGB")
    return Image.blend(Image.blend(img, grey, 0.7), solid(img.size, backdrop), 0.45)


# --------------------------------------------------------------------------
# Button faces.  Each painter gets the palette, the supersampled size and the
# state ("normal", "down" or "disabled") and returns the face without glyph.

@dataclass(frozen=True)
class Palette:
    backdrop: Colour
    face_top: Colour
    face_bottom: Colour
    rim: Colour
    light: Colour
    dark: Colour
    glyph: Colour
    glyph_off: Colour              # glyph colour when disabled
    glyph_edge: Optional[Colour] = None
    etch: Optional[Colour] = None  # engraved highlight under a disabled glyph
    radius: float = 0.2            # corner radius as a fraction of the height


def face_colours(p: Palette, state: str):
    if state == "down":
        return darker(p.face_bottom, 0.08), darker(p.face_top, 0.12)
    return p.face_top, p.face_bottom


def bevel_face(p: Palette, size, state):
    """Rectangular push-button of the classic desktop kind."""
    W, H = size
    img = solid(size, p.backdrop)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, W - 1, H - 1), 2 * SS, fill=p.rim)
    inner = (SS, SS, W - 1 - SS, H - 1 - SS)
    top, bottom = face_colours(p, state)
    layer(img, vgradient(size, top, bottom), shape_mask(size, inner, SS))
    if state == "down":
        bevel(d, inner, 2 * SS, p.dark, lerp(p.light, bottom, 0.5))
    else:
        bevel(d, inner, 2 * SS, p.light, p.dark)
        d.rectangle((inner[0] + 2 * SS, inner[1] + 2 * SS, inner[2] - 2 * SS,
                     inner[1] + 3 * SS), fill=lerp(p.light, top, 0.5))
    return img


def rounded_face(p: Palette, size, state):
    """Rounded, glossy face with a coloured rim."""
    W, H = size
    img = solid(size, p.backdrop)
    m = 2 * SS
    outer = (m, m, W - 1 - m, H - 1 - m)
    r = (outer[3] - outer[1]) * p.radius
    if state != "down":   # soft shadow under a raised button
        shadow = shifted(shape_mask(size, outer, r), 0, SS).filter(
            ImageFilter.GaussianBlur(1.5 * SS))
        ink(img, shadow, darker(p.backdrop, 0.5), 0.5)
    ink(img, shape_mask(size, outer, r), p.rim)
    rim = 2 * SS
    inner = (outer[0] + rim, outer[1] + rim, outer[2] - rim, outer[3] - rim)
    inner_mask = shape_mask(size, inner, max(0, r - rim))
    top, bottom = face_colours(p, state)
    layer(img, vgradient(size, top, bottom), inner_mask)
    # Gloss over the upper half, fading downwards.
    gloss_box = (inner[0] + SS, inner[1] + SS, inner[2] - SS,
                 inner[1] + (inner[3] - inner[1]) * 0.5)
    fade = ImageChops.invert(Image.linear_gradient("L").resize(
        (W, round(gloss_box[3] - gloss_box[1]) + 1)))
    gloss = Image.new("L", size, 0)
    gloss.paste(fade, (0, round(gloss_box[1])))
    gloss = ImageChops.multiply(gloss, shape_mask(size, gloss_box, max(0, r - rim - SS)))
    ink(img, gloss, p.light, 0.15 if state == "down" else 0.55)
    if state == "down":   # inner shadow along the top edge
        band = ImageChops.subtract(inner_mask, shifted(inner_mask, SS, 2 * SS))
        ink(img, band.filter(ImageFilter.GaussianBlur(SS)), p.dark, 0.8)
    return img


def bubble_face(p: Palette, size, state):
    """Translucent round bubble; a capsule when the button is wide."""
    W, H = size
    img = solid(size, p.backdrop)
    m = 2 * SS
    if W < 1.5 * H:
        dia = min(W, H) - 4 * SS
        x0, y0 = (W - dia) / 2, (H - dia) / 2 - SS / 2
        box = (x0, y0, x0 + dia, y0 + dia)
    else:
        box = (m, m - SS / 2, W - 1 - m, H - 1 - m - SS / 2)
    bw, bh = box[2] - box[0], box[3] - box[1]
    r = bh / 2
    body = shape_mask(size, box, r)
    if state != "down":
        drop = shifted(body, 0, 2 * SS).filter(ImageFilter.GaussianBlur(2 * SS))
        ink(img, drop, p.dark, 0.35)
    top, bottom = face_colours(p, state)
    # A bright core low in the bubble (light passing through) and a deeper rim.
    glow = rgradient((round(bw), round(bh)), bottom, top, focus=(0.5, 0.72), reach=0.75)
    full = solid(size, top)
    full.paste(glow, (round(box[0]), round(box[1])))
    layer(img, full, scaled(body, 0.92))
    ring = ImageChops.subtract(body, shape_mask(
        size, (box[0] + SS, box[1] + SS, box[2] - SS, box[3] - SS), r - SS))
    ink(img, ring, p.rim, 0.85)
    # The window reflection: a soft white cap in the upper part.
    cap = (box[0] + bw * 0.16, box[1] + bh * 0.05, box[2] - bw * 0.16, box[1] + bh * 0.48)
    cap_mask = Image.new("L", size, 0)
    ImageDraw.Draw(cap_mask).rounded_rectangle(cap, (cap[3] - cap[1]) / 2, fill=255)
    fade = ImageChops.invert(Image.linear_gradient("L").resize(
        (W, round(cap[3] - cap[1]) + 1)))
    fade_full = Image.new("L", size, 0)
    fade_full.paste(fade, (0, round(cap[1])))
    ink(img, ImageChops.multiply(cap_mask, fade_full).filter(
        ImageFilter.GaussianBlur(SS / 2)), p.light, 0.35 if state == "down" else 0.85)
    spark = (box[0] + bw * 0.22, box[1] + bh * 0.12)
    dot = Image.new("L", size, 0)
    ImageDraw.Draw(dot).ellipse((spark[0], spark[1], spark[0] + 3 * SS, spark[1] + 3 * SS),
                                fill=255)
    ink(img, dot.filter(ImageFilter.GaussianBlur(SS / 2)), p.light, 0.9)
    return img


# --------------------------------------------------------------------------
# Glyphs, drawn as masks so each style can colour and edge them its own way.
# Each takes the supersampled size and returns an "L" mask.

def glyph_unit(size) -> float:
    return min(size) * 0.19


def play_glyph(size, scale=1.0):
    W, H = size
    m = Image.new("L", size, 0)
    r = glyph_unit(size) * scale
    w = r * 1.8
    cx, cy = W / 2 + r * 0.1, H / 2
    ImageDraw.Draw(m).polygon([(cx - w * 0.42, cy - r), (cx - w * 0.42, cy + r),
                               (cx + w * 0.58, cy)], fill=255)
    return m


def pause_glyph(size, scale=1.0):
    W, H = size
    m = Image.new("L", size, 0)
    d = ImageDraw.Draw(m)
    r = glyph_unit(size) * scale
    bar, gap = r * 0.62, r * 0.5
    cx, cy = W / 2, H / 2
    for x0 in (cx - gap / 2 - bar, cx + gap / 2):
        d.rounded_rectangle((x0, cy - r, x0 + bar, cy + r), SS / 2, fill=255)
    return m


def stop_glyph(size, scale=1.0):
    W, H = size
    m = Image.new("L", size, 0)
    r = glyph_unit(size) * scale * 0.85
    cx, cy = W / 2, H / 2
    ImageDraw.Draw(m).rounded_rectangle((cx - r, cy - r, cx + r, cy + r), SS / 2, fill=255)
    return m


def floppy(draw, x, y, s):
    """Floppy disk of side s with its top-left corner at (x, y)."""
    c = s * 0.2
    draw.polygon([(x, y), (x + s - c, y), (x + s, y + c), (x + s, y + s), (x, y + s)], fill=255)
    draw.rectangle((x + s * 0.25, y, x + s * 0.72, y + s * 0.34), fill=0)       # shutter
    draw.rectangle((x + s * 0.52, y + s * 0.05, x + s * 0.64, y + s * 0.28), fill=255)
    draw.rectangle((x + s * 0.18, y + s * 0.55, x + s * 0.82, y + s - s * 0.1), fill=0)


def save_glyph(size, scale=1.0):
    """The word keeps one size in every style; `scale` only suits the symbols."""
    W, H = size
    m = Image.new("L", size, 0)
    d = ImageDraw.Draw(m)
    f = font(13 * SS, bold=True)
    l, t, r, b = d.textbbox((0, 0), "Save", font=f)
    disk = 12 * SS
    gap = 5 * SS
    total = disk + gap + (r - l)
    x = (W - total) / 2
    floppy(d, x, (H - disk) / 2, disk)
    d.text((x + disk + gap - l, (H - (b - t)) / 2 - t), "Save", font=f, fill=255)
    return m


# --------------------------------------------------------------------------
# The styles.

@dataclass(frozen=True)
class Style:
    prefix: str
    painter: Callable
    palette: Palette
    glyph_scale: float = 1.0


STYLES = [
    Style("standard", bevel_face, Palette(
        backdrop=WINDOW_FACE, face_top=(246, 246, 246), face_bottom=(200, 201, 204),
        rim=(92, 92, 96), light=(255, 255, 255), dark=(128, 128, 132),
        glyph=(30, 30, 34), glyph_off=(150, 150, 150), etch=(255, 255, 255))),
    Style("bubbles", bubble_face, Palette(
        backdrop=(236, 246, 252), face_top=(28, 112, 214), face_bottom=(120, 226, 250),
        rim=(16, 78, 170), light=(255, 255, 255), dark=(40, 90, 140),
        glyph=(255, 255, 255), glyph_off=(190, 210, 225), glyph_edge=(12, 60, 140)),
        glyph_scale=0.85),
    Style("ry", rounded_face, Palette(
        backdrop=WINDOW_FACE, face_top=(240, 52, 36), face_bottom=(168, 0, 0),
        rim=(255, 214, 0), light=(255, 236, 220), dark=(90, 0, 0),
        glyph=(255, 236, 0), glyph_off=(210, 120, 100), glyph_edge=(110, 0, 0),
        radius=0.22)),
    Style("green", rounded_face, Palette(
        backdrop=WINDOW_FACE, face_top=(128, 218, 112), face_bottom=(26, 136, 48),
        rim=(18, 84, 30), light=(240, 255, 235), dark=(6, 50, 14),
        glyph=(255, 255, 255), glyph_off=(120, 180, 120), glyph_edge=(12, 72, 22),
        radius=0.45)),
]

# The window's own pictures, shown before any style has been loaded.
FORM_STYLE = Style("form", rounded_face, Palette(
    backdrop=WINDOW_FACE, face_top=(255, 204, 220), face_bottom=(240, 150, 178),
    rim=(214, 120, 152), light=(255, 255, 255), dark=(150, 70, 100),
    glyph=(112, 112, 116), glyph_off=(190, 190, 190), radius=0.3))

BUTTONS = [("Play", play_glyph), ("Pause", pause_glyph), ("Stop", stop_glyph)]
STATES = [("normal", ""), ("down", "_down"), ("disabled", "_disabled")]


def button_ss(style: Style, size, glyph: Callable, state: str) -> Image.Image:
    """A finished button at SS times `size`."""
    p = style.palette
    big = (size[0] * SS, size[1] * SS)
    img = style.painter(p, big, state)
    mask = glyph(big, style.glyph_scale)
    if state == "down":
        mask = shifted(mask, PRESS_SHIFT * SS, PRESS_SHIFT * SS)
    if state == "disabled":
        if p.etch:
            ink(img, shifted(mask, SS, SS), p.etch)
        ink(img, mask, p.glyph_off)
        return washout(img, p.backdrop)
    if p.glyph_edge:   # a full pixel round a symbol, less round lettering
        edge = SS if size[1] >= 40 else SS // 2 + 1
        ink(img, mask.filter(ImageFilter.MaxFilter(2 * edge + 1)), p.glyph_edge)
    else:   # a faint engraving keeps an edgeless glyph off the face
        ink(img, shifted(mask, 0, SS).filter(ImageFilter.GaussianBlur(SS / 2)), p.light, 0.7)
    ink(img, mask, p.glyph)
    return img


def button(style: Style, size, glyph: Callable, state: str) -> Image.Image:
    return downscale(button_ss(style, size, glyph, state), size)


# --------------------------------------------------------------------------
# Built-in pictures of the choosers, and the program icon.

def dashes(draw, box, radius, dash, gap, fill, width):
    """Dashed outline of a rounded rectangle."""
    x0, y0, x1, y1 = box
    r = radius
    pts = []
    corners = [(x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90),
               (x0 + r, y0 + r, 180)]
    for cx, cy, a0 in corners:
        for i in range(13):
            a = math.radians(a0 + 90 * i / 12)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    pts.append(pts[0])
    # Walk the outline, drawing every other stretch.
    period, walked, run = dash + gap, 0.0, []
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        seg = math.hypot(bx - ax, by - ay)
        steps = max(1, int(seg / 2))
        for k in range(steps):
            t = (k + 1) / steps
            p = (ax + (bx - ax) * t, ay + (by - ay) * t)
            walked += seg / steps
            if walked % period < dash:
                run.append(p)
            elif run:
                draw.line(run, fill=fill, width=width, joint="curve")
                run = []
    if run:
        draw.line(run, fill=fill, width=width, joint="curve")


def chooser_button():
    W, H = TRANSPORT_SIZE[0] * SS, TRANSPORT_SIZE[1] * SS
    img = solid((W, H), WINDOW_FACE)
    d = ImageDraw.Draw(img)
    box = (3 * SS, 3 * SS, W - 3 * SS, H - 3 * SS)
    d.rounded_rectangle(box, 7 * SS, fill=(232, 232, 232))
    dashes(d, box, 7 * SS, 5 * SS, 3 * SS, (150, 150, 150), round(1.5 * SS))
    return downscale(img, TRANSPORT_SIZE)


def palette_icon(size):
    """A painter's palette as a mask, plus the paint dabs as (box, colour)."""
    W, H = size
    m = Image.new("L", size, 0)
    d = ImageDraw.Draw(m)
    d.ellipse((0, H * 0.05, W, H), fill=255)
    d.ellipse((W * 0.55, H * 0.55, W * 0.95, H * 1.15), fill=0)       # the notch
    d.ellipse((W * 0.62, H * 0.55, W * 0.78, H * 0.75), fill=0)       # thumb hole
    dabs = [((0.16, 0.36), (196, 110, 104)), ((0.36, 0.22), (214, 190, 110)),
            ((0.58, 0.22), (116, 164, 120)), ((0.22, 0.62), (112, 140, 196))]
    r = W * 0.075
    return m, [((W * x - r, H * y - r, W * x + r, H * y + r), c) for (x, y), c in dabs]


def chooser_preview():
    W, H = PREVIEW_SIZE[0] * SS, PREVIEW_SIZE[1] * SS
    img = solid((W, H), WINDOW_FACE)
    panel = (2 * SS, 2 * SS, W - 1 - 2 * SS, H - 1 - 2 * SS)
    layer(img, vgradient((W, H), (232, 232, 234), (212, 212, 216)),
          shape_mask((W, H), panel, 8 * SS))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle(panel, 8 * SS, outline=(176, 176, 180), width=SS)
    iw, ih = 64 * SS, 52 * SS
    mask, dabs = palette_icon((iw, ih))
    ox, oy = (W - iw) // 2, 48 * SS
    full = Image.new("L", (W, H), 0)
    full.paste(mask, (ox, oy))
    ink(img, shifted(full, 0, 2 * SS).filter(ImageFilter.GaussianBlur(2 * SS)), (150, 150, 156), 0.6)
    ink(img, full, (246, 244, 240))
    ink(img, ImageChops.subtract(full, full.filter(ImageFilter.MinFilter(2 * SS + 1))),
        (150, 150, 156))
    for (x0, y0, x1, y1), c in dabs:
        d.ellipse((ox + x0, oy + y0, ox + x1, oy + y1), fill=c)
    out = downscale(img, PREVIEW_SIZE)
    d = ImageDraw.Draw(out)
    centred_text(d, (0, 118, PREVIEW_SIZE[0], 140), "Preview", font(18, True), (120, 120, 126))
    centred_text(d, (0, 142, PREVIEW_SIZE[0], 158), "nothing chosen yet", font(11), (140, 140, 146))
    return out


def bezier(p0, p1, p2, p3, n=24):
    pts = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        pts.append(tuple(u ** 3 * a + 3 * u * u * t * b + 3 * u * t * t * c + t ** 3 * e
                         for a, b, c, e in zip(p0, p1, p2, p3)))
    return pts


def program_icon(px=256):
    """A white quaver on a rounded blue square (same drawing as quavero.svg)."""
    W = px * SS
    k = W / 256
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    square = shape_mask((W, W), (8 * k, 8 * k, 248 * k, 248 * k), 48 * k)
    body = vgradient((W, W), (84, 132, 240), (40, 40, 150)).convert("RGBA")
    img.paste(body, (0, 0), square)
    gloss = shape_mask((W, W), (16 * k, 16 * k, 240 * k, 124 * k), 40 * k)
    ink_rgba(img, gloss, (255, 255, 255), 0.12)
    note = Image.new("L", (W, W), 0)
    d = ImageDraw.Draw(note)
    head = Image.new("L", (W, W), 0)
    ImageDraw.Draw(head).ellipse((66 * k, 155 * k, 142 * k, 209 * k), fill=255)
    note.paste(255, (0, 0), head.rotate(25, center=(104 * k, 182 * k), resample=Image.Resampling.BICUBIC))
    d.rectangle((126 * k, 52 * k, 140 * k, 180 * k), fill=255)
    flag = ([(126 * k, 52 * k), (140 * k, 52 * k)]
            + bezier((140 * k, 52 * k), (144 * k, 82 * k), (186 * k, 92 * k), (184 * k, 138 * k))
            + bezier((184 * k, 138 * k), (182 * k, 152 * k), (176 * k, 162 * k), (170 * k, 168 * k))
            + bezier((170 * k, 168 * k), (176 * k, 138 * k), (160 * k, 112 * k), (126 * k, 106 * k)))
    d.polygon(flag, fill=255)
    ink_rgba(img, shifted(note, 0, 4 * SS).filter(ImageFilter.GaussianBlur(4 * SS)), (10, 10, 60), 0.45)
    ink_rgba(img, note, (255, 255, 255), 1.0)
    # The shadow must not spill outside the square.
    img.putalpha(ImageChops.multiply(img.getchannel("A"), square))
    return img.resize((px, px), LANCZOS)


def ink_rgba(img, mask, colour, opacity):
    src = Image.new("RGBA", img.size, colour + (255,))
    src.putalpha(scaled(mask, opacity))
    img.alpha_composite(src)


ICON_SVG = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <title>Quavero</title>
  <defs>
    <linearGradient id="face" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#5484f0"/>
      <stop offset="1" stop-color="#282896"/>
    </linearGradient>
  </defs>
  <rect x="8" y="8" width="240" height="240" rx="48" fill="url(#face)"/>
  <rect x="16" y="16" width="224" height="108" rx="40" fill="#ffffff" fill-opacity="0.12"/>
  <g fill="#ffffff">
    <ellipse cx="104" cy="182" rx="38" ry="27" transform="rotate(-25 104 182)"/>
    <rect x="126" y="52" width="14" height="128"/>
    <path d="M126 52 H140 C144 82 186 92 184 138 C182 152 176 162 170 168
             C176 138 160 112 126 106 Z"/>
  </g>
</svg>
"""


# --------------------------------------------------------------------------
# Colour scheme previews: the main window in miniature.

@dataclass(frozen=True)
class Scheme:
    name: str
    title: str
    background: Colour
    text: Colour


SCHEMES = [
    Scheme("RY", "Red and Yellow", (255, 0, 0), (255, 255, 0)),
    Scheme("BW", "White on Black", (0, 0, 0), (255, 255, 255)),
    Scheme("BWInvert", "Black on White", (255, 255, 255), (0, 0, 0)),
    Scheme("Blue", "Blue", (0, 0, 255), (255, 192, 192)),
    Scheme("Plain", "Plain", (239, 239, 239), (0, 0, 0)),
]

CLIENT = (529, 198)
MINI = PREVIEW_SIZE[0] / CLIENT[0]
TITLE_H, MENU_H = 14, 13
CLIENT_TOP = TITLE_H + MENU_H
DESKTOP = (196, 204, 214)
CONTROL_FACE = WINDOW_FACE
SHADOW, DARK_SHADOW = (160, 160, 160), (105, 105, 105)

# Where the main window's controls sit, in client pixels.
LAYOUT = {
    "imgPlay": (24, 8, 67, 58), "imgPause": (104, 8, 67, 58), "imgStop": (184, 8, 67, 58),
    "lblOpenFile": (16, 80, 153, 65), "lblBalance": (184, 80, 89, 17),
    "sldBalance": (176, 104, 97, 33), "lblCurrent": (8, 152, 129, 17),
    "lblDuration": (144, 152, 129, 17), "sldPosition": (16, 184, 249, 41),
    "vsbVolume": (280, 8, 17, 177), "lblPlaylist": (312, 8, 193, 17),
    "lstPlaylist": (304, 32, 201, 160), "cmdBack": (504, 64, 25, 25),
    "cmdNext": (504, 88, 25, 25),
}
SCHEME_LABELS = [("lblOpenFile", "Currently Open File: None"), ("lblBalance", "Balance"),
                 ("lblCurrent", "Current Position:"), ("lblDuration", "Duration:")]
SAMPLE_FILES = ["/home/user/Music/song1.mp3", "/home/user/Music/song2.ogg",
                "/home/user/Music/live/intro.flac", "/home/user/Music/song4.wav"]


def mini(name, k=1.0):
    """A control's box scaled into the preview, times k (SS for drawing)."""
    x, y, w, h = LAYOUT[name]
    return (x * MINI * k, y * MINI * k, (x + w) * MINI * k - 1, (y + h) * MINI * k - 1)


def centred_text(draw, box, text, f, fill):
    l, t, r, b = draw.textbbox((0, 0), text, font=f)
    x0, y0, x1, y1 = box
    draw.text(((x0 + x1 - (r - l)) / 2 - l, (y0 + y1 - (b - t)) / 2 - t), text, font=f, fill=fill)


def wrapped_text(draw, box, text, f, fill):
    """Left-aligned, word-wrapped text, as a label shows it."""
    x0, y0, x1, y1 = box
    line, lines = "", []
    for word in text.split():
        trial = f"{line} {word}".strip()
        if line and draw.textlength(trial, font=f) > x1 - x0:
            lines.append(line)
            line = word
        else:
            line = trial
    lines.append(line)
    step = f.size + 2
    for i, ln in enumerate(lines):
        draw.text((x0, y0 + i * step), ln, font=f, fill=fill)


def raised_box(d, box, k):
    d.rectangle(box, fill=CONTROL_FACE)
    bevel(d, box, k, (255, 255, 255), DARK_SHADOW)
    x0, y0, x1, y1 = box
    bevel(d, (x0 + k, y0 + k, x1 - k, y1 - k), k, CONTROL_FACE, SHADOW)


def sunken_box(d, box, k, fill):
    d.rectangle(box, fill=fill)
    bevel(d, box, k, SHADOW, (255, 255, 255))


def slider(d, box, k, pos):
    """Trackbar: a groove, a pointed thumb at `pos` (0..1) and ticks below."""
    x0, y0, x1, y1 = box
    d.rectangle(box, fill=CONTROL_FACE)
    u = 4 * k                                  # four preview pixels
    gx0, gx1, gy = x0 + 2 * u, x1 - 2 * u, y0 + 2.2 * u
    sunken_box(d, (gx0, gy - k, gx1, gy + k * 1.5), k / 2, (255, 255, 255))
    for i in range(11):
        tx = gx0 + (gx1 - gx0) * i / 10
        d.line((tx, y0 + 5.6 * u, tx, y0 + 6.4 * u), fill=(0, 0, 0), width=max(1, round(k / 2)))
    tx = gx0 + (gx1 - gx0) * pos
    hw = 1.3 * u
    d.polygon([(tx - hw, y0 + 0.7 * u), (tx + hw, y0 + 0.7 * u), (tx + hw, y0 + 4 * u),
               (tx, y0 + 5 * u), (tx - hw, y0 + 4 * u)], fill=CONTROL_FACE,
              outline=DARK_SHADOW, width=max(1, round(k / 2)))


def arrow(d, box, up):
    x0, y0, x1, y1 = box
    cx, cy, s = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) * 0.22
    pts = [(cx - s, cy + s / 2), (cx + s, cy + s / 2), (cx, cy - s / 2)] if up else \
          [(cx - s, cy - s / 2), (cx + s, cy - s / 2), (cx, cy + s / 2)]
    d.polygon(pts, fill=(0, 0, 0))


def scroll_bar(d, box, k, pos):
    x0, y0, x1, y1 = box
    w = x1 - x0
    d.rectangle(box, fill=(226, 226, 226))
    top, bottom = (x0, y0, x1, y0 + w), (x0, y1 - w, x1, y1)
    for b, up in ((top, True), (bottom, False)):
        raised_box(d, b, k / 2)
        arrow(d, b, up)
    ty = top[3] + (bottom[1] - top[3] - w) * pos
    raised_box(d, (x0, ty, x1, ty + w), k / 2)


def client_area(scheme: Scheme) -> Image.Image:
    """Every control of the client area except the text, at SS."""
    k = SS
    size = (PREVIEW_SIZE[0] * k, round(CLIENT[1] * MINI) * k)
    img = solid(size, scheme.background)
    d = ImageDraw.Draw(img)
    standard = STYLES[0]
    for name, glyph in zip(("imgPlay", "imgPause", "imgStop"), (g for _, g in BUTTONS)):
        x0, y0, x1, y1 = mini(name, k)
        pic = button_ss(standard, TRANSPORT_SIZE, glyph, "normal")
        img.paste(pic.resize((round(x1 - x0 + 1), round(y1 - y0 + 1)), LANCZOS),
                  (round(x0), round(y0)))
    slider(d, mini("sldBalance", k), k, 0.5)
    slider(d, mini("sldPosition", k), k, 0.0)
    scroll_bar(d, mini("vsbVolume", k), k, 0.25)
    d.rectangle(mini("lblPlaylist", k), fill=CONTROL_FACE)
    sunken_box(d, mini("lstPlaylist", k), k, (255, 255, 255))
    x0, y0, x1, y1 = mini("lstPlaylist", k)
    for i, path in enumerate(SAMPLE_FILES):   # first entry selected
        ly = y0 + (3 + i * 10) * k
        if i == 0:
            d.rectangle((x0 + 2 * k, ly - k, x1 - 2 * k, ly + 8 * k), fill=(0, 120, 215))
        d.text((x0 + 3 * k, ly), path, font=font(7 * k),
               fill=(255, 255, 255) if i == 0 else (0, 0, 0))
    for name, text in (("cmdBack", "<<"), ("cmdNext", ">>")):
        raised_box(d, mini(name, k), k)
        # Drawn large and scaled down: hinted at 8 pixels the chevrons run together.
        centred_text(d, mini(name, k), text, font(8 * k), (0, 0, 0))
    return img


def client_text(d, scheme: Scheme, top):
    def at(name):
        x0, y0, x1, y1 = mini(name)
        return (x0, y0 + top, x1, y1 + top)

    small = font(8)
    for name, text in SCHEME_LABELS:
        x0, y0, x1, y1 = at(name)
        wrapped_text(d, (x0, y0, x1, y1), text, small, scheme.text)
    centred_text(d, at("lblPlaylist"), "Playlist", font(10, True), (0, 0, 0))


def scheme_preview(scheme: Scheme) -> Image.Image:
    W, H = PREVIEW_SIZE
    out = vgradient(PREVIEW_SIZE, DESKTOP, darker(DESKTOP, 0.12))
    d = ImageDraw.Draw(out)
    # Title bar and menu bar.
    out.paste(vgradient((W, TITLE_H), (70, 110, 190), (40, 76, 150)), (0, 0))
    d.text((18, 2), "Quavero", font=font(9, True), fill=(255, 255, 255))
    d.rounded_rectangle((3, 2, 13, 11), 2, fill=(240, 240, 240))
    for i in range(3):
        bx = W - 12 - i * 12
        d.rectangle((bx, 3, bx + 9, 10), fill=(226, 230, 240), outline=(30, 50, 100))
    d.rectangle((0, TITLE_H, W - 1, CLIENT_TOP - 1), fill=CONTROL_FACE)
    x = 4
    for item in ("File", "View", "Play", "Playlist", "Tools", "Help"):
        d.text((x, TITLE_H + 2), item, font=font(8), fill=(0, 0, 0))
        x += d.textlength(item, font=font(8)) + 9
    client = downscale(client_area(scheme), (W, round(CLIENT[1] * MINI)))
    out.paste(client, (0, CLIENT_TOP))
    client_text(d, scheme, CLIENT_TOP)
    bottom = CLIENT_TOP + client.height
    d.line((0, bottom, W, bottom), fill=(90, 90, 100))
    # What the scheme is, under the window.
    ly = bottom + 12
    d.rectangle((12, ly, 92, ly + 40), fill=scheme.background, outline=(70, 70, 80))
    centred_text(d, (12, ly, 92, ly + 40), "Aa Bb", font(16, True), scheme.text)
    d.text((104, ly + 4), scheme.title, font=font(13, True), fill=(30, 34, 44))
    d.text((104, ly + 24), "colour scheme", font=font(10), fill=(60, 66, 80))
    return out


# --------------------------------------------------------------------------
# Writing it all out.

def save_gif(img: Image.Image, path: Path):
    img.quantize(256, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE).save(path, "GIF")


def pictures(drawn_previews: bool = False):
    """Yields (path, image, format) for every picture the player loads."""
    for style in STYLES:
        for label, glyph in BUTTONS:
            for state, suffix in STATES:
                yield (ASSETS / f"{style.prefix}{label}{suffix}.gif",
                       button(style, TRANSPORT_SIZE, glyph, state), "GIF")
        for state, suffix in STATES:
            yield (ASSETS / f"{style.prefix}Savelyrics{suffix}.gif",
                   button(style, SAVE_SIZE, save_glyph, state), "GIF")
    for label, glyph in BUTTONS:
        yield BUILTIN / f"form{label}.png", button(FORM_STYLE, TRANSPORT_SIZE, glyph, "normal"), "PNG"
    yield BUILTIN / "chooserPreview.png", chooser_preview(), "PNG"
    yield BUILTIN / "chooserButton.png", chooser_button(), "PNG"
    yield BUILTIN / "quavero.png", program_icon(), "PNG"
    # The windows' own icon: small, so that decoding it costs the start next to nothing.
    yield BUILTIN / "quavero-48.png", program_icon(48), "PNG"
    # The kept previews are renders of the real window (render_scheme_previews.cpp); these
    # drawn ones stand in only where that tool cannot be built.
    if drawn_previews:
        for scheme in SCHEMES:
            yield ASSETS / f"scheme{scheme.name}.bmp", scheme_preview(scheme), "BMP"


def contact_sheet(items, path: Path, zoom=2, columns=6):
    cell_w = PREVIEW_SIZE[0] * zoom // 2 + 16
    cells = []
    for p, img, _ in items:
        z = 1 if img.width > 150 else zoom
        big = img.convert("RGBA").resize((img.width * z, img.height * z), Image.Resampling.NEAREST)
        cells.append((p.name, big))
    rows, row, width = [], [], 0
    for c in cells:
        if row and (len(row) == columns or width + c[1].width > columns * cell_w):
            rows.append(row)
            row, width = [], 0
        row.append(c)
        width += c[1].width + 16
    rows.append(row)
    sheet_w = max(sum(c[1].width + 16 for c in r) for r in rows) + 16
    sheet_h = sum(max(c[1].height for c in r) + 30 for r in rows) + 16
    sheet = Image.new("RGBA", (sheet_w, sheet_h), (255, 255, 255, 255))
    d = ImageDraw.Draw(sheet)
    y = 8
    for r in rows:
        x = 8
        for name, big in r:
            sheet.alpha_composite(big, (x, y))
            d.text((x, y + big.height + 2), name, font=font(10), fill=(0, 0, 0))
            x += big.width + 16
        y += max(c[1].height for c in r) + 30
    sheet.convert("RGB").save(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sheet", type=Path, help="also write a contact sheet of everything drawn")
    ap.add_argument("--drawn-previews", action="store_true",
                    help="also overwrite the scheme previews with drawn miniatures")
    args = ap.parse_args()
    BUILTIN.mkdir(parents=True, exist_ok=True)
    items = list(pictures(args.drawn_previews))
    for path, img, fmt in items:
        if fmt == "GIF":
            save_gif(img, path)
        elif fmt == "BMP":
            img.convert("RGB").save(path, "BMP")
        else:
            img.save(path, "PNG", optimize=True)
    (ASSETS / "quavero.svg").write_text(ICON_SVG)
    if args.sheet:
        contact_sheet(items, args.sheet)
    print(f"wrote {len(items)} pictures and quavero.svg into {ASSETS}")


if __name__ == "__main__":
    main()
