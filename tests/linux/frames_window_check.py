#!/usr/bin/env python3
"""Checks the screenshots and files of the frames window test.

Usage: frames_window_check.py preview-frames FOLDER SHOT   prints the frame the preview shows
       frames_window_check.py final FOLDER                 checks the strip, the onion skin, the
                                                           files and the page snapshot
The three frames are lines down one canvas column each, as the test drew them; the cursor stays
at the end of the last, (70, 60), where a frame shown live from the page is unlit.
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from png_rgb import read_png  # noqa: E402
from zoom_window_check import read_xwd  # noqa: E402

BLACK, CYAN, MAGENTA, GREY = (0, 0, 0), (85, 255, 255), (255, 85, 255), (85, 85, 85)
FAINT_BEFORE = (0, 85, 85)
LINES = [(10, 5, 40), (40, 10, 50), (70, 20, 60)]  # column, first row, last row
CURSOR = (70, 60)
CANVAS = (112, 68)
PREVIEW = (216, 68)
FINE = 4  # the overlay's pixels a page pixel, and the window's scale


def lit(frame, column, row):
    c, first, last = LINES[frame]
    return column == c and first <= row <= last


def window_rows(path):
    """The window's RGB rows; the first window is the page at 4x, 1280 x 800."""
    width, height, rows = read_xwd(path)
    assert (width, height) == (1280, 800), f"{path}: {width} x {height}"
    return rows


def pixel(rows, x, y):
    row = rows[y]
    return tuple(row[3 * x:3 * x + 3])


def thumbnail(k):
    return 212 + 2 + k * 26, 4


def picture_at(rows, left, top, size, frame, live):
    """The pixels that differ from the frame, drawn at window (left, top), `size` a pixel."""
    wrong = []
    for row in range(64):
        for column in range(96):
            if live and (column, row) == CURSOR:
                continue
            want = CYAN if lit(frame, column, row) else BLACK
            got = pixel(rows, left + column * size + size // 2, top + row * size + size // 2)
            if got != want:
                wrong.append((column, row, got))
    return wrong


def preview_frame(folder, shot):
    rows = window_rows(folder / f"{shot}.xwd")
    for frame in range(3):
        if not picture_at(rows, PREVIEW[0] * FINE, PREVIEW[1] * FINE, FINE, frame, frame == 2):
            return frame
    raise SystemExit(f"the preview in {shot} shows none of the frames")


def check_final(folder):
    rows = window_rows(folder / "strip.xwd")
    for k in range(3):
        x, y = thumbnail(k)
        wrong = picture_at(rows, x * FINE, y * FINE, 1, k, k == 2)
        assert not wrong, f"thumbnail {k}: {wrong[:5]}"
        edge = pixel(rows, x * FINE - 1, y * FINE - 1)
        assert edge == (MAGENTA if k == 2 else GREY), f"thumbnail {k}'s outline is {edge}"
    x, y = thumbnail(3)
    assert pixel(rows, x * FINE + 10, y * FINE + 10) == BLACK, "a fourth thumbnail"

    rows = window_rows(folder / "onion.xwd")
    for row in range(64):
        for column in (10, 40):
            want = FAINT_BEFORE if column == 40 and lit(1, column, row) else BLACK
            got = pixel(rows, (CANVAS[0] + column) * FINE + 1, (CANVAS[1] + row) * FINE + 1)
            assert got == want, f"onion skin at ({column}, {row}): {got}, not {want}"

    for frame, name in enumerate(("WALK01", "WALK02", "WALK03")):
        bits = (folder / "pictures" / f"{name}.BIN").read_bytes()
        saved = {(c, r) for r in range(64) for c in range(96) if bits[r * 12 + c // 8] & (0x80 >> (c % 8))}
        expected = {(c, r) for r in range(64) for c in range(96) if lit(frame, c, r)}
        assert saved == expected, f"{name}: {sorted(saved ^ expected)[:5]}"

    # The page the program saw: frame 3, and nothing of the strip, the preview or the onion skin.
    width, height, page = read_png(folder / "snapshot.png")
    assert (width, height) == (320, 200)
    colours = {tuple(page[y][3 * x:3 * x + 3]) for y in range(200) for x in range(212, 320)}
    assert colours == {BLACK}, f"the page's right part holds {colours}"
    for row in range(64):
        for column in range(96):
            got = tuple(page[CANVAS[1] + row][3 * (CANVAS[0] + column):3 * (CANVAS[0] + column) + 3])
            if (column, row) == CURSOR:
                continue
            assert got == (CYAN if lit(2, column, row) else BLACK), f"page canvas ({column}, {row}): {got}"


def main():
    if sys.argv[1] == "preview-frames":
        print(preview_frame(pathlib.Path(sys.argv[2]), sys.argv[3]))
    else:
        check_final(pathlib.Path(sys.argv[2]))


if __name__ == "__main__":
    main()
