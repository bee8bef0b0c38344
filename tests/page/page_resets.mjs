// The per-page reset band and "Restore defaults".
import {
  assert, assertEqual, finish, loaded, row, step, waitFor, World,
} from "./harness.mjs";

const world = new World("resets");
await world.startDockWindows();
const configHas = (pred) => () => {
  try { return pred(world.readConfig()); } catch { return false; }
};
world.writeConfig({ pinned: ["C:\\Tools\\a.exe"], iconSize: 64, showMinimized: true, animationSpeed: 150,
  style: { iconGap: 9, blur: false }, position: "left" });

const { page, program } = await world.open();
await loaded(page);
const band = page.locator(".reset-band");
const bandButton = band.getByRole("button");

await step("the reset band arms, disarms by itself after 4 s, and only its next click arms again", async () => {
  assertEqual(await band.locator(".reset-text").textContent(), "Only this page changes. Your pinned apps and icons stay.", "at rest");
  // The armed state is read in the same task as the click: a slow machine cannot outlast the 4 s.
  const armed = await bandButton.evaluate((b) => {
    b.click();
    return { button: b.textContent, danger: b.classList.contains("push-danger"),
      text: document.querySelector(".reset-band .reset-text").textContent };
  });
  assertEqual(armed, { button: "Confirm reset", danger: true,
    text: "Click again to put this page back to how it was when Velmoran was installed." }, "armed");
  await waitFor("the band back at rest", async () => (await bandButton.textContent()) === "Reset this page to defaults");
  assertEqual(await bandButton.evaluate((b) => { b.click(); return b.textContent; }), "Confirm reset",
    "armed again, nothing applied");
  // Another section disarms it.
  const afterNav = await page.evaluate(() => {
    const nav = (t) => [...document.querySelectorAll(".nav-item")].find((n) => n.textContent === t).click();
    document.querySelector(".reset-band button").click();
    nav("Windows");
    nav("Dock");
    return document.querySelector(".reset-band button").textContent;
  });
  assertEqual(afterNav, "Reset this page to defaults", "disarmed by the change of section");
  assertEqual(world.readConfig().iconSize, 64, "nothing reset");
});

await step("confirming the Dock reset applies only the Dock page's keys", async () => {
  await bandButton.evaluate((b) => { b.click(); b.click(); });
  await waitFor("the dock keys reset", configHas((c) => c.iconSize === 48 && c.position === "bottom"));
  const c = world.readConfig();
  const gapDefault = await row(page, "Space between icons").locator(".slider-mark").getAttribute("title");
  assert(gapDefault !== "Default: 9", "the fixture's spacing differs from the default");
  assertEqual("Default: " + c.style.iconGap, gapDefault, "the spacing is the Dock page's and goes back");
  assertEqual(c.style.blur, false, "the rest of the style stays");
  assertEqual(c.showMinimized, true, "another page's key stays");
  assertEqual(c.animationSpeed, 150, "the animation speed is not in the Dock reset");
  assertEqual(c.pinned, ["C:\\Tools\\a.exe"], "pins stay");
  assertEqual(await bandButton.textContent(), "Reset this page to defaults", "back at rest");
});

await step("Restore defaults arms, then brings back everything but the pin lists", async () => {
  await row(page, "Size").locator("input[type=range]").fill("70");
  await waitFor("size saved", configHas((c) => c.iconSize === 70));
  await page.locator(".nav-item", { hasText: "System" }).click();
  const restore = row(page, "Restore defaults");
  assertEqual(await restore.locator(".row-hint").textContent(),
    "Back to the out-of-the-box look and behavior. Your pinned apps stay.", "at rest");
  // Arming, the change of section and the confirming click in one task, so no stall can outlast
  // the 4 s arming. The arming belongs to the page, not the section.
  const seen = await page.evaluate(() => {
    const nav = (t) => [...document.querySelectorAll(".nav-item")].find((n) => n.textContent === t).click();
    const button = () => [...document.querySelectorAll(".row")]
      .find((r) => r.querySelector(".row-label")?.textContent === "Restore defaults").querySelector("button");
    button().click();
    const hint = button().closest(".row").querySelector(".row-hint").textContent;
    nav("Windows");
    const band = document.querySelector(".reset-band") !== null;
    nav("System");
    const confirm = button().textContent;
    button().click();
    return { hint, band, confirm };
  });
  assertEqual(seen, { hint: "Click again to confirm.", band: true, confirm: "Confirm" }, "armed across sections");
  await waitFor("defaults restored", configHas((c) => c.iconSize === 48 && c.showMinimized === false && c.animationSpeed === 100));
  const c = world.readConfig();
  assertEqual(c.pinned, ["C:\\Tools\\a.exe"], "pins stay");
  assertEqual(c.style.blur, true, "the style is back to its default");
  assertEqual(await restore.getByRole("button").textContent(), "Restore", "disarmed");
  assertEqual(page.errors, [], "page errors");
});

