// The "Themes" section: the gallery of ready-made looks for the main dock, and single controls
// over its appearance and style. Every single control makes the look "Custom".
import { cardGroup, cardNote, colour, row, segmented, select, slider, statusLine, subRow, toggle } from "./controls.js";
import { h } from "./dom.js";
import {
  THEMES, fieldColour, opacityOf, paletteOptions, pickedKeepingOpacity, pickedTint, previewBorder, previewColour,
  roundnessOf, themeById, withOpacity,
} from "./gallery.js";

const PREVIEW_SQUARES = ["#62a8ef", "#f5b35c", "#91c688", "#d48cbb", "#b3a4ef"];

export const BORDERS = [["glass", "Glass"], ["solid", "Solid"], ["none", "None"]];
export const INDICATORS = [["dot", "Dot"], ["bar", "Bar"], ["line", "Line"]];
export const TINT_ON = "#2C2C2E";
export const INDICATOR_ON = "#FFFFFFD7";

function themePreview(patch) {
  const style = patch.style || {};
  return h("span", {
    class: "theme-preview", "aria-hidden": "true",
    style: {
      background: previewColour(patch),
      "border-radius": Math.round((roundnessOf(patch) / 100) * 30) + "px",
      border: previewBorder(style),
      "box-shadow": (patch.appearance || {}).shadow ? "0 5px 12px #0004" : "none",
    },
  }, PREVIEW_SQUARES.map((c) => h("span", { class: "theme-square", style: { background: c } })));
}

function gallery(ctx) {
  const buttons = THEMES.map((theme) => {
    const b = h("button", {
      class: "theme-button", type: "button", "data-theme-id": theme.id,
      onclick: () => ctx.update(theme.patch),
    }, themePreview(theme.patch), h("span", { class: "theme-name" }, theme.name),
    h("span", { class: "theme-description" }, theme.description));
    ctx.bind(() => b.setAttribute("aria-pressed", String(ctx.config().theme === theme.id)));
    return b;
  });
  return h("div", { class: "preset-gallery theme-gallery", role: "group", "aria-label": "Theme gallery" }, buttons);
}

export function themesSection(ctx) {
  const c = ctx.config;
  const appearance = () => c().appearance || {};
  const style = () => c().style || {};
  // A single control edits one field of one sub-record and leaves the gallery's names behind.
  const setAppearance = (field, v) => ctx.update({ theme: "", appearance: { ...appearance(), [field]: v } });
  const setStyle = (field, v) => ctx.update({ theme: "", style: { ...style(), [field]: v } });
  const switchRow = (label, hint, get, set) => row(ctx, { label, hint, control: toggle(ctx, { label, get, set }) });
  const sliderRow = (label, { get, min, max, before, after, def, set }) => row(ctx, {
    label, control: slider(ctx, { label, get, min, max, before, after, def, set }),
  });
  const defaultOf = (record, field) => {
    const d = ctx.defaults();
    const v = d && d[record] ? d[record][field] : undefined;
    return typeof v === "number" ? v : null;
  };

  const current = statusLine();
  ctx.bind(() => {
    const theme = themeById(c().theme);
    current.textContent = "Current theme: " + (theme ? theme.name : "Custom");
  });

  const themes = cardGroup("Themes",
    cardNote("Pick a look for the dock. Every theme only changes Velmoran's own dock and can be fine-tuned below."),
    current,
    gallery(ctx));

  const custom = cardGroup("Custom style",
    row(ctx, {
      label: "Palette",
      control: select(ctx, {
        label: "Palette", options: paletteOptions(),
        get: () => appearance().palette, set: (v) => setAppearance("palette", v),
      }),
    }),
    switchRow("Custom tint color", "Replaces the palette's background color.",
      () => !!style().tintColor, (v) => setStyle("tintColor", v ? TINT_ON : null)),
    subRow(ctx, () => !!style().tintColor, row(ctx, {
      label: "Tint color",
      control: colour(ctx, {
        label: "Tint color", get: () => fieldColour(style().tintColor), set: (v) => setStyle("tintColor", pickedTint(v)),
      }),
    })),
    switchRow("Glass transparency", "Respects Windows transparency and energy saver settings.",
      () => !!appearance().transparency, (v) => setAppearance("transparency", v)),
    switchRow("Blur behind the dock", "Off shows the desktop through a transparent dock without blur.",
      () => !!style().blur, (v) => setStyle("blur", v)),
    sliderRow("Tint opacity", {
      min: 0, max: 100, before: "Clear", after: "Solid",
      get: () => appearance().opacity, def: () => defaultOf("appearance", "opacity"), set: (v) => setAppearance("opacity", v),
    }),
    sliderRow("Corner roundness", {
      min: 0, max: 50, before: "Square", after: "Round",
      get: () => appearance().roundness, def: () => defaultOf("appearance", "roundness"), set: (v) => setAppearance("roundness", v),
    }),
    switchRow("Shadow", null, () => !!appearance().shadow, (v) => setAppearance("shadow", v)),
    switchRow("Top highlight", "The soft sheen across the top of the dock.", () => !!style().sheen, (v) => setStyle("sheen", v)),
    row(ctx, {
      label: "Border",
      control: segmented(ctx, { label: "Border", options: BORDERS, get: () => style().border, set: (v) => setStyle("border", v) }),
    }),
    subRow(ctx, () => style().border === "solid", row(ctx, {
      label: "Border color",
      control: colour(ctx, {
        label: "Border color", get: () => fieldColour(style().borderColor),
        set: (v) => setStyle("borderColor", pickedKeepingOpacity(v, style().borderColor || "#FFFFFFFF")),
      }),
    })),
    subRow(ctx, () => style().border === "solid", sliderRow("Border opacity", {
      min: 0, max: 100, before: "Clear", after: "Solid",
      get: () => opacityOf(style().borderColor),
      def: () => {
        const d = ctx.defaults();
        return d && d.style && typeof d.style.borderColor === "string" ? opacityOf(d.style.borderColor) : null;
      },
      set: (v) => setStyle("borderColor", withOpacity(style().borderColor || "#FFFFFF", v)),
    })),
    subRow(ctx, () => style().border === "solid", sliderRow("Border width", {
      min: 1, max: 4, before: "Thin", after: "Thick",
      get: () => style().borderWidth, def: () => defaultOf("style", "borderWidth"), set: (v) => setStyle("borderWidth", v),
    })),
    row(ctx, {
      label: "Open-app indicator",
      control: segmented(ctx, {
        label: "Open-app indicator", options: INDICATORS, get: () => style().indicator, set: (v) => setStyle("indicator", v),
      }),
    }),
    switchRow("Custom indicator color",
      "Off: black or white, whichever stands out on the dock. Any color stays visible on every theme.",
      () => !!style().indicatorColor, (v) => setStyle("indicatorColor", v ? INDICATOR_ON : null)),
    subRow(ctx, () => !!style().indicatorColor, row(ctx, {
      label: "Indicator color",
      control: colour(ctx, {
        label: "Indicator color", get: () => fieldColour(style().indicatorColor),
        set: (v) => setStyle("indicatorColor", pickedKeepingOpacity(v, style().indicatorColor)),
      }),
    })),
    row(ctx, {
      label: "Indicator opacity",
      hint: "One solid colour, from faint to fully opaque.",
      control: slider(ctx, {
        label: "Indicator opacity", min: 10, max: 100, before: "Faint", after: "Solid",
        get: () => style().indicatorOpacity ?? 100, def: 100, set: (v) => setStyle("indicatorOpacity", v),
      }),
    }));

  return [themes, custom];
}
