// Runs a compressed .py that nubrix-convert wrote (--compress rle) in MicroPython and prints each
// picture its FrameBuffer draws after NAME_show(k): a line of 64 x 96 characters, 1 where
// pixel(x, y) is set, row by row.
//   node expand.mjs FILE.py NAME
import { readFileSync } from "node:fs";
import { loadMicroPython } from "./node_modules/@micropython/micropython-webassembly-pyscript/micropython.mjs";

const [file, name] = process.argv.slice(2);
let output = "";
const mp = await loadMicroPython({
  stdout: (text) => { output += text + "\n"; },
  stderr: (text) => process.stderr.write(text + "\n"),
});
mp.runPython(readFileSync(file, "utf8"));
mp.runPython(`
def shown():
    print("".join(str(${name}_fb.pixel(x, y)) for y in range(64) for x in range(96)))
try:
    frames = ${name.toUpperCase()}_FRAMES
except NameError:
    frames = 0
if frames:
    for k in range(frames):
        ${name}_show(k)
        shown()
else:
    shown()
`);
process.stdout.write(output);
