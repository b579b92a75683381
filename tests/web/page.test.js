'use strict';
// The editor's page in Debian's chromium and firefox-esr: the first frame, saving, uploading and loading, the
// endings, and the same pixels as the Linux build for the same keys.
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { after, before, test } = require('node:test');
const {
  engine, serve, launchBrowser, openEditor, waitUntilIdle, waitUntilEnded, pressKeys, canvasImage,
  runLinux, screenText, pixel, siteDir, linuxBinary, hangLimit, testLimit,
} = require('./support');

const cyan = [85, 255, 255];
const magenta = [255, 85, 255];
const black = [0, 0, 0];
const canvasLeft = 112;
const canvasTop = 68;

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

async function withEditor(body) {
  const editor = await openEditor(browser, server.url);
  try {
    await body(editor.page);
    assert.deepEqual(editor.problems, []);
  } finally {
    await editor.context.close();
  }
}

function assertSameImage(actual, expected, name) {
  assert.equal(actual.width, expected.width, `${name}: width`);
  assert.equal(actual.height, expected.height, `${name}: height`);
  if (actual.rgb.equals(expected.rgb)) return;
  let differing = 0;
  for (let i = 0; i < actual.rgb.length; i += 3) {
    if (actual.rgb[i] !== expected.rgb[i] || actual.rgb[i + 1] !== expected.rgb[i + 1] ||
        actual.rgb[i + 2] !== expected.rgb[i + 2]) differing += 1;
  }
  assert.fail(`${name}: ${differing} pixels differ\n${screenText(actual).join('\n')}\n--- Linux:\n` +
    screenText(expected).join('\n'));
}

function readDrive(page, name) {
  return page.evaluate((file) => Array.from(window.Module.FS.readFile(`/C/${file}`)), name)
    .then((bytes) => Buffer.from(bytes));
}

function listedFiles(page) {
  return page.$$eval('#files a', (links) => links.map((link) => link.textContent));
}

test('the first frame shows the rings, the empty canvas and the status line', testLimit, async () => {
  await withEditor(async (page) => {
    const image = await canvasImage(page);
    assert.equal(image.width, 320);
    assert.equal(image.height, 200);
    assert.deepEqual(pixel(image, 110, 66), cyan);
    assert.deepEqual(pixel(image, 209, 133), cyan);
    assert.deepEqual(pixel(image, 111, 67), magenta);
    assert.deepEqual(pixel(image, 208, 132), magenta);
    for (const [x, y] of [[canvasLeft + 1, canvasTop], [160, 100], [207, 131]]) {
      assert.deepEqual(pixel(image, x, y), black, `canvas at ${x},${y}`);
    }
    assert.match(screenText(image)[17], /\( 0\/ 0\)/);
    assert.ok(await page.evaluate(() => window.nubrix.firstFrame !== null));
  });
});

