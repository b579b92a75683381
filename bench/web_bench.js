'use strict';
// The web page's figures: the .wasm's size (raw and gzip), the first frame counted from the
// navigation, a key to its pixels on the canvas, and the main thread's busy time while the editor
// waits for a key, beside the same page after the program's end and a blank page with a canvas.
// It builds the page (make web), brings in the browser tests' playwright-core and drives Debian's
// chromium on the loopback.
//
// usage: node bench/web_bench.js        LOADS=15 KEYS=300 IDLE_SECONDS=30 by default
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const sourceDir = path.resolve(__dirname, '..');
execFileSync('make', ['-s', 'web'], { cwd: sourceDir, stdio: 'pipe' });
if (!fs.existsSync(path.join(sourceDir, 'tests/web/node_modules/playwright-core'))) {
  execFileSync('npm', ['ci', '--no-audit', '--no-fund'], { cwd: path.join(sourceDir, 'tests/web'), stdio: 'inherit' });
}
const { serve, launchBrowser, openEditor, waitUntilIdle, waitUntilEnded, siteDir } =
  require('../tests/web/support');

const loads = Number(process.env.LOADS || 15);
const keys = Number(process.env.KEYS || 300);
const idleSeconds = Number(process.env.IDLE_SECONDS || 30);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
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

async function main() {
  const wasm = fs.readFileSync(path.join(siteDir, 'nubrix.wasm'));
  const server = await serve(siteDir);
  const browser = await launchBrowser();
  try {
    const firstFrames = [];
    for (let i = 0; i < loads; i += 1) {
      const { page, context } = await openEditor(browser, server.url);
      firstFrames.push(await page.evaluate(() => window.nubrix.firstFrame));
      await context.close();
    }

    const { page, context } = await openEditor(browser, server.url);
    await page.evaluate(() => {
      window.keyTimes = [];
      let pressed = null;
      document.addEventListener('keydown', (event) => { pressed = event.timeStamp; }, true);
      const paint = window.Module.page.paint;
      window.Module.page.paint = (...frame) => {
        paint(...frame);
        if (pressed !== null) window.keyTimes.push(performance.now() - pressed);
        pressed = null;
      };
    });
    for (let i = 0; i < keys; i += 1) {
      await page.keyboard.press(i % 40 < 20 ? 'ArrowRight' : 'ArrowLeft');
      await waitUntilIdle(page);
    }
    const keyTimes = await page.evaluate(() => window.keyTimes);
    const editorBusy = await busyMilliseconds(page, idleSeconds);
    await context.close();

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

    const rows = [
      ['.wasm size', `${wasm.length} bytes`],
      ['.wasm size, gzip (zlib level 9)', `${zlib.gzipSync(wasm, { level: 9 }).length} bytes`],
      [`first frame from navigation, median of ${loads}`, `${median(firstFrames).toFixed(1)} ms`],
      [`key to pixels, median of ${keyTimes.length}`, `${median(keyTimes).toFixed(2)} ms`],
      ['key to pixels, slowest', `${Math.max(...keyTimes).toFixed(2)} ms`],
      [`main thread busy, editor waiting ${idleSeconds} s`, `${editorBusy.toFixed(1)} ms`],
      [`main thread busy, the page after the end ${idleSeconds} s`, `${endedBusy.toFixed(1)} ms`],
      [`main thread busy, blank page with a canvas ${idleSeconds} s`, `${blankBusy.toFixed(1)} ms`],
    ];
    for (const [name, value] of rows) console.log(`${name.padEnd(52)} ${value}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
