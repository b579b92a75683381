// The tool bar: a labelled button for each tool and edit of the program's table of host commands
// (src/pc/host_commands.cpp), which the program gives at its start; the current tool is pressed.
// A button is the command itself, which the program takes only while its edit loop waits.
import { pageEvent } from './program.js';
import { canvas } from './view.js';

const bar = document.getElementById('toolbar');

export function defineTools(rows) {
  if (bar.childElementCount) return;
  for (const row of rows) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.event = row.event;
    button.textContent = row.label;
    button.title = `${row.keys}: ${row.help}`;
    if (row.event.startsWith('tool:') && row.event !== 'tool:mirror') button.setAttribute('aria-pressed', 'false');
    bar.append(button);
  }
}

export function showTool(event, mirror) {
  for (const button of bar.querySelectorAll('button[aria-pressed]'))
    button.setAttribute('aria-pressed', button.dataset.event === event ? 'true' : 'false');
  const mirrorButton = bar.querySelector('button[data-event="tool:mirror"]');
  if (mirrorButton) mirrorButton.textContent = `Mirror ${mirror}`;
}

bar.addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (!button) return;
  pageEvent(button.dataset.event);
  canvas.focus();
});
