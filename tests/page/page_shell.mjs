// Start-up, page theme, search and the controls of the settings page, against the real program.
import {
  assert, assertEqual, finish, loaded, row, runProbe, step, waitFor, World,
} from "./harness.mjs";

const world = new World("shell");
await world.startDockWindows();

await step("start-up: the stored theme first, the window shown while get_config is slow, then the Dock section", async () => {
  let release;
  const held = new Promise((r) => { release = r; });
  const { page, program } = await world.open({
    before: async (p) => {
      await p.addInitScript(() => {
        localStorage.setItem("velmoran.settingsTheme", "dark");
        window.__themes = [];
        new MutationObserver(() => window.__themes.push(document.documentElement.getAttribute("data-theme")))
          .observe(document, { attributes: true, subtree: true, attributeFilter: ["data-theme"] });
      });
      await p.route("**/ipc", async (route) => {
        if (/"cmd":"get_config"/.test(route.request().postData() || "")) await held;
        await route.continue();
      });
    },
  });
  await page.getByText("Loading Velmoran…").waitFor();
  await waitFor("the window shown", async () => (await runProbe("visible", "app.velmoran.settings.main")).code === 0);
  assertEqual(await page.locator(".content-title").count(), 0, "no section while loading");
  release();
  await loaded(page);
  assertEqual(await page.locator(".content-title").textContent(), "Dock", "first section");
  assertEqual(await page.locator(".content-intro").textContent(), "Size, position and how the dock behaves.", "intro");
  const themes = await page.evaluate(() => window.__themes);
  assertEqual(themes[0], "dark", "the stored theme applies before the configuration's");
  // The configuration's own "system" takes over and is remembered.
  assertEqual(await page.evaluate(() => localStorage.getItem("velmoran.settingsTheme")), "system", "stored theme");
  assertEqual(await page.locator(".nav-item.active").textContent(), "Dock", "highlighted section");
  assertEqual(page.errors, [], "page errors");
  await page.getByRole("button", { name: "Close" }).click();
  assertEqual(await program.waitExit(), 0, "exit code");
  await page.close();
});

// Answers the named command with an error, as the program does when it fails.
const failing = (cmd) => async (p) => {
  await p.route("**/ipc", async (route) => {
    const body = route.request().postData() || "";
    if (body.includes(`"cmd":"${cmd}"`)) {
      await route.fulfill({ contentType: "application/json", body: JSON.stringify({ id: JSON.parse(body).id, ok: false, error: "refused" }) });
    } else await route.continue();
  });
};

await step("get_autostart failing alone: the load-failure text, and the window still closes", async () => {
  const { page, program } = await world.open({ before: failing("get_autostart") });
  await page.getByText("Could not load settings. Close and reopen Velmoran Settings.").waitFor();
  await waitFor("the window shown", async () => (await runProbe("visible", "app.velmoran.settings.main")).code === 0);
  assertEqual((await runProbe("close", "app.velmoran.settings.main")).code, 0, "close posted");
  assertEqual(await program.waitExit(), 0, "exit code");
  await page.close();
});

await step("default_config failing: no default marks, and Restore defaults shows the error line", async () => {
  const { page, program } = await world.open({ before: failing("default_config") });
  await loaded(page);
  await page.locator(".nav-item", { hasText: "System" }).click();
  await waitFor("the version", async () => (await page.locator(".about-version").textContent()) === "Version 1.1.0");
  await page.locator(".nav-item", { hasText: "Dock" }).click();
  assertEqual(await page.locator(".slider-mark:not([hidden])").count(), 0, "no default marks");
  assertEqual(await page.locator(".slider-reset:not([hidden])").count(), 0, "no reset buttons");
  await page.locator(".nav-item", { hasText: "System" }).click();
  // Both clicks in one go: a stall of 4 s between them would disarm the row.
  await row(page, "Restore defaults").getByRole("button").evaluate((b) => { b.click(); b.click(); });
  await page.getByRole("alert").filter({ hasText: "The settings could not be saved." }).waitFor();
  await page.getByRole("button", { name: "Close" }).click();
  assertEqual(await program.waitExit(), 0, "exit code");
  await page.close();
});

const { page, program } = await world.open();
await loaded(page);

