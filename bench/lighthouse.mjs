// Lighthouse's desktop run (its desktop preset, simulated throttling) of the built page in
// Debian's chromium, headless, on the loopback: the layout shift (CLS) and the performance
// figures, the median of RUNS runs by the score. The page is served by the browser tests' server;
// nothing is fetched from the network.
//
// usage: node bench/lighthouse.mjs   RUNS=5 by default; NUBRIX_SITE: another built site;
//                                   SHIFTS=1 prints each layout shift of the trace, with its rects
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const benchDir = path.dirname(fileURLToPath(import.meta.url));
const sourceDir = path.resolve(benchDir, '..');
if (!process.env.NUBRIX_SITE) execFileSync('make', ['-s', 'web'], { cwd: sourceDir, stdio: 'pipe' });
if (!fs.existsSync(path.join(benchDir, 'node_modules/lighthouse'))) {
  execFileSync('npm', ['ci', '--no-audit', '--no-fund'], { cwd: benchDir, stdio: 'inherit' });
}
const { default: lighthouse } = await import('lighthouse');
const { default: desktopConfig } = await import('lighthouse/core/config/desktop-config.js');
const chromeLauncher = await import('chrome-launcher');
const { serve, siteDir } = createRequire(import.meta.url)('../tests/web/support.js');

const runs = Number(process.env.RUNS || 5);
// A desktop has a mouse; a headless Chromium alone reports no pointer, which the page takes for a
// touch screen (the key pad, the zoomed view). POINTER=none leaves it so.
const pointer = process.env.POINTER === 'none' ? []
  : ['--blink-settings=primaryPointerType=4,availablePointerTypes=4,primaryHoverType=2,availableHoverTypes=2'];
const chromePath = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();

const figures = [
  ['cumulative-layout-shift', 'CLS', (value) => value.toFixed(3)],
  ['first-contentful-paint', 'first contentful paint', (value) => `${value.toFixed(0)} ms`],
  ['largest-contentful-paint', 'largest contentful paint', (value) => `${value.toFixed(0)} ms`],
  ['speed-index', 'speed index', (value) => `${value.toFixed(0)} ms`],
  ['total-blocking-time', 'total blocking time', (value) => `${value.toFixed(0)} ms`],
  ['interactive', 'time to interactive', (value) => `${value.toFixed(0)} ms`],
];

const server = await serve(siteDir);
const reports = [];
try {
  for (let i = 0; i < runs; i += 1) {
    // A profile of its own each run: the page's storage and service worker start empty.
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'nubrix-lighthouse-'));
    const chrome = await chromeLauncher.launch({
      chromePath, userDataDir: profile, chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu', ...pointer],
    });
    try {
      const result = await lighthouse(server.url, { port: chrome.port, output: 'json', logLevel: 'error' }, desktopConfig);
      if (result.lhr.runtimeError) throw new Error(`Lighthouse: ${result.lhr.runtimeError.message}`);
      reports.push(result.lhr);
      if (process.env.SHIFTS) {
        for (const event of result.artifacts.Trace.traceEvents.filter((e) => e.name === 'LayoutShift')) {
          const { data } = event.args;
          console.log(JSON.stringify({ ts: event.ts, score: data.score, weighted: data.weighted_score_delta, recent: data.had_recent_input,
            nodes: (data.impacted_nodes || []).map((n) => [n.node_id, n.old_rect, n.new_rect]) }));
        }
      }
    } finally {
      await chrome.kill();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  }
} finally {
  await server.close();
}

reports.sort((a, b) => a.categories.performance.score - b.categories.performance.score);
const middle = reports[Math.floor(reports.length / 2)];
const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
console.log(`Lighthouse ${middle.lighthouseVersion}, ${middle.environment.hostUserAgent.match(/Chrome\/[\d.]+/)[0]}, ` +
  `${middle.configSettings.formFactor}, ${pointer.length ? 'a mouse' : 'no pointer'}, ${siteDir}, load average ${load}`);
console.log(`  ${'performance score, median of'.padEnd(36)} ${runs}: ${Math.round(middle.categories.performance.score * 100)}` +
  ` (${reports.map((report) => Math.round(report.categories.performance.score * 100)).join(' ')})`);
for (const [id, name, format] of figures) {
  const values = reports.map((report) => report.audits[id].numericValue);
  console.log(`  ${name.padEnd(36)} ${format(middle.audits[id].numericValue)} (all: ${values.map(format).join(', ')})`);
}
