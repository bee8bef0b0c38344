// The page's pure helpers, without a browser: the theme table, previews, colour texts and
// coordinates.   node page_helpers.mjs --source DIR
import assert from "node:assert/strict";
import path from "node:path";
import { pathToFileURL } from "node:url";

const source = process.argv[process.argv.indexOf("--source") + 1];
const page = (file) => import(pathToFileURL(path.join(source, "apps/settings/page", file)).href);
const gallery = await page("gallery.js");
const { thousandths, degreesOf } = await page("coordinates.js");

let failures = 0;
function check(name, fn) {
  try {
    fn();
    console.log("ok   " + name);
  } catch (e) {
    failures++;
    console.log("FAIL " + name + ": " + (e && e.stack ? e.stack : e));
  }
}

const IDS = `smoke-veil Smoke Veil|night-glass Night Glass|shelf Shelf|bare Bare|tiles Tiles|matte Matte|classic-blue Classic Blue|
classic-graphite Classic Graphite|bubble Bubble|dusk-rose Dusk Rose|pearl-glass Pearl Glass|slate-accent Slate Accent|
lucent Lucent|lucent-light Lucent Light|valley Valley|valley-classic Valley Classic|dense Dense|dense-plain Dense Plain|
concept-twelve Concept Twelve|deep-dark Deep Dark|crystal-glass Crystal Glass|airy Airy|ion Ion|pane-glass Pane Glass|
pane-glass-split Pane Glass Split|pane-glass-full Pane Glass Full|floating-card Floating Card|plain-accent Plain Accent|
lumen-dock Lumen Dock|lumen-classic Lumen Classic|lumen-compact Lumen Compact|layered Layered|flow Flow|
tinted-glass Tinted Glass|status-strip Status Strip|islands Islands|molten-glass Molten Glass|
molten-glass-classic Molten Glass Classic|molten-glass-alt Molten Glass Alt|edgeless Edgeless|control-deck Control Deck|
soft-glass Soft Glass|clear-glass-dock Clear Glass Dock|clear-glass-dock-compact Clear Glass Dock Compact|
clear-glass-bar Clear Glass Bar|dark-glass-dock Dark Glass Dock|dark-glass-dock-compact Dark Glass Dock Compact|
dark-glass-bar Dark Glass Bar|frost Frost|frosted-veil Frosted Veil|capsules Capsules|droplet Droplet|hotbar Hotbar|
soft-dock Soft Dock|soft-bar Soft Bar`.split("|").map((s) => s.trim()).map((s) => [s.slice(0, s.indexOf(" ")), s.slice(s.indexOf(" ") + 1)]);

