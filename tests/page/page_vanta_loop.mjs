// The Vanta Loop section against the real program: its switches, the weather rows and
// coordinates, the sub-row of Windows pop-ups, the access check, the search and the page's reset.
import {
  assert, assertEqual, finish, loaded, row, shot, step, waitFor, World,
} from "./harness.mjs";

const world = new World("vanta");
await world.startDockWindows();
const configHas = (pred) => () => {
  try { return pred(world.readConfig()); } catch { return false; }
};
// No glow keys and no hideWindowsBanners: the switches show their values for absent keys.
const seed = {
  islandEnabled: true, islandNotifications: true, statusWeather: false, islandPerformance: false,
  weatherLatitude: 40417, weatherLongitude: -3704, islandScale: 120, notificationSeconds: 9, statusClock: false,
};
world.writeConfig(seed);

const { page, program } = await world.open();
await loaded(page);
const nav = (title) => page.locator(".nav-item", { hasText: title }).click();
await nav("Vanta Loop");
const sw = (label) => row(page, label).getByRole("switch", { name: label });
const checked = async (label) => (await sw(label).getAttribute("aria-checked")) === "true";
const subOpen = (label) => page.locator(".row-sub", { has: row(page, label) }).evaluate((e) => e.classList.contains("open"));
const saved = (what, pred) => waitFor(what, configHas(pred));

await step("switches show the values for absent keys, and each saves its key", async () => {
  assertEqual([await checked("Glow on the Vanta Loop"), await checked("Glow notification bell"),
    await checked("Hide Windows pop-ups")], [true, true, false], "absent keys");
  const keys = [
    ["Vanta Loop", "islandEnabled"], ["Expand on hover", "islandExpandHover"], ["Music and media", "statusMedia"],
    ["Clock", "statusClock"], ["Volume", "statusVolume"], ["Battery", "statusBattery"], ["Clipboard notices", "statusClipboard"],
    ["Hardware monitor", "islandHardware"], ["Show on the Vanta Loop", "islandNotifications"],
    ["Glow on the Vanta Loop", "islandNotificationFlash"], ["Glow notification bell", "dockNotificationFlash"],
    ["Show message contents", "notificationContents"], ["Pause during Focus", "notificationFocus"],
  ];
  for (const [label, key] of keys) {
    const was = await checked(label);
    await sw(label).click();
    await saved(label + " saved", (c) => c[key] === !was);
    await sw(label).click();
    await saved(label + " back", (c) => c[key] === was);
  }
  await row(page, "Position").getByRole("combobox", { name: "Island position" }).selectOption("bottom-right");
  await saved("position", (c) => c.islandPosition === "bottom-right");
  await row(page, "Display time").locator("input[type=range]").fill("12");
  await saved("display time", (c) => c.notificationSeconds === 12);
  await row(page, "Island size").locator("input[type=range]").fill("90");
  await saved("island size", (c) => c.islandScale === 90);
});

await step("the weather rows and Show FPS exist only while their switch is on", async () => {
  assertEqual(await row(page, "Latitude").count(), 0, "no weather rows while Weather is off");
  assertEqual(await row(page, "Show FPS").count(), 0, "no Show FPS while the pill is off");
  await sw("Weather").click();
  await saved("weather on", (c) => c.statusWeather === true);
  assertEqual(await row(page, "Latitude").locator("input").inputValue(), "40.417", "latitude in degrees");
  assertEqual(await row(page, "Longitude").locator("input").inputValue(), "-3.704", "longitude in degrees");
  // Both default to on; turned off here, so the reset below has something to bring back.
  assert(await checked("Weather beside the clock"), "pill weather on by default");
  await sw("Weather beside the clock").click();
  await saved("pill weather", (c) => c.islandPillWeather === false);
  await sw("Performance pill").click();
  assert(await checked("Show FPS"), "FPS on by default");
  await sw("Show FPS").click();
  await saved("fps", (c) => c.islandPerformance === true && c.islandPerformanceFps === false);
  await sw("Performance pill").click();
  assertEqual(await row(page, "Show FPS").count(), 0, "Show FPS gone again");
  await saved("fps kept", (c) => c.islandPerformance === false && c.islandPerformanceFps === false);
});

await step("coordinates: typed, emptied, out of range and beyond 32 bits", async () => {
  const field = (label) => row(page, label).locator("input[type=number]");
  const type = async (label, text) => {
    await field(label).fill(text);
    await field(label).press("Enter");
  };
  await type("Latitude", "51.5074");
  await saved("latitude", (c) => c.weatherLatitude === 51507);
  assertEqual(await field("Latitude").inputValue(), "51.507", "the field shows what was kept");
  await type("Longitude", "");
  await saved("longitude emptied", (c) => c.weatherLongitude === null);
  assertEqual(await field("Longitude").inputValue(), "", "stays empty");
  // Out of the program's range: sent, not kept by the program, still shown.
  await type("Latitude", "100");
  await saved("latitude out of range", (c) => c.weatherLatitude === null);
  assertEqual(await field("Latitude").inputValue(), "100", "shows what was typed");
  // Beyond what the record can hold: saved as none, so the record is still accepted.
  await type("Latitude", "3000000");
  await type("Longitude", "-12.3455");
  await saved("longitude after the huge latitude", (c) => c.weatherLongitude === -12345 && c.weatherLatitude === null);
  assertEqual(await field("Latitude").inputValue(), "3000000", "still shows what was typed");
  assert(await page.locator(".error-line").isHidden(), "no error line");
  await sw("Vanta Loop").click();
  await saved("later edits still save", (c) => c.islandEnabled === false);
  await sw("Vanta Loop").click();
  await type("Latitude", "-33.8688");
  await saved("latitude again", (c) => c.weatherLatitude === -33869);
  // Weather off keeps the values.
  await sw("Weather").click();
  await saved("weather off", (c) => c.statusWeather === false && c.weatherLatitude === -33869 && c.weatherLongitude === -12345);
  assertEqual(await row(page, "Latitude").count(), 0, "rows gone");
});

