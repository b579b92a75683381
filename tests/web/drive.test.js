'use strict';
// Drive C: and the history of the page in Debian's chromium and firefox-esr: two tabs of one site
// saving, loading and ending in turn; every ending, N, a reload and a replaced or deleted pair kept
// in the history; uploads, good and bad; refused storage; and the page's manners (title, focus,
// keys kept from the browser, full screen).
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { after, before, test } = require('node:test');
const {
  engine, serve, launchBrowser, launchSiteDataBlocked, waitUntilIdle, waitUntilEnded, pressKeys, canvasImage, screenText, pixel,
  siteDir, sourceDir, pillowPython,
} = require('./support');

// Every wait ends within a minute, every test within three: a hang fails instead of holding up
// make test-web.
const bounded = { timeout: 60_000 };
const testLimit = { timeout: 180_000 };
const cyan = [85, 255, 255];
const converter = process.env.NUBRIX_CONVERT || path.join(sourceDir, 'build/nubrix-convert');

let server;
let browser;

before(async () => {
  server = await serve(siteDir);
  browser = await launchBrowser();
});

after(async () => {
  await browser.close();
  await server.close();
});

// A tab of the editor in the given browser context (the tabs of one context share the site's
// storage), waiting for keys. Dialogs are answered by `answers`, in turn (true: accept).
// A tab's renderer gone, as in a crash: Chromium is told so through the DevTools protocol; in
// Firefox the adapter kills the content processes (firefox.js).
async function crashTab(context, page) {
  if (engine === 'firefox') {
    await page.crash();
    return;
  }
  const session = await context.newCDPSession(page);
  const crashed = new Promise((resolve) => page.once('crash', resolve));
  session.send('Page.crash').catch(() => {});  // answered by no one: the renderer is gone
  await crashed;
}

async function openTab(context, answers = [], beforeOpening = async () => {}) {
  const page = await context.newPage();
  await beforeOpening(page);
  const problems = [];
  const dialogs = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('dialog', async (dialog) => {
    dialogs.push(dialog.type());
    if (dialog.type() === 'beforeunload') await dialog.accept();
    else if (answers.length === 0) await dialog.dismiss();
    else {
      const answer = answers.shift();
      if (answer === false) await dialog.dismiss();
      else await dialog.accept(typeof answer === 'string' ? answer : undefined);
    }
  });
  await page.goto(server.url);
  await waitUntilIdle(page);
  return { page, problems, dialogs };
}

async function withContext(body, options = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  context.setDefaultTimeout(bounded.timeout);
  if (options.initScript) await context.addInitScript(options.initScript);
  try {
    await body(context);
  } finally {
    await context.close();
  }
}

const save = (name) => ['Escape', 'S', ...name, 'Enter'];
const load = (name) => ['Escape', 'L', ...name, 'Enter'];

function listedFiles(page) {
  return page.$$eval('#files a', (links) => links.map((link) => link.textContent));
}

function waitForFiles(page, names) {
  return page.waitForFunction((wanted) => [...document.querySelectorAll('#files a')]
    .map((link) => link.textContent).join(' ') === wanted.join(' '), names, bounded);
}

function driveFile(page, name) {
  return page.evaluate((file) => Array.from(window.Module.FS.readFile(`/C/${file}`)), name)
    .then((bytes) => Buffer.from(bytes));
}

// The history as the page lists it, newest first: reason and the bitmap of each entry.
async function historyEntries(page) {
  await page.evaluate(() => window.nubrix.saved);
  return page.$$eval('#history li', (items) => Promise.all(items.map(async (item) => {
    const link = [...item.querySelectorAll('a')].find((a) => a.download.endsWith('.BIN'));
    const bin = link ? Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer())) : null;
    return { reason: item.querySelector('span').textContent.replace(/^.* · /, ''), bin };
  }))).then((entries) => entries.map((item) => ({ ...item, bin: item.bin && Buffer.from(item.bin) })));
}

function waitForHistory(page, count) {
  return page.waitForFunction((n) => document.querySelectorAll('#history li').length === n, count, bounded);
}

function litPixels(bitmap) {
  const lit = [];
  for (let i = 0; i < 96 * 64; i += 1) if ((bitmap[i >> 3] >> (7 - (i & 7))) & 1) lit.push([i % 96, i / 96 | 0]);
  return lit;
}

function bitmapOf(pixels) {
  const bitmap = Buffer.alloc(768);
  for (const [x, y] of pixels) bitmap[y * 12 + (x >> 3)] |= 0x80 >> (x & 7);
  return bitmap;
}

