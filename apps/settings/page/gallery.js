// The theme gallery and the colour texts of Config. Pure data and arithmetic: the Themes section
// and the Side Dock card share it, and it runs without a document.

export const PALETTES = ["system", "light", "dark", "midnight", "obsidian", "graphite", "slate", "nord", "evergreen",
  "espresso", "plum", "porcelain"];

export const paletteOptions = () => PALETTES.map((p) => [p, p[0].toUpperCase() + p.slice(1)]);

const BASE = {
  palette: "system", transparency: true, shadow: true,
  tint: null, blur: true, border: "glass", borderColor: "#FFFFFF40", borderWidth: 1, sheen: true,
  indicator: "dot", indicatorColor: null, iconGap: 12, padding: 9, edgeGap: 0,
};

// A theme is a patch for update that names itself; what it does not give comes from the base.
function patchOf(id, overrides) {
  const o = { ...BASE, ...overrides };
  return {
    theme: id,
    appearance: { palette: o.palette, transparency: o.transparency, opacity: o.opacity, roundness: o.roundness, shadow: o.shadow },
    style: {
      tintColor: o.tint, blur: o.blur, border: o.border, borderColor: o.borderColor, borderWidth: o.borderWidth,
      sheen: o.sheen, indicator: o.indicator, indicatorColor: o.indicatorColor, iconGap: o.iconGap,
    },
    dockPadding: o.padding,
    edgeGap: o.edgeGap,
  };
}

const t = (id, name, description, overrides) => ({ id, name, description, patch: patchOf(id, overrides) });

const clearGlassDock = { opacity: 12, roundness: 32, border: "solid", borderColor: "#FFFFFF59" };
const darkGlassDock = { palette: "dark", tint: "#111111", opacity: 55, roundness: 32 };
const lumen = { palette: "light", tint: "#FAFAFA", opacity: 55 };
const pane = { opacity: 30, roundness: 14, border: "solid", borderColor: "#FFFFFF55" };
const compact = { iconGap: 8, padding: 6 };

