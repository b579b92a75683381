'use strict';
// An animation on the page: three frames made with Insert and drawn with the keys; the strip shows
// them, the preview plays them (two moments show different frames), the onion skin shows the
// frame before, a move swaps two frames, and the files on drive C: are what the keys made; the
// page the program sees holds none of what is drawn over it.
const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const {
  serve, launchBrowser, openEditor, pressKeys, siteDir, testLimit, hangLimit,
} = require('./support.js');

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

    // The export: the frames as a target's --frames array, offered for download.
    await page.click('#export');
    await page.waitForSelector('#exported a');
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
    assert.deepEqual(editor.problems, []);
  } finally {
    await editor.context.close();
  }
});