// The listing a save writes for a bitmap: the converter's bin output of it.
function convert(name, bytes, args = []) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nubrix-drive-test-'));
  try {
    fs.writeFileSync(path.join(folder, name), bytes);
    execFileSync(converter, [...args, '--to', 'bin', '-o', path.join(folder, 'OUT'), path.join(folder, name)]);
    return { bin: fs.readFileSync(path.join(folder, 'OUT.BIN')), inc: fs.readFileSync(path.join(folder, 'OUT.INC')) };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// An 8-bit RGB or RGBA PNG of the given pixels, as (x, y) -> [r, g, b(, a)].
function encodePng(width, height, colour, alpha = false) {
  const channels = alpha ? 4 : 3;
  const raw = Buffer.alloc((width * channels + 1) * height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      Buffer.from(colour(x, y)).copy(raw, y * (width * channels + 1) + 1 + x * channels);
    }
  }
  const chunk = (type, body) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(body.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([Buffer.from(type), body])));
    return Buffer.concat([length, Buffer.from(type), body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = alpha ? 6 : 2;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}

async function uploadFiles(page, files) {
  const before = await page.evaluate(() => document.getElementById('message').textContent);
  await page.setInputFiles('#upload', files.map(({ name, bytes }) =>
    ({ name, mimeType: 'application/octet-stream', buffer: bytes })));
  await page.waitForFunction((old) => {
    const text = document.getElementById('message').textContent;
    return text !== old && text !== '';
  }, before, bounded);
  await page.evaluate(() => window.nubrix.saved);
  return page.evaluate(() => document.getElementById('message').textContent);
}

test('two tabs share drive C: file by file: each sees the other\'s saves between keys', testLimit, async () => {
  await withContext(async (context) => {
    const a = await openTab(context);
    const b = await openTab(context);
    await pressKeys(a.page, ['Space', ...save('ONE')]);
    await waitForFiles(b.page, ['ONE.BIN', 'ONE.INC']);
    // B loads what A saved: the pixel A drew merges onto B's canvas.
    await pressKeys(b.page, [...load('ONE'), 'Escape', 'r', 'ArrowDown']);
    assert.deepEqual(pixel(await canvasImage(b.page), 112, 68), cyan);
    assert.equal(await b.page.evaluate(() => window.nubrix.running), true);
    await pressKeys(b.page, ['Space', ...save('TWO')]);
    await waitForFiles(a.page, ['ONE.BIN', 'ONE.INC', 'TWO.BIN', 'TWO.INC']);
    assert.deepEqual(litPixels(await driveFile(a.page, 'TWO.BIN')), [[0, 0], [0, 1]]);

    // A tab that never saved anything ends: nothing of drive C: goes.
    const c = await openTab(context);
    await pressKeys(c.page, ['Escape', 'q']);
    await waitUntilEnded(c.page);
    for (const tab of [a, b]) {
      await tab.page.reload();
      await waitUntilIdle(tab.page);
      assert.deepEqual(await listedFiles(tab.page), ['ONE.BIN', 'ONE.INC', 'TWO.BIN', 'TWO.INC']);
      assert.deepEqual(tab.problems, []);
    }
  });
});

test('the last save of a name wins as a whole pair, and the pair it replaced is in the history', testLimit, async () => {
  await withContext(async (context) => {
    const a = await openTab(context);
    const b = await openTab(context);
    await pressKeys(a.page, ['Space', ...save('FACE')]);
    await waitForFiles(b.page, ['FACE.BIN', 'FACE.INC']);
    // Saving the same picture again replaces nothing.
    await pressKeys(b.page, ['ArrowRight', 'Space', ...save('FACE'), ...save('FACE')]);
    await waitForHistory(a.page, 1);
    await waitForFiles(a.page, ['FACE.BIN', 'FACE.INC']);
    await a.page.waitForFunction(() => window.Module.FS.readFile('/C/FACE.BIN')[0] === 0x40, null, bounded);
    const mine = convert('B.BIN', bitmapOf([[1, 0]]));
    for (const tab of [a, b]) {
      await tab.page.reload();
      await waitUntilIdle(tab.page);
      assert.deepEqual(await driveFile(tab.page, 'FACE.BIN'), mine.bin);
      assert.deepEqual(await driveFile(tab.page, 'FACE.INC'), mine.inc);
      const history = await historyEntries(tab.page);
      assert.deepEqual(history.map((item) => item.reason), ['replaced FACE']);
      assert.deepEqual(litPixels(history[0].bin), [[0, 0]]);
    }
  });
});

test('every way unsaved work leaves the canvas puts it in the history, which can restore it', testLimit, async () => {
  const endings = [
    { name: 'Q', keys: ['Escape', 'q'], reason: 'quit', code: 0 },
    { name: 'an error', keys: [...load('NONE'), 'Space'], reason: 'error', code: 53 },
    { name: 'Break', keys: ['Escape', 'S', 'A', 'Control+C', 'Enter'], reason: 'break', code: 130 },
  ];
  await withContext(async (context) => {
    const tab = await openTab(context);
    let kept = 0;
    for (const ending of endings) {
      await pressKeys(tab.page, [...Array(kept).fill('ArrowRight'), 'Space', ...ending.keys]);
      await waitUntilEnded(tab.page);
      assert.equal(await tab.page.evaluate(() => window.nubrix.exitCode), ending.code, ending.name);
      kept += 1;
      await waitForHistory(tab.page, kept);
      const [newest] = await historyEntries(tab.page);
      assert.equal(newest.reason, ending.reason, ending.name);
      assert.deepEqual(litPixels(newest.bin), [[kept - 1, 0]], ending.name);
      await tab.page.click('#restart');
      await waitUntilIdle(tab.page);
    }
    // N over unsaved work; N over a blank or saved canvas keeps nothing.
    await pressKeys(tab.page, ['Escape', 'N', 'ArrowDown', 'Space', 'Escape', 'N']);
    await pressKeys(tab.page, ['Space', ...save('KEPT'), 'Escape', 'N']);
    await waitForHistory(tab.page, kept + 1);
    const history = await historyEntries(tab.page);
    assert.deepEqual(history.map((item) => item.reason), ['new', 'break', 'error', 'quit']);
    assert.deepEqual(litPixels(history[0].bin), [[0, 1]]);

    // Restore writes the pair under a free name and says which; the editor loads it.
    await tab.page.click('#history li:nth-child(3) button');
    await tab.page.waitForFunction(() => /RESTORE1/.test(document.getElementById('message').textContent),
      null, bounded);
    assert.match(await tab.page.textContent('#message'), /Restored as RESTORE1\.BIN and RESTORE1\.INC/);
    assert.deepEqual(await driveFile(tab.page, 'RESTORE1.INC'), convert('E.BIN', bitmapOf([[1, 0]])).inc);
    await tab.page.click('#history li:nth-child(1) button');
    await tab.page.waitForFunction(() => /RESTORE2/.test(document.getElementById('message').textContent),
      null, bounded);
    await tab.page.focus('#screen');
    await pressKeys(tab.page, [...load('RESTORE1'), 'Escape', 'r']);
    const shown = await canvasImage(tab.page);
    assert.deepEqual(pixel(shown, 113, 68), cyan);
    assert.equal(await tab.page.evaluate(() => document.title), 'RESTORE1 - NUBRIX');
    assert.deepEqual(tab.problems, []);
  });
});

test('the history keeps its newest 200 entries, by the order they came in', testLimit, async () => {
  await withContext(async (context) => {
    const tab = await openTab(context);
    await tab.page.evaluate(() => {
      const clock = Date.now;
      for (let i = 0; i < 205; i += 1) {
        const bin = new Uint8Array(768);
        bin[0] = i;
        Date.now = () => clock() - i * 1000;  // a clock that goes back changes nothing
        window.Module.page.keepPicture('new', bin, new Uint8Array(0));
      }
      Date.now = clock;
    });
    await waitForHistory(tab.page, 200);
    const history = await historyEntries(tab.page);
    assert.deepEqual(history.map((item) => item.bin[0]), Array.from({ length: 200 }, (_, i) => 204 - i));
  });
});

test('a reload or a close with unsaved work asks first, and the history has the picture', testLimit, async () => {
  await withContext(async (context) => {
    const tab = await openTab(context);
    await pressKeys(tab.page, ['ArrowRight', 'ArrowRight', 'Space']);
    await tab.page.reload();
    await waitUntilIdle(tab.page);
    assert.deepEqual(tab.dialogs, ['beforeunload']);
    await waitForHistory(tab.page, 1);
    const [kept] = await historyEntries(tab.page);
    assert.equal(kept.reason, 'quit');
    assert.deepEqual(litPixels(kept.bin), [[2, 0]]);

    // Saved work, once the storage has it: no question, nothing more kept. A second tab hears of
    // a closed one at once.
    await pressKeys(tab.page, ['Space', ...save('DONE')]);
    await tab.page.evaluate(() => window.nubrix.saved);
    await tab.page.reload();
    await waitUntilIdle(tab.page);
    assert.deepEqual(tab.dialogs, ['beforeunload']);
    const other = await openTab(context);
    await pressKeys(tab.page, ['ArrowDown', 'Space']);
    await tab.page.close({ runBeforeUnload: true });
    await waitForHistory(other.page, 2);
    assert.deepEqual(litPixels((await historyEntries(other.page))[0].bin), [[0, 1]]);

    // A tab whose renderer dies runs no pagehide: the picture is kept all the same, by the next
    // tab that starts.
    await pressKeys(other.page, ['ArrowRight', 'ArrowRight', 'ArrowRight', 'Space']);
    await crashTab(context, other.page);
    const next = await openTab(context);
    await waitForHistory(next.page, 3);
    assert.deepEqual(litPixels((await historyEntries(next.page))[0].bin), [[3, 0]]);
  });
});

test('a reload, a return and a crash put the unsaved canvas back, one change, unnamed', testLimit, async () => {
  // Ends with the cursor at home and the pen off, as a start has them.
  const drawing = [...Array(3).fill('ArrowRight'), 'Space', 'ArrowDown', 'ArrowDown', 'Enter',
    ...Array(4).fill('ArrowRight'), 'Enter', 'ArrowUp', 'ArrowUp', ...Array(7).fill('ArrowLeft')];
  const drawn = [[3, 0], [3, 2], [4, 2], [5, 2], [6, 2], [7, 2]];
  const ways = {
    reload: async (context, tab) => {
      await tab.page.reload();
      await waitUntilIdle(tab.page);
      return tab;
    },
    'close and come back': async (context, tab) => {
      await tab.page.close({ runBeforeUnload: true });
      return openTab(context);
    },
    crash: async (context, tab) => {
      await crashTab(context, tab.page);
      return openTab(context);
    },
  };
  for (const [way, leave] of Object.entries(ways)) {
    await withContext(async (context) => {
      const tab = await openTab(context);
      const blank = await canvasImage(tab.page);
      await pressKeys(tab.page, drawing);
      const before = await canvasImage(tab.page);
      const back = await leave(context, tab);
      await waitForHistory(back.page, 1);
      await waitUntilIdle(back.page);
      assert.deepEqual((await canvasImage(back.page)).rgb, before.rgb, way);
      assert.equal(await back.page.title(), 'NUBRIX', way);
      const [kept] = await historyEntries(back.page);
      assert.deepEqual(litPixels(kept.bin), drawn, way);
      // It is unsaved work again: the next reload keeps it once more.
      await back.page.reload();
      await waitUntilIdle(back.page);
      await waitForHistory(back.page, 2);
      assert.deepEqual((await canvasImage(back.page)).rgb, before.rgb, way);
      // Typed as one change, as --resume types one in the window: one Undo clears it.
      await pressKeys(back.page, ['Control+z']);
      await waitUntilIdle(back.page);
      assert.deepEqual((await canvasImage(back.page)).rgb, blank.rgb, way);
      assert.deepEqual(back.problems, [], way);
    });
  }
});

test('Delete and Rename act on the pair; a deleted pair is in the history; other tabs follow', testLimit, async () => {
  await withContext(async (context) => {
    const a = await openTab(context, ['HERO', 'toolongname']);
    const b = await openTab(context);
    await pressKeys(a.page, ['Space', ...save('FACE')]);
    await waitForFiles(b.page, ['FACE.BIN', 'FACE.INC']);
    await a.page.click('#files li button[aria-label="Rename FACE"]');
    await waitForFiles(b.page, ['HERO.BIN', 'HERO.INC']);
    assert.equal((await historyEntries(a.page)).length, 0);
    await a.page.click('#files li button[aria-label="Rename HERO"]');
    await a.page.waitForFunction(() => /at most 8 letters/.test(document.getElementById('message').textContent),
      null, bounded);
    await a.page.click('#files li button[aria-label="Delete HERO"]');
    await waitForFiles(b.page, []);
    await waitForHistory(b.page, 1);
    const [deleted] = await historyEntries(b.page);
    assert.equal(deleted.reason, 'deleted HERO');
    assert.deepEqual(litPixels(deleted.bin), [[0, 0]]);
    await b.page.reload();
    await waitUntilIdle(b.page);
    assert.deepEqual(await listedFiles(b.page), []);
  });
});

test('file controls are named for their file, thumbnails for their picture; the focus comes back', testLimit, async () => {
  const labels = (page, selector) => page.$$eval(selector, (items) => items.map((item) => item.getAttribute('aria-label')));
  const focused = (page) => page.evaluate(() => document.activeElement.id);
  await withContext(async (context) => {
    const tab = await openTab(context, ['HERO']);
    const { page } = tab;
    // FACE saved, replaced by a second save, then changed and left unsaved by Q.
    await pressKeys(page, ['Space', ...save('FACE'), 'ArrowRight', 'Space', ...save('FACE'), 'ArrowRight', 'Space',
      'Escape', 'q']);
    await waitUntilEnded(page);
    await waitForHistory(page, 2);
    assert.deepEqual(await labels(page, '#files button'), ['Export FACE', 'Rename FACE', 'Delete FACE']);
    const thumbnails = await labels(page, '#history canvas');
    assert.match(thumbnails[0], /^FACE \(quit, .+\)$/);
    assert.match(thumbnails[1], /^FACE \(replaced FACE, .+\)$/);
    assert.deepEqual(await labels(page, '#history button'), thumbnails.map((name) => `Restore ${name}`));
    assert.deepEqual(await page.$$eval('#history a', (links) => links.map((link) => link.download)),
      ['FACE.BIN', 'FACE.INC', 'FACE.BIN', 'FACE.INC']);
    assert.deepEqual(await labels(page, '#history a'),
      ['Download FACE.BIN', 'Download FACE.INC', 'Download FACE.BIN', 'Download FACE.INC']);

    // An unnamed picture's entry; each control gives the keys back to the canvas.
    await page.click('#restart');
    await waitUntilIdle(page);
    await pressKeys(page, ['Space', 'Escape', 'N']);
    await waitForHistory(page, 3);
    assert.match((await labels(page, '#history canvas'))[0], /^the unnamed picture \(new, .+\)$/);
    assert.match((await page.$$eval('#history a', (links) => links.map((link) => link.download)))[0], /^UNNAMED-\d+\.BIN$/);
    const controls = [
      ['#history li:nth-child(1) button', () => waitForFiles(page, ['FACE.BIN', 'FACE.INC', 'RESTORE1.BIN', 'RESTORE1.INC'])],
      ['#files button[aria-label="Rename FACE"]', () => waitForFiles(page, ['HERO.BIN', 'HERO.INC', 'RESTORE1.BIN', 'RESTORE1.INC'])],
      ['#files button[aria-label="Delete RESTORE1"]', () => waitForFiles(page, ['HERO.BIN', 'HERO.INC'])],
    ];
    for (const [selector, done] of controls) {
      await page.click(selector);
      await done();
      await page.waitForFunction(() => document.activeElement.id === 'screen', null, bounded);
      assert.equal(await focused(page), 'screen', selector);
    }
    assert.deepEqual(tab.problems, []);
  });
});

test('the files an earlier version of the page kept are on drive C:', testLimit, async () => {
  const old = bitmapOf([[3, 3]]);
  await withContext(async (context) => {
    const page = await context.newPage();
    await page.goto(`${server.url}page.css`);  // of the site, without the editor
    await page.evaluate((bytes) => new Promise((resolve, reject) => {
      const request = indexedDB.open('/C', 21);
      request.onupgradeneeded = () => request.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
      request.onerror = () => reject(request.error);
      request.onsuccess = () => {
        const transaction = request.result.transaction('FILE_DATA', 'readwrite');
        const records = transaction.objectStore('FILE_DATA');
        records.put({ timestamp: new Date(), mode: 0o40777 }, '/C');
        records.put({ timestamp: new Date(), mode: 0o100666, contents: new Uint8Array(bytes) }, '/C/OLD.BIN');
        transaction.oncomplete = () => {
          request.result.close();
          resolve();
        };
      };
    }), [...old]);
    await page.close();
    const tab = await openTab(context);
    assert.deepEqual(await listedFiles(tab.page), ['OLD.BIN']);
    await pressKeys(tab.page, [...load('OLD'), 'Escape', 'r']);
    assert.deepEqual(pixel(await canvasImage(tab.page), 115, 71), cyan);
  });
});

// A PNG whose header claims 30000 x 30000 pixels.
function vastPng() {
  const png = Buffer.from(encodePng(8, 8, () => [0, 0, 0]));
  png.writeUInt32BE(30000, 16);
  png.writeUInt32BE(30000, 20);
  png.writeUInt32BE(zlib.crc32(png.subarray(12, 29)), 29);
  return png;
}

test('an upload that the editor could not load is refused with a message and writes nothing', testLimit, async () => {
  const cases = [
    { name: 'notes.txt', bytes: Buffer.from('hi'), says: /takes \.BIN and \.INC files/ },
    { name: 'longfilename.bin', bytes: Buffer.alloc(768), says: /at most 8 letters/ },
    { name: 'my face.bin', bytes: Buffer.alloc(768), says: /letters, digits/ },
    { name: 'SHORT.BIN', bytes: Buffer.alloc(100), says: /exactly 768 bytes, this one 100/ },
    { name: 'EMPTY.BIN', bytes: Buffer.alloc(0), says: /empty/ },
    { name: 'HUGE.BIN', bytes: Buffer.alloc(1 << 20, 0xff), says: /exactly 768 bytes, this one 1048576/ },
    { name: 'bad.inc', bytes: Buffer.from('.DB $zz\r\n'), says: /line 1/ },
    { name: 'fake.png', bytes: Buffer.from('GIF89a'), says: /not a PNG file/ },
    { name: 'cut.png', bytes: encodePng(8, 8, () => [0, 0, 0]).subarray(0, 40), says: /damaged PNG/ },
    { name: 'vast.png', bytes: vastPng(), says: /the picture is 30000 x 30000 pixels, larger than the page can read/ },
    { name: 'bad.pbm', bytes: Buffer.from('P1\n96 64\n2 2 2'), says: /./ },
  ];
  await withContext(async (context) => {
    const tab = await openTab(context);
    for (const item of cases) {
      const message = await uploadFiles(tab.page, [item]);
      assert.match(message, new RegExp(`^${item.name.replace('.', '\\.')}: `), item.name);
      assert.match(message, item.says, item.name);
      assert.match(message, /nothing was put on drive C:/, item.name);
      assert.deepEqual(await listedFiles(tab.page), [], item.name);
    }
    assert.deepEqual(tab.problems, []);
  });
});

test('an upload becomes a loadable pair; over an existing name it asks, and keeps what it replaces', testLimit, async () => {
  const first = bitmapOf([[0, 0], [95, 63]]);
  const second = bitmapOf([[5, 5]]);
  await withContext(async (context) => {
    const tab = await openTab(context, [false, true]);
    assert.match(await uploadFiles(tab.page, [{ name: 'face.bin', bytes: first }]), /as FACE\.BIN and FACE\.INC/);
    assert.deepEqual(await listedFiles(tab.page), ['FACE.BIN', 'FACE.INC']);
    assert.deepEqual(await driveFile(tab.page, 'FACE.INC'), convert('F.BIN', first).inc);
    assert.match(await uploadFiles(tab.page, [{ name: 'Face.BIN', bytes: second }]), /stays as it was/);
    assert.deepEqual(await driveFile(tab.page, 'FACE.BIN'), first);
    assert.match(await uploadFiles(tab.page, [{ name: 'FACE.bin', bytes: second }]), /as FACE\.BIN/);
    assert.deepEqual(tab.dialogs, ['confirm', 'confirm']);
    assert.deepEqual(await driveFile(tab.page, 'FACE.BIN'), second);
    assert.deepEqual(await driveFile(tab.page, 'FACE.INC'), convert('F.BIN', second).inc);
    const [replaced] = await historyEntries(tab.page);
    assert.equal(replaced.reason, 'replaced FACE');
    assert.deepEqual(replaced.bin, first);
    await tab.page.focus('#screen');
    await pressKeys(tab.page, load('FACE'));
    assert.equal(await tab.page.evaluate(() => window.nubrix.running), true);
  });
});

test('PNG, PBM and XBM uploads are converted by the converter\'s own rules', testLimit, async () => {
  const grey = encodePng(96, 64, (x, y) => [(x * 8 + y) % 256, (x * 3 + y * 5) % 256, (y * 4) % 256]);
  const transparent = encodePng(40, 30, (x, y) => [255, 255, 255, (x + y) % 2 ? 255 : 100], true);
  const large = encodePng(200, 100, (x, y) => ((x - 100) ** 2 + (y - 50) ** 2 < 40 ** 2 ? [250, 250, 250] : [10, 10, 10]));
  const pbm = Buffer.from(`P1\n10 3\n${'1 0 1 1 0 0 1 0 1 1\n'.repeat(3)}`);
  const xbm = Buffer.from('#define x_width 9\n#define x_height 2\nstatic unsigned char x_bits[] = {\n' +
    '0x01, 0x01, 0xff, 0x00 };\n');
  const uploads = [
    { name: 'grey.png', bytes: grey },
    { name: 'glass.png', bytes: transparent },
    { name: 'large.png', bytes: large, args: ['--fit'] },
    { name: 'ink.pbm', bytes: pbm },
    { name: 'x.xbm', bytes: xbm },
  ];
  await withContext(async (context) => {
    const tab = await openTab(context);
    for (const item of uploads) {
      const base = item.name.replace(/\..*/, '').toUpperCase();
      assert.match(await uploadFiles(tab.page, [item]), new RegExp(`as ${base}\\.BIN`), item.name);
      const expected = convert(item.name, item.bytes, item.args);
      assert.ok(litPixels(expected.bin).length > 0, item.name);
      assert.deepEqual(await driveFile(tab.page, `${base}.BIN`), expected.bin, item.name);
      assert.deepEqual(await driveFile(tab.page, `${base}.INC`), expected.inc, item.name);
    }
  });
});

// What nubrix-convert writes beside NAME.BIN for the arguments: each file it made, by name.
function convertBeside(name, bin, args) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nubrix-export-test-'));
  try {
    fs.writeFileSync(path.join(folder, `${name}.BIN`), bin);
    execFileSync(converter, [`${name}.BIN`, ...args], { cwd: folder });
    const files = {};
    for (const file of fs.readdirSync(folder)) if (file !== `${name}.BIN`) files[file] = fs.readFileSync(path.join(folder, file));
    return files;
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The pixels of a PNG as Pillow reads them, each a grey level.
function pillowPixels(png) {
  assert.ok(pillowPython, 'no Python with Pillow (Debian: python3-pil)');
  const script = 'import sys, io\nfrom PIL import Image\nimage = Image.open(io.BytesIO(sys.stdin.buffer.read())).convert("L")\n' +
    'sys.stdout.write("%d %d " % image.size + image.tobytes().hex())';
  return execFileSync(pillowPython, ['-c', script], { input: png, encoding: 'utf8', timeout: bounded.timeout });
}

// The export dialog's files for a choice: { name: bytes }.
async function exported(page, as, { layout = null, scale = null } = {}) {
  await page.evaluate(([choice, layoutChoice, scaleChoice]) => {
    const select = (id, value) => {
      const item = document.getElementById(id);
      item.value = value;
      item.dispatchEvent(new Event('change'));
    };
    document.getElementById('export-message').textContent = '';
    select('export-as', choice);
    if (layoutChoice) select('export-layout', layoutChoice);
    if (scaleChoice) select('export-scale', scaleChoice);
  }, [as, layout, scale]);
  await page.click('#export-make');
  await page.waitForFunction(() => document.getElementById('export-message').textContent !== '', null, bounded);
  assert.match(await page.textContent('#export-message'), /^Made /);
  const files = await page.$$eval('#export-files a', (links) => Promise.all(links.map(async (link) =>
    [link.download, Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer()))])));
  return Object.fromEntries(files.map(([name, bytes]) => [name, Buffer.from(bytes)]));
}

