"""Looks: every colour scheme and button style, chosen from the View menu and from the two
choosers; each checked on the screen (the window's colour, the pictures the buttons show) and
kept as a screenshot.

python3 test_journey_looks.py --binary PATH --assets DIR
"""


import harness

CLIENT_HEIGHT = 198
BACKGROUND_SPOT = (4, 4)              # client pixels left of the Play button: the window itself
IMG_PLAY = (24, 8, 67, 58)            # pixels in the client area
IMG_PAUSE = (104, 8, 67, 58)
# (menu position, list row, name in file names, background RGB or None for desktop colours)
SCHEMES = [(0, "RY", (255, 0, 0)), (1, "BW", None), (2, "BWInvert", None),
           (3, "Blue", (0, 0, 255)), (4, "Plain", None)]
STYLES = [(0, "bubbles", True), (1, "ry", True), (2, "green", True), (3, "standard", False)]
CHOOSER_LIST = (8, 56)
PREVIEW = (160, 56, 305, 207)
STYLE_PREVIEWS = [(168, 112, 67, 58), (248, 112, 67, 58), (328, 112, 67, 58)]


def view_submenu(main, ups):
    """View, up to one of its submenus, into it.

    Up from the top always lands on the last item, whether the menu opened with its first
    item active or with none, so menus are walked upwards from their ends.
    """
    harness.menu(main, "alt+v")
    harness.submenu(main, *(["Up"] * ups), "Right")


def choose_scheme(main, index):
    view_submenu(main, 3)   # Button Styles, Skins, Color Schemes
    harness.key(main, *(["Up"] * (6 - index)), "Return")   # below the five: the chooser


def choose_style(main, index):
    view_submenu(main, 1)
    harness.key(main, *(["Up"] * (5 - index)), "Return")   # below the four: the chooser


def open_chooser(app, main, ups, title):
    view_submenu(main, ups)
    harness.key(main, "Up", "Return")   # the last item opens the chooser
    return app.wait_window(title, timeout=10)


def select_row(chooser, index):
    """Selects a row of the chooser's list as a user does: a click on the first, arrow keys."""
    harness.click(chooser, CHOOSER_LIST[0] + 40, CHOOSER_LIST[1] + 7)
    if index:
        harness.key(chooser, *(["Down"] * index))


def check_main_look(ctx, main, top, shot, scheme, style, play_state, background, docs=True):
    """Checks the window's colour and the Play button's picture; returns (colour, picture)."""
    play = ctx.assets / f"{style}Play{play_state}.gif"
    x, y, w, h = IMG_PLAY

    def looks_right(path):
        colour = harness.pixel(path, BACKGROUND_SPOT[0], top + BACKGROUND_SPOT[1])
        return ((background is None or colour == background)
                and harness.differing_pixels(path, (x, top + y, w, h), play) <= 20)
    path = harness.shoot(ctx, shot, main, docs, until=looks_right)
    colour = harness.pixel(path, BACKGROUND_SPOT[0], top + BACKGROUND_SPOT[1])
    if background is not None:
        ctx.check(colour == background, f"{shot}: the window is {background} ({colour})")
    else:
        print(f"{shot}: window colour {colour}", flush=True)
    wrong = harness.differing_pixels(path, (x, top + y, w, h), play)
    ctx.check(wrong <= 20, f"{shot}: the Play button shows {play.name} ({wrong} pixels differ)")
    return colour, path