test('the page keeps arrows, Space and Backspace from scrolling and going back', testLimit, async () => {
  await withEditor(async (page) => {
    await page.evaluate(() => {
      window.seen = [];
      document.addEventListener('keydown', (event) => window.seen.push(event.defaultPrevented));
    });
    await pressKeys(page, ['ArrowDown', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Space', 'Backspace']);
    assert.deepEqual(await page.evaluate(() => window.seen), [true, true, true, true, true, true]);
  });
});

test('a saved drawing is a .BIN of 768 bytes with the canvas bits, and its .INC', testLimit, async () => {
  const drawing = ['ArrowRight', 'ArrowRight', 'Space', 'Enter', 'ArrowDown', 'ArrowDown',
    'ArrowDown', 'ArrowRight', 'ArrowRight', 'Enter', 'ArrowDown', 'Space', 'Escape'];
  const save = ['S', 'F', 'A', 'C', 'E', 'Enter'];
  await withEditor(async (page) => {
    await pressKeys(page, drawing);
    const shown = await canvasImage(page);  // the menu is open: no cursor on the canvas
    await pressKeys(page, save);
    await page.evaluate(() => window.nubrix.saved);

    const bitmap = await readDrive(page, 'FACE.BIN');
    assert.equal(bitmap.length, 768);
    let lit = 0;
    for (let row = 0; row < 64; row += 1) {
      for (let column = 0; column < 96; column += 1) {
        const bit = (bitmap[row * 12 + (column >> 3)] >> (7 - (column & 7))) & 1;
        const colour = pixel(shown, canvasLeft + column, canvasTop + row);
        assert.deepEqual(colour, bit ? cyan : black, `pixel ${column},${row}`);
        lit += bit;
      }
    }
    assert.equal(lit, 7);

    const linux = runLinux([...drawing, ...save]);
    assert.deepEqual(bitmap, linux.files['FACE.BIN']);
    const listing = await readDrive(page, 'FACE.INC');
    assert.deepEqual(listing, linux.files['FACE.INC']);
    assert.equal(listing.toString('latin1').split('\r\n').length, 65);

    // The file list offers both for download, and drive C: outlives the page.
    assert.deepEqual(await listedFiles(page), ['FACE.BIN', 'FACE.INC']);
    const downloaded = await page.$eval('#files a', (link) =>
      fetch(link.href).then((response) => response.arrayBuffer()).then((b) => Array.from(new Uint8Array(b))));
    assert.deepEqual(Buffer.from(downloaded), bitmap);
    await page.reload();
    await waitUntilIdle(page);
    assert.deepEqual(await listedFiles(page), ['FACE.BIN', 'FACE.INC']);
    assert.deepEqual(await readDrive(page, 'FACE.BIN'), bitmap);
  });
});

test('an uploaded bitmap goes onto drive C: and loads by merging with the picture', testLimit, async () => {
  const dots = Buffer.alloc(768);
  for (let row = 0; row < 64; row += 1) dots[row * 12 + (row % 12)] = 0x81;
  dots.fill(0xff, 40 * 12, 41 * 12);
  const script = ['Space', 'Escape', 'L', 'D', 'O', 'T', 'S', 'Enter', 'Escape'];
  await withEditor(async (page) => {
    await page.setInputFiles('#upload', { name: 'DOTS.BIN', mimeType: 'application/octet-stream', buffer: dots });
    await page.waitForFunction(() => [...document.querySelectorAll('#files a')]
      .some((link) => link.textContent === 'DOTS.BIN'), null, { timeout: hangLimit });
    await page.focus('#screen');
    await pressKeys(page, script);
    const shown = await canvasImage(page);
    for (let row = 0; row < 64; row += 1) {
      for (let column = 0; column < 96; column += 1) {
        const fromFile = (dots[row * 12 + (column >> 3)] >> (7 - (column & 7))) & 1;
        const drawn = row === 0 && column === 0;
        assert.deepEqual(pixel(shown, canvasLeft + column, canvasTop + row),
          fromFile || drawn ? cyan : black, `pixel ${column},${row}`);
      }
    }
    assertSameImage(shown, runLinux(script, { 'DOTS.BIN': dots }).image, 'after the load');
  });
});

test('Q leaves the text screen with the banner, and Start again starts the editor again', testLimit, async () => {
  await withEditor(async (page) => {
    await page.keyboard.press('Escape');
    await waitUntilIdle(page);
    await page.keyboard.press('q');
    await waitUntilEnded(page);
    assert.equal(await page.evaluate(() => window.nubrix.exitCode), 0);
    const image = await canvasImage(page);
    assert.equal(screenText(image)[0].trimEnd(), 'NUBRIX picture editor');
    assertSameImage(image, runLinux(['Escape', 'q']).image, 'the text screen');

    assert.ok(await page.isVisible('#restart'));
    await page.click('#restart');
    await waitUntilIdle(page);
    assert.equal(await page.evaluate(() => window.nubrix.runs), 2);
    assertSameImage(await canvasImage(page), runLinux([]).image, 'the first frame again');
  });
});

test('an error shows its report and the return prompt, and a key ends the program', testLimit, async () => {
  await withEditor(async (page) => {
    await pressKeys(page, ['Escape', 'L', 'N', 'O', 'N', 'E', 'Enter']);
    const text = screenText(await canvasImage(page)).join('\n');
    assert.match(text, /File not found in module/);
    assert.match(text, /Hit any key to return to system/);
    assert.ok(await page.evaluate(() => window.nubrix.running));
    await page.keyboard.press('Space');
    await waitUntilEnded(page);
    assert.equal(await page.evaluate(() => window.nubrix.exitCode), 53);
  });
});

test('Ctrl+C at the name prompt is Break, and the program ends after the return prompt', testLimit, async () => {
  await withEditor(async (page) => {
    await pressKeys(page, ['Escape', 'S', 'A', 'B', 'Control+C']);
    const text = screenText(await canvasImage(page)).join('\n');
    assert.match(text, /\*Break\*/);
    assert.match(text, /Hit any key to return to system/);
    await page.keyboard.press('Enter');
    await waitUntilEnded(page);
    assert.equal(await page.evaluate(() => window.nubrix.exitCode), 130);
  });
});

test('for the same keys the page shows the Linux build\'s pixels', testLimit, async () => {
  const scripts = {
    'no key': [],
    'a line drawn with the pen': ['Enter', ...Array(20).fill('ArrowRight'), 'Enter', 'ArrowDown'],
    'a filled box': ['ArrowDown', 'Enter', ...Array(6).fill('ArrowRight'), ...Array(6).fill('ArrowDown'),
      ...Array(6).fill('ArrowLeft'), ...Array(6).fill('ArrowUp'), 'Enter', 'ArrowRight', 'ArrowDown',
      'ArrowDown', 'F'],
    'letters for arrows': ['m', 'm', 'p', ' ', 'P', 'M', ' ', 'k', 'h'],
    'the menu': ['Space', 'Escape'],
    'a save under a name edited at the prompt': ['Space', 'Escape', 'S', 'A', 'B', 'X', 'Backspace', 'C', 'Enter'],
    'a new picture': ['Space', 'ArrowRight', 'Space', 'Escape', 'N'],
    'the text screen': ['Escape', 'Q'],
  };
  for (const [name, script] of Object.entries(scripts)) {
    await withEditor(async (page) => {
      await pressKeys(page, script);
      assertSameImage(await canvasImage(page), runLinux(script).image, name);
    });
  }
});

// The picture of the page in the README: a face drawn with the pen, saved, and listed on drive C:.
// A zoom step's picture, worked out in the page: each page pixel of the part shown is scale x scale
// canvas pixels of its colour on the whole page (kept as window.wholePage), and from 4x the grid
// lies on the first canvas pixel of each canvas column and row after the first. Gives the number of
// canvas pixels that differ.
function zoomStepDifferences(page) {
  return page.evaluate(([left, top]) => {
    const canvas = document.getElementById('screen');
    const zoomed = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const whole = window.wholePage;
    const { x: shownX, y: shownY, step, scale } = window.nubrix.view;
    let wrong = 0;
    for (let y = 0; y < canvas.height; y += 1) {
      for (let x = 0; x < canvas.width; x += 1) {
        const pageX = shownX + Math.floor(x / scale);
        const pageY = shownY + Math.floor(y / scale);
        const inCanvas = pageX >= left && pageX < left + 96 && pageY >= top && pageY < top + 64;
        const onGrid = step >= 4 && inCanvas && ((x % scale === 0 && pageX > left) || (y % scale === 0 && pageY > top));
        const at = (y * canvas.width + x) * 4;
        const from = (pageY * 320 + pageX) * 4;
        for (let c = 0; c < 3; c += 1) {
          if (zoomed[at + c] !== (onGrid ? 85 : whole[from + c])) {
            wrong += 1;
            break;
          }
        }
      }
    }
    return wrong;
  }, [canvasLeft, canvasTop]);
}

test('Ctrl+plus, Ctrl+minus, Ctrl+0, the wheel and the buttons step through the zoom', testLimit, async () => {
  await withEditor(async (page) => {
    await pressKeys(page, ['Space', 'ArrowRight', 'ArrowRight', 'Space']);
    const cursor = { x: canvasLeft + 2, y: canvasTop };
    const whole = await canvasImage(page);
    const title = () => page.evaluate(() => document.title);
    // The keys the page keeps from the browser's own zoom of the page, seen after the page's handler.
    await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      window.wholePage = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
      window.zoomKeys = [];
      const zoomCodes = ['Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract'];
      window.addEventListener('keydown', (event) => {
        if (zoomCodes.includes(event.code)) window.zoomKeys.push([event.code, event.defaultPrevented]);
      });
    });
    const wheel = async (deltaY) => {
      const box = await page.$eval('#screen', (canvas) => {
        const { left, top, width, height } = canvas.getBoundingClientRect();
        return { x: left + width / 2, y: top + height / 2 };
      });
      await page.mouse.move(box.x, box.y);
      await page.mouse.wheel(0, deltaY);
      await waitUntilIdle(page);
    };
    // The viewport is 1280 x 900: the whole page fits 3 times, so a step of N is 3N CSS pixels a
    // page pixel, one canvas pixel a CSS pixel.
    const expectStep = async (step, name) => {
      assert.equal(await title(), `NUBRIX (zoom ${step}x)`, name);
      const view = await page.evaluate(() => window.nubrix.view);
      assert.equal(view.step, step, name);
      assert.equal(view.scale, 3 * step, name);
      const zoomed = await page.$eval('#screen', (canvas) => ({
        width: canvas.width, height: canvas.height, cssWidth: canvas.getBoundingClientRect().width,
      }));
      assert.equal(zoomed.cssWidth, zoomed.width, `${name}: one canvas pixel a CSS pixel`);
      assert.ok(view.x <= cursor.x && cursor.x < view.x + zoomed.width / view.scale, `${name}: the cursor in view`);
      assert.ok(view.y <= cursor.y && cursor.y < view.y + zoomed.height / view.scale, `${name}: the cursor in view`);
      assert.equal(await zoomStepDifferences(page), 0, `${name}: zoomed pixels unlike the page and its grid`);
    };
    await wheel(-120);
    await expectStep(2, 'the wheel');
    const up = [['Control+Equal', 3], ['Control+Shift+Equal', 4], ['Control+NumpadAdd', 6], ['Control+Equal', 8],
      ['Control+Equal', 12], ['Control+Equal', 16], ['Control+Equal', 16]];
    for (const [key, step] of up) {
      await pressKeys(page, [key]);
      await expectStep(step, key);
    }
    await pressKeys(page, ['Control+Minus']);
    await expectStep(12, 'Ctrl+minus');
    await wheel(120);
    await expectStep(8, 'the wheel down');

    await pressKeys(page, ['Escape']);  // the menu is drawn beside the frame: the whole page
    assert.equal(await title(), 'NUBRIX');
    const menu = await canvasImage(page);
    assert.equal(menu.width, 320);
    assert.match(screenText(menu)[0], /\[Q\]uit/);
    await pressKeys(page, ['r']);  // Return clears the side panel: the step again by itself
    await expectStep(8, 'after the menu');
    await pressKeys(page, ['Control+Digit0']);
    assert.equal(await title(), 'NUBRIX');
    assertSameImage(await canvasImage(page), whole, 'Ctrl+0: the whole page again');
    assert.equal(await page.evaluate(() => window.zoomKeys.length), 9, 'the zoom keys seen');
    assert.deepEqual(await page.evaluate(() => window.zoomKeys.filter(([, kept]) => !kept)), [],
      'a zoom key left to the browser');

    await page.click('#zoom [data-event="zoom:in"]');
    await waitUntilIdle(page);
    await expectStep(2, 'the + button');
    await page.click('#zoom [data-event="zoom:reset"]');
    await waitUntilIdle(page);
    assert.equal(await title(), 'NUBRIX');
    await page.click('#zoom [data-event="zoom:out"]');
    await waitUntilIdle(page);
    assert.equal(await title(), 'NUBRIX');
    assertSameImage(await canvasImage(page), whole, 'below 1x: still the whole page');
  });
});

