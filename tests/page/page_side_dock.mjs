// The Side Dock card of the Dock section against the real program: on and off, its edge, its own
// look, and the two pin lists with moves between them.
import path from "node:path";
import { pathToFileURL } from "node:url";
import {
  assert, assertEqual, finish, loaded, opts, row, shot, step, waitFor, World,
} from "./harness.mjs";

const { themeById, previewColour } = await import(pathToFileURL(path.join(opts.source, "apps/settings/page/gallery.js")).href);

const world = new World("side");
await world.startDockWindows();
const configHas = (pred) => () => {
  try { return pred(world.readConfig()); } catch { return false; }
};
const saved = (what, pred) => waitFor(what, configHas(pred));
const ALPHA = "C:\\Tools\\alpha.exe";
const BETA = "C:\\Tools\\beta.exe";
const GAMMA = "C:\\Tools\\gamma.exe";
const softBar = themeById("soft-bar").patch;
world.writeConfig({
  pinned: ["velmoran:start", ALPHA, BETA], iconSize: 64, ...softBar,
  secondDock: { enabled: true, side: "left", pinned: [GAMMA], followMain: true, theme: "", iconSize: 40, dockPadding: 5 },
});

// The listing requests the page makes, and a hold on the first reply.
const listings = [];
let releaseFirst;
const firstHeld = new Promise((r) => { releaseFirst = r; });
let failListing = false;
const { page, program } = await world.open({
  before: (p) => p.route("**/ipc", async (route) => {
    const body = route.request().postData() || "";
    if (body.includes('"list_dock_pins"')) {
      listings.push(Date.now());
      if (listings.length === 1) await firstHeld;
      if (failListing) {
        await route.fulfill({ contentType: "application/json", body: JSON.stringify({ id: JSON.parse(body).id, ok: false, error: "no answer" }) });
        return;
      }
    }
    await route.continue();
  }),
});
await loaded(page);
const card = page.getByRole("region", { name: "Side Dock" });
const sideList = card.locator(".pin-list-side");
const mainList = card.locator(".pin-list-main");
const ids = (list) => list.locator(".pin-row").evaluateAll((n) => n.map((e) => e.dataset.app));
const status = card.locator(".pin-status");
const sw = (label) => row(page, label).getByRole("switch", { name: label });
// A colour text as the browser computes it.
const cssColour = (text) => page.evaluate((t) => {
  const probe = document.createElement("span");
  probe.style.background = t;
  document.body.append(probe);
  const v = getComputedStyle(probe).backgroundColor;
  probe.remove();
  return v;
}, text);
const settle = () => waitFor("saves settled", async () => {
  const n = world.changes().length;
  await new Promise((r) => setTimeout(r, 1500));
  return world.changes().length === n;
});

await step("before the first reply both lists are empty without their empty texts; then both come from the program", async () => {
  await waitFor("the listing asked for", () => listings.length === 1);
  assertEqual([await sideList.locator("*").count(), await mainList.locator("*").count()], [0, 0], "empty lists");
  assertEqual(await card.locator(".pin-empty").count(), 0, "no empty-list texts");
  releaseFirst();
  await waitFor("the lists", async () => (await ids(mainList)).length === 3);
  assertEqual(await ids(mainList), ["velmoran:start", ALPHA, BETA], "main list");
  assertEqual(await ids(sideList), [GAMMA], "side list");
  const start = mainList.locator('[data-app="velmoran:start"]');
  assertEqual(await start.locator(".pin-name").textContent(), "Start", "the Start item's name");
  assertEqual(await start.locator(".pin-name").getAttribute("title"), "velmoran:start", "the id as tooltip");
  assertEqual(await card.locator(".pin-row").first().getByRole("button").textContent(), "Move to main dock", "side button");
  assertEqual(listings.length, 1, "asked once");
});

