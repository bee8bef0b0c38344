// The settings page's root: window chrome, navigation, the working copy of the configuration and
// its saving, closing, the per-page resets and "Restore defaults".
import { appVersion, invoke, win } from "./backend.js";
import { push } from "./controls.js";
import { h, svg } from "./dom.js";
import { filterResults, isSearching } from "./search.js";
import { dockSection } from "./section-dock.js";
import { iconsSection } from "./section-icons.js";
import { menubarSection } from "./section-menubar.js";
import { systemSection } from "./section-system.js";
import { themesSection } from "./section-themes.js";
import { windowsSection } from "./section-windows.js";
import { SECTIONS, sectionById, sectionIcon, windowGlyph } from "./sections.js";
import { applyTheme, storedTheme } from "./theme.js";

const SAVE_DEBOUNCE_MS = 60;
const ARMING_MS = 4000;
const SAVE_ERROR = "The settings could not be saved.";

// ---- state ----

const state = {
  config: null,
  defaults: null,
  autostart: false,
  version: "",
  section: "dock",
  query: "",
  error: false,
  loadFailed: false,
  restoreArmed: false,
  accessStatus: "Access has not been requested.",
};
let pending = null;
let debounceTimer = 0;
let restoreTimer = 0;
// The last save handed to the program; later saves and the close wait for it.
let lastSave = Promise.resolve();
// A failed save whose error line the user has already seen: a close asked for after it goes ahead.
let shownFailure = null;
let closing = false;

// ---- saving ----

function save(record) {
  const previous = lastSave;
  const attempt = previous.then(() => {}, () => {}).then(() => invoke("set_config", { config: record }));
  lastSave = attempt;
  return attempt;
}

function noteFailure(attempt) {
  state.error = true;
  shownFailure = attempt;
  refresh();
}

function saveDebounced() {
  debounceTimer = 0;
  const record = pending;
  pending = null;
  if (!record) return;
  const attempt = save(record);
  attempt.then(() => {
    state.error = false;
    refresh();
  }, () => noteFailure(attempt));
}

function takePending() {
  clearTimeout(debounceTimer);
  debounceTimer = 0;
  const record = pending;
  pending = null;
  return record;
}

export function update(patch) {
  if (!state.config) return;
  const next = { ...state.config, ...patch };
  if (typeof next.magnifiedSize === "number" && typeof next.iconSize === "number" && next.magnifiedSize < next.iconSize) {
    next.magnifiedSize = next.iconSize;
  }
  const themeChanged = next.settingsTheme !== state.config.settingsTheme;
  state.config = next;
  pending = next;
  clearTimeout(debounceTimer);
  debounceTimer = setTimeout(saveDebounced, SAVE_DEBOUNCE_MS);
  if (themeChanged) applyTheme(next.settingsTheme ?? "system");
  refresh();
}

// ---- closing ----

async function closeButton() {
  const record = takePending();
  const attempt = record ? save(record) : null;
  try {
    if (attempt) await attempt;
    await win.close();
  } catch {
    noteFailure(attempt || lastSave);
  }
}

async function onCloseRequested(event) {
  event.preventDefault();
  if (closing) return;
  closing = true;
  const record = takePending();
  // Nothing new to save and the user has seen the last save fail: the close goes ahead, or a
  // damaged config.json would keep the window open for good.
  const failureSeen = !record && shownFailure !== null && shownFailure === lastSave;
  try {
    if (record) await save(record);
    await lastSave;
  } catch {
    if (!failureSeen) {
      closing = false;
      noteFailure(lastSave);
      return;
    }
  }
  try {
    await win.destroy();
  } catch {
    closing = false;
    state.error = true;
    refresh();
  }
}

// ---- resets ----

const RESET_KEYS = {
  dock: ["position", "iconSize", "dockPadding", "edgeGap", "magnification", "magnifiedSize", "autoHide", "showIndicators",
    "windowPreviews", "clickShowsWindows", "showRecents", "showStart", "genie", "bounceOnOpen", "reducedMotion",
    "clickThrough", "fullBar", "systemTray"],
  themes: ["theme", "appearance"],
  menubar: ["islandEnabled", "islandExpandHover", "islandPosition", "islandScale", "statusMedia", "statusClock",
    "statusVolume", "statusBattery", "statusClipboard", "statusWeather", "islandPillWeather", "islandHardware",
    "islandPerformance", "islandPerformanceFps", "islandNotifications", "islandNotificationFlash",
    "dockNotificationFlash", "notificationContents", "notificationFocus", "notificationSeconds"],
  windows: ["showMinimized"],
};