test('export: each target and layout, and PNG at each scale, is nubrix-convert\'s own files; Copy gives the C array', testLimit, async () => {
  const clipboard = () => {
    navigator.clipboard.writeText = (text) => {
      window.copied = text;
      return Promise.resolve();
    };
  };
  await withContext(async (context) => {
    const tab = await openTab(context);
    const { page } = tab;
    await pressKeys(page, ['Space', 'ArrowRight', 'ArrowDown', 'Enter', 'ArrowRight', 'ArrowRight', 'Enter', ...save('FACE')]);
    const bin = await driveFile(page, 'FACE.BIN');
    // The converter's module is fetched for the export, not with the page.
    const converterFetched = () => page.evaluate(() => performance.getEntriesByType('resource')
      .map((entry) => entry.name.replace(/^.*\//, '')).filter((name) => name.startsWith('convert.')).sort());
    assert.deepEqual(await converterFetched(), []);
    await page.click('#files button[aria-label="Export FACE"]');
    await page.waitForFunction(() => document.getElementById('picture-export').open, null, bounded);
    assert.equal(await page.textContent('#export-title'), 'Export FACE');
    assert.deepEqual(await converterFetched(), ['convert.js', 'convert.wasm']);
    const choices = [
      { target: 'adafruit-gfx' },
      { target: 'micropython' },
      { target: 'micropython', layout: 'rows-lsb' },
      { target: 'ssd1306' },
      { target: 'u8g2' },
      { target: 'avra' },
      { target: 'rust', layout: 'pages' },
    ];
    for (const { target, layout } of choices) {
      const expected = convertBeside('FACE', bin, ['--target', target, ...(layout ? ['--layout', layout] : [])]);
      assert.ok(Object.keys(expected).length >= 1, target);
      assert.deepEqual(await exported(page, target, { layout }), expected, `${target} ${layout || ''}`);
    }
    for (const scale of ['1', '4', '8']) {
      const png = await exported(page, 'png', { scale });
      assert.deepEqual(png, convertBeside('FACE', bin, ['--to', 'png', '--scale', scale, '-o', 'FACE.png']), `PNG at ${scale}`);
      assert.ok(pillowPixels(png['FACE.png']).startsWith(`${96 * scale} ${64 * scale} `), `PNG at ${scale}`);
    }
    // The PNG read back by the converter is the picture.
    assert.deepEqual(convert('BACK.png', (await exported(page, 'png', { scale: '4' }))['FACE.png'], ['--fit']).bin, bin);

    await page.click('#export-copy');
    await page.waitForFunction(() => /clipboard/.test(document.getElementById('export-message').textContent), null, bounded);
    const header = convertBeside('FACE', bin, ['--target', 'c'])['FACE.h'].toString('latin1');
    assert.equal(await page.evaluate(() => window.copied), header);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.activeElement.id === 'screen', null, bounded);

    // A picture of noise, which deflate cannot make small: the same PNG still.
    let seed = 12345;
    const noise = Buffer.alloc(768, 0).map(() => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31;
      return seed >> 16;
    });
    assert.match(await uploadFiles(page, [{ name: 'NOISE.BIN', bytes: noise }]), /as NOISE\.BIN/);
    await page.click('#files button[aria-label="Export NOISE"]');
    await page.waitForFunction(() => document.getElementById('export-title').textContent === 'Export NOISE', null, bounded);
    for (const scale of ['1', '8']) {
      const png = await exported(page, 'png', { scale });
      assert.deepEqual(png, convertBeside('NOISE', noise, ['--to', 'png', '--scale', scale, '-o', 'NOISE.png']), `noise at ${scale}`);
      assert.ok(png['NOISE.png'].length > 768, `noise at ${scale}`);
    }
    assert.deepEqual(tab.problems, []);
  }, { initScript: clipboard });
});

test('a dropped PNG and a pasted one are uploads: the same pair as the file field gives', testLimit, async () => {
  const png = encodePng(96, 64, (x, y) => ((x - 48) ** 2 + (y - 32) ** 2 < 20 ** 2 ? [240, 240, 240] : [20, 20, 20]));
  const expected = convert('DISC.png', png);
  await withContext(async (context) => {
    const tab = await openTab(context);
    assert.match(await uploadFiles(tab.page, [{ name: 'disc.png', bytes: png }]), /as DISC\.BIN/);
    for (const [way, base] of Object.entries({ drop: 'DROP', paste: 'PASTE' })) {
      const before = await tab.page.evaluate(() => document.getElementById('message').textContent);
      await tab.page.evaluate(([bytes, kind, name]) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], `${name.toLowerCase()}.png`, { type: 'image/png' }));
        const event = kind === 'drop'
          ? new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true })
          : new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true });
        // Firefox gives a paste event it did not make an empty clipboard of its own: the files
        // are the event's all the same, as a real paste carries them.
        if (kind === 'paste') Object.defineProperty(event, 'clipboardData', { value: transfer });
        document.body.dispatchEvent(event);
      }, [[...png], way, base]);
      await tab.page.waitForFunction((old) => document.getElementById('message').textContent !== old, before, bounded);
      await tab.page.evaluate(() => window.nubrix.saved);
      assert.match(await tab.page.textContent('#message'), new RegExp(`as ${base}\\.BIN`), way);
      for (const extension of ['BIN', 'INC']) {
        assert.deepEqual(await driveFile(tab.page, `${base}.${extension}`), await driveFile(tab.page, `DISC.${extension}`), way);
      }
    }
    assert.deepEqual(await driveFile(tab.page, 'DISC.BIN'), expected.bin);
    assert.deepEqual(tab.problems, []);
  });
});