check("the gallery holds the 55 themes in their order", () => {
  assert.deepEqual(gallery.THEMES.map((t) => [t.id, t.name]), IDS);
  for (const t of gallery.THEMES) {
    assert.ok(t.description && t.description.length > 0, t.id + " has a description");
    assert.equal(t.patch.theme, t.id);
    assert.deepEqual(Object.keys(t.patch), ["theme", "appearance", "style", "dockPadding", "edgeGap"], t.id);
    assert.deepEqual(Object.keys(t.patch.appearance), ["palette", "transparency", "opacity", "roundness", "shadow"], t.id);
    assert.deepEqual(Object.keys(t.patch.style), ["tintColor", "blur", "border", "borderColor", "borderWidth", "sheen",
      "indicator", "indicatorColor", "iconGap"], t.id + " (no indicatorOpacity)");
    assert.ok(Number.isInteger(t.patch.appearance.opacity) && Number.isInteger(t.patch.appearance.roundness), t.id);
    assert.ok(gallery.PALETTES.includes(t.patch.appearance.palette), t.id);
    for (const c of [t.patch.style.tintColor, t.patch.style.borderColor, t.patch.style.indicatorColor]) {
      if (c !== null) assert.match(c, /^#[0-9A-F]{6}([0-9A-F]{2})?$/, t.id);
    }
  }
});

const base = (appearance, style, dockPadding = 9, edgeGap = 0) => ({
  appearance: { palette: "system", transparency: true, shadow: true, ...appearance },
  style: { tintColor: null, blur: true, border: "glass", borderColor: "#FFFFFF40", borderWidth: 1, sheen: true,
    indicator: "dot", indicatorColor: null, iconGap: 12, ...style },
  dockPadding, edgeGap,
});

const GIVEN = {
  "smoke-veil": base({ opacity: 15, roundness: 0, shadow: false }, { tintColor: "#323232", border: "none", sheen: false }),
  shelf: base({ opacity: 80, roundness: 12 }, {}, 6),
  bare: base({ opacity: 0, roundness: 0, shadow: false }, { blur: false, border: "none", sheen: false }),
  "classic-blue": base({ transparency: false, opacity: 100, roundness: 0, shadow: false },
    { tintColor: "#3A7BE0", border: "solid", borderColor: "#1941A5FF" }),
  bubble: base({ transparency: false, opacity: 100, roundness: 50 }, {}),
  "dusk-rose": base({ opacity: 85, roundness: 9 },
    { tintColor: "#191724", border: "solid", borderColor: "#302D47FF", indicatorColor: "#EBBCBAFF", sheen: false }),
  "lucent-light": base({ palette: "light", opacity: 70, roundness: 0 }, { tintColor: "#EBEBEB", border: "none" }),
  dense: base({ opacity: 0, roundness: 0, shadow: false },
    { blur: false, border: "none", sheen: false, indicatorColor: "#8F8F8FFF", iconGap: 6 }, 4),
  "deep-dark": base({ palette: "obsidian", opacity: 90, roundness: 20 },
    { tintColor: "#000000", border: "none", indicator: "line", indicatorColor: "#FACC15FF" }),
  "status-strip": base({ transparency: false, opacity: 100, roundness: 0, shadow: false },
    { sheen: false, border: "none", iconGap: 8 }, 2),
  "molten-glass": base({ opacity: 8, roundness: 29 }, { tintColor: "#090909" }, 9, 4),
  capsules: base({ opacity: 20, roundness: 50 }, { border: "solid", borderColor: "#B4B4B490", borderWidth: 2, iconGap: 6 }, 6, 4),
  hotbar: base({ opacity: 80, roundness: 0 }, { tintColor: "#555555", border: "solid", borderColor: "#000000CC", borderWidth: 2,
    sheen: false, indicator: "bar", indicatorColor: "#FFFFFF90" }, 9, 4),
  "soft-bar": base({ opacity: 46, roundness: 12 }, { tintColor: "#1E1E1E", border: "solid", borderColor: "#FFFFFF40",
    indicatorColor: "#FFFFFFFF" }, 11, 2),
};

check("the described themes patch exactly their overrides over the base", () => {
  for (const [id, expected] of Object.entries(GIVEN)) {
    assert.deepEqual(gallery.themeById(id).patch, { theme: id, ...expected }, id);
  }
  assert.equal(gallery.themeById("no-such-theme"), null);
});

check("preview colours and radii", () => {
  const cases = [
    ["smoke-veil", "#32323226", 0], ["bare", "#2C2C2E0f", 0], ["classic-blue", "#3A7BE0ff", 0],
    ["lucent-light", "#EBEBEBb3", 0], ["capsules", "#2C2C2E33", 50], ["molten-glass", "#09090914", 29],
  ];
  for (const [id, colour, roundness] of cases) {
    const p = gallery.themeById(id).patch;
    assert.equal(gallery.previewColour(p), colour, id);
    assert.equal(gallery.roundnessOf(p), roundness, id);
  }
  // No tint: the light palettes draw light, the others dark; no opacity counts as 30.
  assert.equal(gallery.previewColour({ appearance: { palette: "porcelain", opacity: 50 }, style: {} }), "#F2F2F480");
  assert.equal(gallery.previewColour({ appearance: {}, style: {} }), "#2C2C2E4d");
  assert.equal(gallery.roundnessOf({ appearance: {} }), 36);
  assert.equal(gallery.previewBorder({ border: "solid", borderWidth: 2, borderColor: "#B4B4B490" }), "2px solid #B4B4B490");
  assert.equal(gallery.previewBorder({ border: "none" }), "none");
  assert.equal(gallery.previewBorder({ border: "glass" }), "1px solid #ffffff40");
});

check("colour texts: opacity read and written, picked colours", () => {
  const read = [["#FFFFFF40", 25], ["#FFFFFF", 100], ["#000000FF", 100], ["#00000000", 0], ["#FFFFFF80", 50], [null, 100]];
  for (const [text, p] of read) assert.equal(gallery.opacityOf(text), p, String(text));
  const write = [["#ffffff40", 50, "#FFFFFF80"], ["#abcdef", 25, "#ABCDEF40"], ["#FFFFFF", 0, "#FFFFFF00"],
    ["#123456", 100, "#123456FF"]];
  for (const [text, p, out] of write) assert.equal(gallery.withOpacity(text, p), out, text);
  assert.equal(gallery.pickedKeepingOpacity("#ffffff", "#00000040"), "#FFFFFF40", "a picked border keeps its opacity");
  assert.equal(gallery.pickedKeepingOpacity("#ff0000", null), "#FF0000FF", "no indicator colour yet: solid");
  assert.equal(gallery.pickedKeepingOpacity("#ff0000", "#FFFFFF90"), "#FF00008F", "through the percentage: 90 is 56 %");
  assert.equal(gallery.pickedKeepingOpacity("#b4b4b4", "#B4B4B490"), "#B4B4B48F", "the capsules rim, picked again");
  // Every opacity the slider writes survives a picked colour, and a moved value moves no further.
  for (let p = 0; p <= 100; ++p) {
    const text = gallery.withOpacity("#123456", p);
    assert.equal(gallery.pickedKeepingOpacity("#123456", text), text, `opacity ${p}`);
  }
  for (let d = 0; d < 256; ++d) {
    const once = gallery.pickedKeepingOpacity("#000000", "#000000" + d.toString(16).padStart(2, "0"));
    assert.equal(gallery.pickedKeepingOpacity("#000000", once), once, `digits ${d}`);
  }
  assert.equal(gallery.pickedKeepingOpacity("#00ff00", "#ffffff"), "#00FF00FF", "a colour without opacity is solid");
  assert.equal(gallery.pickedTint("#3a7be0"), "#3A7BE0", "a tint has no opacity");
  assert.equal(gallery.fieldColour("#3A7BE0FF"), "#3a7be0");
  assert.deepEqual(gallery.paletteOptions()[0], ["system", "System"]);
  assert.deepEqual(gallery.paletteOptions()[11], ["porcelain", "Porcelain"]);
});

check("coordinates in thousandths", () => {
  const cases = [
    [51.5074, 51507], [-0.1278, -128], [-12.3455, -12345], [-12.3465, -12346], [1.0005, 1001], [-1.0005, -1000],
    [0.0005, 1], [-0.0005, 0], [100, 100000], [-180, -180000], [2147483.647, 2147483647], [2147483.648, null],
    [-2147483.648, -2147483648], [-2147483.649, null], [3000000, null], ["", null], [null, null],
  ];
  for (const [typed, stored] of cases) assert.equal(thousandths(typed), stored, String(typed));
  assert.ok(Object.is(thousandths(-0.0005), 0), "no negative zero");
  assert.equal(degreesOf(51507), 51.507);
  assert.equal(degreesOf(null), null);
});

if (failures) {
  console.log(failures + " check group(s) failed");
  process.exit(1);
}
