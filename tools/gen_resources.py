#!/usr/bin/python3
"""Draws the administration application's pictures and writes its documents.

Writes, below the output folder (default: the repository's resources/):
  qrc/QCVAResources/About.png       228 x 511 RGB, the About box picture
  qrc/QCVAResources/Splash.png      908 x 511 RGBA, the splash picture
  qrc/QCVAVResources/<Icon>.png     32 x 32 RGBA icons of the views
  qrc/Resources/indicator.gif       the busy indicator, animated and looping
  Help/<code>/PDF/License (<code>).pdf   the licence agreement per language
  Licenses/license.txt              the acknowledgements (UTF-8)

Every picture is computed with integer arithmetic only, and Pillow is used
only to encode it, so a rerun gives the same pixels on any machine. Needs
Debian's python3-pil: run it with /usr/bin/python3.
"""

import argparse
import math
import os
import sys

from PIL import Image

# ---------------------------------------------------------------- raster


class Canvas:
    """RGBA pixels as integer tuples; drawing composites with "over"."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [fill] * (width * height)

    def blend(self, x, y, color, coverage):
        """Composites color (RGBA) at the pixel with coverage 0..255."""
        if coverage <= 0:
            return
        r, g, b, a = color
        sa = a * min(coverage, 255) // 255
        if sa == 0:
            return
        i = y * self.width + x
        dr, dg, db, da = self.pixels[i]
        rest = da * (255 - sa) // 255
        oa = sa + rest
        self.pixels[i] = (
            (r * sa + dr * rest + oa // 2) // oa,
            (g * sa + dg * rest + oa // 2) // oa,
            (b * sa + db * rest + oa // 2) // oa,
            oa,
        )

    def image(self, mode):
        picture = Image.new("RGBA", (self.width, self.height))
        picture.putdata(self.pixels)
        return picture if mode == "RGBA" else picture.convert(mode)


# Shapes are predicates over sample points given in 1/U of a pixel.
U = 8
SAMPLES = 4  # per pixel and axis: 16 samples


def fill(canvas, inside, color, box=None):
    """Fills the shape, each pixel covered by its share of the 16 samples."""
    x0, y0, x1, y1 = box if box else (0, 0, canvas.width, canvas.height)
    step = U // SAMPLES
    for y in range(max(0, y0), min(canvas.height, y1)):
        for x in range(max(0, x0), min(canvas.width, x1)):
            hits = 0
            for j in range(SAMPLES):
                sy = y * U + j * step + step // 2
                for i in range(SAMPLES):
                    if inside(x * U + i * step + step // 2, sy):
                        hits += 1
            if hits:
                canvas.blend(x, y, color, hits * 255 // (SAMPLES * SAMPLES))


def rect(x0, y0, x1, y1):
    x0, y0, x1, y1 = x0 * U, y0 * U, x1 * U, y1 * U
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def round_rect(x0, y0, x1, y1, radius):
    x0, y0, x1, y1, r = x0 * U, y0 * U, x1 * U, y1 * U, radius * U

    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    return inside


def disc(cx, cy, radius):
    cx, cy, r = cx * U, cy * U, radius * U
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, outer, inner):
    cx, cy, ro, ri = cx * U, cy * U, outer * U, inner * U

    def inside(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        return ri * ri <= d <= ro * ro

    return inside


def polygon(points):
    """Even-odd rule over a closed list of (x, y) points in pixels."""
    pts = [(px * U, py * U) for px, py in points]

    def inside(x, y):
        result = False
        n = len(pts)
        for k in range(n):
            ax, ay = pts[k]
            bx, by = pts[(k + 1) % n]
            if (ay > y) != (by > y):
                # x < ax + (y - ay) * (bx - ax) / (by - ay), without division
                lhs = (x - ax) * (by - ay)
                rhs = (y - ay) * (bx - ax)
                if (by - ay > 0 and lhs < rhs) or (by - ay < 0 and lhs > rhs):
                    result = not result
        return result

    return inside


def capsule(ax, ay, bx, by, half_width):
    """A thick line with round ends."""
    ax, ay, bx, by, w = ax * U, ay * U, bx * U, by * U, half_width * U
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy

    def inside(x, y):
        px, py = x - ax, y - ay
        t = px * dx + py * dy
        if t <= 0:
            return px * px + py * py <= w * w
        if t >= length2:
            return (x - bx) ** 2 + (y - by) ** 2 <= w * w
        cross = px * dy - py * dx
        return cross * cross <= w * w * length2

    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, *holes):
    return lambda x, y: shape(x, y) and not any(h(x, y) for h in holes)


# ---------------------------------------------------------------- colours

NAVY = (16, 38, 74, 255)
TEAL = (22, 128, 138, 255)
WHITE = (255, 255, 255, 255)
PAPER = (250, 250, 247, 255)
INK = (70, 78, 90, 255)
GREEN = (46, 160, 67, 255)
RED = (206, 52, 52, 255)
AMBER = (242, 181, 26, 255)
FOLDER = (232, 176, 64, 255)
FOLDER_DARK = (196, 140, 36, 255)
BLUE = (48, 112, 196, 255)
GREY = (150, 150, 150, 255)
ORANGE = (236, 128, 44, 255)


def mix(a, b, num, den):
    """The colour num/den of the way from a to b."""
    return tuple((a[k] * (den - num) + b[k] * num + den // 2) // den for k in range(4))


# ---------------------------------------------------------------- lettering

# A 5 x 7 block font for the product's name.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    " ": ["00000"] * 7,
}


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def draw_text(canvas, text, left, top, scale, color):
    for n, char in enumerate(text):
        for row, bits in enumerate(FONT[char]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    x0 = left + (n * 6 + col) * scale
                    y0 = top + row * scale
                    for y in range(y0, y0 + scale):
                        for x in range(x0, x0 + scale):
                            canvas.blend(x, y, color, 255)


# ---------------------------------------------------------------- emblem


def emblem(canvas, cx, cy, radius, color):
    """Three open rings around a dot; each ring's gap turns a quarter further."""
    gaps = [(1, -1), (1, 1), (-1, 1)]
    for n, (gx, gy) in enumerate(gaps):
        outer = radius - n * radius // 4
        inner = outer - radius // 10
        band = ring(cx, cy, outer, inner)
        # The gap: the eighth of the ring around the diagonal (gx, gy).
        def gap(x, y, gx=gx, gy=gy):
            px, py = x - cx * U, y - cy * U
            return px * gx > 0 and py * gy > 0 and abs(abs(px) - abs(py)) * 5 < abs(px) + abs(py)

        fill(canvas, minus(band, gap), color, (cx - outer - 1, cy - outer - 1, cx + outer + 2, cy + outer + 2))
    dot = radius // 7
    fill(canvas, disc(cx, cy, dot), color, (cx - dot - 1, cy - dot - 1, cx + dot + 2, cy + dot + 2))


