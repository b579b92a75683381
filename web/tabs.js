// The page's other tabs: a change of drive C: or of the history is told to them, and what they
// tell comes to the handlers given. The channel opens with the browser's storage; a tab that keeps
// its files in memory has none and is apart from them.
let channel = null;
let handlers = null;

// Throws where the browser refuses it (site data blocked).
export function openChannel() {
  if (!('BroadcastChannel' in window)) return;
  channel = new BroadcastChannel('nubrix');
  channel.onmessage = (event) => {
    if (!handlers) return;
    if (event.data.files) handlers.files(event.data.files);
    if (event.data.history) handlers.history();
  };
}

export function closeChannel() {
  if (channel) channel.close();
  channel = null;
}

export function tellOtherTabs(message) {
  if (channel) channel.postMessage(message);
}

// files(names): another tab changed those files; history(): it changed the history.
export function listenToOtherTabs(given) {
  handlers = given;
}
