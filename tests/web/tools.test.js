'use strict';
// The drawing tools on the page, in Debian's chromium: the same line, filled rectangle, text, copy
// and paste, flip and shift as the real-window test (tests/linux/tools_window_test.sh), chosen
// by their keys and the tool bar, drawn with the mouse, and the saved TOOLS.BIN checked pixel for
// pixel against the same model.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { serve, launchBrowser, openEditor, waitUntilIdle, pressKeys, siteDir, testLimit } = require('./support');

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
