// The "Side Dock" card of the Dock section: the second dock on or off, its edge, its look (the main
// dock's or its own), and moving pinned apps between the two docks.
import { invoke } from "./backend.js";
import {
  cardGroup, cardSubtitle, colour, row, segmented, select, shownWhile, slider, statusLine, subRow, toggle,
} from "./controls.js";
import { h } from "./dom.js";
import {
  THEMES, fieldColour, paletteOptions, pickedKeepingOpacity, pickedTint, previewBorder, previewColour, roundnessOf, themeById,
} from "./gallery.js";
import { BORDERS, INDICATORS, INDICATOR_ON, TINT_ON } from "./section-themes.js";

const SWATCH_SQUARES = ["#62a8ef", "#f5b35c", "#91c688", "#d48cbb"];

const errorText = (e) => (e && e.message) || String(e);

// The side dock's look after choosing a gallery theme: its fields laid over the current ones.
// The side dock stands against no screen edge gap, so the theme's edgeGap stays out.
export function sideWithTheme(side, theme) {
  return {
    ...side,
    theme: theme.id,
    appearance: { ...side.appearance, ...theme.patch.appearance },
    style: { ...side.style, ...theme.patch.style },
    dockPadding: theme.patch.dockPadding ?? side.dockPadding,
  };
}

function swatch(theme) {
  const p = theme.patch;
  return h("span", {
    class: "side-swatch", "aria-hidden": "true",
    style: {
      background: previewColour(p),
      "border-radius": Math.round((roundnessOf(p) / 100) * 16) + "px",
      border: previewBorder(p.style),
    },
  }, SWATCH_SQUARES.map((c) => h("span", { class: "side-swatch-square", style: { background: c } })));
}

