'use strict';
// The pointer, Undo and Redo, Ctrl+S and the touch screen's key pad and name field, in Debian's
// chromium and firefox-esr: the pixels and files they give equal the Linux build's for the keys
// they stand for.
const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const {
  engine, serve, launchBrowser, openEditor, waitUntilIdle, pressKeys, canvasImage, runLinux, pixel, siteDir,
  hangLimit, testLimit,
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

// The middle of a canvas pixel, in the page's coordinates, for the view shown (the whole page or
// a zoom step: the part of the page from nubrix.view's x and y, scale canvas pixels a page pixel).
async function canvasPixel(page, column, row) {
  return page.evaluate(([c, r]) => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const view = window.nubrix.view;
    const perPixel = (box.width / canvas.width) * view.scale;
    return { x: box.left + (112 + c - view.x + 0.5) * perPixel, y: box.top + (68 + r - view.y + 0.5) * perPixel };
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

test('on a touch screen of 390 x 844: the canvas at 4x, a tap, the key pad and the name field', testLimit, async () => {
  const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
  await withEditor(async (page) => {
    assert.ok(await page.isVisible('#pad'));
    assert.ok(!(await page.isVisible('#name')));
    assert.equal(await page.evaluate(() => document.title), 'NUBRIX (zoom 4x)');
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
    assert.equal(await page.evaluate(() => document.title), 'AB - NUBRIX (zoom 4x)');
    const linux = runLinux([...keys, 'S', 'A', 'B', 'Enter']);
    assert.deepEqual(await readDrive(page, 'AB.BIN'), linux.files['AB.BIN']);
  }, phone);
});

// A phone's first view: at least 4 CSS pixels a picture pixel, centred on the cursor, the canvas
// alone filling the width where it is upright; the key pad and the tool bar on the screen without
// a scroll (within the thumb's reach), and nothing wider than the screen.
test('on a phone a picture pixel is at least 4 CSS pixels, and the pad and the tools are on the screen', testLimit, async () => {
  const screens = [
    { width: 390, height: 844, upright: true },
    { width: 844, height: 390, upright: false },
  ];
  for (const { width, height, upright } of screens) {
    await withEditor(async (page) => {
      await waitUntilIdle(page);
      const shown = await page.evaluate(() => {
        const box = (selector) => {
          const { left, top, right, bottom } = document.querySelector(selector).getBoundingClientRect();
          return { left, top, right, bottom };
        };
        const canvas = document.getElementById('screen');
        return {
          perPixel: (canvas.getBoundingClientRect().width / canvas.width) * window.nubrix.view.scale,
          view: window.nubrix.view,
          columns: canvas.width / window.nubrix.view.scale,
          rows: canvas.height / window.nubrix.view.scale,
          screen: box('#screen'),
          pad: box('#pad'),
          toolbar: box('#toolbar'),
          tools: box('#tools'),
          wide: document.documentElement.scrollWidth,
          across: document.documentElement.clientWidth,
          scrolled: window.scrollY,
        };
      });
      const name = `${width} x ${height}`;
      assert.ok(shown.perPixel >= 4, `${name}: ${shown.perPixel} CSS pixels a picture pixel`);
      // Firefox's emulated phone gives its scroll bar room beside the page; a phone's lies over it.
      assert.ok(shown.wide <= shown.across, `${name}: the page is ${shown.wide} wide in ${shown.across}`);
      assert.ok(shown.screen.left >= 0 && shown.screen.right <= shown.across, `${name}: the canvas off the screen`);
      // The cursor, canvas (0, 0) at the start, is in view.
      assert.ok(shown.view.x <= 112 && 112 < shown.view.x + shown.columns, `${name}: the cursor's column`);
      assert.ok(shown.view.y <= 68 && 68 < shown.view.y + shown.rows, `${name}: the cursor's row`);
      if (!upright) return;
      if (shown.across === width) {
        assert.deepEqual([shown.view.x, shown.columns], [112, 96], `${name}: the canvas alone across`);
      }
      assert.equal(shown.scrolled, 0);
      for (const part of ['pad', 'tools', 'toolbar']) {
        const { left, top, right, bottom } = shown[part];
        assert.ok(left >= 0 && right <= shown.across && top >= 0 && bottom <= height,
          `${name}: #${part} at ${left},${top} to ${right},${bottom}, off the screen`);
      }
    }, { viewport: { width, height }, hasTouch: true, isMobile: true });
  }
});

// Pinch zoom is the browser's everywhere but on the canvas: the viewport lets the visitor scale
// the page, and only the canvas takes the touches for itself (touch-action applies along the
// ancestors, so each of them counts). In Chromium a synthetic pinch also scales the page beside
// the canvas and not on it: headless Chromium pinches only as a touch pad does (Ctrl and the
// wheel), which the canvas takes as its wheel. Firefox's driver makes no pinch, so there the
// rules are what is checked.
test('pinch zoom is allowed outside the canvas and not on it', testLimit, async () => {
  await withEditor(async (page) => {
    const rules = await page.evaluate(() => ({
      viewport: document.querySelector('meta[name="viewport"]').content,
      actions: Object.fromEntries(['html', 'body', 'main', 'header', '#stage', '#pad', '#tools', '#toolbar', '#screen']
        .map((selector) => [selector, getComputedStyle(document.querySelector(selector)).touchAction])),
    }));
    assert.doesNotMatch(rules.viewport, /user-scalable\s*=\s*(no|0)/i);
    const maximum = /maximum-scale\s*=\s*([\d.]+)/i.exec(rules.viewport);
    assert.ok(!maximum || Number(maximum[1]) > 1, rules.viewport);
    for (const [part, action] of Object.entries(rules.actions)) {
      if (part === '#screen') assert.equal(action, 'none', part);
      else assert.ok(['auto', 'manipulation'].includes(action) || action.includes('pinch-zoom'), `${part}: ${action}`);
    }
    if (engine !== 'chromium') return;
    const session = await page.context().newCDPSession(page);
    const pinch = async (selector) => {
      const box = await page.$eval(selector, (element) => {
        const { left, top, width, height } = element.getBoundingClientRect();
        return { x: left + width / 2, y: top + height / 2 };
      });
      await session.send('Input.synthesizePinchGesture',
        { x: box.x, y: box.y, scaleFactor: 2, relativeSpeed: 800, gestureSourceType: 'mouse' });
      await waitUntilIdle(page);
    };
    await pinch('#screen');
    assert.equal(await page.evaluate(() => window.visualViewport.scale), 1, 'the pinch on the canvas scaled the page');
    await pinch('header');
    await page.waitForFunction(() => window.visualViewport.scale > 1.5, null, { timeout: hangLimit });
    // The header's pinch alone: had the canvas's counted too, the page would be at about 4x.
    const scale = await page.evaluate(() => window.visualViewport.scale);
    assert.ok(scale < 3, `the page at ${scale}x after one pinch on the canvas and one beside it`);
  }, { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
});