// What a tab whose browser keeps nothing for it still does: the line says so, and drive C: and the
// history work for the visit.
async function checkMemoryMode(tab, name) {
  assert.ok(await tab.page.isVisible('#storage'), name);
  assert.match(await tab.page.textContent('#storage'), /files are kept for this visit only/, name);
  await pressKeys(tab.page, ['Space', ...save('ONE'), 'ArrowRight', 'Space', ...save('ONE')]);
  assert.deepEqual(await listedFiles(tab.page), ['ONE.BIN', 'ONE.INC'], name);
  assert.equal((await historyEntries(tab.page))[0].reason, 'replaced ONE', name);
  assert.deepEqual(tab.problems, [], name);
}

test('refused storage: each part refused alone gives the line, and the editor works', testLimit, async () => {
  const refusals = {
    'IndexedDB': () => {
      indexedDB.open = () => { throw new DOMException('The user denied permission to access the database.', 'UnknownError'); };
    },
    'localStorage': () => {
      Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('Access is denied.', 'SecurityError'); } });
    },
    'BroadcastChannel': () => {
      window.BroadcastChannel = class { constructor() { throw new DOMException('The operation is insecure.', 'SecurityError'); } };
    },
    'Web Locks': () => {
      navigator.locks.request = () => Promise.reject(new DOMException('The request was denied.', 'SecurityError'));
    },
  };
  for (const [name, refuse] of Object.entries(refusals)) {
    await withContext(async (context) => checkMemoryMode(await openTab(context), name), { initScript: refuse });
  }
});

