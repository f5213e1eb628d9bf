"""Reads an 8-bit PNG (grey, grey+alpha, RGB or RGBA, not interlaced) into
rows of (r, g, b) pixels, with zlib and struct only. Transparent pixels are
taken as white, the page they are shown on."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}  # colour type -> samples per pixel


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(data, width, height, bpp):
    stride = width * bpp
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = data[at]
        line = bytearray(data[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, corner)) & 0xFF
            elif kind != 0:
                raise ValueError("unknown PNG filter %d" % kind)
        rows.append(line)
        previous = line
    return rows


def read_png(path):
    """Returns (width, height, rows), each row a list of (r, g, b)."""
    with open(path, "rb") as f:
        blob = f.read()
    if not blob.startswith(SIGNATURE):
        raise ValueError("%s is not a PNG" % path)
    at = len(SIGNATURE)
    idat = b""
    width = height = depth = colour = interlace = None
    while at < len(blob):
        length, kind = struct.unpack(">I4s", blob[at:at + 8])
        body = blob[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if depth != 8 or colour not in CHANNELS or interlace != 0:
        raise ValueError("%s: only 8-bit, non-interlaced grey/RGB(A) PNGs are read" % path)
    bpp = CHANNELS[colour]
    raw = _unfilter(zlib.decompress(idat), width, height, bpp)
    rows = []
    for line in raw:
        row = []
        for x in range(width):
            s = line[x * bpp:(x + 1) * bpp]
            if colour in (0, 4):
                rgb = (s[0], s[0], s[0])
            else:
                rgb = (s[0], s[1], s[2])
            alpha = s[-1] if colour in (4, 6) else 255
            row.append(tuple((c * alpha + 255 * (255 - alpha)) // 255 for c in rgb))
        rows.append(row)
    return width, height, rows


def blankness(rows):
    """(share of pixels that are not near white, number of distinct colours)."""
    total = 0
    inked = 0
    colours = set()
    for row in rows:
        for pixel in row:
            total += 1
            colours.add(pixel)
            if min(pixel) < 235:
                inked += 1
    return inked / max(total, 1), len(colours)
