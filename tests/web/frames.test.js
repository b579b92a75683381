'use strict';
// An animation on the page: three frames made with Insert and drawn with the keys; the strip shows
// them, the preview plays them (two moments show different frames), the onion skin shows the
// frame before, a move swaps two frames, and the files on drive C: are what the keys made; the
// page the program sees holds none of what is drawn over it. The export of the frames is
// nubrix-convert's own, byte for byte, as an array, a GIF and a sprite sheet.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const {
  serve, launchBrowser, openEditor, pressKeys, siteDir, sourceDir, testLimit, hangLimit, pillowPython,
} = require('./support.js');

const converter = process.env.NUBRIX_CONVERT || path.join(sourceDir, 'build/nubrix-convert');

const cyan = [85, 255, 255];
const magenta = [255, 85, 255];
const black = [0, 0, 0];
const faintBefore = [0, 85, 85];
const fine = 4;  // the frame view's pixels a page pixel, each way
const canvasLeft = 112;
const canvasTop = 68;
const preview = { x: 216, y: 68 };

let server;
let browser;

before(async () => {
  server = await serve(siteDir);
  browser = await launchBrowser();
}, testLimit);

after(async () => {
  await browser.close();
  await server.close();
}, testLimit);

function readDrive(page, name) {
  return page.evaluate((file) => Array.from(window.Module.FS.readFile(`/C/${file}`)), name)
    .then((bytes) => Buffer.from(bytes));
}

// The canvas pixels lit in a bitmap file.
function litPixels(bitmap) {
  const lit = [];
  for (let row = 0; row < 64; row += 1) {
    for (let column = 0; column < 96; column += 1) {
      if ((bitmap[row * 12 + (column >> 3)] >> (7 - (column & 7))) & 1) lit.push([column, row]);
    }
  }
  return lit;
}

// The colours of the canvas's pixels at `points` ([x, y] in its own pixels).
function canvasPixels(page, points) {
  return page.evaluate((wanted) => {
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d');
    return wanted.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
  }, points);
}

// Thumbnail k of the strip, in the canvas's fine pixels.
function thumbnail(k) {
  return { x: (214 + k * 26) * fine, y: 4 * fine };
}

// The frame the preview shows (its index in `frames`, pixel lists, by row 0; -1: none of them),
// once it is one of them at first (`other` null) or, after, once it is not `other`. The page
// itself looks at each of its animation frames: a test that read the canvas once a round trip
// would take as long each time, and at the preview's pace the same frame would come up each time.
async function previewFrame(page, frames, other = null) {
  const handle = await page.waitForFunction(({ lit, before, at, scale }) => {
    const row = document.getElementById('screen').getContext('2d')
      .getImageData(at.x * scale, at.y * scale + 1, 96 * scale, 1).data;
    const shown = [];
    for (let column = 0; column < 96; column += 1) if (row[(column * scale + 1) * 4 + 1] === 255) shown.push(column);
    const k = lit.findIndex((columns) => JSON.stringify(columns) === JSON.stringify(shown));
    return (before === null ? k >= 0 : k !== before) && { k };
  }, { lit: frames.map((pixels) => pixels.map(([c]) => c)), before: other, at: preview, scale: fine },
  { timeout: hangLimit });
  return (await handle.jsonValue()).k;
}