test('site data blocked in the browser\'s settings: the line, and the editor works', testLimit, async () => {
  const blocked = await launchSiteDataBlocked();
  try {
    blocked.context.setDefaultTimeout(bounded.timeout);
    await checkMemoryMode(await openTab(blocked.context), engine);
  } finally {
    await blocked.close();
  }
});

test('the page asks the browser to keep its storage, and starts without waiting for the answer', testLimit, async () => {
  // Firefox answers only once the visitor has, which may be never.
  const unanswered = () => {
    navigator.storage.persist = () => {
      window.persistAsked = (window.persistAsked || 0) + 1;
      return new Promise(() => {});
    };
  };
  await withContext(async (context) => {
    const tab = await openTab(context);
    assert.equal(await tab.page.evaluate(() => window.persistAsked), 1);
    assert.notEqual(await tab.page.evaluate(() => window.nubrix.firstFrame), null);
    assert.equal(await tab.page.evaluate(() => window.nubrix.persistent), null);
    assert.ok(await tab.page.isHidden('#storage'));
  }, { initScript: unanswered });
  if (engine !== 'chromium') return;
  await withContext(async (context) => {
    const tab = await openTab(context);
    await tab.page.waitForFunction(() => window.nubrix.persistent !== null, null, bounded);
  });
});

