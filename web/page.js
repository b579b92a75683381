// The page around the program: the canvas, the queue of key events, drive C: and the history in
// the browser's storage (shared with the page's other tabs), the file list with its downloads,
// uploads, renames and deletes, and the restart after the end. The program reaches it as
// Module.page (src/web/web_host.cpp, src/web/web_main.cpp); each concern is a module of its own.
import { Module, clearKeyEvents, keyEventArrived, nubrix, takeKeyEvent } from './program.js';
import { canvas, chooseZoom, paint, paintZoomed, toggleFullScreen, viewHeight, viewWidth } from './view.js';
import { namePrompt, showPad, touchOnly } from './keys.js';
import './pointer.js';
import { drive } from './files.js';
import { openStore } from './store.js';
import { listenToOtherTabs } from './tabs.js';
import { fileWritten, takeOtherTabsFiles, whenStored } from './drive.js';
import { listFiles } from './interface.js';
import { animationShown } from './uploads.js';
import { defineTools, showTool } from './tools.js';
import { forgetUnsaved, keepInHistory, showHistory, startFilingNotes, unsavedNow } from './history.js';

// The program's module is fetched and compiled as it streams in, beside the loader script
// (nubrix.js), which then only instantiates it (Module.instantiateWasm below).
const programModule = WebAssembly.compileStreaming(fetch('nubrix.wasm', { credentials: 'same-origin' }));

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

  // A picture that would be lost: at an ending ("quit", "error", "break") or at N ("new").
  keepPicture(why, bin, inc) {
    keepInHistory({ time: Date.now(), reason: why, bin, inc });
  },

  unsavedNow,
  namePrompt,
  defineTools,
  showTool,
};

function start() {
  endLine.hidden = true;
  nubrix.running = true;
  nubrix.exitCode = null;
  nubrix.runs += 1;
  clearKeyEvents();
  showPad();
  canvas.focus();
  if (touchOnly) chooseZoom(true);
  Module.ccall('nubrix_run', 'number', [], [], { async: true }).then((code) => {
    nubrix.running = false;
    nubrix.exitCode = code;
    forgetUnsaved();
    document.getElementById('exit').textContent = `The editor ended (exit code ${code}).`;
    endLine.hidden = false;
  });
}
document.getElementById('restart').addEventListener('click', start);

// Drive C: is read in from the browser's storage before the program starts.
async function openDrive() {
  Module.FS.mkdir(drive);
  await openStore();
  await startFilingNotes();
  await showHistory();
  listFiles();
}

Object.assign(Module, {
  page,
  instantiateWasm(imports, done) {
    programModule.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
      .catch((error) => console.error('the program did not load', error));
    return {};
  },
  onRuntimeInitialized() {
    openDrive().then(start);
  },
});