// What nubrix-convert writes for the animation STEM (its frames' bitmaps, by name) with the
// arguments, as the file OUTPUT.
function convertFrames(stem, frames, args, output) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nubrix-frames-test-'));
  try {
    for (const [name, bytes] of Object.entries(frames)) fs.writeFileSync(path.join(folder, name), bytes);
    execFileSync(converter, [stem, '--frames', ...args, '-o', output], { cwd: folder, timeout: hangLimit });
    return fs.readFileSync(path.join(folder, output));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// How Pillow (Debian's python3-pil), a viewer's reader, takes a GIF: its frames, its size, its
// loop count and each frame's time.
function pillowGif(gif) {
  const script = 'import sys, io, json\nfrom PIL import Image\nimage = Image.open(io.BytesIO(sys.stdin.buffer.read()))\n' +
    'times = []\nfor k in range(image.n_frames):\n    image.seek(k)\n    times.append(image.info["duration"])\n' +
    'print(json.dumps({"size": image.size, "frames": image.n_frames, "loop": image.info.get("loop"), "times": times}))';
  assert.ok(pillowPython, 'no Python with Pillow (Debian: python3-pil)');
  return JSON.parse(execFileSync(pillowPython, ['-c', script], { input: gif, encoding: 'utf8', timeout: hangLimit }));
}

test('frames made, drawn, shown in the strip, played, onion-skinned and moved', testLimit, async () => {
  const editor = await openEditor(browser, server.url);
  const { page } = editor;
  try {
    // Frame 1 lit at (0, 0), frame 2 at (1, 0), frame 3 at (2, 0); N puts the cursor at 0, 0.
    await pressKeys(page, ['Space', 'Escape', 's', 'w', 'a', 'l', 'k', '0', '1', 'Enter']);
    await pressKeys(page, ['Insert', 'ArrowRight', 'Space', 'Insert', 'ArrowRight', 'ArrowRight', 'Space',
      'Control+S', 'ArrowDown']);
    await page.evaluate(() => window.nubrix.saved);
    const frames = [];
    for (const name of ['WALK01', 'WALK02', 'WALK03']) frames.push(litPixels(await readDrive(page, `${name}.BIN`)));
    assert.deepEqual(frames, [[[0, 0]], [[1, 0]], [[2, 0]]]);

    // The strip: each frame's thumbnail, the current one (3) marked.
    assert.equal(await page.$eval('#screen', (canvas) => canvas.width), 320 * fine);
    for (let k = 0; k < 3; k += 1) {
      const { x, y } = thumbnail(k);
      const [edge, ...row] = await canvasPixels(page, [[x - 1, y - 1], [x, y], [x + 1, y], [x + 2, y], [x + 3, y]]);
      assert.deepEqual(row, [0, 1, 2, 3].map((column) => (column === k ? cyan : black)), `thumbnail ${k}`);
      assert.deepEqual(edge, k === 2 ? magenta : [85, 85, 85], `thumbnail ${k}'s edge`);
    }

    // The preview: two moments, two frames, each one of the three.
    await pressKeys(page, ['F8']);
    const first = await previewFrame(page, frames);
    const next = await previewFrame(page, frames, first).catch((error) => {
      assert.fail(`the preview stayed on one frame (${error.message})`);
    });
    assert.ok(next >= 0, 'the preview shows none of the frames');
    assert.notEqual(next, first);

    // The onion skin: frame 2 faint where frame 3's canvas is unlit.
    await pressKeys(page, ['F8', 'F7', 'ArrowRight']);
    assert.deepEqual(await canvasPixels(page, [[(canvasLeft + 1) * fine + 1, canvasTop * fine + 1],
      [(canvasLeft + 5) * fine + 1, canvasTop * fine + 1]]), [faintBefore, black]);

    // Frame 3 moved left: frames 2 and 3 swap, and the picture shown is frame 2's place.
    await pressKeys(page, ['Alt+PageUp']);
    await page.evaluate(() => window.nubrix.saved);
    assert.deepEqual(litPixels(await readDrive(page, 'WALK02.BIN')), [[2, 0]]);
    assert.deepEqual(litPixels(await readDrive(page, 'WALK03.BIN')), [[1, 0]]);
    assert.equal(await page.title(), 'walk02 - NUBRIX');

    // The export: the frames as a target's --frames array, offered for download. A focus on the
    // choice, then a click before the converter has come, fill the choices once.
    await page.$eval('#export-target', (select) => select.dispatchEvent(new Event('focus')));
    await page.click('#export');
    await page.waitForSelector('#exported a');
    const offered = await page.$$eval('#export-target option', (options) => options.map((option) => option.value));
    assert.equal(new Set(offered).size, offered.length, `offered more than once: ${offered.join(' ')}`);
    assert.deepEqual(offered.slice(-2), ['gif', 'png']);
    const exported = async () => page.$eval('#exported a', (link) =>
      fetch(link.href).then((response) => response.text()).then((text) => ({ name: link.download, text })));
    let file = await exported();
    assert.equal(file.name, 'walk.h');
    assert.match(file.text, /static const uint8_t walk\[3\]\[768\] = \{/);
    assert.match(file.text, /walk\[i\]\[12 \* y \+ x \/ 8\] >> \(7 - x % 8\) & 1 is pixel \(x, y\) of frame i/);
    // Frame 2 (now lit at 2, 0) is the second of the three: its first byte 0x20.
    assert.match(file.text, /\},\n {4}\{\n {8}0x20,/);
    await page.selectOption('#export-target', 'micropython');
    await page.click('#export');
    await page.waitForFunction(() => document.querySelector('#exported a').download === 'walk.py');
    file = await exported();
    assert.match(file.text, /display\.blit\(walk_fb\[i\], 0, 0\)/);

    // As a target's array, a GIF and a sprite sheet, at the scale, rate and columns chosen:
    // nubrix-convert's bytes for the same frames and options.
    const drive = {};
    for (const name of ['WALK01.BIN', 'WALK02.BIN', 'WALK03.BIN']) drive[name] = await readDrive(page, name);
    const exportedBytes = async (name) => {
      await page.waitForFunction((wanted) => document.querySelector('#exported a').download === wanted, name,
        { timeout: hangLimit });
      return Buffer.from(await page.$eval('#exported a', (link) =>
        fetch(link.href).then((response) => response.arrayBuffer()).then((bytes) => Array.from(new Uint8Array(bytes)))));
    };
    const choices = [
      { choice: 'c', name: 'walk.h', args: ['--target', 'c'] },
      { choice: 'adafruit-gfx', name: 'walk.h', args: ['--target', 'adafruit-gfx'] },
      { choice: 'micropython', name: 'walk.py', args: ['--target', 'micropython'] },
      { choice: 'rust', name: 'walk.rs', args: ['--target', 'rust'] },
      { choice: 'ca65', name: 'walk.s', args: ['--target', 'ca65'] },
      { choice: 'gif', scale: '2', rate: '12', args: ['--to', 'gif', '--scale', '2', '--rate', '12'] },
      { choice: 'gif', scale: '1', rate: '30', args: ['--to', 'gif', '--scale', '1', '--rate', '30'] },
      { choice: 'png', scale: '4', columns: '0', args: ['--to', 'png', '--scale', '4'] },
      { choice: 'png', scale: '1', columns: '2', args: ['--to', 'png', '--columns', '2'] },
    ];
    for (const { choice, name = `walk.${choice}`, scale, rate, columns, args } of choices) {
      await page.selectOption('#export-target', choice);
      assert.equal(await page.isVisible('#export-scale'), Boolean(scale), `${choice}: the scale's select`);
      assert.equal(await page.isVisible('#export-rate'), Boolean(rate), `${choice}: the rate's select`);
      assert.equal(await page.isVisible('#export-columns'), Boolean(columns), `${choice}: the columns' select`);
      if (scale) await page.selectOption('#export-scale', scale);
      if (rate) await page.selectOption('#export-rate', rate);
      if (columns) await page.selectOption('#export-columns', columns);
      await page.evaluate(() => document.querySelector('#exported').replaceChildren(document.createElement('a')));
      await page.click('#export');
      const bytes = await exportedBytes(name);
      assert.deepEqual(bytes, convertFrames('WALK', drive, args, name), args.join(' '));
      assert.match(await page.textContent('#message'), new RegExp(`^3 frames of walk as ${name.replace('.', '\\.')}, `));
    }
    // The GIF as a viewer takes it: three frames, looping for ever, each 1/12 s (8 hundredths).
    await page.selectOption('#export-target', 'gif');
    await page.selectOption('#export-scale', '2');
    await page.selectOption('#export-rate', '12');
    await page.click('#export');
    assert.deepEqual(pillowGif(await exportedBytes('walk.gif')), { size: [192, 128], frames: 3, loop: 0, times: [80, 80, 80] });
    assert.deepEqual(editor.problems, []);
  } finally {
    await editor.context.close();
  }
});