test('a drive that never opens: within a bound the tab goes on in memory, and says so', testLimit, async () => {
  const silent = () => {
    indexedDB.open = () => ({});  // a request that never answers
  };
  await withContext(async (context) => {
    const tab = await openTab(context);
    assert.ok(await tab.page.isVisible('#storage'));
    assert.match(await tab.page.textContent('#storage'), /did not answer within 5 seconds: files are kept for this visit only/);
    await pressKeys(tab.page, ['Space', ...save('ONE')]);
    assert.deepEqual(await listedFiles(tab.page), ['ONE.BIN', 'ONE.INC']);
    assert.deepEqual(tab.problems, []);
  }, { initScript: silent });
});

// The quota is set through the DevTools protocol, which only Chromium speaks.
test('a full storage: its own line, the files of the visit listed, and the drive still opens',
  { ...testLimit, skip: engine !== 'chromium' }, async () => {
  await withContext(async (context) => {
    // The browser holds an origin to the quota it had when its storage was first opened.
    const origin = new URL(server.url).origin;
    let session = null;
    const tab = await openTab(context, [], async (page) => {
      session = await context.newCDPSession(page);
      await session.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
    });
    assert.ok(await tab.page.isHidden('#storage'));
    await pressKeys(tab.page, ['ArrowRight', 'Space', ...save('TWO')]);
    await tab.page.evaluate(() => window.nubrix.saved);
    await tab.page.waitForFunction(() => !document.getElementById('storage').hidden, null, bounded);
    assert.match(await tab.page.textContent('#storage'), /storage for the page is full: what it holds stays there/);
    assert.deepEqual(await listedFiles(tab.page), ['TWO.BIN', 'TWO.INC']);
    const link = await tab.page.$eval('#files a', (a) => a.href);
    const downloaded = await tab.page.evaluate(async (href) => Array.from(new Uint8Array(await (await fetch(href)).arrayBuffer())), link);
    assert.deepEqual(litPixels(Buffer.from(downloaded)), [[1, 0]]);
    await session.send('Storage.overrideQuotaForOrigin', { origin });
    await tab.page.close();
    const again = await openTab(context);
    assert.ok(await again.page.isHidden('#storage'));
    await pressKeys(again.page, ['Space', ...save('ONE')]);
    await again.page.evaluate(() => window.nubrix.saved);
    assert.ok(await again.page.isHidden('#storage'));
  });
});

