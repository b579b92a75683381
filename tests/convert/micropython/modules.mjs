// Imports .py files that nubrix-convert wrote as their usage lines say, in MicroPython, and prints
// what each draws: for each file, a line of 64 x 96 characters, 1 where pixel(x, y) is set.
//   node modules.mjs FILE.py...
// The usage line is the file's third comment line; `display` is a stand-in that keeps what is
// blitted.
import { readFileSync } from "node:fs";
import { basename } from "node:path";
import { loadMicroPython } from "./node_modules/@micropython/micropython-webassembly-pyscript/micropython.mjs";

let output = "";
const mp = await loadMicroPython({
  stdout: (text) => { output += text + "\n"; },
  stderr: (text) => process.stderr.write(text + "\n"),
});
mp.runPython(`
class Display:
    def blit(self, buffer, x, y):
        self.buffer = buffer
display = Display()
x = y = 0
`);
for (const file of process.argv.slice(2)) {
  const text = readFileSync(file, "utf8");
  mp.FS.writeFile("/" + basename(file), text);
  const usage = text.split("\n")[2].replace(/^# /, "");
  mp.runPython(`
${usage}
print("".join(str(display.buffer.pixel(i, j)) for j in range(64) for i in range(96)))
`);
}
process.stdout.write(output);