await step("a move shows its status line and lists anew; Start is refused and nothing is listed", async () => {
  const alpha = mainList.locator(`[data-app="${ALPHA.replace(/\\/g, "\\\\")}"]`);
  const name = await alpha.locator(".pin-name").textContent();
  await alpha.getByRole("button", { name: "Move to Side Dock" }).click();
  await waitFor("the status", async () => (await status.textContent()) === name + " moved to the Side Dock.");
  await waitFor("the lists again", async () => (await ids(sideList)).length === 2);
  assertEqual(await ids(sideList), [GAMMA, ALPHA], "side list");
  assertEqual(await ids(mainList), ["velmoran:start", BETA], "main list");
  assertEqual(listings.length, 2, "listed after the move");
  assertEqual(world.readConfig().secondDock.pinned, [GAMMA, ALPHA], "the file");

  await mainList.locator('[data-app="velmoran:start"]').getByRole("button").click();
  await waitFor("the refusal", async () =>
    (await status.textContent()) === "Could not move Start: This app always stays in the main dock.");
  assertEqual(await ids(mainList), ["velmoran:start", BETA], "main list unchanged");
  assertEqual(await ids(sideList), [GAMMA, ALPHA], "side list unchanged");
  assertEqual(listings.length, 2, "no listing after a refusal");
  assert(await page.locator(".error-line").isHidden(), "the card's own failure is not the page's error line");
  await status.scrollIntoViewIfNeeded();
  await shot(page, "side-dock-lists");
});

await step("the edge, and Follow main dock theme off copies the main look in one save", async () => {
  await row(page, "Side Dock edge").getByRole("radio", { name: "Right" }).click();
  await saved("edge", (c) => c.secondDock.side === "right");
  assertEqual(await row(page, "Side Dock theme").count(), 0, "no theme list while following");
  assertEqual(await row(page, "Side Dock palette").count(), 0, "no own look while following");
  await settle();
  const before = world.changes().length;
  await sw("Follow main dock theme").click();
  await saved("own look", (c) => c.secondDock.followMain === false);
  const c = world.readConfig();
  assertEqual(c.secondDock.theme, "soft-bar", "theme");
  assertEqual(c.secondDock.appearance, c.appearance, "appearance");
  assertEqual(c.secondDock.style, c.style, "style");
  assertEqual([c.secondDock.iconSize, c.secondDock.dockPadding], [64, 11], "size and width");
  await settle();
  assertEqual(world.changes().length - before, 1, "one save");
  const select = row(page, "Side Dock theme").locator("select");
  assertEqual(await select.inputValue(), "soft-bar", "the list shows the theme");
  const swatch = row(page, "Side Dock theme").locator(".side-swatch");
  assertEqual(await swatch.evaluate((e) => [e.children.length, e.style.borderRadius]), [4, "2px"], "swatch");
  assertEqual(await swatch.evaluate((e) => getComputedStyle(e).backgroundColor), await cssColour(previewColour(softBar)),
    "swatch colour");
  await row(page, "Side Dock theme").scrollIntoViewIfNeeded();
  await shot(page, "side-dock");
});

