'use strict';
// What the browser tests share: the built page served on the loopback, Debian's chromium driven
// by playwright-core or Debian's firefox-esr by puppeteer-core, the Linux build run on the same
// keys, PNG decoding and a reader of the characters on a screen.
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');
const { launchFirefox } = require('./firefox');

const sourceDir = path.resolve(__dirname, '../..');
const siteDir = process.env.NUBRIX_SITE || path.join(sourceDir, 'build-web/site');
const linuxBinary = process.env.NUBRIX_BINARY || path.join(sourceDir, 'build/nubrix');

// A wait that has not ended within a minute is a hang: it fails its test instead of holding up
// make test-web. A test as a whole has a few of them.
const hangLimit = 60_000;
const testLimit = { timeout: 3 * hangLimit };

const contentTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// Serves the folder on 127.0.0.1 at a free port, or at the port given. close() waits for the
// browser's connections to end; stop() ends them, as a server that goes away does.
function serve(folder, port = 0) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : name);
    if (!file.startsWith(folder)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const type = contentTypes[path.extname(file)] || 'application/octet-stream';
      response.writeHead(200, { 'content-type': type, 'cache-control': 'no-store' }).end(bytes);
    });
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}/`,
      port: server.address().port,
      close: () => new Promise((done) => server.close(done)),
      stop: () => new Promise((done) => {
        server.close(done);
        server.closeAllConnections();
      }),
    }));
  });
}

function chromiumPath() {
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8', timeout: hangLimit }).trim();
}

// The engine the tests run in: NUBRIX_ENGINE=chromium (Debian's chromium through playwright-core,
// the default) or firefox (Debian's firefox-esr through puppeteer-core, ./firefox.js).
const engine = process.env.NUBRIX_ENGINE || 'chromium';
if (!['chromium', 'firefox'].includes(engine)) throw new Error(`NUBRIX_ENGINE=${engine}: chromium or firefox`);

function launchBrowser() {
  if (engine === 'firefox') return launchFirefox(hangLimit);
  return chromium.launch({ executablePath: chromiumPath(), timeout: hangLimit });
}

// A browser context in which the site may keep no data at all, as a visitor who blocks it has it:
// Chromium's content setting for cookies and site data, Firefox's cookie behaviour 2. Gives the
// context and a close that ends its browser.
async function launchSiteDataBlocked() {
  if (engine === 'firefox') {
    const browser = await launchFirefox(hangLimit, { 'network.cookie.cookieBehavior': 2 });
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    return { context, close: () => browser.close() };
  }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nubrix-web-profile-'));
  fs.mkdirSync(path.join(profile, 'Default'));
  fs.writeFileSync(path.join(profile, 'Default', 'Preferences'),
    JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), timeout: hangLimit, viewport: { width: 1280, height: 900 },
  });
  return {
    context,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A new page of the editor, its program started and waiting for keys. Every page gets its own
// browser context, so its drive C: (IndexedDB) starts empty.
async function openEditor(browser, url, options = { viewport: { width: 1280, height: 900 } }) {
  const context = await browser.newContext(options);
  context.setDefaultTimeout(hangLimit);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(url);
  await waitUntilIdle(page);
  return { context, page, problems };
}

// A wait that fails says where the page stood.
async function failedWait(page, error) {
  const state = await page.evaluate(() => JSON.stringify({
    nubrix: window.nubrix || null, ready: document.readyState, calledRun: window.Module && window.Module.calledRun,
    loaded: performance.getEntriesByType('resource').map((entry) => entry.name.replace(/^.*\//, '')),
  })).catch((why) => `(${why.message})`);
  error.message += ` (the page: ${state})`;
  return error;
}

function waitUntilIdle(page) {
  return page.waitForFunction(() => window.nubrix && (window.nubrix.idle() ||
    (window.nubrix.runs > 0 && !window.nubrix.running)), null, { timeout: hangLimit })
    .catch(async (error) => { throw await failedWait(page, error); });
}

function waitUntilEnded(page) {
  return page.waitForFunction(() => window.nubrix && window.nubrix.runs > 0 &&
    !window.nubrix.running, null, { timeout: hangLimit });
}

// Key scripts: a character types itself; a name is a key. The Linux build reads them as bytes on
// standard input, where the arrows are their letters (the editor takes Up as H, and so on).
const keyBytes = {
  Enter: '\r', Escape: '\x1b', Space: ' ', Backspace: '\b',
  ArrowUp: 'H', ArrowDown: 'P', ArrowLeft: 'K', ArrowRight: 'M',
};

async function pressKeys(page, script) {
  for (const key of script) {
    await page.keyboard.press(key);
    await waitUntilIdle(page);
  }
}

function scriptBytes(script) {
  return Buffer.from(script.map((key) => (key.length === 1 ? key : keyBytes[key])).join(''),
    'latin1');
}

// The canvas as RGB bytes, three a pixel.
async function canvasImage(page) {
  const { width, height, rgba } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return { width: canvas.width, height: canvas.height, rgba: Array.from(data) };
  });
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; i += 1) {
    rgb[i * 3] = rgba[i * 4];
    rgb[i * 3 + 1] = rgba[i * 4 + 1];
    rgb[i * 3 + 2] = rgba[i * 4 + 2];
  }
  return { width, height, rgb };
}

// An 8-bit RGB PNG, as the snapshot writes it.
function decodePng(bytes) {
  let offset = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error('not 8-bit RGB');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x += 1) {
      const left = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const up = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const upLeft = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += Math.floor((left + up) / 2);
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : (pb <= pc ? up : upLeft);
      }
      rgb[y * stride + x] = value & 0xff;
    }
  }
  return { width, height, rgb };
}

// The Linux build on the same keys, in a folder of its own with the given files: the keys as
// bytes on standard input, standard output on a pseudo-terminal (util-linux's script) so that
// printing draws on the screen. Gives its exit code, its snapshot and the files it left.
function runLinux(script, files = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nubrix-web-test-'));
  const work = path.join(folder, 'C');
  try {
    fs.mkdirSync(work);
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(work, name), bytes);
    const keys = path.join(folder, 'keys');
    const snapshot = path.join(folder, 'snapshot.png');
    fs.writeFileSync(keys, scriptBytes(script));
    const result = spawnSync('script', ['-qec', 'exec "$NUBRIX_BINARY" < "$NUBRIX_KEYS"', '/dev/null'], {
      cwd: work,
      stdio: ['ignore', 'pipe', 'pipe'],
      timeout: hangLimit,
      env: {
        ...process.env, SDL_VIDEODRIVER: 'dummy', NUBRIX_SNAPSHOT: snapshot,
        NUBRIX_BINARY: linuxBinary, NUBRIX_KEYS: keys,
      },
    });
    if (result.error) throw result.error;
    const image = decodePng(fs.readFileSync(snapshot));
    const left = {};
    for (const name of fs.readdirSync(work)) left[name] = fs.readFileSync(path.join(work, name));
    return { status: result.status, image, files: left };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The glyphs of code page 437, from the font table the program is built with.
const glyphs = fs.readFileSync(path.join(sourceDir, 'src/pc/font_table.inc'), 'utf8')
  .split('\n').filter((line) => line.startsWith('{{'))
  .map((line) => line.match(/0x[0-9A-F]{2}/g).map((hex) => parseInt(hex, 16)));

// The characters of a screen (8 x 8 cells; any colour but black is ink), row by row; a cell
// that shows no glyph reads as '?'.
function screenText(image) {
  const rows = [];
  for (let row = 0; row < image.height / 8; row += 1) {
    let text = '';
    for (let column = 0; column < image.width / 8; column += 1) {
      const cell = [];
      for (let y = 0; y < 8; y += 1) {
        let bits = 0;
        for (let x = 0; x < 8; x += 1) {
          const at = ((row * 8 + y) * image.width + column * 8 + x) * 3;
          if (image.rgb[at] || image.rgb[at + 1] || image.rgb[at + 2]) bits |= 0x80 >> x;
        }
        cell.push(bits);
      }
      const code = glyphs.findIndex((glyph) => glyph.every((bits, y) => bits === cell[y]));
      text += code === 0 ? ' ' : (code < 0 ? '?' : String.fromCharCode(code));
    }
    rows.push(text);
  }
  return rows;
}

function pixel(image, x, y) {
  const at = (y * image.width + x) * 3;
  return [image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]];
}

// A Python that has Pillow: the one on the PATH, else Debian's own (python3-pil); null for none.
const pillowPython = ['python3', '/usr/bin/python3'].find((python) =>
  spawnSync(python, ['-c', 'import PIL'], { timeout: hangLimit }).status === 0) || null;

module.exports = {
  engine, serve, launchBrowser, launchSiteDataBlocked, openEditor, waitUntilIdle, waitUntilEnded, pressKeys, canvasImage,
  decodePng, runLinux, screenText, pixel, siteDir, sourceDir, linuxBinary, hangLimit, testLimit, pillowPython,
};
