// The page's one way to the settings program, the same under both hosts:
// WebView2 (window.chrome.webview messages) and the loopback host (fetch to 127.0.0.1).
// Request {id, page, kind, ...}; reply {id, ok, value} or {id, ok, error}.
// Events from the program arrive as {event: name}.

const DRAG_ATTR = "data-velmoran-drag-region";
const CLICKABLE_TAGS = new Set(["A", "BUTTON", "INPUT", "SELECT", "TEXTAREA", "LABEL", "SUMMARY"]);
const CLICKABLE_ROLES = new Set(["button", "link", "menuitem", "tab", "checkbox", "radio", "switch", "option"]);

function randomHex(bytes) {
  const a = new Uint8Array(bytes);
  crypto.getRandomValues(a);
  return Array.from(a, (b) => b.toString(16).padStart(2, "0")).join("");
}

// Identifies this document to the program, which remembers per page what it last served.
const pageId = randomHex(16);
let nextId = 1;
const pending = new Map();
const listeners = new Map();

function deliver(msg) {
  if (msg && typeof msg.event === "string") {
    runEvent(msg.event, msg.payload);
    return;
  }
  if (!msg || !pending.has(msg.id)) return;
  const { resolve, reject } = pending.get(msg.id);
  pending.delete(msg.id);
  if (msg.ok) resolve(msg.value === undefined ? null : msg.value);
  else reject(typeof msg.error === "string" ? msg.error : String(msg.error));
}

function makeTransport() {
  const wv = window.chrome && window.chrome.webview;
  if (wv) {
    wv.addEventListener("message", (e) => {
      let msg = e.data;
      if (typeof msg === "string") {
        try { msg = JSON.parse(msg); } catch { return; }
      }
      deliver(msg);
    });
    return { send: (text) => wv.postMessage(text), startEvents() {} };
  }
  // Loopback host: the per-launch key comes in the address fragment and goes with every call.
  const m = /(?:^#|&)k=([0-9a-f]+)/.exec(location.hash);
  const key = m ? m[1] : "";
  if (m) history.replaceState(null, "", location.pathname + location.search);
  const headers = { "Content-Type": "application/json", "X-Velmoran-Key": key };
  let polling = false;
  return {
    send(text) {
      fetch("/ipc", { method: "POST", headers, body: text, cache: "no-store" })
        .then((r) => r.json())
        .then(deliver)
        .catch((err) => {
          const id = JSON.parse(text).id;
          deliver({ id, ok: false, error: "the settings program did not answer: " + err });
        });
    },
    startEvents() {
      if (polling) return;
      polling = true;
      const loop = () => {
        fetch("/events?page=" + pageId, { method: "POST", headers, body: "{}", cache: "no-store" })
          .then((r) => (r.ok ? r.json() : Promise.reject(r.status)))
          .then((events) => { events.forEach(deliver); loop(); })
          .catch(() => setTimeout(loop, 1000));
      };
      loop();
    },
  };
}

const transport = makeTransport();

function request(kind, fields) {
  const id = nextId++;
  const msg = Object.assign({ id, page: pageId, kind }, fields);
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject });
    transport.send(JSON.stringify(msg));
  });
}

function runEvent(name, payload) {
  const list = listeners.get(name) || [];
  if (name === "close-requested") {
    let held = false;
    const ev = { payload, preventDefault() { held = true; } };
    Promise.all(list.map((fn) => Promise.resolve().then(() => fn(ev)).catch(() => {})))
      .then(() => { if (!held) windowCall("destroy"); });
    return;
  }
  list.forEach((fn) => { try { fn({ payload }); } catch (_) {} });
}

function listen(name, fn) {
  if (!listeners.has(name)) {
    listeners.set(name, []);
    transport.startEvents();
    request("listen", { event: name }).catch(() => {});
  }
  listeners.get(name).push(fn);
  return () => {
    const l = listeners.get(name);
    const i = l.indexOf(fn);
    if (i >= 0) l.splice(i, 1);
  };
}

function windowCall(call, args) {
  return request("window", { call, args: args || {} });
}

// Drag regions: a press on a marked element moves the window; a double press toggles maximised.
function dragDecision(target) {
  for (let el = target; el && el.nodeType === 1; el = el.parentElement) {
    const marker = el.getAttribute(DRAG_ATTR);
    if (marker === null) {
      const role = el.getAttribute("role");
      const editable = el.getAttribute("contenteditable");
      const tab = el.getAttribute("tabindex");
      const clickable = CLICKABLE_TAGS.has(el.tagName) ||
        (editable !== null && editable !== "false") ||
        (tab !== null && tab !== "-1") ||
        (role !== null && CLICKABLE_ROLES.has(role));
      if (clickable) return false;
      continue;
    }
    if (marker === "false") return false;
    if (marker === "deep") return true;
    if (marker === "" || marker === "true") return el === target;
  }
  return false;
}

document.addEventListener("mousedown", (e) => {
  if (e.button !== 0 || e.detail > 2 || !dragDecision(e.target)) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  windowCall(e.detail === 2 ? "toggle_maximize" : "start_dragging").catch(() => {});
}, true);

window.velmoran = Object.freeze({
  dragRegionAttribute: DRAG_ATTR,
  invoke: (cmd, args) => request("command", { cmd, args: args || {} }),
  appVersion: () => windowCall("app_version"),
  listen,
  window: Object.freeze({
    show: () => windowCall("show"),
    setTheme: (theme) => windowCall("set_theme", { theme: theme || null }),
    minimize: () => windowCall("minimize"),
    toggleMaximize: () => windowCall("toggle_maximize"),
    close: () => windowCall("close"),
    destroy: () => windowCall("destroy"),
    startDragging: () => windowCall("start_dragging"),
    onCloseRequested: (fn) => listen("close-requested", fn),
  }),
});