# ---------------------------------------------------------------- pictures


def about_picture():
    width, height = 228, 511
    canvas = Canvas(width, height)
    for y in range(height):
        row = mix(NAVY, TEAL, y, height - 1)
        for x in range(width):
            canvas.pixels[y * width + x] = row
    emblem(canvas, width // 2, 140, 80, (255, 255, 255, 230))
    for n, word in enumerate(["QUARLEX", "CORVANE"]):
        scale = 4
        draw_text(canvas, word, (width - text_width(word, scale)) // 2, 290 + n * 44, scale, WHITE)
    # A light rule above the foot of the picture.
    fill(canvas, rect(24, 440, width - 24, 442), (255, 255, 255, 160), (24, 440, width - 24, 442))
    return canvas.image("RGB")


def splash_picture():
    width, height = 908, 511
    radius = 24
    canvas = Canvas(width, height)
    # A diagonal gradient; the corners outside the rounded frame stay clear.
    span = width + height - 2
    for y in range(height):
        for x in range(width):
            canvas.pixels[y * width + x] = mix(NAVY, TEAL, x + y, span)
    for y in range(height):
        for x in range(width):
            cx = min(max(x, radius), width - 1 - radius)
            cy = min(max(y, radius), height - 1 - radius)
            if cx == x and cy == y:
                continue
            # Coverage from the distance to the corner's centre, in 1/16 px.
            d = math.isqrt(((x - cx) ** 2 + (y - cy) ** 2) * 256)
            edge = radius * 16
            coverage = 255 if d <= edge - 8 else 0 if d >= edge + 8 else (edge + 8 - d) * 255 // 16
            r, g, b, _ = canvas.pixels[y * width + x]
            canvas.pixels[y * width + x] = (r, g, b, coverage)
    emblem(canvas, 250, 255, 150, (255, 255, 255, 220))
    draw_text(canvas, "QUARLEX", 460, 190, 9, WHITE)
    draw_text(canvas, "CORVANE", 460, 280, 9, (255, 255, 255, 200))
    fill(canvas, rect(460, 370, 830, 373), (255, 255, 255, 140), (460, 370, 830, 373))
    return canvas.image("RGBA")


# ---------------------------------------------------------------- icons


def document(canvas, x0, y0, x1, y1):
    fold = 7
    body = polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    fill(canvas, body, INK)
    fill(canvas, polygon([(x0 + 1, y0 + 1), (x1 - fold, y0 + 1), (x1 - 1, y0 + fold), (x1 - 1, y1 - 1),
                          (x0 + 1, y1 - 1)]), PAPER)
    fill(canvas, polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]), INK)
    for line in range(3):
        y = y0 + fold + 4 + line * 4
        if y + 1 < y1 - 2:
            fill(canvas, rect(x0 + 4, y, x1 - 4, y + 1), (160, 166, 176, 255))


