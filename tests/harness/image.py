# SPDX-License-Identifier: MIT
"""A screenshot as rows of RGB bytes, and what can be measured of it: pixels, crops, columns of
ink, the width of a stroke."""



class Image:
    def __init__(self, width, height, rgb):
        assert len(rgb) == width * height * 3, "screenshot of an unexpected size"
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])

    def crop(self, left, top, width, height):
        rows = [self.rgb[((top + y) * self.width + left) * 3:
                         ((top + y) * self.width + left + width) * 3] for y in range(height)]
        return Image(width, height, b"".join(rows))

    def inverted(self):
        """The picture in its negative: light text on a dark window made dark on a light one,
        as the measures below expect it."""
        return Image(self.width, self.height, bytes(255 - byte for byte in self.rgb))

    def ink_columns(self, threshold=100):
        """The columns holding dark pixels: text drawn on the light window."""
        return sorted({x for y in range(self.height) for x in range(self.width)
                       if max(self.pixel(x, y)) < threshold})


    def stroke_width(self, edge=40):
        """How thick the text's strokes are drawn, in pixels: the ink (darkness against the
        lightest pixel) of each run of dark pixels along a row, its shaded rims included, on
        average. It measures the weight a face is drawn in, whatever the letters: about 1.5 for
        the regular face at 11 pixels, 2 and more for the bold one."""
        ink = runs = 0
        for y in range(self.height):
            row = self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
            levels = [sum(row[x:x + 3]) / 3 for x in range(0, len(row), 3)]
            background = max(levels)
            inside = False
            for level in levels + [background]:
                darkness = background - level
                if darkness > edge:
                    runs += not inside
                    inside = True
                    ink += darkness / 255
                elif inside:
                    ink += darkness / 255
                    inside = False
        return ink / runs if runs else 0.0


# The captions are bold, and the boxes' text is regular in the same face and size. A caption is
# measured against its own text typed into the frequency box: the same letters, drawn regular by
# the same program and rasteriser in the same run. A caption drawn with strokes less than this
# much heavier than that has lost its weight: a regular caption measures 0.95 to 1.06 times its
# text in the box, a bold one 1.36 to 1.69 (on Linux and under wine, at one and two pixels a