def test(ctx):
    with ctx.app() as app:
        track = harness.make_sine_wav(app.tmp / "looks.wav", seconds=5)
        app.start()
        main = app.wait_window("Quavero")
        harness.wait_painted(main)
        top = harness.client_top(main, CLIENT_HEIGHT)
        harness.key(main, "ctrl+o")
        harness.choose_file(app, "Select Media File", track)
        # The ready look (Play enabled, Pause disabled) is awaited by the first check.

        colours = {}
        for index, name, background in SCHEMES:
            choose_scheme(main, index)
            colours[name] = check_main_look(ctx, main, top, f"main-scheme-{name}.png", name,
                                            "standard", "", background)[0]
        ctx.check(colours["BW"] != colours["BWInvert"] and colours["BW"] != colours["Plain"],
                  "Black and White, its inverse and Plain look different")

        for index, style, credit in STYLES[:3] + STYLES[3:]:
            choose_style(main, index)
            if credit:
                box = harness.wait_other_window(app, "Quavero", [main])
                harness.shoot(ctx, f"credit-{style}.png", box, docs=style == "bubbles")
                harness.key(box, "Return")
                harness.wait_window_gone(box)
            _, path = check_main_look(ctx, main, top, f"main-style-{style}.png", "Plain", style,
                                      "", colours["Plain"])
            ctx.check(len(harness.find_windows("Quavero")) <= 1,
                      f"the {style} style shows {'one credit box' if credit else 'no box'}")
            x, y, w, h = IMG_PAUSE
            wrong = harness.differing_pixels(path, (x, top + y, w, h),
                                             ctx.assets / f"{style}Pause_disabled.gif")
            ctx.check(wrong <= 20, f"{style}: Pause shows its disabled picture ({wrong})")

        # The scheme chooser opens on the current scheme; pick Blue and Select (Enter).
        chooser = open_chooser(app, main, 3, "Color Scheme Chooser")
        harness.shoot(ctx, "scheme-chooser.png", chooser)
        for index, name, _ in SCHEMES:
            select_row(chooser, index)
            preview = ctx.assets / f"scheme{name}.bmp"
            path = harness.shoot(ctx, f"scheme-chooser-{name}.png", chooser, docs=False,
                                 until=lambda p: harness.differing_pixels(p, PREVIEW, preview)
                                 <= 50)
            wrong = harness.differing_pixels(path, PREVIEW, preview)
            ctx.check(wrong <= 50, f"the chooser previews scheme{name}.bmp ({wrong} differ)")
        select_row(chooser, 3)
        harness.key(chooser, "Return")
        harness.wait_window_gone(chooser)
        check_main_look(ctx, main, top, "main-chooser-blue.png", "Blue", "standard", "",
                        (0, 0, 255), docs=False)

        # The button style chooser: previews, the pressed look while held, Select.
        chooser = open_chooser(app, main, 1, "Button Style Chooser")
        for index, style, _ in STYLES:
            select_row(chooser, index)

            def previews(p, style=style):
                return all(harness.differing_pixels(p, box, ctx.assets / f"{style}{button}.gif")
                           <= 20 for box, button in zip(STYLE_PREVIEWS, ("Play", "Pause", "Stop")))
            path = harness.shoot(ctx, f"style-chooser-{style}.png", chooser,
                                 docs=style == "bubbles", until=previews)
            for box, button in zip(STYLE_PREVIEWS, ("Play", "Pause", "Stop")):
                wrong = harness.differing_pixels(path, box, ctx.assets / f"{style}{button}.gif")
                ctx.check(wrong <= 20, f"the chooser previews {style}{button}.gif ({wrong})")
        select_row(chooser, 1)   # Red and Yellow
        x, y, w, h = STYLE_PREVIEWS[0]
        harness.run(["xdotool", "mousemove", "--window", str(chooser), str(x + w // 2),
                     str(y + h // 2), "mousedown", "1"])
        down = ctx.assets / "ryPlay_down.gif"
        path = harness.shoot(ctx, "style-chooser-pressed.png", chooser, docs=False,
                             until=lambda p: harness.differing_pixels(p, STYLE_PREVIEWS[0], down)
                             <= 20)
        harness.run(["xdotool", "mouseup", "1"])
        wrong = harness.differing_pixels(path, STYLE_PREVIEWS[0], ctx.assets / "ryPlay_down.gif")
        ctx.check(wrong <= 20, f"held down, the Play preview is ryPlay_down.gif ({wrong})")
        harness.key(chooser, "Return")
        harness.wait_window_gone(chooser)
        check_main_look(ctx, main, top, "main-chooser-ry.png", "Blue", "ry", "", (0, 0, 255),
                        docs=False)
        ctx.check(len(harness.find_windows("Quavero")) == 1, "the chooser shows no credit box")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x",))