// At the menu and the prompts the zoom keys are the PC keys they are: Ctrl+minus is 31, at which
// the name prompt beeps; Ctrl+0 and Ctrl+= give the PC nothing.
test('at the menu and the name prompt the zoom keys are the PC\'s keys, not the zoom', testLimit, async () => {
  await withEditor(async (page) => {
    await pressKeys(page, ['Space', 'Escape', 'Control+Equal', 'r']);
    assert.equal(await page.evaluate(() => document.title), 'NUBRIX', 'Ctrl+= at the menu zoomed');
    await pressKeys(page, ['Escape', 'S', 'A', 'Control+Minus', 'Control+Digit0', 'Control+Equal', 'Enter']);
    await page.evaluate(() => window.nubrix.saved);
    assert.equal(await page.evaluate(() => document.title), 'A - NUBRIX');
    const linux = runLinux(['Space', 'Escape', 'r', 'Escape', 'S', 'A', 'Enter']);
    assertSameImage(await canvasImage(page), linux.image, 'back in the edit loop after the save');
    assert.deepEqual(await readDrive(page, 'A.BIN'), linux.files['A.BIN']);
  });
});

// The README shows the page in Chromium: the screenshot goes into the build folder, or where
// NUBRIX_WEB_SCREENSHOT says (make web-screenshot writes docs/web_screenshot.png).
test('the README\'s screenshot is taken of the page', { ...testLimit, skip: engine !== 'chromium' }, async () => {
  const repeat = (key, count) => Array(count).fill(key);
  const face = [
    ...repeat('ArrowRight', 38), ...repeat('ArrowDown', 20), 'Enter',
    ...repeat('ArrowRight', 20), ...repeat('ArrowDown', 20), ...repeat('ArrowLeft', 20),
    ...repeat('ArrowUp', 20), 'Enter',
    ...repeat('ArrowDown', 6), ...repeat('ArrowRight', 6), 'Space', ...repeat('ArrowRight', 8), 'Space',
    ...repeat('ArrowDown', 7), ...repeat('ArrowLeft', 10), 'Enter', ...repeat('ArrowRight', 8), 'Enter',
    'ArrowDown', 'ArrowDown', 'Escape', 'S', 'F', 'A', 'C', 'E', 'Enter',
  ];
  await withEditor(async (page) => {
    await pressKeys(page, face);
    await page.evaluate(() => window.nubrix.saved);
    assert.deepEqual(await listedFiles(page), ['FACE.BIN', 'FACE.INC']);
    const file = process.env.NUBRIX_WEB_SCREENSHOT || path.join(siteDir, '..', 'web_screenshot.png');
    fs.rmSync(file, { force: true });
    await page.setViewportSize({ width: 1100, height: 820 });
    await page.screenshot({ path: file });
    assert.equal(fs.readFileSync(file).readUInt32BE(16), 1100);  // the PNG's width
  });
});

