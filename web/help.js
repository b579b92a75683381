// The help: the keys, the host commands from the program's one table, and the pointer, or on a
// touch screen the key pad and the buttons (index.html and page.css choose which).
import { canvas } from './view.js';

const dialog = document.getElementById('help');

function entry(list, term, text) {
  const name = document.createElement('dt');
  name.textContent = term;
  const meaning = document.createElement('dd');
  meaning.textContent = text;
  list.append(name, meaning);
}

let commands = [];

// rows: the table as the program gives it (nubrix_host_commands): label, event, keys, help.
export function listCommands(rows) {
  commands = rows;
}

// The lists as the page stands: a command is among the buttons once the page has its button.
export function showHelp() {
  const keys = document.getElementById('help-keys');
  const buttons = document.getElementById('help-buttons');
  keys.replaceChildren();
  buttons.replaceChildren();
  for (const row of commands) {
    if (row.keys) entry(keys, row.keys, row.help);
    if (document.querySelector(`button[data-event="${row.event}"]`)) entry(buttons, row.label, row.help);
  }
  if (!dialog.open) dialog.showModal();
}

document.getElementById('help-button').addEventListener('click', showHelp);
dialog.addEventListener('close', () => canvas.focus());