test('a full localStorage: the page says that the unsaved picture has no note', testLimit, async () => {
  const full = () => {
    Storage.prototype.setItem = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
  };
  await withContext(async (context) => {
    const tab = await openTab(context);
    assert.ok(await tab.page.isHidden('#note'));
    await pressKeys(tab.page, ['Space']);
    await tab.page.waitForFunction(() => !document.getElementById('note').hidden, null, bounded);
    assert.match(await tab.page.textContent('#note'), /takes no note of the unsaved picture/);
    await pressKeys(tab.page, save('ONE'));
    await tab.page.waitForFunction(() => document.getElementById('note').hidden, null, bounded);
  }, { initScript: full });
});

test('a save that waits for the drive: closing the tab asks first, and the picture is kept', testLimit, async () => {
  await withContext(async (context) => {
    const holder = await openTab(context);
    await holder.page.evaluate(() => new Promise((held) => {
      navigator.locks.request('nubrix-drive', () => {
        held();
        return new Promise(() => {});  // until this tab closes
      });
    }));
    const tab = await openTab(context);
    await pressKeys(tab.page, ['ArrowRight', 'Space', ...save('WAIT')]);
    const asked = tab.page.waitForEvent('dialog');
    const closed = tab.page.waitForEvent('close');
    await tab.page.close({ runBeforeUnload: true });
    assert.equal((await asked).type(), 'beforeunload');
    await closed;
    await holder.page.close();
    const next = await openTab(context);
    await waitForHistory(next.page, 1);
    const [kept] = await historyEntries(next.page);
    assert.equal(kept.reason, 'quit');
    assert.deepEqual(litPixels(kept.bin), [[1, 0]]);
  });
});