function resetPatch(section, defaults, current) {
  const patch = {};
  for (const key of RESET_KEYS[section]) if (key in defaults) patch[key] = defaults[key];
  // The icon spacing belongs to the Dock page, not to the Themes page.
  if (section === "dock") patch.style = { ...current.style, iconGap: (defaults.style || {}).iconGap };
  if (section === "themes") patch.style = { ...defaults.style, iconGap: (current.style || {}).iconGap };
  return patch;
}

function resetBand(ctx, section) {
  let armed = false;
  let timer = 0;
  const text = h("p", { class: "reset-text" });
  const button = push("", () => {
    if (!armed) {
      armed = true;
      timer = setTimeout(() => { armed = false; draw(); }, ARMING_MS);
      draw();
      return;
    }
    clearTimeout(timer);
    armed = false;
    draw();
    invoke("default_config").then((d) => update(resetPatch(section, d, state.config)), () => {});
  });
  function draw() {
    text.textContent = armed ? "Click again to put this page back to how it was when Velmoran was installed."
      : "Only this page changes. Your pinned apps and icons stay.";
    button.textContent = armed ? "Confirm reset" : "Reset this page to defaults";
    button.classList.toggle("push-danger", armed);
  }
  ctx.onCleanup(() => clearTimeout(timer));
  draw();
  return h("div", { class: "reset-band" }, text, button);
}

function restoreDefaults() {
  clearTimeout(restoreTimer);
  if (!state.restoreArmed) {
    state.restoreArmed = true;
    restoreTimer = setTimeout(() => { state.restoreArmed = false; refresh(); }, ARMING_MS);
    refresh();
    return;
  }
  state.restoreArmed = false;
  refresh();
  invoke("default_config").then((d) => {
    // The app lists stay as the file holds them.
    const { pinned, recent, ...rest } = d;
    update(rest);
  }, () => { state.error = true; refresh(); });
}

function setAutostart(enabled) {
  const before = state.autostart;
  state.autostart = enabled;
  refresh();
  invoke("set_autostart", { enabled }).catch(() => {
    state.autostart = before;
    state.error = true;
    refresh();
  });
}

// The root keeps the answer, so it is still there when the Vanta Loop section comes back. Every
// click asks again; whichever reply comes last is shown.
function checkAccess() {
  invoke("notification_access").then((text) => {
    state.accessStatus = String(text);
    refresh();
  }, (e) => {
    state.accessStatus = (e && e.message) || String(e);
    refresh();
  });
}

function openContact(kind) {
  invoke("open_contact", { kind }).catch(() => { state.error = true; refresh(); });
}

// ---- drawing ----

const BUILDERS = {
  dock: dockSection, icons: iconsSection, themes: themesSection, menubar: menubarSection, windows: windowsSection,
  system: systemSection,
};

const root = {
  autostart: () => state.autostart,
  setAutostart,
  version: () => state.version,
  openContact,
  restoreArmed: () => state.restoreArmed,
  restoreDefaults,
  accessStatus: () => state.accessStatus,
  checkAccess,
};

// What the controls of the shown body redraw from, and what goes when the body is rebuilt.
let scope = { refreshers: [], cleanups: [] };
let builtFor = null;
const ui = {};

function makeContext(searching) {
  return {
    searching,
    root,
    config: () => state.config,
    defaults: () => state.defaults,
    defaultOf: (key, field) => {
      if (!state.defaults) return null;
      const v = field ? (state.defaults[key] || {})[field] : state.defaults[key];
      return typeof v === "number" ? v : null;
    },
    update,
    refresh: () => refresh(),
    bind(fn) {
      scope.refreshers.push(fn);
      fn();
    },
    onCleanup(fn) {
      scope.cleanups.push(fn);
    },
  };
}

function sectionContent(ctx, id) {
  const build = BUILDERS[id];
  return build ? build(ctx) : [];
}

function showSection(id) {
  state.query = "";
  ui.search.value = "";
  state.section = id;
  refresh();
  ui.scroller.scrollTop = 0;
}

function buildBody(searching) {
  for (const fn of scope.cleanups) fn();
  scope = { refreshers: [], cleanups: [] };
  const ctx = makeContext(searching);
  let children;
  if (searching) {
    children = SECTIONS.filter((s) => s.id !== "icons").map((s) => h("div", { class: "search-group" },
      h("button", { class: "search-title", type: "button", onclick: () => showSection(s.id) }, s.title + " ›"),
      sectionContent(ctx, s.id)));
    ui.noMatch = h("p", { class: "no-match", hidden: true });
    children.push(ui.noMatch);
  } else {
    children = sectionContent(ctx, state.section);
    if (RESET_KEYS[state.section]) children.push(resetBand(ctx, state.section));
  }
  const body = h("div", { class: "body-inner" + (searching ? " search-results" : "") }, children);
  ui.body.replaceWith(body);
  ui.body = body;
  ui.scroller.scrollTop = 0;
}

