// Runs a .py that nubrix-convert wrote in MicroPython and prints what its FrameBuffer holds:
// for each picture (the one FrameBuffer NAME_fb, or each of the tuple NAME_fb), a line of 64 x 96
// characters, 1 where pixel(x, y) is set, row by row.
//   node framebuffer.mjs FILE.py NAME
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
frames = ${name}_fb if isinstance(${name}_fb, tuple) else (${name}_fb,)
for frame in frames:
    print("".join(str(frame.pixel(x, y)) for y in range(64) for x in range(96)))
`);
process.stdout.write(output);
