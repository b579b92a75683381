'use strict';
// The web page's figures, in each engine: the first load's bytes (each file gzip -9), the first
// frame counted from the navigation, a key to its pixels on the canvas, a frame switch of an
// animation, and (Chromium only, through the DevTools protocol) the main thread's busy time while
// the editor waits for a key, beside the same page after the program's end and a blank page with
// a canvas. It builds the page (make web), brings in the browser tests' packages and drives
// Debian's chromium (playwright-core) and firefox-esr (puppeteer-core) on the loopback.
//
// usage: node bench/web_bench.js   ENGINES="chromium firefox" LOADS=15 KEYS=300 SWITCHES=44
//                                  IDLE_SECONDS=30 by default; NUBRIX_SITE: another built site;
//                                  AGAINST=SITE: that site's first frames too, loads taken in turns
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const sourceDir = path.resolve(__dirname, '..');

// Each engine in a process of its own: the browser tests' support reads its engine when loaded.
if (!process.env.NUBRIX_ENGINE) {
  if (!process.env.NUBRIX_SITE) execFileSync('make', ['-s', 'web'], { cwd: sourceDir, stdio: 'pipe' });
  if (!fs.existsSync(path.join(sourceDir, 'tests/web/node_modules/playwright-core'))) {
    execFileSync('npm', ['ci', '--no-audit', '--no-fund'], { cwd: path.join(sourceDir, 'tests/web'), stdio: 'inherit' });
  }
  for (const engine of (process.env.ENGINES || 'chromium firefox').split(' ')) {
    execFileSync(process.execPath, [__filename], { stdio: 'inherit', env: { ...process.env, NUBRIX_ENGINE: engine } });
  }
  process.exit(0);
}

const { engine, serve, launchBrowser, openEditor, pressKeys, waitUntilIdle, waitUntilEnded, siteDir } =
  require('../tests/web/support');

const loads = Number(process.env.LOADS || 15);
const keys = Number(process.env.KEYS || 300);
const switches = Number(process.env.SWITCHES || 44);
const idleSeconds = Number(process.env.IDLE_SECONDS || 30);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function gzipSize(file) {
  return zlib.gzipSync(fs.readFileSync(path.join(siteDir, file)), { level: 9 }).length;
}

// Milliseconds of main-thread tasks (Chrome's TaskDuration) over a span of wall-clock time.
async function busyMilliseconds(page, seconds) {
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const taskDuration = async () => (await session.send('Performance.getMetrics')).metrics
    .find((metric) => metric.name === 'TaskDuration').value;
  const before = await taskDuration();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  return (await taskDuration() - before) * 1000;
}

