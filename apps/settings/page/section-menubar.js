// The "Vanta Loop" section: the island, what it shows, its extra pages and the notification
// settings it shares with the dock.
import { cardGroup, cardNote, number, push, row, select, shownWhile, slider, subRow, toggle } from "./controls.js";
import { degreesOf, thousandths } from "./coordinates.js";
import { h } from "./dom.js";

const POSITIONS = [["top-center", "Top Center"], ["top-left", "Top Left"], ["top-right", "Top Right"],
  ["bottom-center", "Bottom Center"], ["bottom-left", "Bottom Left"], ["bottom-right", "Bottom Right"]];

const SHOWS = [
  ["statusMedia", "Music and media", "Album art, title and play/pause for the app that is playing. The time stays visible beside it."],
  ["statusClock", "Clock", "The time and date when nothing else is showing."],
  ["statusVolume", "Volume", "Shows the level for a moment when you change the volume."],
  ["statusBattery", "Battery", "Charge level, and a notice when charging starts or stops."],
  ["statusClipboard", "Clipboard notices", "A short notice when you copy something. It never leaves this PC."],
  ["statusWeather", "Weather", "Current conditions for the place you enter below."],
];

export function menubarSection(ctx) {
  const c = ctx.config;
  // absent: what the switch shows when the record has no such key.
  const switchRow = (rctx, key, label, hint, absent = false) => row(rctx, {
    label, hint,
    control: toggle(rctx, { label, get: () => (key in c() ? !!c()[key] : absent), set: (v) => ctx.update({ [key]: v }) }),
  });

  // A number the record cannot hold is saved as none; the field keeps what was typed meanwhile.
  const typed = {};
  const coordinateRow = (rctx, key, label, hint, min, max) => row(rctx, {
    label, hint,
    control: number(rctx, {
      label, min, max, step: "0.001",
      get: () => {
        const v = c()[key];
        if ((v === null || v === undefined) && typed[key] !== undefined) return typed[key];
        return degreesOf(v);
      },
      set: (v) => {
        const stored = thousandths(v);
        if (stored === null && v !== null) typed[key] = v;
        else delete typed[key];
        ctx.update({ [key]: stored });
      },
    }),
  });

  const general = cardGroup("General",
    switchRow(ctx, "islandEnabled", "Vanta Loop", "Turn off to stop the island and everything it shows."),
    switchRow(ctx, "islandExpandHover", "Expand on hover",
      "Rest the pointer on the island to open it; move away to close it. Scroll to switch pages."),
    row(ctx, {
      label: "Position", hint: "Where the island sits on the screen.",
      control: select(ctx, {
        label: "Island position", options: POSITIONS, get: () => c().islandPosition, set: (v) => ctx.update({ islandPosition: v }),
      }),
    }),
    row(ctx, {
      label: "Island size", hint: "Smaller sizes keep the clock and weather bold so they stay easy to read.",
      control: slider(ctx, {
        label: "Island size", min: 70, max: 160, before: "Small", after: "Large",
        get: () => c().islandScale, def: () => ctx.defaultOf("islandScale"), set: (v) => ctx.update({ islandScale: v }),
      }),
    }));

  const shows = cardGroup("What the island shows",
    SHOWS.map(([key, label, hint]) => switchRow(ctx, key, label, hint)),
    shownWhile(ctx, () => !!c().statusWeather, (wctx) => [
      switchRow(wctx, "islandPillWeather", "Weather beside the clock",
        "The collapsed island shows the time and the weather side by side."),
      coordinateRow(wctx, "weatherLatitude", "Latitude",
        "From −90 to 90. Only these numbers are sent to the weather service; your location is never looked up.", -90, 90),
      coordinateRow(wctx, "weatherLongitude", "Longitude", "From −180 to 180.", -180, 180),
    ]));

  const pages = cardGroup("Extra pages",
    switchRow(ctx, "islandHardware", "Hardware monitor",
      "An expanded page with CPU, memory, GPU, network and disk use. Scroll on the open island to reach it."),
    switchRow(ctx, "islandPerformance", "Performance pill",
      "A wide pill with FPS, CPU, RAM, GPU and disk in place of the clock. Handy while gaming."),
    shownWhile(ctx, () => !!c().islandPerformance, (pctx) => switchRow(pctx, "islandPerformanceFps", "Show FPS",
      "Frames the screen showed in the last second, up to the display's refresh rate.")));

  const access = h("p", { class: "card-note access-status", role: "status" });
  ctx.bind(() => { access.textContent = ctx.root.accessStatus(); });

  const notifications = cardGroup("Notifications",
    cardNote("Banners show on the island for a few seconds and stay in the list behind the dock's bell until you clear them."),
    switchRow(ctx, "islandNotifications", "Show on the Vanta Loop",
      "App icon, title and a short preview. Click the banner to open the app."),
    subRow(ctx, () => !!c().islandNotifications && !!c().islandEnabled,
      switchRow(ctx, "hideWindowsBanners", "Hide Windows pop-ups",
        "Each notification shows once, the Velmoran way. They still collect in Windows' notification center, and Windows " +
        "security and system alerts always appear. Windows pop-ups come back by themselves when you turn this off or close Velmoran.")),
    switchRow(ctx, "islandNotificationFlash", "Glow on the Vanta Loop",
      "A short, soft glow around the island when a notification arrives.", true),
    switchRow(ctx, "dockNotificationFlash", "Glow notification bell",
      "When a notification arrives, the bell in the dock glows softly for a moment. Never during Do not disturb or full-screen apps.", true),
    switchRow(ctx, "notificationContents", "Show message contents",
      "Off, the banner shows only the app and “New notification”."),
    switchRow(ctx, "notificationFocus", "Pause during Focus",
      "No banners while Focus or Do not disturb is on. They still go to the list."),
    row(ctx, {
      label: "Display time", hint: "How long each banner stays on the island, in seconds.",
      control: slider(ctx, {
        label: "Display time", min: 3, max: 15, before: "3 seconds", after: "15 seconds",
        get: () => c().notificationSeconds, def: () => ctx.defaultOf("notificationSeconds"),
        set: (v) => ctx.update({ notificationSeconds: v }),
      }),
    }),
    row(ctx, {
      label: "Windows access", hint: "Windows asks once whether Velmoran may read your notifications.",
      control: push("Check access", () => ctx.root.checkAccess()),
    }),
    access);

  return [general, shows, pages, notifications];
}