await step("Hide Windows pop-ups opens only while both switches are on and keeps its value", async () => {
  await waitFor("island on", configHas((c) => c.islandEnabled === true));
  assert(await subOpen("Hide Windows pop-ups"), "open with both on");
  await sw("Hide Windows pop-ups").click();
  await saved("hide on", (c) => c.hideWindowsBanners === true);
  for (const label of ["Vanta Loop", "Show on the Vanta Loop"]) {
    await sw(label).click();
    assert(!(await subOpen("Hide Windows pop-ups")), "closed with " + label + " off");
    await sw(label).click();
    assert(await subOpen("Hide Windows pop-ups"), "open again");
  }
  await saved("value kept", (c) => c.hideWindowsBanners === true && c.islandEnabled === true && c.islandNotifications === true);
});

await step("Check access shows the failure note, tells no dock, and the note outlives a change of section", async () => {
  const note = page.locator(".access-status");
  assertEqual(await note.textContent(), "Access has not been requested.", "at first");
  // Let earlier saves settle, so only the check could add a change.
  await waitFor("saves settled", async () => {
    const n = world.changes().length;
    await new Promise((r) => setTimeout(r, 1500));
    return world.changes().length === n;
  });
  const before = world.changes().length;
  await row(page, "Windows access").getByRole("button", { name: "Check access" }).click();
  const text = await waitFor("the access note", async () => {
    const t = await note.textContent();
    return t !== "Access has not been requested." ? t : null;
  });
  assert(text.length > 0, "a note");
  await shot(page, "vanta-loop");
  await nav("Windows");
  await nav("Vanta Loop");
  assertEqual(await page.locator(".access-status").textContent(), text, "kept by the page");
  assertEqual(world.changes().length, before, "no Velmoran.ConfigChanged");
});

await step("search finds rows of the new sections and keeps closed rows closed", async () => {
  const search = page.getByRole("searchbox", { name: "Search settings" });
  const visibleLabels = () => page.locator(".search-results .row:visible .row-label").allTextContents();
  await search.fill("porcelain");
  assertEqual(await visibleLabels(), ["Palette"], "a drop-down option");
  assert(await page.locator(".theme-gallery").isHidden(), "the gallery never shows");
  await search.fill("bottom center");
  assertEqual(await visibleLabels(), ["Position"], "an island position option");
  await search.fill("glow");
  assertEqual(await visibleLabels(), ["Glow on the Vanta Loop", "Glow notification bell"], "by words");
  // Weather is off: its rows are not there to find.
  await search.fill("latitude");
  assertEqual(await visibleLabels(), [], "no weather rows");
  await search.fill("pop-ups windows");
  assertEqual(await visibleLabels(), ["Hide Windows pop-ups"], "a sub-row whose condition holds");
  // Both rows hold "show": the switch above closes the sub-row within the results.
  await search.fill("show");
  const shown = await visibleLabels();
  assert(shown.includes("Show on the Vanta Loop") && shown.includes("Hide Windows pop-ups"), "both rows: " + shown);
  await sw("Show on the Vanta Loop").click();
  assert(!(await subOpen("Hide Windows pop-ups")), "collapses within the results");
  await sw("Show on the Vanta Loop").click();
  await search.fill("side dock");
  const side = await visibleLabels();
  assert(side.includes("Side Dock"), "the Side Dock card is among the results: " + side);
  await search.fill("");
});

await step("the Vanta Loop reset applies exactly its keys", async () => {
  await page.getByRole("searchbox", { name: "Search settings" }).fill("");
  await sw("Weather").click();
  await saved("weather on", (c) => c.statusWeather === true);
  await page.locator(".reset-band").getByRole("button").evaluate((b) => { b.click(); b.click(); });
  await saved("reset", (c) => c.statusWeather === false && c.islandScale === 100);
  const c = world.readConfig();
  assertEqual([c.islandPosition, c.notificationSeconds, c.islandPerformanceFps, c.islandPillWeather],
    ["top-center", 5, true, true], "keys of the page");
  // Edited here but not on the page's list.
  assertEqual([c.weatherLatitude, c.weatherLongitude, c.hideWindowsBanners], [-33869, -12345, true], "kept");
  assertEqual(page.errors, [], "page errors");
});

await page.getByRole("button", { name: "Close" }).click();
assertEqual(await program.waitExit(), 0, "exit code");
await finish(world);
