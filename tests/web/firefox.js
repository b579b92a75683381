'use strict';
// Debian's Firefox ESR through puppeteer-core over WebDriver BiDi, with the part of
// playwright-core's browser, context and page that the browser tests use, so that each test runs
// as it is in either engine. Only what differs is translated: the order of waitForFunction's
// arguments, keys with modifiers, files to upload, :text-is selectors, and the viewport, the init
// scripts and the default timeout, which Playwright sets for a whole context. Two things are its
// own: waitForEvent, and crash(), which stands for the DevTools protocol's Page.crash.
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

// A mouse, unless the context asks for a touch screen: Firefox reads the pointer the media
// queries report from its preferences, and a headless Firefox has none.
const finePointer = { 'ui.primaryPointerCapabilities': 6 };
const touchScreen = { 'ui.primaryPointerCapabilities': 1, 'dom.w3c_touch_events.enabled': 1 };

// The system clipboard: a headless Firefox's keeps text alone, so a context that may use it gets a
// Firefox with a window on an X server of its own (Xvfb), whose clipboard keeps a PNG, and reads
// the clipboard without the menu a real user is asked through.
const clipboardReader = { 'dom.events.testing.asyncClipboard': true };

// An Xvfb on a free display: { display, stop }.
function startXvfb(timeout) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      server.kill();
      reject(new Error(`Xvfb gave no display within ${timeout} ms`));
    }, timeout);
    let told = '';
    server.stdio[3].on('data', (bytes) => {
      told += bytes;
      if (!told.includes('\n')) return;
      clearTimeout(timer);
      resolve({ display: `:${told.trim()}`, stop: () => server.kill() });
    });
    server.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}

function launch(timeout, prefs = {}, display = null) {
  const executablePath = execFileSync('sh', ['-c', 'command -v firefox-esr'], { encoding: 'utf8', timeout }).trim();
  return puppeteer.launch({
    browser: 'firefox', executablePath, headless: !display, timeout,
    ...(display ? { env: { ...process.env, DISPLAY: display } } : {}),
    protocolTimeout: timeout, extraPrefsFirefox: { ...finePointer, ...prefs },
  });
}

class Keyboard {
  constructor(keyboard) {
    this.keyboard = keyboard;
  }

  // 'Control+Shift+Z' as Playwright reads it: the modifiers held around the last key.
  async press(combination) {
    const keys = combination.length > 1 ? combination.split('+') : [combination];
    const key = keys.pop();
    for (const modifier of keys) await this.keyboard.down(modifier);
    await this.keyboard.press(key);
    for (const modifier of keys.reverse()) await this.keyboard.up(modifier);
  }
}

class Mouse {
  constructor(mouse) {
    this.mouse = mouse;
  }

  move(x, y, options) { return this.mouse.move(x, y, options); }
  down(options) { return this.mouse.down(options); }
  up(options) { return this.mouse.up(options); }
  click(x, y, options) { return this.mouse.click(x, y, options); }
  wheel(deltaX, deltaY) { return this.mouse.wheel({ deltaX, deltaY }); }
}

// The content processes of a Firefox: every process under it (its fork server's children) that
// shows web pages, found by their parents in /proc.
function contentProcesses(browserPid) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), { parent: Number(fields[1]), name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) });
    } catch {
      // gone since the folder was read
    }
  }
  const isUnder = (pid) => {
    for (let at = parents.get(pid); at; at = parents.get(at.parent)) if (at.parent === browserPid) return true;
    return false;
  };
  return [...parents].filter(([pid, { name }]) => name === 'Web Content' && isUnder(pid)).map(([pid]) => pid);
}

class Page {
  constructor(page, timeout, folders, browserPid) {
    this.page = page;
    this.timeout = timeout;
    this.folders = folders;
    this.browserPid = browserPid;
    this.keyboard = new Keyboard(page.keyboard);
    this.mouse = new Mouse(page.mouse);
    this.touchscreen = page.touchscreen;
  }

  on(event, listener) { this.page.on(event, listener); }
  once(event, listener) { this.page.once(event, listener); }
  goto(url) { return this.page.goto(url); }
  reload() { return this.page.reload(); }
  close(options) { return this.page.close(options); }
  title() { return this.page.title(); }
  evaluate(body, argument) { return this.page.evaluate(body, argument); }
  $eval(selector, body, argument) { return this.page.$eval(selector, body, argument); }
  $$eval(selector, body, argument) { return this.page.$$eval(selector, body, argument); }
  screenshot(options) { return this.page.screenshot(options); }
  setViewportSize(size) { return this.page.setViewport(size); }

