// The page around the program: the canvas, the queue of key events, drive C: and the history in
// the browser's storage (shared with the page's other tabs), the file list with its downloads,
// uploads, renames and deletes, and the restart after the end. The program reaches it as
// Module.page (src/web/web_host.cpp, src/web/web_main.cpp); each concern is a module of its own.
import { Module, clearKeyEvents, keyEventArrived, nubrix, takeKeyEvent } from './program.js';
import { canvas, paint, paintZoomed, toggleFullScreen, viewHeight, viewWidth, zoomForTouch } from './view.js';
import { namePrompt, showPad, touchOnly } from './keys.js';
import './pointer.js';
import { drive } from './files.js';
import { beginStore, openStore, store } from './store.js';
import { listenToOtherTabs } from './tabs.js';
import { fileWritten, takeOtherTabsFiles, whenStored } from './drive.js';
import { listFiles, screenText } from './interface.js';
import { animationShown } from './uploads.js';
import { clipCopied } from './clipboard.js';
import { listCommands, showHelp } from './help.js';
import { defineTools, showTool } from './tools.js';
import { forgetUnsaved, keepPicture, pictureNamed, showHistory, startFilingNotes, unsavedNow } from './history.js';

// The program's module is fetched and compiled as it streams in, from the document's head on
// (index.html), beside these modules and the loader script (nubrix.js), which then only
// instantiates it (Module.instantiateWasm below). Drive C:'s storage opens beside them too.
const programModule = window.nubrixProgram ||
  WebAssembly.compileStreaming(fetch('nubrix.wasm', { credentials: 'same-origin' }));
beginStore();

const endLine = document.getElementById('end');

whenStored((outcome) => {
  listFiles();
  if (outcome && outcome.kept) showHistory();
});
listenToOtherTabs({
  files: (names) => takeOtherTabsFiles(names).then(listFiles),
  history: showHistory,
});

const page = {
  viewWidth,
  viewHeight,
  paint,
  paintZoomed,
  takeKeyEvent,
  keyEventArrived,
  animationShown,
  clipCopied,

  pause(milliseconds) {
    return new Promise((resolve) => setTimeout(resolve, milliseconds));
  },

  toggleFullScreen,

  consoleOutput(text) {
    console.log(text);
  },

  bell() {
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    const audio = new AudioContext();
    const tone = audio.createOscillator();
    tone.frequency.value = 800;
    tone.connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.15);
    tone.onended = () => audio.close();
  },

  fileWritten,
  keepPicture,
  unsavedNow,
  pictureNamed,
  namePrompt,
  screenText,
  defineTools,
  showTool,
  showHelp,
};

// comeBack: the bitmap of the last session that a reload, a crash or a close left unsaved, typed
// onto the canvas at the page's first start.
function start(comeBack = null) {
  endLine.hidden = true;
  nubrix.running = true;
  nubrix.exitCode = null;
  nubrix.runs += 1;
  clearKeyEvents();
  showPad();
  canvas.focus();
  if (touchOnly) zoomForTouch();
  // Beside the first start: the site's files kept for a visit without the server, where the
  // browser keeps anything for the page.
  if (nubrix.runs === 1 && store.database && 'serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
  // The program types the last session's picture itself, as --resume does in the window.
  const [types, values] = comeBack ? [['array'], [new Uint8Array(comeBack)]] : [['number'], [0]];
  Module.ccall('nubrix_run', 'number', types, values, { async: true }).then((code) => {
    nubrix.running = false;
    nubrix.exitCode = code;
    forgetUnsaved();
    document.getElementById('exit').textContent = `The editor ended (exit code ${code}).`;
    endLine.hidden = false;
  });
}
document.getElementById('restart').addEventListener('click', () => start());

// Drive C: is read in from the browser's storage before the program starts; gives the last
// session's bitmap, if one comes back.
async function openDrive() {
  Module.FS.mkdir(drive);
  await openStore();
  const comeBack = await startFilingNotes();
  await showHistory();
  listFiles();
  return comeBack;
}

Object.assign(Module, {
  page,
  instantiateWasm(imports, done) {
    programModule.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
      .catch((error) => console.error('the program did not load', error));
    return {};
  },
  onRuntimeInitialized() {
    listCommands(JSON.parse(Module.ccall('nubrix_host_commands', 'string', [], [])));
    openDrive().then(start);
  },
});

// The loader comes once Module is ready for it.
const loader = document.createElement('script');
loader.src = 'nubrix.js';
document.body.append(loader);
