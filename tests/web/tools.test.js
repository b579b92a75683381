'use strict';
// The drawing tools on the page, in each engine: the same line, filled rectangle, text, copy
// and paste, flip and shift as the real-window test (tests/linux/tools_window_test.sh), chosen
// by their keys and the tool bar, drawn with the mouse, and the saved TOOLS.BIN checked pixel for
// pixel against the same model.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, test } = require('node:test');
const {
  serve, launchBrowser, openEditor, waitUntilIdle, pressKeys, siteDir, hangLimit, testLimit,
} = require('./support');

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

// The middle of a canvas pixel in the page's coordinates (the whole page is shown).
async function canvasPixel(page, column, row) {
  return page.evaluate(([c, r]) => {
    const box = document.getElementById('screen').getBoundingClientRect();
    const perPixel = box.width / 320;
    return { x: box.left + (112 + c + 0.5) * perPixel, y: box.top + (68 + r + 0.5) * perPixel };
  }, [column, row]);
}

async function drag(page, from, to) {
  const start = await canvasPixel(page, ...from);
  const middle = await canvasPixel(page, Math.trunc((from[0] + to[0]) / 2), Math.trunc((from[1] + to[1]) / 2));
  const end = await canvasPixel(page, ...to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move(middle.x, middle.y);
  await page.mouse.move(end.x, end.y);
  await page.mouse.up();
  await waitUntilIdle(page);
}

async function tool(page, label) {
  await page.click(`#toolbar button:text-is("${label}")`);
  await waitUntilIdle(page);
}

// The model of the tools, as the real-window test has it.
function expectedPicture() {
  const font = fs.readFileSync(path.resolve(__dirname, '../../src/pc/font_table.inc'), 'utf8')
    .split('\n').filter((line) => line.startsWith('{{'))
    .map((line) => [...line.matchAll(/0x([0-9A-F]{2})/g)].map((m) => parseInt(m[1], 16)));
  const canvas = new Set();
  const key = (x, y) => `${x},${y}`;
  let [x0, y0] = [2, 2];
  const [x1, y1] = [30, 12];
  const dx = Math.abs(x1 - x0), dy = -Math.abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  for (let err = dx + dy; ;) {
    canvas.add(key(x0, y0));
    if (x0 === x1 && y0 === y1) break;
    const twice = 2 * err;
    if (twice >= dy) { err += dy; x0 += sx; }
    if (twice <= dx) { err += dx; y0 += sy; }
  }
  for (let x = 40; x <= 50; x += 1) for (let y = 2; y <= 8; y += 1) canvas.add(key(x, y));
  [...'Ab'].forEach((ch, i) => font[ch.charCodeAt(0)].forEach((bits, y) => {
    for (let x = 0; x < 8; x += 1) if (bits & (0x80 >> x)) canvas.add(key(50 + 8 * i + x, 8 + y));
  }));
  const points = () => [...canvas].map((p) => p.split(',').map(Number));
  const inside = ([x, y]) => x >= 2 && x <= 12 && y >= 2 && y <= 6;
  for (const [x, y] of points().filter(inside)) canvas.add(key(70 + x - 2, 40 + y - 2));
  const selected = points().filter(inside);
  for (const [x, y] of selected) canvas.delete(key(x, y));
  for (const [x, y] of selected) canvas.add(key(14 - x, y));
  const shifted = points().map(([x, y]) => key(x, (y + 1) % 64));
  const bitmap = Buffer.alloc(768);
  for (const p of shifted) {
    const [x, y] = p.split(',').map(Number);
    bitmap[y * 12 + (x >> 3)] |= 0x80 >> (x & 7);
  }
  return bitmap;
}

test('a line, a filled rectangle, a text, a copy and paste, a flip and a shift give the window\'s pixels', testLimit, async () => {
  const editor = await openEditor(browser, server.url);
  const { page } = editor;
  try {
    await tool(page, 'Line');
    assert.equal(await page.getAttribute('#toolbar button:text-is("Line")', 'aria-pressed'), 'true');
    assert.equal(await page.getAttribute('#toolbar button:text-is("Pencil")', 'aria-pressed'), 'false');
    await drag(page, [2, 2], [30, 12]);
    await pressKeys(page, ['Shift+R']);
    assert.equal(await page.getAttribute('#toolbar button:text-is("Filled box")', 'aria-pressed'), 'true');
    await drag(page, [40, 2], [50, 8]);
    await pressKeys(page, ['t', 'A', 'b', 'Enter']);
    await pressKeys(page, ['s']);
    await drag(page, [2, 2], [12, 6]);
    await pressKeys(page, ['Control+c']);
    await tool(page, 'Paste');
    const target = await canvasPixel(page, 70, 40);
    await page.mouse.move(target.x, target.y);
    await page.mouse.click(target.x, target.y);
    await waitUntilIdle(page);
    await pressKeys(page, ['x', 'Control+a', 'Control+ArrowDown']);
    await pressKeys(page, ['Escape', 's', 'T', 'O', 'O', 'L', 'S', 'Enter']);
    const saved = Buffer.from(await page.evaluate(() => Array.from(window.Module.FS.readFile('/C/TOOLS.BIN'))));
    assert.ok(saved.equals(expectedPicture()), 'TOOLS.BIN differs from the model');
    assert.deepEqual(editor.problems, []);
  } finally {
    await editor.context.close();
  }
});

// The system clipboard: the context may read and write it, so that nothing asks.
const clipboardContext = {
  viewport: { width: 1280, height: 900 }, permissions: ['clipboard-read', 'clipboard-write'],
};

// The clipboard's PNG as lit (white) pixels, 1 or 0 a pixel row by row, with its size; a pixel
// neither white nor black is refused.
function clipboardPicture(page) {
  return page.evaluate(async (limit) => {
    const timer = new Promise((resolve, reject) => { setTimeout(() => reject(new Error('no copy')), limit); });
    await Promise.race([window.nubrix.copied, timer]);
    const items = await navigator.clipboard.read();
    const item = items.find((each) => each.types.includes('image/png'));
    if (!item) return null;
    const picture = await createImageBitmap(await item.getType('image/png'));
    const surface = new OffscreenCanvas(picture.width, picture.height);
    const context = surface.getContext('2d');
    context.drawImage(picture, 0, 0);
    const data = context.getImageData(0, 0, picture.width, picture.height).data;
    const lit = [];
    for (let i = 0; i < data.length; i += 4) {
      const white = data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255;
      const black = data[i] === 0 && data[i + 1] === 0 && data[i + 2] === 0;
      lit.push(white ? 1 : black ? 0 : -1);
    }
    return { width: picture.width, height: picture.height, lit };
  }, hangLimit);
}

test('a copy puts the selection on the system clipboard as a PNG, white on black', testLimit, async () => {
  const editor = await openEditor(browser, server.url, clipboardContext);
  const { page } = editor;
  try {
    const dot = await canvasPixel(page, 11, 9);
    await page.mouse.click(dot.x, dot.y);
    await waitUntilIdle(page);
    await pressKeys(page, ['Shift+R']);
    await drag(page, [3, 3], [8, 6]);
    await pressKeys(page, ['s']);
    await drag(page, [2, 2], [12, 9]);
    await pressKeys(page, ['Control+c']);
    const expected = [];
    for (let y = 0; y < 8; y += 1) {
      for (let x = 0; x < 11; x += 1) {
        const inBox = x >= 1 && x <= 6 && y >= 1 && y <= 4;
        expected.push(inBox || (x === 9 && y === 7) ? 1 : 0);
      }
    }
    assert.deepEqual(await clipboardPicture(page), { width: 11, height: 8, lit: expected });
    assert.deepEqual(editor.problems, []);
  } finally {
    await editor.context.close();
  }
});

// A picture of 0s and 1s put on the system clipboard as a PNG: lit pixels white, on black.
function putPngOnClipboard(page, rows) {
  return page.evaluate(async (pattern) => {
    const surface = new OffscreenCanvas(pattern[0].length, pattern.length);
    const context = surface.getContext('2d');
    context.fillStyle = '#000';
    context.fillRect(0, 0, surface.width, surface.height);
    context.fillStyle = '#fff';
    pattern.forEach((row, y) => [...row].forEach((bit, x) => { if (bit === '1') context.fillRect(x, y, 1, 1); }));
    const png = await surface.convertToBlob({ type: 'image/png' });
    await navigator.clipboard.write([new ClipboardItem({ 'image/png': png })]);
  }, rows);
}

async function placeAndSave(page, column, row, name) {
  const target = await canvasPixel(page, column, row);
  await page.mouse.move(target.x, target.y);
  await page.mouse.click(target.x, target.y);
  await waitUntilIdle(page);
  await pressKeys(page, ['Escape', 's', ...name, 'Enter']);
  return Buffer.from(await page.evaluate((file) => Array.from(window.Module.FS.readFile(file)), `/C/${name}.BIN`));
}

function bitmapOf(points) {
  const bitmap = Buffer.alloc(768);
  for (const [x, y] of points) bitmap[y * 12 + (x >> 3)] |= 0x80 >> (x & 7);
  return bitmap;
}

test('Ctrl+V pastes a PNG from the system clipboard where a click places it', testLimit, async () => {
  const editor = await openEditor(browser, server.url, clipboardContext);
  const { page } = editor;
  const rows = ['1100101', '0110001', '0011111', '1000010'];
  try {
    await putPngOnClipboard(page, rows);
    await pressKeys(page, ['Control+v']);
    const saved = await placeAndSave(page, 20, 30, 'PASTED');
    const expected = [];
    rows.forEach((row, y) => [...row].forEach((bit, x) => { if (bit === '1') expected.push([20 + x, 30 + y]); }));
    assert.ok(saved.equals(bitmapOf(expected)), 'PASTED.BIN differs from the clipboard\'s picture');
    assert.deepEqual(editor.problems, []);
  } finally {
    await editor.context.close();
  }
});

test('Ctrl+V pastes the editor\'s own clip when the system clipboard holds no picture', testLimit, async () => {
  const editor = await openEditor(browser, server.url, clipboardContext);
  const { page } = editor;
  try {
    const dot = await canvasPixel(page, 5, 5);
    await page.mouse.click(dot.x, dot.y);
    await waitUntilIdle(page);
    await pressKeys(page, ['s']);
    await drag(page, [4, 4], [6, 6]);
    await pressKeys(page, ['Control+c']);
    await page.evaluate(async (limit) => {
      const timer = new Promise((resolve, reject) => { setTimeout(() => reject(new Error('no copy')), limit); });
      await Promise.race([window.nubrix.copied, timer]);
      await navigator.clipboard.writeText('no picture');
    }, hangLimit);
    await pressKeys(page, ['Control+v']);
    const saved = await placeAndSave(page, 40, 20, 'OWN');
    assert.ok(saved.equals(bitmapOf([[5, 5], [41, 21]])), 'OWN.BIN differs from the editor\'s clip pasted');
    assert.deepEqual(editor.problems, []);
  } finally {
    await editor.context.close();
  }
});