// The host commands as the Linux build's --help lists them from the one table: keys and line.
function helpCommands() {
  const text = execFileSync(linuxBinary, ['--help'], { encoding: 'utf8', timeout: hangLimit });
  const block = text.slice(text.indexOf('In the edit loop')).split('\n\n')[0].split('\n').slice(1);
  // Keys too wide for the column stand on a line of their own, their line indented below.
  const rows = [];
  for (const line of block) {
    const [, keys, help] = line.match(/^ {2}(\S.*?)(?: {2,}(\S.*))?$/) ?? [];
    if (keys) rows.push({ keys, help });
    else rows.at(-1).help = line.trim();
  }
  return rows;
}

function helpList(page, id) {
  return page.$$eval(`#${id} dt`, (terms) => terms.map((term) => ({
    term: term.textContent, text: term.nextElementSibling.textContent })));
}

test('a heading says what the page makes; ? opens the help with the table\'s commands', testLimit, async () => {
  const commands = helpCommands();
  assert.ok(commands.length >= 3);
  await withEditor(async (page) => {
    assert.equal(await page.$eval('h1', (heading) => heading.textContent), 'NUBRIX');
    assert.match(await page.$eval('header p', (line) => line.textContent), /96 x 64 .*\.BIN.*\.INC/s);
    assert.ok(await page.isVisible('#keys .keyboard'));
    assert.ok(await page.isHidden('#keys .touch'));
    assert.ok(await page.isHidden('#help'));
    await page.click('#help-button');
    assert.ok(await page.isVisible('#help'));
    assert.ok(await page.isVisible('#help .keyboard'));
    assert.ok(await page.isHidden('#help .touch'));
    // Each command with its keys on the page (which may differ from the window's) and its line.
    const listed = await helpList(page, 'help-keys');
    assert.deepEqual(listed.map((item) => item.text), commands.map((item) => item.help));
    assert.ok(listed.every((item) => /^\S/.test(item.term)), JSON.stringify(listed));
    assert.deepEqual(listed.slice(0, 2).map((item) => item.term), ['Ctrl+Z', 'Ctrl+Y, Ctrl+Shift+Z']);
    // Esc closes it, and the keys are the editor's again.
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('help').open, null, { timeout: hangLimit });
    // The dialog's close event, which gives the focus back, comes a task later.
    await page.waitForFunction(() => document.activeElement.id === 'screen', null, { timeout: hangLimit });
    await pressKeys(page, ['Space', 'ArrowRight']);
    assert.deepEqual(pixel(await canvasImage(page), canvasLeft, canvasTop), cyan);
  });
});