def badge(canvas, cx, cy, color, plus):
    fill(canvas, disc(cx, cy, 7), WHITE)
    fill(canvas, disc(cx, cy, 6), color)
    fill(canvas, rect(cx - 4, cy - 1, cx + 4, cy + 1), WHITE)
    if plus:
        fill(canvas, rect(cx - 1, cy - 4, cx + 1, cy + 4), WHITE)


def person(canvas, cx, top, scale_num, color):
    """A head and shoulders; scale_num/4 of full size."""
    def s(v):
        return v * scale_num // 4

    head = disc(cx, top + s(8), s(6))
    shoulders = minus(disc(cx, top + s(28), s(12)), rect(0, top + s(28), 64, 64))
    fill(canvas, union(head, shoulders), color)


def folder(canvas, x0, y0, x1, y1):
    tab = polygon([(x0, y0 + 2), (x0 + 2, y0), (x0 + 10, y0), (x0 + 12, y0 + 3), (x0, y0 + 3)])
    fill(canvas, tab, FOLDER_DARK)
    fill(canvas, round_rect(x0, y0 + 3, x1, y1, 2), FOLDER_DARK)
    fill(canvas, round_rect(x0 + 1, y0 + 5, x1 - 1, y1 - 1, 1), FOLDER)


def icon_add_file(canvas):
    document(canvas, 5, 2, 24, 29)
    badge(canvas, 23, 23, GREEN, True)


def icon_warning(canvas):
    fill(canvas, polygon([(16, 2), (31, 29), (1, 29)]), (160, 110, 0, 255))
    fill(canvas, polygon([(16, 5), (29, 28), (3, 28)]), AMBER)
    fill(canvas, rect(15, 11, 17, 21), (40, 30, 10, 255))
    fill(canvas, rect(15, 23, 17, 25), (40, 30, 10, 255))


