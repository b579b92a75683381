'use strict';
// The pointer, Undo and Redo, Ctrl+S and the touch screen's key pad and name field, in Debian's
// chromium and firefox-esr: the pixels and files they give equal the Linux build's for the keys
// they stand for.
const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const {
  serve, launchBrowser, openEditor, waitUntilIdle, pressKeys, canvasImage, runLinux, pixel, siteDir,
  testLimit,
} = require('./support');

const cyan = [85, 255, 255];
const black = [0, 0, 0];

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

async function withEditor(body, options) {
  const editor = await openEditor(browser, server.url, options);
  try {
    await body(editor.page);
    assert.deepEqual(editor.problems, []);
  } finally {
    await editor.context.close();
  }
}

// The middle of a canvas pixel, in the page's coordinates, for the view shown (whole or zoomed).
async function canvasPixel(page, column, row) {
  return page.evaluate(([c, r]) => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const zoomed = canvas.width !== 320;
    const shownX = zoomed ? 104 : 0;
    const shownY = zoomed ? 64 : 0;
    const perPixel = zoomed ? box.width / 112 : box.width / 320;
    return { x: box.left + (112 + c - shownX + 0.5) * perPixel, y: box.top + (68 + r - shownY + 0.5) * perPixel };
  }, [column, row]);
}

function repeat(key, count) { return Array(count).fill(key); }

function readDrive(page, name) {
  return page.evaluate((file) => Array.from(window.Module.FS.readFile(`/C/${file}`)), name)
    .then((bytes) => Buffer.from(bytes));
}

function lit(bitmap, column, row) {
  return (bitmap[row * 12 + (column >> 3)] >> (7 - (column & 7))) & 1;
}

test('a click, a drag and a right-button drag type the keys the Linux build takes for them', testLimit, async () => {
  await withEditor(async (page) => {
    const at = async (column, row) => canvasPixel(page, column, row);
    let p = await at(3, 2);
    await page.mouse.click(p.x, p.y);
    await waitUntilIdle(page);
    p = await at(5, 5);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    p = await at(9, 5);
    await page.mouse.move(p.x, p.y);
    await page.mouse.up();
    await waitUntilIdle(page);
    p = await at(7, 3);
    await page.mouse.move(p.x, p.y);
    await page.mouse.down({ button: 'right' });
    p = await at(7, 8);
    await page.mouse.move(p.x, p.y);
    await page.mouse.up({ button: 'right' });
    await waitUntilIdle(page);
    await pressKeys(page, ['Escape']);
    const shown = await canvasImage(page);
    const at00 = (column, row) => pixel(shown, 112 + column, 68 + row);
    assert.deepEqual(at00(3, 2), cyan);
    for (const column of [5, 6, 8, 9]) assert.deepEqual(at00(column, 5), cyan, `drawn at ${column},5`);
    assert.deepEqual(at00(7, 5), black, 'erased');
    // The keys: to (3, 2) and Space; to (5, 5), Enter, along to (9, 5), Enter; the erase looks
    // under the cursor one step right, goes to (7, 3) and down, with Space on the lit pixel.
    const keys = [...repeat('ArrowRight', 3), ...repeat('ArrowDown', 2), 'Space',
      ...repeat('ArrowRight', 2), ...repeat('ArrowDown', 3), 'Enter', ...repeat('ArrowRight', 4), 'Enter',
      'ArrowRight', ...repeat('ArrowLeft', 3), ...repeat('ArrowUp', 2), ...repeat('ArrowDown', 2), 'Space',
      ...repeat('ArrowDown', 3), 'Escape'];
    const linux = runLinux(keys).image;
    assert.ok(shown.rgb.equals(linux.rgb), 'the page differs from the Linux build\'s');
  });
});