export const THEMES = [
  t("smoke-veil", "Smoke Veil", "Light smoky blur, square edges",
    { tint: "#323232", opacity: 15, roundness: 0, border: "none", sheen: false, shadow: false }),
  t("night-glass", "Night Glass", "Dark glass with a soft rim", { palette: "dark", tint: "#1C1C1E", opacity: 60, roundness: 36 }),
  t("shelf", "Shelf", "Frosted shelf, follows light and dark mode", { opacity: 80, roundness: 12, padding: 6 }),
  t("bare", "Bare", "No background at all, icons only",
    { opacity: 0, roundness: 0, blur: false, border: "none", sheen: false, shadow: false }),
  t("tiles", "Tiles", "Square tiles with bar indicators",
    { opacity: 55, roundness: 8, border: "solid", borderColor: "#FFFFFF30", indicator: "bar", iconGap: 10 }),
  t("matte", "Matte", "Solid matte gray, no shine",
    { transparency: false, tint: "#3A3A3C", opacity: 100, roundness: 20, border: "none", sheen: false }),
  t("classic-blue", "Classic Blue", "Glossy solid blue bar",
    { transparency: false, tint: "#3A7BE0", opacity: 100, roundness: 0, border: "solid", borderColor: "#1941A5FF", sheen: true, shadow: false }),
  t("classic-graphite", "Classic Graphite", "Glossy solid graphite bar",
    { transparency: false, tint: "#4A4A4F", opacity: 100, roundness: 0, border: "solid", borderColor: "#2A2A2EFF", shadow: false }),
  t("bubble", "Bubble", "Solid bar with round, bubbly corners", { transparency: false, opacity: 100, roundness: 50 }),
  t("dusk-rose", "Dusk Rose", "Deep violet with rose accents",
    { tint: "#191724", opacity: 85, roundness: 9, border: "solid", borderColor: "#302D47FF", indicatorColor: "#EBBCBAFF", sheen: false }),
  t("pearl-glass", "Pearl Glass", "Milky light glass with round corners",
    { palette: "porcelain", tint: "#F4F1EC", opacity: 65, roundness: 40 }),
  t("slate-accent", "Slate Accent", "Cool slate with a blue line indicator",
    { palette: "slate", tint: "#2E3440", opacity: 80, roundness: 16, indicator: "line", indicatorColor: "#0A84FFFF" }),
  t("lucent", "Lucent", "Clear frosted bar, square edges", { opacity: 40, roundness: 0, border: "none" }),
  t("lucent-light", "Lucent Light", "Light frosted bar",
    { palette: "light", tint: "#EBEBEB", opacity: 70, roundness: 0, border: "none" }),
  t("valley", "Valley", "Soft green glass", { palette: "evergreen", tint: "#1F3A2E", opacity: 60, roundness: 24 }),
  t("valley-classic", "Valley Classic", "Solid green bar with a light rim",
    { transparency: false, tint: "#2F5D46", opacity: 100, roundness: 10, border: "solid", borderColor: "#A8D5BA80" }),
  t("dense", "Dense", "Tight spacing, tiny dot indicators",
    { opacity: 0, roundness: 0, blur: false, border: "none", sheen: false, shadow: false, indicatorColor: "#8F8F8FFF", iconGap: 6, padding: 4 }),
  t("dense-plain", "Dense Plain", "Tight spacing on a plain dark strip",
    { tint: "#202020", opacity: 75, roundness: 6, border: "none", sheen: false, iconGap: 6, padding: 4 }),
  t("concept-twelve", "Concept Twelve", "Rounded glass with wide spacing", { opacity: 35, roundness: 30, iconGap: 16, padding: 10 }),
  t("deep-dark", "Deep Dark", "Black with a golden line indicator",
    { palette: "obsidian", tint: "#000000", opacity: 90, roundness: 20, border: "none", indicator: "line", indicatorColor: "#FACC15FF" }),
  t("crystal-glass", "Crystal Glass", "Very clear glass with a bright border",
    { opacity: 10, roundness: 36, border: "solid", borderColor: "#FFFFFF80" }),
  t("airy", "Airy", "Light and roomy, floating off the edge",
    { palette: "light", opacity: 45, roundness: 28, iconGap: 18, padding: 12, edgeGap: 8 }),
  t("ion", "Ion", "Dark bar with a cyan bar indicator",
    { palette: "midnight", tint: "#10141C", opacity: 85, roundness: 14, indicator: "bar", indicatorColor: "#38BDF8FF" }),
  t("pane-glass", "Pane Glass", "Glass pane with a thin solid rim", pane),
  t("pane-glass-split", "Pane Glass Split", "Glass pane lifted off the edge", { ...pane, edgeGap: 6 }),
  t("pane-glass-full", "Pane Glass Full", "Denser glass pane with square corners", { ...pane, opacity: 55, roundness: 0 }),
  t("floating-card", "Floating Card", "A raised card above the screen edge",
    { transparency: false, opacity: 100, roundness: 18, padding: 10, edgeGap: 10 }),
  t("plain-accent", "Plain Accent", "Plain dark bar with blue dots",
    { tint: "#242424", opacity: 90, roundness: 12, border: "none", sheen: false, indicatorColor: "#0A84FFFF" }),
  t("lumen-dock", "Lumen Dock", "Bright frosted dock, rounded", { ...lumen, roundness: 36 }),
  t("lumen-classic", "Lumen Classic", "Bright frosted bar, square edges", { ...lumen, roundness: 0 }),
  t("lumen-compact", "Lumen Compact", "Bright frosted dock, tighter", { ...lumen, roundness: 30, ...compact }),
  t("layered", "Layered", "Glass with a dark double rim",
    { opacity: 50, roundness: 22, border: "solid", borderColor: "#00000040", borderWidth: 2 }),
  t("flow", "Flow", "Round glass with line indicators", { opacity: 35, roundness: 50, indicator: "line" }),
  t("tinted-glass", "Tinted Glass", "Blue-tinted glass", { tint: "#1E3A5F", opacity: 50, roundness: 20 }),
  t("status-strip", "Status Strip", "Thin solid strip",
    { transparency: false, opacity: 100, roundness: 0, sheen: false, shadow: false, border: "none", padding: 2, iconGap: 8 }),
  t("islands", "Islands", "Floating glass pill off the edge", { opacity: 40, roundness: 50, padding: 8, edgeGap: 8 }),
  t("molten-glass", "Molten Glass", "Nearly clear glass with a bright rim",
    { tint: "#090909", opacity: 8, roundness: 29, border: "glass", sheen: true, edgeGap: 4 }),
  t("molten-glass-classic", "Molten Glass Classic", "Nearly clear glass resting on the edge",
    { tint: "#090909", opacity: 8, roundness: 20 }),
  t("molten-glass-alt", "Molten Glass Alt", "Nearly clear glass with a solid rim",
    { tint: "#090909", opacity: 12, roundness: 29, border: "solid", borderColor: "#FFFFFF66", edgeGap: 4 }),
  t("edgeless", "Edgeless", "Soft glass without a border", { opacity: 30, roundness: 36, border: "none" }),
  t("control-deck", "Control Deck", "Dark deck with bar indicators",
    { palette: "graphite", tint: "#1A1A1A", opacity: 92, roundness: 10, border: "solid", borderColor: "#3A3A3AFF", indicator: "bar" }),
  t("soft-glass", "Soft Glass", "Gentle frosted glass, rounded", { opacity: 25, roundness: 40 }),
  t("clear-glass-dock", "Clear Glass Dock", "Clear glass dock with a light rim", clearGlassDock),
  t("clear-glass-dock-compact", "Clear Glass Dock Compact", "Clear glass dock, tighter", { ...clearGlassDock, ...compact }),
  t("clear-glass-bar", "Clear Glass Bar", "Clear glass bar, square edges", { ...clearGlassDock, roundness: 0 }),
  t("dark-glass-dock", "Dark Glass Dock", "Dark glass dock", darkGlassDock),
  t("dark-glass-dock-compact", "Dark Glass Dock Compact", "Dark glass dock, tighter", { ...darkGlassDock, ...compact }),
  t("dark-glass-bar", "Dark Glass Bar", "Dark glass bar, square edges", { ...darkGlassDock, roundness: 0 }),
  t("frost", "Frost", "Icy frosted glass with a white rim",
    { palette: "light", tint: "#E6F0FA", opacity: 50, roundness: 24, border: "solid", borderColor: "#FFFFFF80" }),
  t("frosted-veil", "Frosted Veil", "Thin frosted veil, square edges",
    { palette: "light", tint: "#E6E6E6", opacity: 25, roundness: 0, border: "none", shadow: false }),
  t("capsules", "Capsules", "Capsule dock with a bold rim",
    { opacity: 20, roundness: 50, border: "solid", borderColor: "#B4B4B490", borderWidth: 2, iconGap: 6, padding: 6, edgeGap: 4 }),
  t("droplet", "Droplet", "A round, clear drop of glass", { opacity: 18, roundness: 50, edgeGap: 6 }),
  t("hotbar", "Hotbar", "Blocky gray slots with a dark frame",
    { tint: "#555555", opacity: 80, roundness: 0, border: "solid", borderColor: "#000000CC", borderWidth: 2, sheen: false, indicator: "bar", indicatorColor: "#FFFFFF90", edgeGap: 4 }),
  t("soft-dock", "Soft Dock", "Smoky glass dock, rounded",
    { tint: "#1E1E1E", opacity: 46, roundness: 30, border: "solid", borderColor: "#FFFFFF40", indicatorColor: "#FFFFFFFF", edgeGap: 2 }),
  t("soft-bar", "Soft Bar", "Smoky glass bar, taller",
    { tint: "#1E1E1E", opacity: 46, roundness: 12, border: "solid", borderColor: "#FFFFFF40", indicatorColor: "#FFFFFFFF", padding: 11, edgeGap: 2 }),
];