export function sideDockCard(ctx) {
  const c = ctx.config;
  const side = () => c().secondDock || {};
  const look = (field) => () => side()[field] || {};
  const appearance = look("appearance");
  const style = look("style");
  const setSide = (fields) => ctx.update({ secondDock: { ...side(), ...fields } });
  // Every field of the own look but the icon size and width makes it "Custom".
  const setAppearance = (field, v) => setSide({ theme: "", appearance: { ...appearance(), [field]: v } });
  const setStyle = (field, v) => setSide({ theme: "", style: { ...style(), [field]: v } });
  const sideDefault = (record, field) => {
    const d = ctx.defaults();
    const s = d && d.secondDock;
    const v = s ? (field ? (s[record] || {})[field] : s[record]) : undefined;
    return typeof v === "number" ? v : null;
  };

  // The card's own state, made anew each time it comes up.
  let pins = null;
  let status = "";
  let moving = null;
  let gone = false;
  ctx.onCleanup(() => { gone = true; });

  function listPins() {
    invoke("list_dock_pins").then((reply) => {
      if (gone) return;
      pins = { main: Array.isArray(reply && reply.main) ? reply.main : [], side: Array.isArray(reply && reply.side) ? reply.side : [] };
      ctx.refresh();
    }, (e) => {
      if (gone) return;
      status = "Could not list pinned apps: " + errorText(e);
      ctx.refresh();
    });
  }

  async function move(app, toSide) {
    moving = app.id;
    ctx.refresh();
    let moved = false;
    try {
      await invoke("move_app", { id: app.id, side: toSide });
      status = app.name + " moved to the " + (toSide ? "Side Dock" : "main dock") + ".";
      moved = true;
    } catch (e) {
      status = "Could not move " + app.name + ": " + errorText(e);
    }
    moving = null;
    if (gone) return;
    ctx.refresh();
    if (moved) listPins();
  }

  function pinList(pctx, which, emptyText, buttonText, toSide) {
    const list = h("div", { class: "pin-list pin-list-" + which });
    let drawn = null;
    pctx.bind(() => {
      // Redrawn only when the reply or the move under way changed, not on every edit.
      const key = pins === null ? null : pins[which];
      if (drawn && drawn.key === key && drawn.moving === moving) return;
      drawn = { key, moving };
      if (pins === null) {
        list.replaceChildren();
        return;
      }
      if (key.length === 0) {
        list.replaceChildren(h("p", { class: "pin-empty" }, emptyText));
        return;
      }
      list.replaceChildren(...key.map((app) => h("div", { class: "row pin-row", "data-app": app.id },
        h("div", { class: "pin-app" },
          app.icon ? h("img", { class: "pin-picture", src: app.icon, width: 32, height: 32, alt: "" })
            : h("span", { class: "pin-picture pin-blank", "aria-hidden": "true" }),
          h("div", { class: "row-label pin-name", title: app.shownId || app.id }, app.name)),
        h("div", { class: "row-control" },
          h("button", { class: "push", type: "button", disabled: moving === app.id, onclick: () => move(app, toSide) }, buttonText)))));
    });
    return list;
  }

  const ownLook = (lctx) => {
    const themeSelect = select(lctx, {
      label: "Side Dock theme",
      options: [["", "Custom"], ...THEMES.map((t) => [t.id, t.name])],
      get: () => (themeById(side().theme) ? side().theme : ""),
      set: (v) => {
        const theme = themeById(v);
        if (theme) ctx.update({ secondDock: sideWithTheme(side(), theme) });
        else setSide({ theme: "" });
      },
    });
    const swatchBox = h("span", { class: "side-swatch-box" });
    let swatchFor;
    lctx.bind(() => {
      const theme = themeById(side().theme);
      if (theme === swatchFor) return;
      swatchFor = theme;
      swatchBox.replaceChildren(...(theme ? [swatch(theme)] : []));
    });
    const switchRow = (label, hint, get, set) => row(lctx, { label, hint, control: toggle(lctx, { label, get, set }) });
    const sliderRow = (label, hint, { get, min, max, before, after, def, set }) => row(lctx, {
      label, hint, control: slider(lctx, { label, get, min, max, before, after, def, set }),
    });
    return [
      row(lctx, {
        label: "Side Dock theme",
        hint: "A look from the Themes gallery. Changing a value below makes it Custom.",
        control: h("div", { class: "side-theme-control" }, swatchBox, themeSelect),
      }),
      row(lctx, {
        label: "Side Dock palette",
        control: select(lctx, {
          label: "Side Dock palette", options: paletteOptions(),
          get: () => appearance().palette, set: (v) => setAppearance("palette", v),
        }),
      }),
      switchRow("Side Dock tint color", "Replaces the palette's background color.",
        () => !!style().tintColor, (v) => setStyle("tintColor", v ? TINT_ON : null)),
      subRow(lctx, () => !!style().tintColor, row(lctx, {
        label: "Tint color",
        control: colour(lctx, {
          label: "Side Dock tint", get: () => fieldColour(style().tintColor), set: (v) => setStyle("tintColor", pickedTint(v)),
        }),
      })),
      sliderRow("Side Dock opacity", null, {
        min: 0, max: 100, before: "Clear", after: "Solid",
        get: () => appearance().opacity, def: () => sideDefault("appearance", "opacity"), set: (v) => setAppearance("opacity", v),
      }),
      switchRow("Side Dock blur", null, () => !!style().blur, (v) => setStyle("blur", v)),
      sliderRow("Side Dock corners", null, {
        min: 0, max: 50, before: "Square", after: "Round",
        get: () => appearance().roundness, def: () => sideDefault("appearance", "roundness"), set: (v) => setAppearance("roundness", v),
      }),
      row(lctx, {
        label: "Side Dock border",
        control: segmented(lctx, {
          label: "Side Dock border", options: BORDERS, get: () => style().border, set: (v) => setStyle("border", v),
        }),
      }),
      subRow(lctx, () => style().border === "solid", row(lctx, {
        label: "Border color",
        control: colour(lctx, {
          label: "Side Dock border color", get: () => fieldColour(style().borderColor),
          set: (v) => setStyle("borderColor", pickedKeepingOpacity(v, style().borderColor)),
        }),
      })),
      subRow(lctx, () => style().border === "solid", row(lctx, {
        label: "Border width",
        control: slider(lctx, {
          label: "Side Dock border width", min: 1, max: 4, before: "Thin", after: "Thick",
          get: () => style().borderWidth, def: () => sideDefault("style", "borderWidth"), set: (v) => setStyle("borderWidth", v),
        }),
      })),
      row(lctx, {
        label: "Side Dock open-app indicator",
        control: segmented(lctx, {
          label: "Side Dock open-app indicator", options: INDICATORS, get: () => style().indicator,
          set: (v) => setStyle("indicator", v),
        }),
      }),
      switchRow("Side Dock indicator color", "Off: black or white, whichever stands out on this dock.",
        () => !!style().indicatorColor, (v) => setStyle("indicatorColor", v ? INDICATOR_ON : null)),
      subRow(lctx, () => !!style().indicatorColor, row(lctx, {
        label: "Indicator color",
        control: colour(lctx, {
          label: "Side Dock indicator color", get: () => fieldColour(style().indicatorColor),
          set: (v) => setStyle("indicatorColor", pickedKeepingOpacity(v, style().indicatorColor)),
        }),
      })),
      sliderRow("Side Dock indicator opacity", null, {
        min: 10, max: 100, before: "Faint", after: "Solid",
        get: () => style().indicatorOpacity ?? 100, def: 100, set: (v) => setStyle("indicatorOpacity", v),
      }),
      // The icon size and the width keep the theme's name.
      sliderRow("Side Dock icon size", null, {
        min: 24, max: 128, before: "Small", after: "Large",
        get: () => side().iconSize, def: () => sideDefault("iconSize"), set: (v) => setSide({ iconSize: v }),
      }),
      sliderRow("Side Dock icon spacing", null, {
        min: 0, max: 32, before: "Tight", after: "Roomy",
        get: () => style().iconGap, def: () => sideDefault("style", "iconGap"), set: (v) => setStyle("iconGap", v),
      }),
      sliderRow("Side Dock width", "Space on both sides of the icons.", {
        min: 2, max: 32, before: "Slim", after: "Wide",
        get: () => side().dockPadding, def: () => sideDefault("dockPadding"), set: (v) => setSide({ dockPadding: v }),
      }),
    ];
  };

  const whileOn = (sctx) => [
    row(sctx, {
      label: "Side Dock edge",
      hint: "Uses the other side if the main dock is already there.",
      control: segmented(sctx, {
        label: "Side Dock edge", options: [["left", "Left"], ["right", "Right"]],
        get: () => side().side, set: (v) => setSide({ side: v }),
      }),
    }),
    cardSubtitle("Side Dock theme"),
    row(sctx, {
      label: "Follow main dock theme",
      hint: "Off gives the Side Dock its own theme or custom style.",
      control: toggle(sctx, {
        label: "Follow main dock theme",
        get: () => side().followMain !== false,
        set: (v) => {
          if (v) {
            setSide({ followMain: true });
            return;
          }
          // The own look starts from the main dock's, in the same save.
          const main = c();
          setSide({
            followMain: false, theme: main.theme ?? "", appearance: { ...main.appearance }, style: { ...main.style },
            iconSize: main.iconSize, dockPadding: main.dockPadding,
          });
        },
      }),
    }),
    shownWhile(sctx, () => side().followMain === false, ownLook),
    cardSubtitle("On the Side Dock"),
    pinList(sctx, "side", "No apps yet. Move pinned apps here from the list below.", "Move to main dock", false),
    cardSubtitle("In the main dock"),
    pinList(sctx, "main", "No other pinned apps.", "Move to Side Dock", true),
    statusOf(sctx),
  ];

  function statusOf(sctx) {
    const node = statusLine();
    node.classList.add("pin-status");
    sctx.bind(() => {
      node.textContent = status;
      node.hidden = !status;
    });
    return node;
  }

  // Asked once as the card comes up, whether or not the Side Dock is on.
  listPins();

  return cardGroup("Side Dock",
    row(ctx, {
      label: "Side Dock",
      hint: "Extra room for more apps on the left or right edge. Shows only on the desktop.",
      control: toggle(ctx, { label: "Side Dock", get: () => !!side().enabled, set: (v) => setSide({ enabled: v }) }),
    }),
    shownWhile(ctx, () => !!side().enabled, whileOn));
}
