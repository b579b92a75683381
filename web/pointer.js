// The pointer on the canvas, in the canvas's own pixels; the program finds the page pixel.
import { pageEvent } from './program.js';
import { canvas } from './view.js';

const eraseSwitch = document.getElementById('erase');
let pointerDown = null;  // the pointerId of the press that is under way

function pointerEvent(action, event, extra = '') {
  const box = canvas.getBoundingClientRect();
  const x = Math.floor((event.clientX - box.left) * canvas.width / box.width);
  const y = Math.floor((event.clientY - box.top) * canvas.height / box.height);
  pageEvent(`pointer:${action}:${x}:${y}${extra}`);
}

// Shift makes the rectangle a square and the ellipse a circle.
const square = (event) => (event.shiftKey ? ':square' : '');

canvas.addEventListener('pointerdown', (event) => {
  if (pointerDown !== null || (event.button !== 0 && event.button !== 2)) return;
  event.preventDefault();
  canvas.focus();
  pointerDown = event.pointerId;
  canvas.setPointerCapture(event.pointerId);
  pointerEvent('down', event, (event.button === 2 || eraseSwitch.checked ? ':erase' : '') + square(event));
});
canvas.addEventListener('pointermove', (event) => {
  // With no button down: a paste waiting for its click follows the pointer.
  if (pointerDown === null && event.pointerType === 'mouse') {
    pointerEvent('hover', event);
    return;
  }
  if (event.pointerId !== pointerDown) return;
  const moves = event.getCoalescedEvents ? event.getCoalescedEvents() : [event];
  for (const move of (moves.length ? moves : [event])) pointerEvent('move', move, square(move));
});
for (const type of ['pointerup', 'pointercancel']) {
  canvas.addEventListener(type, (event) => {
    if (event.pointerId !== pointerDown) return;
    pointerDown = null;
    pointerEvent('up', event);
  });
}
canvas.addEventListener('contextmenu', (event) => event.preventDefault());
