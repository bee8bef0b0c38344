// The building blocks every section is made of. Each control reads its value through a getter
// and redraws itself through ctx.bind, so one refresh after an edit brings the whole body up to
// date without rebuilding it (a slider being dragged keeps its element).
import { h } from "./dom.js";

const value = (v) => (typeof v === "function" ? v() : v);

// ---- containers ----

export function cardGroup(title, ...children) {
  return h("section", { class: "card-group", "aria-label": title || null },
    title ? h("h3", { class: "card-title" }, title) : null,
    h("div", { class: "card" }, children));
}

export const card = (...children) => cardGroup(null, ...children);

export function cardNote(text) {
  return h("p", { class: "card-note" }, text);
}

export function row(ctx, { label, hint, control }) {
  const hintNode = hint ? h("div", { class: "row-hint" }) : null;
  if (hintNode) ctx.bind(() => { hintNode.textContent = value(hint); });
  return h("div", { class: "row" },
    h("div", { class: "row-text" }, h("div", { class: "row-label" }, label), hintNode),
    h("div", { class: "row-control" }, control));
}

// A row that depends on the one above it: open only while the condition holds.
export function subRow(ctx, isOpen, rowNode) {
  const node = h("div", { class: "row-sub" }, h("div", { class: "row-sub-inner" }, rowNode));
  ctx.bind(() => {
    const open = !!isOpen();
    node.classList.toggle("open", open);
    node.inert = !open;
    node.setAttribute("aria-hidden", String(!open));
  });
  return node;
}

// Rows that exist only while the condition holds: built when it turns on, dropped when it turns
// off, so neither the page nor the search shows them meanwhile.
export function shownWhile(ctx, condition, build) {
  const node = h("div", { class: "shown-while" });
  let open = null;
  let refreshers = [];
  let cleanups = [];
  const drop = () => {
    for (const fn of cleanups) fn();
    refreshers = [];
    cleanups = [];
  };
  const inner = {
    ...ctx,
    bind(fn) { refreshers.push(fn); fn(); },
    onCleanup(fn) { cleanups.push(fn); },
  };
  ctx.bind(() => {
    const now = !!condition();
    if (now !== open) {
      open = now;
      drop();
      node.replaceChildren();
      if (now) node.append(...[build(inner)].flat().filter(Boolean));
      return;
    }
    for (const fn of refreshers) fn();
  });
  ctx.onCleanup(drop);
  return node;
}

export function cardSubtitle(text) {
  return h("h4", { class: "card-subtitle" }, text);
}

export function moreOptions(ctx, { title, summary }, ...children) {
  let open = false;
  const body = h("div", { class: "card" }, children);
  const button = h("button", {
    class: "more-header", type: "button",
    onclick: () => { open = !open; ctx.refresh(); },
  }, h("span", { class: "more-chevron", "aria-hidden": "true" }, "›"),
  h("span", { class: "more-title" }, title), h("span", { class: "more-summary" }, summary));
  const node = h("section", { class: "more-options card-group", "aria-label": title }, button, body);
  ctx.bind(() => {
    const shown = ctx.searching || open;
    node.classList.toggle("open", shown);
    body.hidden = !shown;
    button.disabled = ctx.searching;
    button.setAttribute("aria-expanded", String(shown));
  });
  return node;
}

export function statusLine() {
  return h("p", { class: "status-line", role: "status" });
}

// ---- controls ----

export function toggle(ctx, { label, get, set }) {
  const node = h("button", {
    class: "toggle", type: "button", role: "switch", "aria-label": label,
    onclick: () => set(!get()),
  }, h("span", { class: "toggle-knob" }));
  ctx.bind(() => node.setAttribute("aria-checked", String(!!get())));
  return node;
}

// min, max, disabled and def may be functions; def gives null while there is no default.
export function slider(ctx, { label, get, min, max, before, after, disabled, def, set }) {
  const input = h("input", { type: "range", step: "1", "aria-label": label });
  const mark = h("span", { class: "slider-mark", hidden: true });
  const shown = h("span", { class: "slider-value", "aria-label": label + " value" });
  const reset = def === undefined ? null : h("button", { class: "slider-reset", type: "button", hidden: true }, "↺");
  let current = { def: null };
  input.addEventListener("input", () => set(Number(input.value)));
  if (reset) reset.addEventListener("click", () => { if (current.def !== null) set(current.def); });

  ctx.bind(() => {
    const lo = Number(value(min));
    const hi = Number(value(max));
    const v = Number(get());
    const off = !!value(disabled);
    const d = def === undefined ? null : value(def);
    const hasDef = typeof d === "number" && Number.isFinite(d);
    const inRange = hasDef && d >= lo && d <= hi;
    current = { def: hasDef ? d : null };
    input.min = String(lo);
    input.max = String(hi);
    input.value = String(v);
    input.disabled = off;
    const span = hi - lo || 1;
    const share = Math.min(1, Math.max(0, (v - lo) / span));
    input.style.setProperty("--fill", share * 100 + "%");
    shown.textContent = String(v);
    mark.hidden = !inRange;
    if (inRange) {
      mark.style.setProperty("--at", (d - lo) / span);
      mark.title = "Default: " + d;
    }
    if (reset) {
      reset.hidden = !hasDef;
      const visible = inRange && v !== d;
      reset.classList.toggle("is-hidden", !visible);
      reset.disabled = !visible || off;
      if (hasDef) {
        reset.title = "Default (" + d + ")";
        reset.setAttribute("aria-label", "Set " + label + " back to its default (" + d + ")");
      }
    }
  });
  return h("div", { class: "slider" },
    before ? h("span", { class: "slider-word" }, before) : null,
    h("div", { class: "slider-track" }, input, mark),
    after ? h("span", { class: "slider-word" }, after) : null,
    shown, reset);
}

// options: [[value, text], ...]
export function segmented(ctx, { label, options, get, set }) {
  const buttons = options.map(([v, text]) => {
    const b = h("button", { class: "segment", type: "button", role: "radio", onclick: () => set(v) }, text);
    ctx.bind(() => b.setAttribute("aria-checked", String(get() === v)));
    return b;
  });
  return h("div", { class: "segmented", role: "radiogroup", "aria-label": label }, buttons);
}

export function select(ctx, { label, options, get, set }) {
  const node = h("select", { class: "select", "aria-label": label },
    options.map(([v, text]) => h("option", { value: v }, text)));
  node.addEventListener("change", () => set(node.value));
  ctx.bind(() => { node.value = get(); });
  return node;
}

export function colour(ctx, { label, get, set }) {
  const node = h("input", { type: "color", class: "colour", "aria-label": label });
  node.addEventListener("input", () => set(node.value.toLowerCase()));
  ctx.bind(() => { node.value = get(); });
  return node;
}

export function number(ctx, { label, get, set, min, max, step }) {
  const node = h("input", { type: "number", class: "number-field", "aria-label": label, min, max, step });
  const show = () => {
    const v = get();
    node.value = v === null || v === undefined ? "" : String(v);
  };
  // A committed change shows what was kept of it; other redraws leave a field being typed in alone.
  node.addEventListener("change", () => {
    set(node.value === "" ? null : Number(node.value));
    show();
  });
  ctx.bind(() => { if (document.activeElement !== node) show(); });
  return node;
}

export function push(text, onclick, { danger = false, label } = {}) {
  return h("button", {
    class: danger ? "push push-danger" : "push", type: "button", "aria-label": label || null, onclick,
  }, text);
}
