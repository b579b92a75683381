#!/usr/bin/env python3
"""Checks the screenshots of the zoom window test against the editor's page.

Usage: zoom_window_check.py FOLDER
FOLDER holds zoomed/ and plain/ from zoom_window_test.sh: each with snapshot.png and the saved
PIC.BIN and PIC.INC; zoomed/ also the screenshots (.xwd, each with its .title) of the steps up
(up2 to up16) and down (down12, down8), the menu, close, resized and whole.
The expected window pictures are worked out here, from the page alone: a step is that many times
the whole page's scale, the part of the zoomed area that fills the window, centred on the cursor
and kept inside the area (holding the whole canvas where it fits), the grid from 4x.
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
GRID_FROM_STEP = 4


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


def whole_view(width, height):
    """The whole page at the largest whole factor: its part, scale and top-left window pixel."""
    scale = max(1, min(width // PAGE_WIDTH, height // PAGE_HEIGHT))
    return (0, 0, PAGE_WIDTH, PAGE_HEIGHT), scale, (width - PAGE_WIDTH * scale) // 2, (height - PAGE_HEIGHT * scale) // 2


def part_start(size, centre, area_start, area_size, canvas_start, canvas_size):
    last = area_start + area_size - size
    start = canvas_start - (size - canvas_size) // 2 if size >= canvas_size else centre - size // 2
    return max(area_start, min(start, last))


def zoomed_view(step, centre, width, height):
    """A zoom step: step times the whole page's scale, centred on centre (a page pixel)."""
    scale = step * whole_view(width, height)[1]
    w = max(1, min(width // scale, ZOOM_AREA[2]))
    h = max(1, min(height // scale, ZOOM_AREA[3]))
    x = part_start(w, centre[0], ZOOM_AREA[0], ZOOM_AREA[2], CANVAS[0], CANVAS[2])
    y = part_start(h, centre[1], ZOOM_AREA[1], ZOOM_AREA[3], CANVAS[1], CANVAS[3])
    return (x, y, w, h), scale, (width - w * scale) // 2, (height - h * scale) // 2


def window_picture(page, step, centre, width, height):
    """What the window shows of the page: scaled, centred on black, the grid from 4x up."""
    view = whole_view(width, height) if step == 1 else zoomed_view(step, centre, width, height)
    (x0, y0, w, h), s, left, top = view
    # The canvas's pixels shown, and the grid on the first window pixel of each after the first.
    cx0, cx1 = max(CANVAS[0], x0), min(CANVAS[0] + CANVAS[2], x0 + w)
    cy0, cy1 = max(CANVAS[1], y0), min(CANVAS[1] + CANVAS[3], y0 + h)
    grid = step >= GRID_FROM_STEP and cx0 < cx1 and cy0 < cy1
    grid_columns = {left + (x - x0) * s for x in range(max(cx0, CANVAS[0] + 1), cx1)} if grid else set()
    grid_rows = {top + (y - y0) * s for y in range(max(cy0, CANVAS[1] + 1), cy1)} if grid else set()
    span = range(left + (cx0 - x0) * s, left + (cx1 - x0) * s)
    rows = []
    for wy in range(height):
        line = bytearray(BLACK * width)
        py = (wy - top) // s + y0 if wy >= top else -1
        if y0 <= py < y0 + h:
            source = page[py]
            for px in range(x0, x0 + w):
                wx = left + (px - x0) * s
                line[wx * 3:(wx + s) * 3] = source[px * 3:px * 3 + 3] * s
            if grid and cy0 <= py < cy1:
                if wy in grid_rows:
                    line[span.start * 3:span.stop * 3] = GRID * len(span)
                else:
                    for wx in grid_columns:
                        line[wx * 3:wx * 3 + 3] = GRID
        rows.append(line)
    return rows, view


def first_difference(shot, expected):
    for y, (a, b) in enumerate(zip(shot, expected)):
        if a != b:
            x = next(i for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]) // 3
            return f"window pixel ({x}, {y}) is {tuple(a[x * 3:x * 3 + 3])}, expected {tuple(b[x * 3:x * 3 + 3])}"
    return None


def check_shot(folder, name, page, step, centre):
    width, height, shot = read_xwd(folder / f"{name}.xwd")
    title = (folder / f"{name}.title").read_text().strip()
    expected, view = window_picture(page, step, centre, width, height)
    wanted_title = (f"NUBRIX (zoom {step}x)" if step > 1 else "NUBRIX") + " - F1: keys"
    assert title == wanted_title, f"{name}: title {title!r}, expected {wanted_title!r}"
    return width, height, shot, expected, view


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
    cursor = next((x, y) for y in range(CANVAS[1], CANVAS[1] + CANVAS[3])
                  for x in range(CANVAS[0], CANVAS[0] + CANVAS[2]) if page[y][x * 3:x * 3 + 3] == b"\xff\xff\xff")
    assert cursor == (CANVAS[0] + 3, CANVAS[1] + 1), f"the cursor at {cursor}"

    shots = [(f"up{step}", step) for step in (2, 3, 4, 6, 8, 12, 16)]
    shots += [("down12", 12), ("down8", 8), ("close", 8), ("resized", 6), ("whole", 1)]
    for name, step in shots:
        width, height, shot, expected, view = check_shot(zoomed, name, page, step, cursor)
        (x0, y0, w, h), scale, left, top = view
        if step == 1:
            # The whole page in the edit loop: the window draws its tool palette over the blank side
            # panel, in colours of its own, never the page's.
            panel = slice(0, (left + SIDE_PANEL_WIDTH * scale) * 3)
            palette = {PALETTE, PREVIEW}
            shown = {row[panel][i:i + 3] for row in shot for i in range(0, len(row[panel]), 3)}
            assert shown <= palette | {BLACK} and shown & palette, f"{name}: the palette's colours {shown}"
            for shot_row, expected_row in zip(shot, expected):
                expected_row[panel] = shot_row[panel]
        else:
            # The step is its share of the whole page's scale, and the cursor is in view.
            assert scale == step * whole_view(width, height)[1], f"{name}: {scale}x"
            assert x0 <= cursor[0] < x0 + w and y0 <= cursor[1] < y0 + h, f"{name}: the cursor out of view"
        difference = first_difference(shot, expected)
        assert difference is None, f"{name}: {difference}"
        print(f"{name}: {width}x{height}, step {step}: page pixels {x0}..{x0 + w - 1} x {y0}..{y0 + h - 1}"
              f" at {scale}x as expected")

    # The menu hides the zoomed view. Its page is the snapshot's with the menu in the side panel
    # and no cursor: the pixel under it shows its own colour, lit.
    menu_page = [bytearray(row) for row in page]
    menu_page[cursor[1]][cursor[0] * 3:cursor[0] * 3 + 3] = CYAN
    width, height, shot, expected, view = check_shot(zoomed, "menu", [bytes(r) for r in menu_page], 1, cursor)
    left, scale = view[2], view[1]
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