await step("controls: hints, default marks and reset, dependent rows, disabled slider", async () => {
  const height = row(page, "Dock height");
  assertEqual(await height.locator(".row-hint").textContent(),
    "Space above and below the icons. Dock height: 66 px at 100% scaling.", "dock height hint");
  const size = row(page, "Size");
  await waitFor("the default mark", () => size.locator(".slider-mark:not([hidden])").count());
  assertEqual(await size.locator(".slider-mark").getAttribute("title"), "Default: 48", "mark title");
  const reset = size.locator(".slider-reset");
  assert(await reset.evaluate((b) => b.classList.contains("is-hidden") && b.disabled), "no reset at the default");
  await size.locator("input[type=range]").fill("60");
  assertEqual(await size.locator(".slider-value").textContent(), "60", "value shown");
  assertEqual(await height.locator(".row-hint").textContent(),
    "Space above and below the icons. Dock height: 78 px at 100% scaling.", "hint follows the size");
  assertEqual(await reset.getAttribute("aria-label"), "Set Size back to its default (48)", "reset name");
  await reset.click();
  assertEqual(await size.locator("input[type=range]").inputValue(), "48", "reset gives the default");

  // Magnification off collapses its sub-row and keeps the value.
  const sub = page.locator(".row-sub", { has: row(page, "Magnified size") });
  assert(await sub.evaluate((n) => n.classList.contains("open") && !n.inert), "sub-row open");
  await row(page, "Magnification").locator("[role=switch]").click();
  assert(await sub.evaluate((n) => !n.classList.contains("open") && n.inert), "sub-row closed");
  assertEqual(await row(page, "Magnified size").locator("input").inputValue(), "77", "magnified size kept");
  await row(page, "Magnification").locator("[role=switch]").click();

  // Reduce motion greys out the animation speed and its reset button.
  const more = page.locator(".more-options");
  assert(await more.locator(".card").isHidden(), "more options start closed");
  await more.locator(".more-header").click();
  await row(page, "Animation speed").locator("input").fill("150");
  await row(page, "Reduce motion").locator("[role=switch]").click();
  const speed = row(page, "Animation speed");
  assert(await speed.locator("input").isDisabled(), "speed disabled");
  assert(await speed.locator(".slider-reset").isDisabled(), "speed reset disabled");
  assertEqual(await speed.locator("input").inputValue(), "150", "speed kept");

  // Genie sets both keys; a tray switch sends the whole tray record.
  await row(page, "App opening & closing animation").locator("[role=switch]").click();
  await row(page, "Network").locator("[role=switch]").click();
  await waitFor("the saved controls", () => {
    try {
      const c = world.readConfig();
      return c.genie === false && c.bounceOnOpen === false && c.systemTray.network === false && c.reducedMotion === true &&
        c.animationSpeed === 150;
    } catch { return false; }
  });
  const c = world.readConfig();
  assertEqual(c.systemTray, { overflow: true, network: false, volume: true, quickSettings: true, notifications: true }, "tray");
  assertEqual(c.magnification, true, "magnification back on");
});

await step("appearance: Dark switches the page at once and is saved", async () => {
  await page.locator(".nav-item", { hasText: "System" }).click();
  const appearance = row(page, "Appearance");
  assertEqual(await appearance.locator("[role=radio][aria-checked=true]").textContent(), "Match Windows", "system shown");
  await appearance.getByRole("radio", { name: "Dark" }).click();
  assertEqual(await page.evaluate(() => document.documentElement.getAttribute("data-theme")), "dark", "page theme");
  await waitFor("settingsTheme saved", () => world.readConfig().settingsTheme === "dark");
  assertEqual(await page.evaluate(() => localStorage.getItem("velmoran.settingsTheme")), "dark", "stored");
  await appearance.getByRole("radio", { name: "Light" }).click();
  assertEqual(await page.evaluate(() => document.documentElement.getAttribute("data-theme")), "light", "back to light");
  await waitFor("version shown", async () => (await page.locator(".about-version").textContent()) === "Version 1.1.0");
});

await step("drag regions: only the own background of the sidebar and the header moves the window", async () => {
  const calls = [];
  // Answered here, so the real window never enters its move loop.
  await page.route("**/ipc", async (route) => {
    const msg = JSON.parse(route.request().postData() || "{}");
    if (msg.kind === "window" && (msg.call === "start_dragging" || msg.call === "toggle_maximize")) {
      calls.push(msg.call);
      return route.fulfill({ contentType: "application/json", body: JSON.stringify({ id: msg.id, ok: true, value: null }) });
    }
    return route.continue();
  });
  const centre = async (locator) => {
    const b = await locator.boundingBox();
    return [b.x + b.width / 2, b.y + b.height / 2];
  };
  const press = async ([x, y]) => {
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.up();
  };
  const sidebar = await page.locator(".sidebar").boundingBox();
  const header = await page.locator(".content-header").boundingBox();
  await press(await centre(page.locator(".brand-logo")));
  await press(await centre(page.locator(".brand-name")));
  await press(await centre(page.locator(".content-title")));
  // In the sidebar's left padding and the header's top padding.
  await press([sidebar.x + 4, sidebar.y + sidebar.height / 2]);
  await waitFor("the sidebar press", () => calls.length >= 1);
  await press([header.x + header.width / 2, header.y + 4]);
  await waitFor("the header press", () => calls.length >= 2);
  assertEqual(calls, ["start_dragging", "start_dragging"], "window calls of the presses");
  await page.unroute("**/ipc");
});

