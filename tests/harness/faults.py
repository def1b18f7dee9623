# SPDX-License-Identifier: MIT
"""Fault checks on what the window shows: a warning over the controls or off the screen, text
drawn over a control's frame, captions that lost their weight."""



from program import LAYOUT

BOLD_OVER_REGULAR = 1.2
CAPTIONS = {"Label1": "Frequency MHz", "Label2": "Dipole Length in feet"}


# How a style draws the boxes and the button: the width of the frame that no text may reach,
# and the colour inside a box. Windows 11's has a wider focus ring, and boxes shaded by their
# state, which are not checked; nor are a dark scheme's, measured in the picture's negative.
FRAMES = {"default": (3, (255, 255, 255)), "windows11": (4, None), "inverted": (3, None)}


def warning_faults(app, warning, framed_on_screen=True, controls=LAYOUT):
    """What is wrong with where the warning shows: off the screen (with its frame, or only its
    own area where the program cannot know the frame), or over one of the window's controls,
    which it would hide and whose clicks it would take."""
    x, y, width, height = app.frame_geometry(warning)
    faults = []
    left, top, w, h = (x, y, width, height) if framed_on_screen else app.client_geometry(warning)
    screen_width, screen_height = app.desktop.screen_size
    if left < 0 or top < 0 or left + w > screen_width or top + h > screen_height:
        faults.append(f"the warning at {(left, top, w, h)} is not all on the screen")
    for name in controls:
        left, top, w, h = app.control_geometry(name)
        if x < left + w and left < x + width and y < top + h and top < y + height:
            faults.append(f"the warning at {(x, y, width, height)} lies over {name}")
    return faults


def inside_of(shot, name, scale=1, style="default"):
    """What a control shows within its frame, where the style draws one."""
    frame = FRAMES[style][0]
    left, top, width, height = LAYOUT[name]
    inset = frame * scale if name.startswith(("Text", "Command")) else 0
    return shot.crop(left * scale + inset, top * scale + inset,
                     width * scale - 2 * inset, height * scale - 2 * inset)


def drawing_faults(shot, scale=1, style="default"):
    """What is wrong with the window's picture: a control with no text at its place, text that
    runs into a control's right edge (a clipped caption), a box not filled as the style fills
    it. Whether the captions are bold, caption_weight_faults tells."""
    fill = FRAMES[style][1]
    faults = []
    for name in LAYOUT:
        inside = inside_of(shot, name, scale, style)
        ink = inside.ink_columns()
        if not ink:
            faults.append(f"{name} shows no text")
        elif ink[-1] >= inside.width - 1:
            faults.append(f"{name}'s text runs into its edge")
        colour = inside.pixel(inside.width - 2, inside.height // 2)
        if name.startswith("Text") and fill and colour != fill:
            faults.append(f"{name} is not a box at its place: {colour} where {fill} fills one")
    return faults


def caption_weight_faults(app, shot, style="default", picture=lambda shot: shot):
    """A caption of the window's picture shot that is not drawn bold: its strokes against those
    of its own text typed into the frequency box, which draws it regular, in the picture made of
    each screenshot (its negative, for a dark scheme). Leaves the window as it starts: the
    frequency box holding "Text1", the focus on Calculate."""
    faults = []
    for name, caption in CAPTIONS.items():
        app.set_box("Text1", caption)
        # Its start in sight, as the caption's is, and the focus (and its cursor) in the next box,
        # which selects its text on taking it: once that is copied, the keys before it are drawn.
        app.desktop.offer_clipboard("-")
        app.key("Home", "Tab")
        app.copied("Text2")
        regular = inside_of(picture(app.screenshot()), "Text1", app.scale, style).stroke_width()
        drawn = inside_of(shot, name, app.scale, style).stroke_width()
        ratio = drawn / regular if regular else 0.0
        if ratio < BOLD_OVER_REGULAR:
            faults.append(f"{name} is not drawn bold: its strokes are {ratio:.2f} times those "
                          f"of its text drawn regular")
    app.set_box("Text1", "Text1")
    app.key("Tab", "Tab")
    return faults

