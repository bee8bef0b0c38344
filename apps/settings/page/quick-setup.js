// The "Quick setup" card of the Dock section: four presets over the dock's size and motion,
// the one the record matches shown pressed, and an undo of the last one applied.
import { cardGroup, cardNote, statusLine } from "./controls.js";
import { h } from "./dom.js";

const KEYS = ["iconSize", "dockPadding", "edgeGap", "magnification", "magnifiedSize", "autoHide", "genie",
  "bounceOnOpen", "reducedMotion", "showIndicators", "showRecents", "fullBar"];

const preset = (id, name, description, values) => ({
  id, name, description, patch: Object.fromEntries(KEYS.map((k, i) => [k, values[i]])),
});

export const PRESETS = [
  preset("balanced", "Balanced", "The recommended look: medium icons that grow under the pointer.",
    [48, 9, 0, true, 77, false, true, true, false, true, true, true]),
  preset("compact", "Compact", "Smaller icons and a slim dock, so more of the screen is free.",
    [36, 5, 0, true, 58, false, true, true, false, true, false, true]),
  preset("minimal", "Minimal", "Hides until you touch the screen edge. No animations or extras.",
    [44, 8, 6, false, 44, true, false, false, false, true, false, false]),
  preset("large", "Large & clear", "Big icons that stay still. Easier to see and to click.",
    [64, 12, 0, false, 64, false, false, false, true, true, true, true]),
];

const GRADIENTS = [["#5ab0ff", "#0a6cf0"], ["#ffb36b", "#f0640a"], ["#6be0c7", "#238475"], ["#ff8fb4", "#e0306a"],
  ["#c39bff", "#7d3ff0"]];

export function currentPreset(config) {
  return PRESETS.find((p) => KEYS.every((k) => config[k] === p.patch[k])) || null;
}

// A small drawing of the dock the preset gives.
function preview(patch) {
  const i = Math.round(patch.iconSize / 4);
  const m = patch.magnification ? Math.round(patch.magnifiedSize / 4) : i;
  const mid = Math.round((i + m) / 2);
  const p = Math.max(2, Math.round(patch.dockPadding / 3));
  const squares = [i, mid, m, mid, i].map((size, n) => h("span", {
    class: "preset-square",
    style: { width: size + "px", height: size + "px", background: `linear-gradient(160deg, ${GRADIENTS[n][0]}, ${GRADIENTS[n][1]})` },
  }));
  return h("span", {
    class: "preset-preview" + (patch.autoHide ? " preset-preview-hidden" : ""),
    style: { padding: `${p}px ${p + 2}px` },
    "aria-hidden": "true",
  }, squares);
}

export function quickSetup(ctx) {
  let applied = null; // { name, before }
  const status = statusLine();
  const buttons = PRESETS.map((p) => {
    const b = h("button", {
      class: "preset", type: "button",
      onclick: () => {
        const config = ctx.config();
        if (currentPreset(config) === p) return;
        applied = { name: p.name, before: Object.fromEntries(KEYS.map((k) => [k, config[k]])) };
        ctx.update(p.patch);
      },
    }, preview(p.patch), h("span", { class: "preset-name" }, p.name), h("span", { class: "preset-description" }, p.description));
    ctx.bind(() => b.setAttribute("aria-pressed", String(currentPreset(ctx.config()) === p)));
    return b;
  });
  const undo = h("button", {
    class: "link-button", type: "button",
    onclick: () => {
      if (!applied) return;
      const before = applied.before;
      applied = null;
      ctx.update(before);
    },
  }, "Undo");
  const statusText = document.createTextNode("");
  status.append(statusText, " ", undo);
  ctx.bind(() => {
    status.hidden = !applied;
    statusText.nodeValue = applied ? "Applied “" + applied.name + "”." : "";
  });
  return cardGroup("Quick setup",
    cardNote("Pick a starting point, then fine-tune anything below. Your apps, theme and colours stay the same."),
    h("div", { class: "preset-gallery", role: "group", "aria-label": "Dock presets" }, buttons),
    status);
}