test('offline: a second visit with the server gone loads and saves; a new build replaces the cache', testLimit, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nubrix-offline-test-'));
  let site = null;
  try {
    fs.cpSync(siteDir, folder, { recursive: true });
    const worker = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8');
    const cacheName = worker.match(/'(nubrix-[0-9a-f]+)'/)[1];
    const [files, later] = [...worker.matchAll(/'([^']+)'\.split\(' '\)/g)].map((match) => match[1].split(' '));
    assert.deepEqual(later, ['convert.js', 'convert.wasm', 'icon.png']);
    assert.deepEqual(files.filter((file) => !fs.existsSync(path.join(folder, file))), [], 'every file kept is in the site');
    const cached = (page, wanted) => page.waitForFunction((names) => {
      caches.keys().then((keys) => { window.cacheNames = keys; });
      return navigator.serviceWorker.controller && window.cacheNames && window.cacheNames.join(' ') === names;
    }, wanted, bounded);
    site = await serve(folder);
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    context.setDefaultTimeout(bounded.timeout);
    try {
      const page = await context.newPage();
      const problems = [];
      page.on('pageerror', (error) => problems.push(error.message));
      await page.goto(site.url);
      await waitUntilIdle(page);
      await cached(page, cacheName);
      const keptFiles = () => page.evaluate((name) => caches.open(name).then((cache) => cache.keys())
        .then((keys) => keys.map((key) => key.url.replace(/^.*\//, '')).sort()), cacheName);
      assert.deepEqual(await keptFiles(), files.filter((file) => !later.includes(file)).sort());
      // The converter is kept once it is loaded.
      await pressKeys(page, ['Space', ...save('NEAR')]);
      await page.click('#files button[aria-label="Export NEAR"]');
      await page.waitForFunction(() => document.getElementById('export-as').options.length > 1, null, bounded);
      await page.keyboard.press('Escape');
      await page.waitForFunction((name) => {
        caches.open(name).then((cache) => cache.match('convert.wasm')).then((kept) => { window.converterKept = Boolean(kept); });
        return window.converterKept;
      }, cacheName, bounded);

      // The server gone: the page loads, saves, and its converter works.
      await site.stop();
      await page.reload();
      await waitUntilIdle(page);
      await pressKeys(page, ['Space', ...save('AWAY')]);
      await page.reload();
      await waitUntilIdle(page);
      assert.deepEqual(await listedFiles(page), ['AWAY.BIN', 'AWAY.INC', 'NEAR.BIN', 'NEAR.INC']);
      await page.click('#files button[aria-label="Export AWAY"]');
      await page.waitForFunction(() => document.getElementById('export-as').options.length > 1, null, bounded);
      await page.keyboard.press('Escape');

      // A new build: its worker takes its files in and the old cache goes.
      const newName = 'nubrix-0123456789abcdef';
      fs.writeFileSync(path.join(folder, 'sw.js'), worker.replace(cacheName, newName));
      fs.appendFileSync(path.join(folder, 'page.css'), '/* the new build */\n');
      site = await serve(folder, site.port);
      await page.reload();
      await waitUntilIdle(page);
      await cached(page, newName);
      await page.reload();
      await waitUntilIdle(page);
      assert.match(await page.evaluate(() => fetch('page.css').then((response) => response.text())), /the new build/);
      assert.deepEqual(problems, []);
    } finally {
      await context.close();
    }
  } finally {
    if (site) await site.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

test('a web page\'s manners: title, icon, description, focus, keys kept from the browser, full screen', testLimit, async () => {
  await withContext(async (context) => {
    const tab = await openTab(context);
    const { page } = tab;
    assert.equal(await page.title(), 'NUBRIX');
    const icon = await page.$eval('link[rel=icon]', (link) => fetch(link.href).then((r) => r.arrayBuffer())
      .then((b) => Array.from(new Uint8Array(b).slice(0, 8))));
    assert.deepEqual(icon, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.match(await page.$eval('meta[name=description]', (meta) => meta.content), /editor/);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');

    await page.evaluate(() => {
      window.seen = [];
      document.addEventListener('keydown', (event) => {
        if (!event.code.startsWith('Control')) window.seen.push([event.code, event.defaultPrevented]);
      });
    });
    // Ctrl+S opens the editor's save prompt: an empty name goes back to editing.
    await pressKeys(page, ['Control+o', 'Control+p', 'F5', 'Control+s', 'Enter']);
    assert.deepEqual(await page.evaluate(() => window.seen),
      [['KeyO', true], ['KeyP', true], ['F5', true], ['KeyS', true], ['Enter', true]]);
    const before = await canvasImage(page);

    // Tab leaves the canvas with a visible outline on what it reaches; keys then stay away from
    // the editor until a click on the canvas.
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'undo');
    assert.notEqual(await page.$eval('#undo', (item) => getComputedStyle(item).outlineStyle), 'none');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    assert.deepEqual((await canvasImage(page)).rgb, before.rgb);
    await page.click('#screen');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    assert.notEqual(await page.$eval('#screen', (item) => getComputedStyle(item).outlineStyle), 'none');
    await pressKeys(page, ['Space', ...save('FACE')]);
    assert.equal(await page.title(), 'FACE - NUBRIX');

    // Full screen: the largest whole factor, on black.
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => {
      const stage = document.getElementById('stage');
      const scale = Math.floor(Math.min(stage.clientWidth / 320, stage.clientHeight / 200));
      return document.fullscreenElement && document.getElementById('screen').style.width === `${320 * scale}px`;
    }, null, bounded);
    const shown = await page.evaluate(() => {
      const stage = document.getElementById('stage');
      const screen = document.getElementById('screen');
      return { width: stage.clientWidth, height: stage.clientHeight, style: [screen.style.width, screen.style.height],
        background: getComputedStyle(stage).backgroundColor, fullScreen: document.fullscreenElement.id };
    });
    const scale = Math.floor(Math.min(shown.width / 320, shown.height / 200));
    assert.equal(shown.fullScreen, 'stage');
    assert.deepEqual(shown.style, [`${320 * scale}px`, `${200 * scale}px`]);
    assert.equal(shown.background, 'rgb(0, 0, 0)');
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null, null, bounded);

    // The 80-column text screen with square pixels.
    await pressKeys(page, ['Escape', 'q']);
    await waitUntilEnded(page);
    assert.equal(screenText(await canvasImage(page))[0].trimEnd(), 'NUBRIX picture editor');
    const size = await page.$eval('#screen', (screen) => [screen.width, screen.height,
      parseFloat(screen.style.width), parseFloat(screen.style.height)]);
    assert.deepEqual(size.slice(0, 2), [640, 200]);
    assert.equal(size[2] / size[0], size[3] / size[1]);
    assert.ok(Number.isInteger(size[2] / size[0]));
    assert.deepEqual(tab.problems, []);
  });
});