  // The tab's renderer gone, as in a crash. WebDriver BiDi has no command for it and refuses a
  // navigation to about:crashcontent, so the browser's content processes are killed (a test has
  // its one tab open when it crashes it); done once the page no longer runs a script, which the
  // crashed tab's page in the parent process refuses.
  async crash() {
    for (const pid of contentProcesses(this.browserPid)) process.kill(pid, 'SIGKILL');
    const deadline = Date.now() + this.timeout;
    for (;;) {
      try {
        await this.page.evaluate(() => true);
      } catch {
        return;
      }
      if (Date.now() > deadline) throw new Error(`the tab still ran after ${this.timeout} ms`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  // An event of the page ('dialog', 'close', ...) with what it carries, within the timeout.
  waitForEvent(event) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no ${event} event within ${this.timeout} ms`)), this.timeout);
      this.page.once(event, (value) => {
        clearTimeout(timer);
        resolve(value);
      });
    });
  }

  waitForFunction(body, argument, options = {}) {
    return this.page.waitForFunction(body, { timeout: this.timeout, ...options }, argument);
  }

  // Playwright's :text-is("X") (the element's whole text) is found here; other selectors are CSS.
  async element(selector) {
    const exact = /^(.*):text-is\("([^"]*)"\)$/.exec(selector);
    if (!exact) return this.page.waitForSelector(selector, { visible: true, timeout: this.timeout });
    const found = await this.page.waitForFunction((css, text) => [...document.querySelectorAll(css)]
      .find((element) => element.textContent.trim() === text), { timeout: this.timeout }, exact[1], exact[2]);
    return found.asElement();
  }

  async getAttribute(selector, name) {
    return (await this.element(selector)).evaluate((element, attribute) => element.getAttribute(attribute), name);
  }

  async waitForSelector(selector) { return this.element(selector); }
  async click(selector) { await (await this.element(selector)).click(); }
  async tap(selector) { await (await this.element(selector)).tap(); }
  async focus(selector) { await (await this.element(selector)).focus(); }

  async fill(selector, value) {
    await this.page.locator(selector).setTimeout(this.timeout).fill(value);
  }

  async selectOption(selector, value) {
    await this.element(selector);
    return this.page.select(selector, value);
  }

  textContent(selector) {
    return this.page.$eval(selector, (element) => element.textContent);
  }

  // As Playwright sees it: there, with a box, and not hidden by its style.
  isVisible(selector) {
    return this.page.evaluate((query) => {
      const element = document.querySelector(query);
      if (!element) return false;
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== 'hidden';
    }, selector);
  }

  async isHidden(selector) {
    return !(await this.isVisible(selector));
  }

  // files: { name, buffer } or a list of them, written to a folder of their own for the input,
  // which stays until the context closes: Firefox reads a chosen file only when the page does.
  async setInputFiles(selector, files) {
    if (!Array.isArray(files)) files = [files];
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'nubrix-upload-'));
    this.folders.push(folder);
    const paths = files.map(({ name, buffer }) => {
      const file = path.join(folder, name);
      fs.writeFileSync(file, buffer);
      return file;
    });
    const input = await this.page.waitForSelector(selector, { timeout: this.timeout });
    await input.uploadFile(...paths);
  }
}

class Context {
  constructor(context, options, ownBrowser, browserPid, ownDisplay = null) {
    this.context = context;
    this.options = options;
    this.ownBrowser = ownBrowser;
    this.browserPid = browserPid;
    this.ownDisplay = ownDisplay;
    this.timeout = 30_000;
    this.initScripts = [];
    this.folders = [];  // of the files its pages uploaded
  }

  setDefaultTimeout(timeout) { this.timeout = timeout; }
  addInitScript(script) { this.initScripts.push(script); }

  async newPage() {
    const page = await this.context.newPage();
    page.setDefaultTimeout(this.timeout);
    for (const script of this.initScripts) await page.evaluateOnNewDocument(script);
    const { viewport } = this.options;
    if (viewport) await page.setViewport(viewport);
    return new Page(page, this.timeout, this.folders, this.browserPid);
  }

  async close() {
    await this.context.close();
    if (this.ownBrowser) await this.ownBrowser.close();
    if (this.ownDisplay) this.ownDisplay.stop();
    for (const folder of this.folders.splice(0)) fs.rmSync(folder, { recursive: true, force: true });
  }
}

class Browser {
  constructor(browser, timeout) {
    this.browser = browser;
    this.timeout = timeout;
  }

  // A context with a touch screen is of a Firefox of its own, started with the preferences of one;
  // so is one that may use the system clipboard, with a window on a display of its own.
  async newContext(options = {}) {
    if ((options.permissions || []).some((permission) => permission.startsWith('clipboard'))) {
      const display = await startXvfb(this.timeout);
      try {
        const browser = await launch(this.timeout, clipboardReader, display.display);
        return new Context(await browser.createBrowserContext(), options, browser, browser.process().pid, display);
      } catch (error) {
        display.stop();
        throw error;
      }
    }
    if (options.hasTouch) {
      const browser = await launch(this.timeout, touchScreen);
      return new Context(await browser.createBrowserContext(), options, browser, browser.process().pid);
    }
    return new Context(await this.browser.createBrowserContext(), options, null, this.browser.process().pid);
  }

  close() { return this.browser.close(); }
}

async function launchFirefox(timeout, prefs) {
  return new Browser(await launch(timeout, prefs), timeout);
}

module.exports = { launchFirefox };