await step("which rows clear the side theme and which keep it; the theme list", async () => {
  const select = row(page, "Side Dock theme").locator("select");
  await row(page, "Side Dock icon size").locator("input[type=range]").fill("50");
  await saved("icon size", (c) => c.secondDock.iconSize === 50 && c.secondDock.theme === "soft-bar");
  await row(page, "Side Dock width").locator("input[type=range]").fill("7");
  await saved("width", (c) => c.secondDock.dockPadding === 7 && c.secondDock.theme === "soft-bar");
  await row(page, "Side Dock opacity").locator("input[type=range]").fill("33");
  await saved("opacity", (c) => c.secondDock.appearance.opacity === 33 && c.secondDock.theme === "");
  assertEqual(await select.inputValue(), "", "Custom");
  assertEqual(await row(page, "Side Dock theme").locator(".side-swatch").count(), 0, "no swatch for Custom");

  await select.selectOption("capsules");
  await saved("capsules", (c) => c.secondDock.theme === "capsules");
  const c = world.readConfig();
  assertEqual([c.secondDock.appearance.roundness, c.secondDock.style.borderWidth, c.secondDock.style.iconGap,
    c.secondDock.dockPadding, c.secondDock.iconSize], [50, 2, 6, 6, 50], "the theme's look over the side's");
  assertEqual([c.edgeGap, c.theme, c.dockPadding], [2, "soft-bar", 11], "the main dock is untouched");
  // Solid border: its two rows open; a picked colour keeps the opacity.
  const sub = (label) => page.locator(".row-sub", { has: row(page, label) }).evaluate((e) => e.classList.contains("open"));
  assert(await sub("Border width"), "border width open for a solid border");
  await page.locator('input[type=color][aria-label="Side Dock border color"]').evaluate((e) => {
    e.value = "#ffffff";
    e.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await saved("border colour", (c) => c.secondDock.style.borderColor === "#FFFFFF8F" && c.secondDock.theme === "");
  await select.selectOption("capsules");
  await saved("capsules again", (c) => c.secondDock.theme === "capsules");
  await select.selectOption("");
  await saved("custom", (c) => c.secondDock.theme === "" && c.secondDock.style.borderWidth === 2);
  await sw("Side Dock tint color").click();
  await saved("tint", (c) => c.secondDock.style.tintColor === "#2C2C2E");
  await sw("Side Dock indicator color").click();
  await saved("indicator", (c) => c.secondDock.style.indicatorColor === "#FFFFFFD7");
  await row(page, "Side Dock indicator opacity").locator("input[type=range]").fill("40");
  await saved("indicator opacity", (c) => c.secondDock.style.indicatorOpacity === 40);
  await sw("Follow main dock theme").click();
  await saved("following again", (c) => c.secondDock.followMain === true && c.secondDock.style.indicatorOpacity === 40);
});

await step("search finds the card's rows; switching the Side Dock off and on lists nothing anew", async () => {
  const search = page.getByRole("searchbox", { name: "Search settings" });
  await search.fill("right edge");
  const labels = await page.locator(".search-results .row:visible .row-label").allTextContents();
  assert(labels.includes("Side Dock edge"), "the edge row by its words: " + labels);
  await waitFor("the results' card listed", () => listings.length === 3);
  await search.fill("");
  await waitFor("the Dock section's card listed", () => listings.length === 4);
  await waitFor("the lists", async () => (await ids(sideList)).length === 2);
  await sw("Side Dock").click();
  await saved("off", (c) => c.secondDock.enabled === false);
  assertEqual(await row(page, "Side Dock edge").count(), 0, "nothing below the switch");
  assertEqual(await card.locator(".pin-list").count(), 0, "no lists while off");
  // The program hands the side pins back to the main dock when it is off.
  await saved("pins back", (c) => c.secondDock.pinned.length === 0 && c.pinned.includes(ALPHA) && c.pinned.includes(GAMMA));
  await sw("Side Dock").click();
  await saved("on", (c) => c.secondDock.enabled === true);
  assertEqual(await ids(sideList), [GAMMA, ALPHA], "the last reply shows again");
  assertEqual(listings.length, 4, "no new listing");
  assertEqual(page.errors, [], "page errors");
});

await step("a failed listing shows in the card's status line and leaves the lists empty", async () => {
  failListing = true;
  await page.locator(".nav-item", { hasText: "Windows" }).click();
  await page.locator(".nav-item", { hasText: "Dock" }).click();
  await waitFor("the failure", async () => (await status.textContent()) === "Could not list pinned apps: no answer");
  assertEqual([await sideList.locator("*").count(), await mainList.locator("*").count()], [0, 0], "empty lists");
  assertEqual(await card.locator(".pin-empty").count(), 0, "no empty-list texts");
  assert(await page.locator(".error-line").isHidden(), "not the page's error line");
});

await page.getByRole("button", { name: "Close" }).click();
assertEqual(await program.waitExit(), 0, "exit code");
await finish(world);
