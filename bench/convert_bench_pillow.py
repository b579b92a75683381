# The comparison for bench/convert_bench.sh: PNG to the .BIN and .INC pair with Pillow, in one
# process. Usage: convert_bench_pillow.py OUTPUT_DIR PNG...
import os, sys
from PIL import Image
for name in sys.argv[2:]:
    image = Image.open(name).convert("L").point(lambda level: 255 if level >= 128 else 0).convert("1")
    data = image.tobytes()  # mode "1": rows packed leftmost pixel first, white (lit) a 1 bit
    base = os.path.join(sys.argv[1], os.path.splitext(os.path.basename(name))[0])
    with open(base + ".BIN", "wb") as bitmap: bitmap.write(data)
    with open(base + ".INC", "w", newline="") as listing:
        listing.write("".join(".DB " + ",".join("$%02X" % b for b in data[r * 12:r * 12 + 12]) + "\r\n" for r in range(64)))
