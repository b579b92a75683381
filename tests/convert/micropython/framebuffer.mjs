// Runs a .py that nubrix-convert wrote in MicroPython and prints what its FrameBuffer holds:
// for each picture (the one FrameBuffer NAME_fb, or each of the tuple NAME_fb), a line of 64 x 96
// characters, 1 where pixel(x, y) is set, row by row. With a line of use (from FILE import ...;
// display.blit(..., 0, 0)), FILE is imported as a module and the line run for each frame i from 0
// to NAME_FRAMES - 1 onto a blank 96 x 64 display, which is printed so.
//   node framebuffer.mjs FILE.py NAME [USAGE]
import { readFileSync } from "node:fs";
import { loadMicroPython } from "./node_modules/@micropython/micropython-webassembly-pyscript/micropython.mjs";

const [file, name, usage] = process.argv.slice(2);
let output = "";
const mp = await loadMicroPython({
  stdout: (text) => { output += text + "\n"; },
  stderr: (text) => process.stderr.write(text + "\n"),
});
const printed = (frame) => `print("".join(str(${frame}.pixel(x, y)) for y in range(64) for x in range(96)))`;
if (usage !== undefined) {
  mp.FS.writeFile("/" + file, readFileSync(file, "utf8"));
  try {
    mp.runPython(`
import framebuf
display = framebuf.FrameBuffer(bytearray(96 * 64 // 8), 96, 64, framebuf.MONO_HLSB)
from ${file.replace(/\.py$/, "")} import ${name.toUpperCase()}_FRAMES
for i in range(${name.toUpperCase()}_FRAMES):
    display.fill(0)
    ${usage}
    ${printed("display")}
`);
  } catch (error) {
    // A Python error: its message alone.
    process.stderr.write(`${error.name}: ${error.message}\n`);
    process.exit(1);
  }
  process.stdout.write(output);
  process.exit(0);
}
mp.runPython(readFileSync(file, "utf8"));
mp.runPython(`
frames = ${name}_fb if isinstance(${name}_fb, tuple) else (${name}_fb,)
for frame in frames:
    print("".join(str(frame.pixel(x, y)) for y in range(64) for x in range(96)))
`);
process.stdout.write(output);