export const themeById = (id) => THEMES.find((theme) => theme.id === id) || null;

// ---- colour texts: "#RRGGBB", optionally followed by two digits of opacity ----

const hex2 = (n) => n.toString(16).padStart(2, "0");

// 0..100; a colour without opacity digits is solid.
export function opacityOf(text) {
  if (typeof text !== "string" || text.length !== 9) return 100;
  const v = parseInt(text.slice(7), 16);
  return Number.isFinite(v) ? Math.round((v / 255) * 100) : 100;
}

export function withOpacity(text, percent) {
  return text.slice(0, 7).toUpperCase() + hex2(Math.round((percent / 100) * 255)).toUpperCase();
}

// What a colour field shows of a stored colour.
export const fieldColour = (text) => (typeof text === "string" && text.length >= 7 ? text.slice(0, 7).toLowerCase() : "#000000");

// A picked colour takes the opacity of the colour it replaces (solid when there was none), as
// the percentage the opacity slider shows: what the slider wrote comes back unchanged, and two
// digits it cannot write move once to the nearest it can ("90", 56 %, becomes "8F").
export const pickedKeepingOpacity = (picked, current) => withOpacity(picked, opacityOf(current));

export const pickedTint = (picked) => picked.slice(0, 7).toUpperCase();

// ---- previews ----

export function previewColour(patch) {
  const appearance = patch.appearance || {};
  const style = patch.style || {};
  const palette = appearance.palette;
  const colour = style.tintColor || (palette === "light" || palette === "porcelain" ? "#F2F2F4" : "#2C2C2E");
  const opacity = appearance.transparency === false ? 100 : Math.max(appearance.opacity ?? 30, 6);
  return colour.slice(0, 7) + hex2(Math.round((opacity / 100) * 255));
}

export const roundnessOf = (patch) => (patch.appearance || {}).roundness ?? 36;

// The border of a preview box, as the gallery draws it.
export function previewBorder(style) {
  const s = style || {};
  if (s.border === "solid") return `${s.borderWidth ?? 1}px solid ${s.borderColor}`;
  if (s.border === "none") return "none";
  return "1px solid #ffffff40";
}