def icon_remove_item(canvas):
    fill(canvas, disc(16, 16, 14), (150, 30, 30, 255))
    fill(canvas, disc(16, 16, 13), RED)
    fill(canvas, rect(8, 14, 24, 18), WHITE)


def icon_add_item(canvas):
    fill(canvas, disc(16, 16, 14), (30, 110, 45, 255))
    fill(canvas, disc(16, 16, 13), GREEN)
    fill(canvas, rect(8, 14, 24, 18), WHITE)
    fill(canvas, rect(14, 8, 18, 24), WHITE)


def icon_edit_item(canvas):
    document(canvas, 3, 2, 22, 29)
    fill(canvas, capsule(27, 9, 13, 23, 3), (120, 70, 20, 255))
    fill(canvas, capsule(27, 9, 14, 22, 2), ORANGE)
    fill(canvas, polygon([(11, 22), (14, 25), (9, 27)]), INK)


def icon_duplicate_item(canvas):
    document(canvas, 3, 2, 20, 24)
    document(canvas, 11, 8, 28, 30)


def icon_add_folder(canvas):
    folder(canvas, 2, 5, 28, 26)
    badge(canvas, 23, 23, GREEN, True)


def icon_user(canvas):
    person(canvas, 16, 3, 4, BLUE)


def icon_user_grey(canvas):
    person(canvas, 16, 3, 4, GREY)


def icon_group(canvas):
    person(canvas, 11, 2, 3, (120, 160, 220, 255))
    person(canvas, 20, 8, 3, BLUE)


def icon_refresh(canvas):
    band = ring(16, 16, 12, 8)
    # Leave open the eighth of the ring up and to the right.
    def gap(x, y):
        px, py = x - 16 * U, y - 16 * U
        return px > 0 and py < 0 and -py > px
    fill(canvas, minus(band, gap), GREEN)
    fill(canvas, polygon([(14, 0), (22, 4), (14, 11)]), GREEN)


ICONS = {
    "AddFile": icon_add_file,
    "Warning": icon_warning,
    "RemoveItem": icon_remove_item,
    "UserGrey": icon_user_grey,
    "EditItem": icon_edit_item,
    "DuplicateItem": icon_duplicate_item,
    "AddFolder": icon_add_folder,
    "Group": icon_group,
    "User": icon_user,
    "AddItem": icon_add_item,
    "Refresh": icon_refresh,
}


# ---------------------------------------------------------------- busy indicator

# Twelve spoke directions, 30 degrees apart, as integer vectors of length 1000.
SPOKES = [(0, -1000), (500, -866), (866, -500), (1000, 0), (866, 500), (500, 866), (0, 1000), (-500, 866),
          (-866, 500), (-1000, 0), (-866, -500), (-500, -866)]