test('on a touch screen the help speaks of taps, the key pad and the buttons', testLimit, async () => {
  const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true };
  const editor = await openEditor(browser, server.url, phone);
  try {
    const { page } = editor;
    assert.ok(await page.isVisible('#keys .touch'));
    assert.ok(await page.isHidden('#keys .keyboard'));
    await page.tap('#help-button');
    assert.ok(await page.isVisible('#help .touch'));
    assert.ok(await page.isHidden('#help .keyboard'));
    // The commands the page has a button for, each with its line.
    const buttons = await helpList(page, 'help-buttons');
    const commands = helpCommands();
    assert.deepEqual(buttons.slice(0, 2).map((item) => item.term), ['Undo', 'Redo']);
    assert.deepEqual(buttons.slice(0, 2).map((item) => item.text), commands.slice(0, 2).map((item) => item.help));
    assert.ok(buttons.every((item) => commands.some((command) => command.help === item.text)), JSON.stringify(buttons));
    const pageButtons = await page.$$eval('button[data-event]', (items) => items.length);
    assert.equal(buttons.length, pageButtons);
    assert.deepEqual(editor.problems, []);
  } finally {
    await editor.context.close();
  }
});

// The live region's lines, and the lines the canvas shows as this test reads them (a cell of no
// glyph, the frame and the picture, is a blank).
function spokenLines(page) {
  return page.$$eval('#screen-text div', (lines) => lines.map((line) => line.textContent));
}

