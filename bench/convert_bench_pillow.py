# The comparison for bench/convert_bench.sh: PNG to the .BIN and .INC pair with Pillow, in one
# process, by lookup tables: the threshold a table of 256 levels, the listing's items a table of
# 256 texts. Usage: convert_bench_pillow.py OUTPUT_DIR PNG...
import os, sys
from PIL import Image
THRESHOLD = [0] * 128 + [255] * 128
ITEMS = ["$%02X" % byte for byte in range(256)]
for name in sys.argv[2:]:
    data = Image.open(name).convert("L").point(THRESHOLD, "1").tobytes()  # white (lit) a 1 bit
    base = os.path.join(sys.argv[1], os.path.splitext(os.path.basename(name))[0])
    with open(base + ".BIN", "wb") as bitmap:
        bitmap.write(data)
    with open(base + ".INC", "w", newline="") as listing:
        listing.write("".join(".DB " + ",".join(ITEMS[b] for b in data[r * 12:r * 12 + 12]) + "\r\n" for r in range(64)))