def indicator_frames():
    size = 32
    centre = size * U // 2
    frames = []
    for frame in range(len(SPOKES)):
        pixels = []
        for y in range(size):
            for x in range(size):
                px = x * U + U // 2 - centre
                py = y * U + U // 2 - centre
                index = 0
                for n, (dx, dy) in enumerate(SPOKES):
                    along = px * dx + py * dy
                    across = px * dy - py * dx
                    if 6 * U * 1000 <= along <= 14 * U * 1000 and abs(across) <= 3 * U * 1000 // 2:
                        # The leading spoke is darkest; the trail fades.
                        index = 1 + (frame - n) % len(SPOKES)
                        break
                pixels.append(index)
        picture = Image.new("P", (size, size))
        palette = [255, 255, 255]
        for shade in range(len(SPOKES)):
            level = 60 + shade * 15
            palette += [level, level, level]
        palette += [0, 0, 0] * (256 - len(palette) // 3)
        picture.putpalette(palette)
        picture.putdata(pixels)
        frames.append(picture)
    return frames


# ---------------------------------------------------------------- licence agreement

LANGUAGES = {
    "enUS": {
        "title": "Quarlex Corvane License Agreement",
        "paragraphs": [
            "This agreement is between you and Velmora. It governs your use of Quarlex Corvane, "
            "the server that keeps the shared settings of a team of desktop PDF users, and its "
            "administration application (together: the software). By installing or using the software "
            "you accept this agreement. If you do not accept it, do not install or use the software.",
            "1. Licence. Velmora grants you a non-exclusive, non-transferable licence to install the "
            "software on the computers of your organisation and to use it to distribute the settings "
            "of the desktop clients for which your organisation holds licences.",
            "2. Restrictions. You may not rent, lease, lend or sublicense the software, nor remove or "
            "alter any notice in it. You may not reverse engineer the software except as far as the law "
            "applicable to you expressly permits it.",
            "3. Third-party components. The software contains components of other authors under their "
            "own licences. Their notices are in the file Licenses/license.txt in the software's resources "
            "folder; those licences govern the components.",
            "4. Ownership. The software is licensed, not sold. Velmora and its suppliers keep all rights "
            "that this agreement does not expressly grant you.",
            "5. No warranty. The software is provided as it is, without warranty of any kind, to the "
            "extent the applicable law permits. Velmora does not warrant that the software is free of "
            "errors or that it will run without interruption.",
            "6. Limitation of liability. To the extent the applicable law permits, Velmora is not liable "
            "for any indirect, incidental or consequential damage, nor for lost data or profits, arising "
            "from the use of the software or the inability to use it.",
            "7. Term. This licence lasts until it ends. It ends at once if you breach this agreement. "
            "When it ends you must stop using the software and remove every copy of it.",
            "8. General. This agreement is the whole agreement between you and Velmora about the "
            "software. If a provision is held invalid, the others remain in force.",
        ],
    },
}


def pdf_escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def wrap(text, width):
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = word if not line else line + " " + word
    if line:
        lines.append(line)
    return lines


def licence_pdf(title, paragraphs):
    """A PDF of the text in Helvetica on A4 pages, the title in bold first."""
    lines = [("title", title), ("gap", "")]
    for paragraph in paragraphs:
        lines += [("text", line) for line in wrap(paragraph, 92)]
        lines.append(("gap", ""))
    per_page = 52
    pages = [lines[i:i + per_page] for i in range(0, len(lines), per_page)]

    objects = []  # bodies, object n at index n - 1
    objects.append(None)  # 1: catalog
    objects.append(None)  # 2: pages
    objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")  # 3
    objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>")  # 4
    info = len(objects) + 1
    objects.append(("<< /Title (%s) /Producer (gen_resources.py) >>" % pdf_escape(title)).encode("latin-1"))
    kids = []
    for page in pages:
        ops = ["BT", "/F1 10 Tf", "14 TL", "56 786 Td"]
        for kind, line in page:
            if kind == "title":
                ops += ["/F2 16 Tf", "(%s) Tj" % pdf_escape(line), "T*", "/F1 10 Tf"]
            elif kind == "gap":
                ops.append("T*")
            else:
                ops += ["(%s) Tj" % pdf_escape(line), "T*"]
        ops.append("ET")
        stream = ("\n".join(ops) + "\n").encode("latin-1")
        objects.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"endstream")
        content = len(objects)
        objects.append(("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                        "/Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> >>" % content).encode("latin-1"))
        kids.append(len(objects))
    objects[0] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[1] = ("<< /Type /Pages /Kids [%s] /Count %d >>" %
                  (" ".join("%d 0 R" % k for k in kids), len(kids))).encode("latin-1")

    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n" % (len(objects) + 1)
    out += b"0000000000 65535 f \n"
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info %d 0 R >>\n" % (len(objects) + 1, info)
    out += b"startxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


# ---------------------------------------------------------------- acknowledgements

ACKNOWLEDGEMENTS = """\
Quarlex Corvane
Copyright © 2026 Velmora. All rights reserved.

Quarlex Corvane uses the following libraries. We thank their authors.
Each library is distributed under its own licence, named below; the full
texts are published by the projects at the addresses given.

Qt 6
  Copyright © The Qt Company Ltd. and other contributors.
  Used under the GNU Lesser General Public License, version 3.
  https://www.qt.io/licensing/ and https://www.gnu.org/licenses/lgpl-3.0.html
  You may replace the Qt libraries that the program loads with your own
  build of them.

gSOAP 2.8
  Copyright © 2000-2023 Robert A. van Engelen, Genivia Inc.
  Used under the GNU General Public License, version 2 or later.
  https://www.genivia.com/products.html#license

Boost (including Boost.Beast and Boost.Asio)
  Copyright © the Boost authors.
  Distributed under the Boost Software License, Version 1.0.
  https://www.boost.org/LICENSE_1_0.txt

zlib
  Copyright © 1995-2022 Jean-loup Gailly and Mark Adler.
  Distributed under the zlib licence.
  https://zlib.net/zlib_license.html

ICU, International Components for Unicode
  Copyright © 2016 and later Unicode, Inc. and others.
  Distributed under the Unicode licence (ICU licence).
  https://github.com/unicode-org/icu/blob/main/LICENSE

libcurl
  Copyright © 1996-2023 Daniel Stenberg and the curl contributors.
  Distributed under the curl licence (MIT style).
  https://curl.se/docs/copyright.html

OpenSSL
  Copyright © 1998-2023 The OpenSSL Project Authors.
  Distributed under the Apache License, Version 2.0.
  https://www.openssl.org/source/license.html

OpenLDAP
  Copyright © 1998-2023 The OpenLDAP Foundation.
  Distributed under the OpenLDAP Public License, version 2.8.
  https://www.openldap.org/software/release/license.html

JSON for Modern C++ (nlohmann-json)
  Copyright © 2013-2022 Niels Lohmann.
  Distributed under the MIT licence.
  https://github.com/nlohmann/json/blob/develop/LICENSE.MIT

UTF8-CPP (utfcpp)
  Copyright © 2006 Nemanja Trifunović.
  Distributed under the Boost Software License, Version 1.0.
  https://github.com/nemtrif/utfcpp/blob/master/LICENSE

The GNU C Library (libc, libresolv)
  Copyright © the Free Software Foundation, Inc. and contributors.
  Used under the GNU Lesser General Public License, version 2.1 or later.
  https://www.gnu.org/licenses/lgpl-2.1.html
"""


# ---------------------------------------------------------------- output


def write_bytes(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "resources"), help="output folder")
    out = os.path.normpath(parser.parse_args(argv).out)

    qrc = os.path.join(out, "qrc")
    os.makedirs(os.path.join(qrc, "QCVAResources"), exist_ok=True)
    os.makedirs(os.path.join(qrc, "QCVAVResources"), exist_ok=True)
    os.makedirs(os.path.join(qrc, "Resources"), exist_ok=True)
    about_picture().save(os.path.join(qrc, "QCVAResources", "About.png"), optimize=False)
    splash_picture().save(os.path.join(qrc, "QCVAResources", "Splash.png"), optimize=False)
    for name, draw in ICONS.items():
        canvas = Canvas(32, 32)
        draw(canvas)
        canvas.image("RGBA").save(os.path.join(qrc, "QCVAVResources", name + ".png"), optimize=False)
    frames = indicator_frames()
    frames[0].save(os.path.join(qrc, "Resources", "indicator.gif"), save_all=True, append_images=frames[1:],
                   duration=80, loop=0, transparency=0, disposal=2, optimize=False)

    for code, texts in LANGUAGES.items():
        name = "License (%s).pdf" % code
        write_bytes(os.path.join(out, "Help", code, "PDF", name), licence_pdf(texts["title"], texts["paragraphs"]))
    write_bytes(os.path.join(out, "Licenses", "license.txt"), ACKNOWLEDGEMENTS.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
