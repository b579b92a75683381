#!/usr/bin/env python3
"""Checks the screenshots of the zoom window test against the editor's page.

Usage: zoom_window_check.py FOLDER
FOLDER holds zoomed/ and plain/ from zoom_window_test.sh: each with snapshot.png and the saved
PIC.BIN and PIC.INC; zoomed/ also the screenshots menu, close, resized and whole (.xwd, each
with its .title).
The expected window pictures are worked out here, from the page alone.
"""
import pathlib
import re
import struct
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from png_rgb import read_png  # noqa: E402

BLACK, CYAN, GRID = bytes((0, 0, 0)), bytes((85, 255, 255)), bytes((85, 85, 85))
PALETTE, PREVIEW = bytes((120, 120, 120)), bytes((255, 170, 0))  # the tool palette, its current tool
PAGE_WIDTH, PAGE_HEIGHT = 320, 200
ZOOM_AREA = (104, 64, 112, 80)  # x, y, width, height
CANVAS = (112, 68, 96, 64)
SIDE_PANEL_WIDTH = 104  # the menu's columns 1 to 13
GRID_FROM_SCALE = 6


def read_xwd(path):
    """The RGB rows of an xwd screenshot of a 24-bit TrueColor window, each as bytes."""
    data = path.read_bytes()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    assert (pixmap_format, depth, bits_per_pixel, byte_order) == (2, 24, 32, 0), fields
    assert masks == (0xFF0000, 0xFF00, 0xFF), masks
    pixels = data[header_size + 12 * ncolors:]
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]  # B G R x
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(rgb))
    return width, height, rows


def view(zoomed, width, height):
    """The part of the page shown, its scale and the window pixel of its top-left corner."""
    x, y, w, h = ZOOM_AREA if zoomed else (0, 0, PAGE_WIDTH, PAGE_HEIGHT)
    scale = max(1, min(width // w, height // h))
    return (x, y, w, h), scale, (width - w * scale) // 2, (height - h * scale) // 2


def window_picture(page, zoomed, width, height):
    """What the window shows of the page: scaled, centred on black, the grid from 6x up."""
    (x0, y0, w, h), s, left, top = view(zoomed, width, height)
    canvas_left, canvas_top = left + (CANVAS[0] - x0) * s, top + (CANVAS[1] - y0) * s
    grid_columns = {canvas_left + c * s for c in range(1, CANVAS[2])} if s >= GRID_FROM_SCALE else set()
    grid_rows = {canvas_top + r * s for r in range(1, CANVAS[3])} if s >= GRID_FROM_SCALE else set()
    canvas_span = range(canvas_left, canvas_left + CANVAS[2] * s)
    rows = []
    for wy in range(height):
        line = bytearray(BLACK * width)
        py = (wy - top) // s + y0 if wy >= top else -1
        if y0 <= py < y0 + h:
            source = page[py]
            for px in range(x0, x0 + w):
                wx = left + (px - x0) * s
                line[wx * 3:(wx + s) * 3] = source[px * 3:px * 3 + 3] * s
            in_canvas = CANVAS[1] <= py < CANVAS[1] + CANVAS[3]
            if in_canvas and wy in grid_rows:
                line[canvas_span.start * 3:canvas_span.stop * 3] = GRID * len(canvas_span)
            elif in_canvas:
                for wx in grid_columns:
                    line[wx * 3:wx * 3 + 3] = GRID
        rows.append(line)
    return rows, s


def first_difference(shot, expected):
    for y, (a, b) in enumerate(zip(shot, expected)):
        if a != b:
            x = next(i for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]) // 3
            return f"window pixel ({x}, {y}) is {tuple(a[x * 3:x * 3 + 3])}, expected {tuple(b[x * 3:x * 3 + 3])}"
    return None


def check_shot(folder, name, page, zoomed):
    width, height, shot = read_xwd(folder / f"{name}.xwd")
    title = (folder / f"{name}.title").read_text().strip()
    expected, scale = window_picture(page, zoomed, width, height)
    wanted_title = (f"NUBRIX (zoom {scale}x)" if zoomed else "NUBRIX") + " - F1: keys"
    assert title == wanted_title, f"{name}: title {title!r}, expected {wanted_title!r}"
    return width, height, shot, expected, scale


def main(folder):
    folder = pathlib.Path(folder)
    zoomed, plain = folder / "zoomed", folder / "plain"
    for name in ("snapshot.png", "PIC.BIN", "PIC.INC"):
        assert (zoomed / name).read_bytes() == (plain / name).read_bytes(), f"{name} differs with the zoom"
    expected_bitmap = bytearray(768)
    expected_bitmap[0], expected_bitmap[12] = 0b10100000, 0b00010000  # canvas (0, 0), (2, 0), (3, 1)
    assert (zoomed / "PIC.BIN").read_bytes() == expected_bitmap, "the saved bitmap"

    width, height, page = read_png(zoomed / "snapshot.png")
    assert (width, height) == (PAGE_WIDTH, PAGE_HEIGHT)
    assert all(re.fullmatch(rb"(?:\x00\x00\x00|\x55\xff\xff|\xff\x55\xff|\xff\xff\xff)*", row) for row in page), \
        "the snapshot holds only the page's colours"

    for name, is_zoomed in (("close", True), ("resized", True), ("whole", False)):
        width, height, shot, expected, scale = check_shot(zoomed, name, page, is_zoomed)
        if not is_zoomed:
            # The whole page in the edit loop: the window draws its tool palette over the blank side
            # panel, in colours of its own, never the page's.
            _, _, left, _ = view(False, width, height)
            panel = slice(0, (left + SIDE_PANEL_WIDTH * scale) * 3)
            palette = {PALETTE, PREVIEW}
            shown = {row[panel][i:i + 3] for row in shot for i in range(0, len(row[panel]), 3)}
            assert shown <= palette | {BLACK} and shown & palette, f"{name}: the palette's colours {shown}"
            for shot_row, expected_row in zip(shot, expected):
                expected_row[panel] = shot_row[panel]
        difference = first_difference(shot, expected)
        assert difference is None, f"{name}: {difference}"
        print(f"{name}: the page at {scale}x as expected")

    # The menu hides the zoomed view. Its page is the snapshot's with the menu in the side panel
    # and no cursor: the pixel under it shows its own colour, lit.
    cursor = next((x, y) for y in range(CANVAS[1], CANVAS[1] + CANVAS[3])
                  for x in range(CANVAS[0], CANVAS[0] + CANVAS[2]) if page[y][x * 3:x * 3 + 3] == b"\xff\xff\xff")
    menu_page = [bytearray(row) for row in page]
    menu_page[cursor[1]][cursor[0] * 3:cursor[0] * 3 + 3] = CYAN
    width, height, shot, expected, scale = check_shot(zoomed, "menu", [bytes(r) for r in menu_page], False)
    _, _, left, _ = view(False, width, height)
    panel = slice(0, (left + SIDE_PANEL_WIDTH * scale) * 3)
    assert any(b"\xff\xff\xff" in row[panel] for row in shot), "menu: the side panel shows no menu"
    for shot_row, expected_row in zip(shot, expected):
        expected_row[panel] = shot_row[panel]
    difference = first_difference(shot, expected)
    assert difference is None, f"menu, beside the side panel: {difference}"
    print("menu: the whole page, the menu in the side panel")


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except AssertionError as failure:
        sys.exit(f"FAIL: {failure}")
