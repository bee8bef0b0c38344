// The Themes section against the real program: the gallery, the custom style controls and their
// colour texts, and the page's reset.
import {
  assert, assertEqual, finish, loaded, row, shot, step, waitFor, World,
} from "./harness.mjs";

const world = new World("themes");
await world.startDockWindows();
const configHas = (pred) => () => {
  try { return pred(world.readConfig()); } catch { return false; }
};
world.writeConfig({
  theme: "retro-thing", iconSize: 48,
  appearance: { palette: "dark", transparency: true, opacity: 70, roundness: 20, shadow: true },
  style: { tintColor: null, blur: true, border: "glass", borderColor: "#FFFFFF40", borderWidth: 1, sheen: true,
    indicator: "dot", indicatorColor: null, indicatorOpacity: 40, iconGap: 14 },
});

const { page, program } = await world.open();
await loaded(page);
await page.locator(".nav-item", { hasText: "Themes" }).click();
const gallery = page.getByRole("group", { name: "Theme gallery" });
const themeButton = (id) => gallery.locator(`[data-theme-id="${id}"]`);
const currentLine = page.locator(".status-line", { hasText: "Current theme: " });
const pressed = () => gallery.locator("[aria-pressed=true]").evaluateAll((n) => n.map((e) => e.dataset.themeId));

await step("a theme naming no gallery theme shows Custom with nothing pressed", async () => {
  assertEqual(await gallery.getByRole("button").count(), 55, "gallery size");
  assertEqual(await currentLine.textContent(), "Current theme: Custom", "current line");
  assertEqual(await pressed(), [], "pressed buttons");
  assertEqual(await row(page, "Indicator opacity").locator(".slider-value").textContent(), "40", "the record's opacity");
  const preview = await themeButton("smoke-veil").locator(".theme-preview").evaluate((e) => ({
    background: getComputedStyle(e).backgroundColor, radius: e.style.borderRadius, squares: e.children.length,
  }));
  const expected = await page.evaluate(() => {
    const probe = document.createElement("span");
    probe.style.background = "#32323226";
    document.body.append(probe);
    return getComputedStyle(probe).backgroundColor;
  });
  assertEqual(preview, { background: expected, radius: "0px", squares: 5 }, "Smoke Veil preview (#323232 at 38 of 255)");
  assertEqual(await themeButton("capsules").locator(".theme-preview").evaluate((e) => e.style.borderRadius), "15px",
    "a round theme's preview");
  await shot(page, "themes-gallery");
});

await step("picking a gallery theme saves its patch whole and presses its button", async () => {
  const before = world.changes().length;
  await themeButton("capsules").click();
  await waitFor("capsules saved", configHas((c) => c.theme === "capsules"));
  const c = world.readConfig();
  assertEqual(c.appearance, { palette: "system", transparency: true, opacity: 20, roundness: 50, shadow: true }, "appearance");
  assertEqual([c.style.border, c.style.borderColor, c.style.borderWidth, c.style.iconGap, c.style.tintColor],
    ["solid", "#B4B4B490", 2, 6, null], "style");
  // The patch has no indicator opacity: the record falls back to the default.
  assertEqual(c.style.indicatorOpacity, 100, "indicator opacity back to its default");
  assertEqual([c.dockPadding, c.edgeGap], [6, 4], "padding and edge gap");
  assertEqual(await pressed(), ["capsules"], "pressed");
  assertEqual(await currentLine.textContent(), "Current theme: Capsules", "current line");
  assertEqual(await row(page, "Indicator opacity").locator(".slider-value").textContent(), "100", "indicator opacity shown");
  await waitFor("the docks told", () => world.changes().length > before);
});