function windowButton(kind, label, onclick) {
  return h("button", { class: "window-button window-" + kind, type: "button", "aria-label": label, onclick }, windowGlyph(kind));
}

function mountShell() {
  const app = document.getElementById("app");
  ui.search = h("input", {
    type: "search", class: "search-input", placeholder: "Search settings", "aria-label": "Search settings",
    spellcheck: "false", autocomplete: "off",
    oninput: () => { state.query = ui.search.value; refresh(); },
    onkeydown: (e) => {
      if (e.key === "Escape") {
        ui.search.value = "";
        state.query = "";
        refresh();
      }
    },
  });
  ui.nav = SECTIONS.map((s) => h("button", { class: "nav-item", type: "button", "data-section": s.id, onclick: () => showSection(s.id) },
    sectionIcon(s.id), h("span", { class: "nav-title" }, s.title)));
  const magnifier = svg("svg", { class: "search-glyph", viewBox: "0 0 16 16", width: 13, height: 13, "aria-hidden": "true" },
    svg("circle", { cx: 7, cy: 7, r: 4.6, fill: "none", stroke: "currentColor", "stroke-width": "1.5" }),
    svg("path", { d: "M10.4 10.4l3.6 3.6", stroke: "currentColor", "stroke-width": "1.5", "stroke-linecap": "round" }));
  const sidebar = h("aside", { class: "sidebar", "data-velmoran-drag-region": "true" },
    h("div", { class: "window-buttons" },
      windowButton("close", "Close", () => closeButton()),
      windowButton("minimize", "Minimize", () => win.minimize().catch(() => {})),
      windowButton("zoom", "Zoom", () => win.toggleMaximize().catch(() => {}))),
    h("div", { class: "brand" },
      h("img", { class: "brand-logo", src: "/velmoran.png", alt: "", width: 52, height: 52 }),
      h("div", { class: "brand-text" }, h("div", { class: "brand-name" }, "Velmoran"),
        h("div", { class: "brand-tagline" }, "Lightweight Dock for Windows"))),
    h("label", { class: "search" }, magnifier, ui.search),
    h("nav", { class: "nav", "aria-label": "Sections" }, ui.nav));
  ui.title = h("h1", { class: "content-title" });
  ui.intro = h("p", { class: "content-intro" });
  ui.body = h("div", { class: "body-inner" });
  ui.error = h("p", { class: "error-line", role: "alert", hidden: true });
  ui.scroller = h("div", { class: "content-body" }, ui.body, ui.error);
  const content = h("main", { class: "content" },
    h("header", { class: "content-header", "data-velmoran-drag-region": "true" }, ui.title, ui.intro),
    ui.scroller);
  app.replaceChildren(h("div", { class: "shell" }, sidebar, content));
}

function drawStatus() {
  const text = state.loadFailed ? "Could not load settings. Close and reopen Velmoran Settings." : "Loading Velmoran…";
  document.getElementById("app").replaceChildren(
    h("div", { class: "load-status", "data-velmoran-drag-region": "deep" }, h("p", { role: "status" }, text)));
}

function refresh() {
  if (!state.config) return;
  if (!ui.body) mountShell();
  const searching = isSearching(state.query);
  const key = searching ? "search" : state.section;
  if (key !== builtFor) {
    builtFor = key;
    buildBody(searching);
  }
  const section = sectionById(state.section);
  ui.title.textContent = searching ? "Search results" : section.title;
  ui.intro.textContent = searching ? "Settings matching “" + state.query.trim() + "”" : section.intro;
  for (const item of ui.nav) {
    const current = !searching && item.dataset.section === state.section;
    item.classList.toggle("active", current);
    if (current) item.setAttribute("aria-current", "page");
    else item.removeAttribute("aria-current");
  }
  ui.error.hidden = !state.error;
  ui.error.textContent = state.error ? SAVE_ERROR : "";
  for (const fn of scope.refreshers) fn();
  if (searching) {
    const any = filterResults(ui.body, state.query);
    ui.noMatch.hidden = any;
    ui.noMatch.textContent = any ? "" : "No settings match “" + state.query.trim() + "”. App icons are changed on the App Icons page.";
  }
}

// ---- start-up ----

applyTheme(storedTheme());
drawStatus();
requestAnimationFrame(() => requestAnimationFrame(() => { win.show().catch(() => {}); }));

Promise.all([invoke("get_config"), invoke("get_autostart")]).then(([config, autostart]) => {
  state.config = config;
  state.autostart = autostart === true;
  applyTheme(config.settingsTheme ?? "system");
  refresh();
}, () => {
  state.loadFailed = true;
  drawStatus();
});
invoke("default_config").then((d) => { state.defaults = d; refresh(); }, () => {});
appVersion().then((v) => { state.version = typeof v === "string" ? v : ""; refresh(); }, () => {});
win.onCloseRequested(onCloseRequested);