await step("search: words in any order, empty containers hidden, spaces only, no match, group titles", async () => {
  const search = page.getByRole("searchbox", { name: "Search settings" });
  await search.fill("dock hide");
  assertEqual(await page.locator(".content-title").textContent(), "Search results", "header");
  assertEqual(await page.locator(".content-intro").textContent(), "Settings matching “dock hide”", "intro");
  assertEqual(await page.locator(".nav-item.active").count(), 0, "no highlighted section");
  const visibleRows = await page.locator(".search-results .row:visible .row-label").allTextContents();
  assert(visibleRows.includes("Automatically hide and show the Dock"), "the auto-hide row matches: " + visibleRows);
  assert(!visibleRows.includes("Size"), "other rows are hidden");
  assert(await page.locator(".card-group[aria-label='Size and position']").isHidden(), "empty card group hidden");
  assert(await page.locator(".search-title", { hasText: "System ›" }).isHidden(), "groups without a match hidden");
  assert(await row(page, "Show minimized windows").isVisible(), "a row matched by its hint");
  assert(await page.locator(".reset-band:visible").count() === 0, "no reset band among results");

  await search.fill("login");
  assert(await row(page, "Open Velmoran at login").isVisible(), "the login row shows");
  assert(await page.locator(".about").isHidden(), "About never among the results");

  // Turning a switch off inside the results closes its dependent row there too.
  await search.fill("magnif");
  assert(await row(page, "Magnified size").isVisible(), "magnified size shows");
  await row(page, "Magnification").locator("[role=switch]").click();
  assert(await page.locator(".row-sub", { has: row(page, "Magnified size") }).evaluate((n) => !n.classList.contains("open")),
    "dependent row collapsed");
  await row(page, "Magnification").locator("[role=switch]").click();

  await search.fill("   ");
  assertEqual(await page.locator(".content-title").textContent(), "System", "spaces only keep the section");
  assertEqual(await page.locator(".nav-item.active").textContent(), "System", "and its highlight");

  await search.fill("zzqx developer");
  assertEqual(await page.locator(".no-match").textContent(),
    "No settings match “zzqx developer”. App icons are changed on the App Icons page.", "no-match text");

  await search.fill("minimized");
  await page.locator(".search-title", { hasText: "Windows ›" }).click();
  assertEqual(await search.inputValue(), "", "search emptied");
  assertEqual(await page.locator(".content-title").textContent(), "Windows", "the group's section shows");
  assert(await row(page, "Show minimized windows").isVisible(), "its row");

  await search.fill("size");
  await search.press("Escape");
  assertEqual(await search.inputValue(), "", "Escape empties the search");
  assertEqual(await page.locator(".content-title").textContent(), "Windows", "section back");
  assertEqual(page.errors, [], "page errors");
});

await step("a failing contact link or start-with-Windows switch shows the error line; the switch goes back", async () => {
  // Under Wine without a mail program the shell may succeed or fail; force the failure.
  let release;
  const gate = new Promise((r) => { release = r; });
  await page.route("**/ipc", async (route) => {
    if (/"cmd":"set_autostart"/.test(route.request().postData() || "")) await gate;
    if (/"cmd":"(open_contact|set_autostart)"/.test(route.request().postData() || "")) {
      await route.fulfill({ contentType: "application/json", body: JSON.stringify({ id: JSON.parse(route.request().postData()).id, ok: false, error: "no handler" }) });
    } else await route.continue();
  });
  await page.locator(".nav-item", { hasText: "System" }).click();
  await page.getByRole("link", { name: "Send feedback / Report a problem" }).click();
  await page.getByRole("alert").filter({ hasText: "The settings could not be saved." }).waitFor();
  assert(page.url().startsWith("http://127.0.0.1"), "the page did not navigate");
  const login = row(page, "Open Velmoran at login").getByRole("switch");
  assertEqual(await login.getAttribute("aria-checked"), "false", "start with Windows off");
  await login.click();
  assertEqual(await login.getAttribute("aria-checked"), "true", "shown on at once");
  release();
  await waitFor("the switch back off", async () => (await login.getAttribute("aria-checked")) === "false");
  await page.unroute("**/ipc");
});

await page.getByRole("button", { name: "Close" }).click();
assertEqual(await program.waitExit(), 0, "exit code");
await finish(world);