await step("a custom control saves theme \"\" and shows Custom", async () => {
  await row(page, "Tint opacity").locator("input[type=range]").fill("60");
  await waitFor("custom saved", configHas((c) => c.theme === "" && c.appearance.opacity === 60));
  assertEqual(world.readConfig().appearance.roundness, 50, "the rest of the appearance stays");
  assertEqual(await currentLine.textContent(), "Current theme: Custom", "current line");
  assertEqual(await pressed(), [], "nothing pressed");
  await themeButton("hotbar").click();
  await waitFor("hotbar saved", configHas((c) => c.theme === "hotbar"));
  await row(page, "Palette").locator("select").selectOption("porcelain");
  await waitFor("palette saved", configHas((c) => c.theme === "" && c.appearance.palette === "porcelain"));
  assertEqual(world.readConfig().style.tintColor, "#555555", "the style stays");
});

await step("border colour texts: the opacity slider rewrites the last two digits, a picked colour keeps the opacity", async () => {
  // hotbar: a solid border in #000000CC (opacity 80).
  const opacity = row(page, "Border opacity");
  assertEqual(await opacity.locator(".slider-value").textContent(), "80", "opacity of #000000CC");
  await opacity.locator("input[type=range]").fill("50");
  await waitFor("opacity saved", configHas((c) => c.style.borderColor === "#00000080"));
  const pick = (label, value) => page.locator(`input[type=color][aria-label="${label}"]`).evaluate((e, v) => {
    e.value = v;
    e.dispatchEvent(new Event("input", { bubbles: true }));
  }, value);
  await pick("Border color", "#ffffff");
  await waitFor("colour saved", configHas((c) => c.style.borderColor === "#FFFFFF80"));
  assertEqual(await page.locator('input[type=color][aria-label="Border color"]').inputValue(), "#ffffff", "field colour");
  await opacity.locator("input[type=range]").fill("25");
  await waitFor("25 saved", configHas((c) => c.style.borderColor === "#FFFFFF40"));
  // The tint has no opacity; the indicator keeps its own.
  await pick("Tint color", "#3a7be0");
  await waitFor("tint saved", configHas((c) => c.style.tintColor === "#3A7BE0"));
  await pick("Indicator color", "#ff0000");
  await waitFor("indicator saved", configHas((c) => c.style.indicatorColor === "#FF00008F"));
  // Off and on again: the switch's own colours.
  const indicatorSwitch = row(page, "Custom indicator color").getByRole("switch");
  await indicatorSwitch.click();
  await waitFor("indicator off", configHas((c) => c.style.indicatorColor === null));
  assert(await page.locator(".row-sub", { has: row(page, "Indicator color") }).evaluate((e) => !e.classList.contains("open")),
    "the colour row closes");
  await indicatorSwitch.click();
  await waitFor("indicator on", configHas((c) => c.style.indicatorColor === "#FFFFFFD7"));
  await row(page, "Border").getByRole("radio", { name: "Glass" }).click();
  await waitFor("glass saved", configHas((c) => c.style.border === "glass"));
  assert(await page.locator(".row-sub", { has: row(page, "Border opacity") }).evaluate((e) => !e.classList.contains("open")),
    "the border rows close");
  await shot(page, "themes");
});

await step("the Themes reset applies its keys, keeping the spacing", async () => {
  await themeButton("capsules").click();
  await waitFor("capsules again", configHas((c) => c.theme === "capsules"));
  const band = page.locator(".reset-band").getByRole("button");
  await band.evaluate((b) => { b.click(); b.click(); });
  await waitFor("reset", configHas((c) => c.theme !== "capsules"));
  const c = world.readConfig();
  assertEqual(c.appearance, { palette: "system", transparency: true, opacity: 32, roundness: 36, shadow: true }, "appearance");
  assertEqual([c.style.border, c.style.borderColor, c.style.borderWidth, c.style.tintColor, c.style.iconGap],
    ["glass", "#FFFFFF40", 1, null, 6], "style: the defaults' with the current spacing");
  // Not on the Themes page's list: they stay as the theme set them.
  assertEqual([c.dockPadding, c.edgeGap], [6, 4], "padding and edge gap");
  assertEqual(await currentLine.textContent(), "Current theme: Custom", "the default theme is none");
  assertEqual(page.errors, [], "page errors");
});

await page.getByRole("button", { name: "Close" }).click();
assertEqual(await program.waitExit(), 0, "exit code");
await finish(world);
