// The page's other tabs: a change of drive C: or of the history is told to them, and what they
// tell comes to the handlers given. A tab that keeps its files in memory is apart from them.
import { store } from './store.js';

const channel = 'BroadcastChannel' in window ? new BroadcastChannel('nubrix') : null;

export function tellOtherTabs(message) {
  if (channel && store.database) channel.postMessage(message);
}

// files(names): another tab changed those files; history(): it changed the history.
export function listenToOtherTabs({ files, history }) {
  if (!channel) return;
  channel.onmessage = (event) => {
    if (!store.database) return;
    if (event.data.files) files(event.data.files);
    if (event.data.history) history();
  };
}
