// The "Dock" section: size, position, behaviour and the tray items of the main dock, then the
// Side Dock.
import { cardGroup, moreOptions, row, segmented, slider, subRow, toggle } from "./controls.js";
import { quickSetup } from "./quick-setup.js";
import { sideDockCard } from "./side-dock.js";

function switchRow(ctx, key, label, hint) {
  return row(ctx, {
    label, hint,
    control: toggle(ctx, { label, get: () => !!ctx.config()[key], set: (v) => ctx.update({ [key]: v }) }),
  });
}

function sliderRow(ctx, { key, label, hint, min, max, before, after }) {
  return row(ctx, {
    label, hint,
    control: slider(ctx, {
      label, min, max, before, after,
      get: () => ctx.config()[key],
      def: () => ctx.defaultOf(key),
      set: (v) => ctx.update({ [key]: v }),
    }),
  });
}

const TRAY = [
  ["overflow", "Hidden icons", "A ^ button that opens the notification area's hidden icons."],
  ["network", "Network", "Shows the connection. Click to open the network panel."],
  ["volume", "Volume", "Shows mute and level. Click to open the sound panel, scroll to change the volume."],
  ["notifications", "Notifications", "A bell next to the volume. Click to see your recent notifications grouped by app; a red dot marks new ones."],
  ["quickSettings", "Quick Settings", "Wi-Fi, Bluetooth, airplane mode, Focus, night light, brightness, volume and battery in one panel."],
];

export function dockSection(ctx) {
  const c = ctx.config;
  const sizeAndPosition = cardGroup("Size and position",
    row(ctx, {
      label: "Dock position",
      hint: "Choose any screen edge. Size automatically fits the display.",
      control: segmented(ctx, {
        label: "Dock position",
        options: [["bottom", "Bottom"], ["top", "Top"], ["left", "Left"], ["right", "Right"]],
        get: () => c().position,
        set: (v) => ctx.update({ position: v }),
      }),
    }),
    sliderRow(ctx, { key: "iconSize", label: "Size", min: 24, max: 128, before: "Small", after: "Large" }),
    sliderRow(ctx, {
      key: "dockPadding", label: "Dock height", min: 2, max: 32, before: "Slim", after: "Tall",
      hint: () => "Space above and below the icons. Dock height: " +
        (Number(c().iconSize) + 2 * Number(c().dockPadding)) + " px at 100% scaling.",
    }),
    row(ctx, {
      label: "Space between icons",
      control: slider(ctx, {
        label: "Space between icons", min: 0, max: 32, before: "Tight", after: "Wide",
        get: () => (c().style || {}).iconGap,
        def: () => ctx.defaultOf("style", "iconGap"),
        // Only the spacing changes: a theme picked in the gallery keeps its name.
        set: (v) => ctx.update({ style: { ...c().style, iconGap: v } }),
      }),
    }),
    sliderRow(ctx, {
      key: "edgeGap", label: "Gap from screen edge", min: 0, max: 48, before: "Flush", after: "Floating",
      hint: "0 places the dock flush against the edge of the screen.",
    }),
    switchRow(ctx, "magnification", "Magnification", "Icons grow as the pointer passes over them."),
    subRow(ctx, () => !!c().magnification,
      sliderRow(ctx, { key: "magnifiedSize", label: "Magnified size", min: () => c().iconSize, max: 160, before: "Small", after: "Large" })));

  const behavior = cardGroup("Behavior",
    switchRow(ctx, "autoHide", "Automatically hide and show the Dock",
      "The dock slides away and comes back when you move the pointer to that screen edge."),
    switchRow(ctx, "showIndicators", "Show indicators for open apps", "A small mark under each app that is open."),
    switchRow(ctx, "windowPreviews", "Window previews on hover",
      "Rest the pointer on an app to see its open windows. Click a preview to switch to it."),
    switchRow(ctx, "clickShowsWindows", "Click shows all windows",
      "Clicking an app with two or more open windows shows them side by side to pick one."),
    switchRow(ctx, "showRecents", "Show recent apps", "The last three you opened that are not pinned."),
    switchRow(ctx, "showStart", "Show the Start button", "The Windows button at the beginning of the dock. Turn off to hide it."),
    row(ctx, {
      label: "App opening & closing animation",
      hint: "Windows fly out of their dock icon when they open and fold back into it when minimized or closed; " +
        "opening apps bounce. Works with the dock at the bottom. Off: Windows animates as usual.",
      control: toggle(ctx, {
        label: "App opening & closing animation",
        get: () => !!c().genie,
        set: (v) => ctx.update({ genie: v, bounceOnOpen: v }),
      }),
    }),
    row(ctx, {
      label: "Animation speed",
      hint: "How fast the dock magnifies, hides and draws windows in. 100 feels like the Mac.",
      control: slider(ctx, {
        label: "Animation speed", min: 50, max: 200, before: "Slower", after: "Faster",
        get: () => c().animationSpeed ?? 100,
        def: () => (ctx.defaults() ? ctx.defaults().animationSpeed ?? 100 : null),
        disabled: () => !!c().reducedMotion,
        set: (v) => ctx.update({ animationSpeed: v }),
      }),
    }));

  const more = moreOptions(ctx, { title: "More options", summary: "Reduce motion, click-through and the bar behind the dock" },
    switchRow(ctx, "reducedMotion", "Reduce motion", "Disables magnification, bounce and genie animations."),
    switchRow(ctx, "clickThrough", "Click-through empty areas",
      "Clicks on the dock's background and the gaps between icons go to the window underneath."),
    switchRow(ctx, "fullBar", "Bar behind the dock",
      "Fills the strip the dock reserves along the screen edge with the dock's colour, so the wallpaper does not show beside the dock."));

  const tray = cardGroup("System tray", TRAY.map(([field, label, hint]) => row(ctx, {
    label, hint,
    control: toggle(ctx, {
      label,
      get: () => !!(c().systemTray || {})[field],
      set: (v) => ctx.update({ systemTray: { ...c().systemTray, [field]: v } }),
    }),
  })));

  return [quickSetup(ctx), sizeAndPosition, behavior, more, tray, sideDockCard(ctx)];
}
