// Keys for the program: the keyboard on the canvas, the Undo and Redo buttons, and, on a touch
// screen with no mouse, the key pad and the name field.
import { nubrix, pageEvent, queueKeyEvent } from './program.js';
import { canvas } from './view.js';
import { clipboardClip } from './clipboard.js';

const pad = document.getElementById('pad');
const nameForm = document.getElementById('name');
const nameText = document.getElementById('name-text');
// A touch screen and no mouse: the key pad, the name field, and the canvas up close.
export const touchOnly = !window.matchMedia('(pointer: fine)').matches;

const ownKeys = new Map();  // KeyboardEvent.code: what the key types without a modifier
if (navigator.keyboard && navigator.keyboard.getLayoutMap) {
  navigator.keyboard.getLayoutMap().then((layout) => {
    for (const [code, key] of layout) ownKeys.set(code, key);
  }, () => {});
}

// Keys the browser would otherwise use to scroll, go back, save, open, print, reload or undo, kept
// from it while the canvas has the focus. Tab is left to the browser: it moves the focus on.
const keptFromBrowser = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space',
  'Backspace', 'PageUp', 'PageDown', 'Home', 'End', 'Enter', 'NumpadEnter', 'Slash',
  'Quote', 'F1', 'F3', 'F5', 'F6', 'F7', 'F8', 'F10', 'Insert', 'Escape']);
// Ctrl+A, C, X and V are the tools' select all, copy, cut and paste on the canvas; Ctrl+plus,
// Ctrl+minus and Ctrl+0 its zoom steps, not the browser's zoom of the page.
const keptWithCtrl = new Set(['KeyS', 'KeyO', 'KeyP', 'KeyZ', 'KeyY', 'Insert', 'Delete', 'KeyA', 'KeyC', 'KeyX',
  'KeyV', 'Equal', 'Minus', 'Digit0', 'NumpadAdd', 'NumpadSubtract']);

// A Ctrl+V (or Ctrl+Shift+V) first reads the system clipboard, whose PNG becomes the clip it
// pastes; it and the key events after it wait for that, in their order.
let held = Promise.resolve();
function queueInOrder(text, before) {
  if (!before && nubrix.heldKeys === 0) {
    queueKeyEvent(text);
    return;
  }
  nubrix.heldKeys += 1;
  held = held.then(before || (() => null)).then((event) => {
    if (event) queueKeyEvent(event);
  }).finally(() => {
    nubrix.heldKeys -= 1;
    queueKeyEvent(text);
  });
}

canvas.addEventListener('keydown', (event) => {
  if (!nubrix.running || event.isComposing || event.code === 'Tab') return;
  const altGraph = event.getModifierState('AltGraph');
  const plain = !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey && !altGraph;
  if (plain && [...event.key].length === 1) ownKeys.set(event.code, event.key.toLowerCase());
  const flags = [event.shiftKey, event.ctrlKey, event.altKey, event.metaKey, altGraph,
    event.getModifierState('NumLock')].map((on) => (on ? '1' : '0')).join('');
  const paste = event.code === 'KeyV' && (event.ctrlKey || event.metaKey) && !event.altKey;
  queueInOrder([flags, event.code, event.key, ownKeys.get(event.code) || ''].join('\x1f'),
    paste ? clipboardClip : null);
  if (keptFromBrowser.has(event.code) || (event.altKey && !event.metaKey) ||
      ((event.ctrlKey || event.metaKey) && keptWithCtrl.has(event.code))) event.preventDefault();
});
canvas.addEventListener('mousedown', () => canvas.focus());

document.getElementById('undo').addEventListener('click', () => { pageEvent('host:undo'); canvas.focus(); });
document.getElementById('redo').addEventListener('click', () => { pageEvent('host:redo'); canvas.focus(); });
// The animation's buttons: each its host command's event.
document.getElementById('frames').addEventListener('click', (event) => {
  const button = event.target.closest('button[data-event]');
  if (!button) return;
  pageEvent(button.dataset.event);
  canvas.focus();
});
// The pad's keys are the keys themselves, as a keyboard gives them.
pad.addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (!button) return;
  pageEvent(['000000', button.dataset.code, button.dataset.key, ''].join('\x1f'));
});
nameForm.addEventListener('submit', (event) => {
  event.preventDefault();
  pageEvent(`name:${nameText.value}`);
});

export function showPad() {
  pad.hidden = !touchOnly;
}

// The name prompt is on the screen: without a keyboard, the name is typed into a text field.
export function namePrompt(shown) {
  nubrix.namePrompt = shown;
  if (!touchOnly) return;
  nameForm.hidden = !shown;
  if (shown) {
    nameText.value = '';
    nameText.focus();
  } else {
    canvas.focus();
  }
}