// The two characters beyond ASCII that these screens show, code page 437's arrow and block.
const unicodeOf = { '\x1a': '\u2192', '\xdb': '\u2588' };

async function shownLines(page) {
  return screenText(await canvasImage(page)).map((row) => row.replace(/\?/g, ' ').trim()
    .replace(/[\x1a\xdb]/g, (code) => unicodeOf[code])).filter(Boolean);
}

test('the live region says what the screen shows: the status line, the menu, the prompt, an error', testLimit, async () => {
  const states = [
    { keys: [], says: ['( 0/ 0)'] },
    { keys: ['ArrowRight', 'ArrowDown'], says: ['( 1/ 1)'] },
    { keys: ['Enter'], says: ['PEN  ( 1/ 1)'] },
    { keys: ['Escape'], says: ['[Q]uit', '[S]ave', '[L]oad', '[N]ew', '[R]eturn', '\u2192\u2588', 'PEN  ( 1/ 1)'] },
    { keys: ['L', 'N', 'O'], says: ['File (first', '8 letters, no', 'extension):', 'NO'] },
    { keys: ['N', 'E', 'Enter'], says: [/File not found/, /Hit any key to return to system/] },
    { keys: ['Space'], ends: true, says: [/Hit any key to return to system/] },
    { restart: true, keys: ['Escape', 'q'], ends: true, says: ['NUBRIX picture editor'] },
  ];
  await withEditor(async (page) => {
    assert.equal(await page.$eval('#screen', (screen) => screen.getAttribute('aria-describedby')), 'screen-text');
    assert.equal(await page.$eval('#screen-text', (region) => region.getAttribute('aria-live')), 'polite');
    for (const { restart, keys, ends, says } of states) {
      if (restart) {
        await page.click('#restart');
        await waitUntilIdle(page);
      }
      if (ends) {
        for (const key of keys) await page.keyboard.press(key);
        await waitUntilEnded(page);
      } else {
        await pressKeys(page, keys);
      }
      const spoken = await spokenLines(page);
      assert.deepEqual(spoken, await shownLines(page), keys.join(' '));
      for (const line of says) {
        assert.ok(spoken.some((text) => (typeof line === 'string' ? text.includes(line) : line.test(text))),
          `${keys.join(' ')}: ${line} in ${JSON.stringify(spoken)}`);
      }
    }
  });
});

test('no layout shift: the style gives the canvas the size of the first frame before any script', testLimit, async () => {
  const sizes = [[1280, 900], [1100, 820], [700, 600], [390, 844], [1000, 1400], [2000, 1500]];
  for (const [width, height] of sizes) {
    const editor = await openEditor(browser, server.url, { viewport: { width, height } });
    try {
      const { page } = editor;
      if (engine === 'chromium' && width === 1280) {
        // What Lighthouse counts: the shifts of the load, which must stay below 0.05.
        const shift = await page.evaluate(() => new Promise((resolve) => {
          new PerformanceObserver((list) => resolve(list.getEntries().reduce((sum, entry) => sum + entry.value, 0)))
            .observe({ type: 'layout-shift', buffered: true });
          requestAnimationFrame(() => requestAnimationFrame(() => resolve(0)));
        }));
        assert.ok(shift < 0.05, `layout shift ${shift}`);
      }
      const [byScript, byStyle] = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const probe = canvas.cloneNode();
        probe.removeAttribute('style');
        probe.id = 'probe';
        canvas.after(probe);
        const box = (element) => [element.getBoundingClientRect().width, element.getBoundingClientRect().height];
        return [box(canvas), box(probe)];
      });
      assert.deepEqual(byStyle, byScript, `${width} x ${height}`);
    } finally {
      await editor.context.close();
    }
  }
});