await step("Quick setup: previews, the pressed preset, applying and undoing only the last one", async () => {
  await page.locator(".nav-item", { hasText: "Dock" }).click();
  const presets = page.getByRole("group", { name: "Dock presets" });
  const preset = (name) => presets.getByRole("button", { name: new RegExp("^" + name.replace("&", "\\&")) });
  const squares = await preset("Balanced").locator(".preset-square").evaluateAll((n) => n.map((e) => e.style.width));
  assertEqual(squares, ["12px", "16px", "19px", "16px", "12px"], "Balanced preview");
  assertEqual(await preset("Balanced").locator(".preset-preview").evaluate((e) => e.style.padding), "3px 5px", "padding");
  assert(await preset("Minimal").locator(".preset-preview").evaluate((e) => e.classList.contains("preset-preview-hidden")),
    "Minimal drawn faded");
  assertEqual(await preset("Balanced").getAttribute("aria-pressed"), "true", "the defaults are Balanced");

  await preset("Compact").click();
  const status = page.locator(".status-line", { hasText: "Applied" });
  assertEqual(await status.textContent(), "Applied “Compact”. Undo", "status line");
  await waitFor("Compact saved", configHas((c) => c.iconSize === 36 && c.magnifiedSize === 58 && c.showRecents === false));
  await status.getByRole("button", { name: "Undo" }).click();
  assert(await status.isHidden(), "the status line goes");
  assertEqual(await preset("Balanced").getAttribute("aria-pressed"), "true", "Balanced again");
  await waitFor("the earlier values saved", configHas((c) => c.iconSize === 48 && c.magnifiedSize === 77 && c.showRecents === true));

  await preset("Minimal").click();
  await preset("Large & clear").click();
  await row(page, "Size").locator("input[type=range]").fill("65");
  assertEqual(await presets.locator("[aria-pressed=true]").count(), 0, "no preset matches after a change");
  await row(page, "Size").locator("input[type=range]").fill("64");
  await page.locator(".status-line", { hasText: "Applied “Large & clear”." }).getByRole("button", { name: "Undo" }).click();
  assertEqual(await preset("Minimal").getAttribute("aria-pressed"), "true", "back to Minimal, not to before it");
  await waitFor("Minimal saved", configHas((c) => c.iconSize === 44 && c.autoHide === true && c.edgeGap === 6 && c.fullBar === false));

  await page.getByRole("searchbox", { name: "Search settings" }).fill("compact");
  assert(await page.locator('.preset-gallery[aria-label="Dock presets"]').isHidden(), "never among the search results");
  await page.getByRole("searchbox", { name: "Search settings" }).fill("");
});

await step("Quick setup: every preview, a click on the current preset, the Applied line after the section is shown anew", async () => {
  const presets = page.getByRole("group", { name: "Dock presets" });
  const preview = (name) => presets.getByRole("button", { name: new RegExp("^" + name.replace("&", "\\&")) })
    .locator(".preset-preview").evaluate((e) => ({
      squares: [...e.children].map((c) => c.style.width + "x" + c.style.height), padding: e.style.padding,
      faded: e.classList.contains("preset-preview-hidden") && getComputedStyle(e).borderTopStyle === "dashed",
    }));
  const cases = [
    ["Compact", ["9", "12", "15", "12", "9"], "2px 4px", false],
    ["Minimal", ["11", "11", "11", "11", "11"], "3px 5px", true],
    ["Large & clear", ["16", "16", "16", "16", "16"], "4px 6px", false],
  ];
  for (const [name, sizes, padding, faded] of cases) {
    assertEqual(await preview(name), { squares: sizes.map((n) => n + "px" + "x" + n + "px"), padding, faded }, name);
  }
  // Minimal is current (the step above ended on it): a click on it remembers and applies nothing.
  const applied = () => page.locator(".status-line", { hasText: "Applied" }).count();
  const minimal = presets.getByRole("button", { name: /^Minimal/ });
  assertEqual(await minimal.getAttribute("aria-pressed"), "true", "Minimal current");
  await page.locator(".nav-item", { hasText: "Windows" }).click();
  await page.locator(".nav-item", { hasText: "Dock" }).click();
  const after = await page.evaluate(() => {
    const b = [...document.querySelectorAll(".preset")].find((e) => e.textContent.startsWith("Minimal"));
    b.click();
    return [...document.querySelectorAll(".status-line")].some((e) => e.textContent.includes("Applied"));
  });
  assertEqual(after, false, "no Applied line after a click on the current preset");
  await presets.getByRole("button", { name: /^Compact/ }).click();
  assertEqual(await applied(), 1, "applied");
  await page.locator(".nav-item", { hasText: "Windows" }).click();
  await page.locator(".nav-item", { hasText: "Dock" }).click();
  assertEqual(await applied(), 0, "gone once the section is shown anew");
  assertEqual(await presets.getByRole("button", { name: /^Compact/ }).getAttribute("aria-pressed"), "true", "Compact current");
  await waitFor("Compact saved", configHas((c) => c.iconSize === 36));
});

await page.getByRole("button", { name: "Close" }).click();
assertEqual(await program.waitExit(), 0, "exit code");
await finish(world);