test('Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z, the buttons and Ctrl+S; the title names the picture', testLimit, async () => {
  await withEditor(async (page) => {
    const title = () => page.evaluate(() => document.title);
    const canvasAt = async (column, row) => pixel(await canvasImage(page), 112 + column, 68 + row);
    await pressKeys(page, ['ArrowRight', 'Space', 'ArrowRight']);
    assert.deepEqual(await canvasAt(1, 0), cyan);
    await pressKeys(page, ['Control+z']);
    assert.deepEqual(await canvasAt(1, 0), black);
    await page.click('#redo');
    await waitUntilIdle(page);
    assert.deepEqual(await canvasAt(1, 0), cyan);
    await page.click('#undo');
    await waitUntilIdle(page);
    assert.deepEqual(await canvasAt(1, 0), black);
    await pressKeys(page, ['Control+y']);
    assert.equal(await title(), 'NUBRIX');
    await pressKeys(page, ['Escape', 'S', 'F', 'A', 'C', 'E', 'Enter']);
    assert.equal(await title(), 'FACE - NUBRIX');
    await pressKeys(page, ['Space']);
    assert.equal(await title(), 'FACE* - NUBRIX');
    await pressKeys(page, ['Control+z']);
    assert.equal(await title(), 'FACE - NUBRIX');
    await pressKeys(page, ['Control+Shift+Z']);
    assert.equal(await title(), 'FACE* - NUBRIX');
    await page.evaluate(() => {
      window.seen = [];
      document.addEventListener('keydown', (event) => {
        if (event.code === 'KeyS') window.seen.push(event.defaultPrevented);
      });
    });
    await pressKeys(page, ['Control+s']);
    assert.equal(await title(), 'FACE - NUBRIX');
    assert.deepEqual(await page.evaluate(() => window.seen), [true], 'the browser saves no web page');
    await page.evaluate(() => window.nubrix.saved);
    const bitmap = await readDrive(page, 'FACE.BIN');
    assert.equal(lit(bitmap, 1, 0), 1);
    assert.equal(lit(bitmap, 2, 0), 1);
    const linux = runLinux(['ArrowRight', 'Space', 'ArrowRight', 'Space', 'Escape', 'S', 'F', 'A', 'C', 'E', 'Enter']);
    assert.deepEqual(bitmap, linux.files['FACE.BIN']);
  });
});

test('on a touch screen of 390 x 844: the canvas up close, a tap, the key pad and the name field', testLimit, async () => {
  const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
  await withEditor(async (page) => {
    assert.ok(await page.isVisible('#pad'));
    assert.ok(!(await page.isVisible('#name')));
    assert.equal(await page.evaluate(() => document.title), 'NUBRIX (zoom 3x)');
    const box = await page.$eval('#screen', (canvas) => canvas.getBoundingClientRect().width);
    assert.ok(box >= 330 && box <= 390, `the zoomed canvas is ${box} wide`);
    const p = await canvasPixel(page, 4, 4);
    await page.touchscreen.tap(p.x, p.y);
    await waitUntilIdle(page);
    await page.tap('#pad [data-code="Escape"]');
    await waitUntilIdle(page);
    const menu = await canvasImage(page);
    const keys = [...repeat('ArrowRight', 4), ...repeat('ArrowDown', 4), 'Space', 'Escape'];
    assert.ok(menu.rgb.equals(runLinux(keys).image.rgb), 'the menu differs from the Linux build\'s');
    await page.tap('#pad [data-code="KeyS"]');
    await waitUntilIdle(page);
    assert.ok(await page.isVisible('#name'));
    await page.fill('#name-text', 'AB');
    await page.tap('#name button');
    await waitUntilIdle(page);
    await page.evaluate(() => window.nubrix.saved);
    assert.ok(!(await page.isVisible('#name')));
    assert.equal(await page.evaluate(() => document.title), 'AB - NUBRIX (zoom 3x)');
    const linux = runLinux([...keys, 'S', 'A', 'B', 'Enter']);
    assert.deepEqual(await readDrive(page, 'AB.BIN'), linux.files['AB.BIN']);
  }, phone);
});
