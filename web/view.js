// The canvas: the frames the program paints, whole multiples of the frame, the same factor both
// ways, crisp; in full screen on a black border. A zoom step comes at its own size, already
// scaled by the program, one canvas pixel a CSS pixel.
import { nubrix, pageEvent } from './program.js';

const stage = document.getElementById('stage');
const main = document.querySelector('main');
export const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');

let frameWidth = 0;
let frameHeight = 0;
let zoomed = false;     // the frame shown is a zoom step
let image = null;

// The width the page gives the canvas: the window's but for a scroll bar and main's padding
// (narrower on a phone, page.css), and at least the page's.
export function viewWidth() {
  if (document.fullscreenElement) return stage.clientWidth;
  const style = getComputedStyle(main);
  const padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
  return Math.max(320, Math.floor(document.documentElement.clientWidth - padding));
}

export function viewHeight() {
  return document.fullscreenElement ? stage.clientHeight : Math.max(200, window.innerHeight - 180);
}

function fitCanvas() {
  if (zoomed) {
    canvas.style.width = `${canvas.width}px`;
    canvas.style.height = `${canvas.height}px`;
    return;
  }
  const scale = Math.max(1, Math.floor(Math.min(viewWidth() / frameWidth, viewHeight() / frameHeight)));
  canvas.style.width = `${frameWidth * scale}px`;
  canvas.style.height = `${frameHeight * scale}px`;
}

// A touch screen starts at the first zoom step that gives a finger room (src/web/web_host.cpp).
export function zoomForTouch() {
  pageEvent('zoom:touch');
}

function viewResized() {
  if (zoomed) pageEvent('view:resize');
  if (frameWidth) fitCanvas();
}
window.addEventListener('resize', viewResized);
document.addEventListener('fullscreenchange', viewResized);
// A notch of the wheel is a step, as Ctrl+plus and Ctrl+minus are; the program takes it in turn.
// A touch pad or a smooth wheel sends a notch in many small events (100 pixels or 3 lines a
// notch), and a pinch on a touch pad comes as such events with Ctrl: each whole notch is a step.
let notches = 0;
canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  const perNotch = [100, 3, 1][event.deltaMode] || 100;
  const turned = -event.deltaY / perNotch;
  if (turned === 0) return;
  if (Math.sign(turned) !== Math.sign(notches)) notches = 0;
  notches += turned;
  while (Math.abs(notches) >= 1) {
    pageEvent(notches > 0 ? 'zoom:in' : 'zoom:out');
    notches -= Math.sign(notches);
  }
}, { passive: false });
document.getElementById('zoom').addEventListener('click', (event) => {
  const button = event.target.closest('button[data-event]');
  if (!button) return;
  pageEvent(button.dataset.event);
  canvas.focus();
});

// width x height pixels, scaled as a picture of fitWidth x fitHeight: the page with the frame
// view over it comes finer than the page itself.
export function paint(pixels, width, height, fitWidth = width, fitHeight = height) {
  if (zoomed || width !== canvas.width || height !== canvas.height || fitWidth !== frameWidth ||
      fitHeight !== frameHeight) {
    zoomed = false;
    nubrix.view = { x: 0, y: 0, step: 1, scale: width / fitWidth };
    canvas.width = width;
    canvas.height = height;
    frameWidth = fitWidth;
    frameHeight = fitHeight;
    image = context.createImageData(width, height);
    fitCanvas();
  }
  image.data.set(pixels);
  context.putImageData(image, 0, 0);
  nubrix.frames += 1;
  if (nubrix.firstFrame === null) nubrix.firstFrame = performance.now();
}

// A zoom step: the part of the page from (x, y), width x height page pixels, each scale x scale
// canvas pixels; then the grid's lines, four numbers each (x, y, width, height in canvas pixels),
// in dark grey.
export function paintZoomed(pixels, x, y, width, height, step, scale, grid) {
  const area = new OffscreenCanvas(width, height);
  const areaImage = new ImageData(width, height);
  areaImage.data.set(pixels);
  area.getContext('2d').putImageData(areaImage, 0, 0);
  zoomed = true;
  nubrix.view = { x, y, step, scale };
  frameWidth = canvas.width = width * scale;
  frameHeight = canvas.height = height * scale;
  image = null;
  context.imageSmoothingEnabled = false;
  context.drawImage(area, 0, 0, canvas.width, canvas.height);
  context.fillStyle = 'rgb(85, 85, 85)';
  for (let i = 0; i < grid.length; i += 4) context.fillRect(grid[i], grid[i + 1], grid[i + 2], grid[i + 3]);
  fitCanvas();
  nubrix.frames += 1;
}

export function toggleFullScreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else stage.requestFullscreen().catch(() => {});
}