// The files of the site that the page asked for before its first frame, and those that came after
// it until the editor waited for a key (the page's own requests, from its resource timing).
function filesLoaded(page) {
  return page.evaluate(() => {
    const name = (entry) => new URL(entry.name).pathname.replace(/^\//, '') || 'index.html';
    const resources = performance.getEntriesByType('resource')
      .filter((entry) => new URL(entry.name).origin === location.origin);
    return {
      first: ['index.html', ...resources.filter((entry) => entry.startTime < window.nubrix.firstFrame).map(name)],
      after: resources.filter((entry) => entry.startTime >= window.nubrix.firstFrame).map(name),
    };
  });
}

// Marks, for each key, the last paint that followed it: a frame switch paints the page, the strip
// and the title more than once before the editor waits again.
function timePaints(page) {
  return page.evaluate(() => {
    window.keyTimes = [];
    let pressed = null;
    let painted = null;
    document.addEventListener('keydown', (event) => {
      if (pressed !== null && painted !== null) window.keyTimes.push(painted - pressed);
      pressed = event.timeStamp;
      painted = null;
    }, true);
    window.lastKeyTime = () => (pressed !== null && painted !== null ? painted - pressed : null);
    for (const name of ['paint', 'paintZoomed']) {
      const paint = window.Module.page[name];
      window.Module.page[name] = (...frame) => {
        paint(...frame);
        if (pressed !== null) painted = performance.now();
      };
    }
  });
}

async function keyTimesOf(page, script) {
  await timePaints(page);
  for (const key of script) {
    await page.keyboard.press(key);
    await waitUntilIdle(page);
  }
  return page.evaluate(() => [...window.keyTimes, window.lastKeyTime()].filter((time) => time !== null));
}

async function main() {
  const wasm = fs.readFileSync(path.join(siteDir, 'nubrix.wasm'));
  const server = await serve(siteDir);
  const against = process.env.AGAINST ? await serve(path.resolve(process.env.AGAINST)) : null;
  const browser = await launchBrowser();
  const rows = [];
  try {
    const firstFrames = [];
    const againstFrames = [];
    let loaded = null;
    for (let i = 0; i < loads; i += 1) {
      const { page, context } = await openEditor(browser, server.url);
      firstFrames.push(await page.evaluate(() => window.nubrix.firstFrame));
      if (!loaded) loaded = await filesLoaded(page);
      await context.close();
      if (against) {
        const other = await openEditor(browser, against.url);
        againstFrames.push(await other.page.evaluate(() => window.nubrix.firstFrame));
        await other.context.close();
      }
    }
    const firstBytes = loaded.first.map(gzipSize).reduce((sum, size) => sum + size, 0);
    const workerBytes = gzipSize('sw.js') + gzipSize('manifest.webmanifest');
    const afterBytes = loaded.after.map(gzipSize).reduce((sum, size) => sum + size, 0);
    rows.push(
      ['.wasm size', `${wasm.length} bytes`],
      ['.wasm size, gzip -9', `${gzipSize('nubrix.wasm')} bytes`],
      [`first load up to the first frame, gzip -9 (${loaded.first.length} files)`, `${firstBytes} bytes`],
      ['  its files', loaded.first.join(' ')],
      [`then until the editor waits (${loaded.after.length} files)`, `${afterBytes} bytes`],
      ['the service worker and the manifest, gzip -9', `${workerBytes} bytes`],
      ['the first load\'s budget: 90,218 bytes and those two', `${90218 + workerBytes} bytes`],
      [`first frame from navigation, median of ${loads}`, `${median(firstFrames).toFixed(1)} ms`],
      [`first frame, fastest and slowest of ${loads}`,
        `${Math.min(...firstFrames).toFixed(1)} ms, ${Math.max(...firstFrames).toFixed(1)} ms`],
    );
    if (against) {
      rows.push([`first frame of ${process.env.AGAINST}, loads in turns, median`,
        `${median(againstFrames).toFixed(1)} ms (${Math.min(...againstFrames).toFixed(1)} to ${Math.max(...againstFrames).toFixed(1)})`]);
    }

    const { page, context } = await openEditor(browser, server.url);
    const moves = [];
    for (let i = 0; i < keys; i += 1) moves.push(i % 40 < 20 ? 'ArrowRight' : 'ArrowLeft');
    const keyTimes = await keyTimesOf(page, moves);
    rows.push(
      [`key to pixels, median of ${keyTimes.length}`, `${median(keyTimes).toFixed(2)} ms`],
      ['key to pixels, slowest', `${Math.max(...keyTimes).toFixed(2)} ms`],
    );
    await context.close();

    // Twelve frames, WALK01 to WALK12, each with pixels of its own; then Page Down and Page Up
    // through them, each to the last paint before the editor waits again.
    const animation = await openEditor(browser, server.url);
    await pressKeys(animation.page, ['Space', 'Escape', 's', 'w', 'a', 'l', 'k', '0', '1', 'Enter']);
    for (let frame = 2; frame <= 12; frame += 1) await pressKeys(animation.page, ['Insert', 'ArrowRight', 'Space']);
    await animation.page.evaluate(() => window.nubrix.saved);
    const walk = [];
    for (let i = 0; i < switches; i += 1) walk.push(Math.floor(i / 11) % 2 === 0 ? 'PageUp' : 'PageDown');
    const switchTimes = await keyTimesOf(animation.page, walk);
    const title = await animation.page.title();
    if (switches % 22 === 0 && title !== 'walk12 - NUBRIX') throw new Error(`the switches ended on "${title}"`);
    rows.push(
      [`frame switch (Page Up/Down, 12 frames) to its last paint, median of ${switchTimes.length}`,
        `${median(switchTimes).toFixed(2)} ms`],
      ['frame switch, slowest', `${Math.max(...switchTimes).toFixed(2)} ms`],
    );
    await animation.context.close();

    if (engine === 'chromium') {
      const waiting = await openEditor(browser, server.url);
      const editorBusy = await busyMilliseconds(waiting.page, idleSeconds);
      await waiting.context.close();

      // What the browser itself spends on a page that holds the loaded program: the editor's
      // page once the program has ended (Q), when nothing of it runs any more.
      const ended = await openEditor(browser, server.url);
      await ended.page.keyboard.press('Escape');
      await waitUntilIdle(ended.page);
      await ended.page.keyboard.press('q');
      await waitUntilEnded(ended.page);
      const endedBusy = await busyMilliseconds(ended.page, idleSeconds);
      await ended.context.close();

      const blankContext = await browser.newContext();
      const blankPage = await blankContext.newPage();
      await blankPage.setContent('<!doctype html><canvas width="320" height="200"></canvas>');
      const blankBusy = await busyMilliseconds(blankPage, idleSeconds);
      await blankContext.close();
      rows.push(
        [`main thread busy, editor waiting ${idleSeconds} s`, `${editorBusy.toFixed(1)} ms`],
        [`main thread busy, the page after the end ${idleSeconds} s`, `${endedBusy.toFixed(1)} ms`],
        [`main thread busy, blank page with a canvas ${idleSeconds} s`, `${blankBusy.toFixed(1)} ms`],
      );
    }
  } finally {
    await browser.close();
    await server.close();
    if (against) await against.close();
  }
  console.log(`${engine}, ${siteDir}, load average ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
  for (const [name, value] of rows) console.log(`  ${name.padEnd(72)} ${value}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
