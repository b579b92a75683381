// The canvas: the frames the program paints, whole multiples of the frame, the same factor both
// ways, crisp; in full screen on a black border. The zoomed view comes at its own size, already
// scaled by the program.
import { nubrix, pageEvent } from './program.js';

const stage = document.getElementById('stage');
export const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const zoomButton = document.getElementById('zoom');

let frameWidth = 0;
let frameHeight = 0;
let zoomed = false;     // the frame shown is the zoomed view
let zoomChosen = false;
let image = null;

export function viewWidth() {
  return document.fullscreenElement ? stage.clientWidth : Math.max(320, window.innerWidth - 24);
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

export function chooseZoom(on) {
  zoomChosen = on;
  zoomButton.textContent = on ? 'Whole page' : 'Zoom';
  pageEvent(on ? 'zoom:in' : 'zoom:out');
}

function viewResized() {
  if (zoomChosen) pageEvent('view:resize');
  if (frameWidth) fitCanvas();
}
window.addEventListener('resize', viewResized);
document.addEventListener('fullscreenchange', viewResized);
canvas.addEventListener('wheel', (event) => {
  event.preventDefault();
  if (event.deltaY !== 0) chooseZoom(event.deltaY < 0);
}, { passive: false });
zoomButton.addEventListener('click', () => {
  chooseZoom(!zoomChosen);
  canvas.focus();
});

// width x height pixels, scaled as a picture of fitWidth x fitHeight: the page with the frame
// view over it comes finer than the page itself.
export function paint(pixels, width, height, fitWidth = width, fitHeight = height) {
  if (zoomed || width !== canvas.width || height !== canvas.height || fitWidth !== frameWidth ||
      fitHeight !== frameHeight) {
    zoomed = false;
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

// The zoomed area, width x height page pixels, each scale x scale canvas pixels; then the grid's
// lines, four numbers each (x, y, width, height in canvas pixels), in dark grey.
export function paintZoomed(pixels, width, height, scale, grid) {
  const area = new OffscreenCanvas(width, height);
  const areaImage = new ImageData(width, height);
  areaImage.data.set(pixels);
  area.getContext('2d').putImageData(areaImage, 0, 0);
  zoomed = true;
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
