// Saving: one save per burst of edits, the lifted magnified size, saving on close, and a window
// that still closes after its last save failed.
import fs from "node:fs";
import {
  assert, assertEqual, finish, loaded, row, runProbe, step, waitFor, World,
} from "./harness.mjs";

const world = new World("saving");
await world.startDockWindows();
const configHas = (pred) => () => {
  try { return pred(world.readConfig()); } catch { return false; }
};

let { page, program } = await world.open();
await loaded(page);

await step("a slider drag saves once, at least 60 ms after the last movement, with the last value", async () => {
  const size = row(page, "Size").locator("input[type=range]");
  // Stamped in the capture phase, before the page's own handler starts its wait.
  await size.evaluate((input) => {
    window.__inputs = [];
    window.addEventListener("input", (e) => { if (e.target === input) window.__inputs.push(Date.now()); }, true);
  });
  await size.scrollIntoViewIfNeeded();
  const box = await size.boundingBox();
  const at = (v) => box.x + 7 + ((v - 24) / 104) * (box.width - 14);
  const y = box.y + box.height / 2;
  await page.mouse.move(at(48), y);
  await page.mouse.down();
  for (const v of [52, 56, 60, 64, 68, 72]) await page.mouse.move(at(v), y, { steps: 2 });
  await page.mouse.up();
  const inputs = await page.evaluate(() => window.__inputs);
  const last = Number(await size.inputValue());
  // A loaded browser may merge pointer moves, but a drag still gives a burst of values.
  assert(inputs.length >= 2 && last > 60, `the drag moved the slider (${inputs.length} inputs, value ${last})`);
  await waitFor("the dragged size saved", configHas((c) => c.iconSize === last));
  // A marker edit after the drag's save: its notice comes after every notice of the drag.
  const before = world.changes().length;
  await row(page, "Show recent apps").locator("[role=switch]").click();
  await waitFor("the marker saved and noticed", () => configHas((c) => c.showRecents === false)() && world.changes().length > before);
  const notices = world.changes();
  const drag = notices.slice(0, notices.length - 1);
  // On a loaded machine the drag may stall between moves; each stall of 60 ms or more may
  // legitimately save once more, never more often.
  const bursts = 1 + inputs.slice(1).filter((t, i) => t - inputs[i] >= 60).length;
  const detail = `inputs ${JSON.stringify(inputs)}, notices ${JSON.stringify(drag.map((n) => n.ms))}`;
  if (bursts === 1) assertEqual(drag.length, 1, "notices of the drag (" + detail + ")");
  else assert(drag.length >= 1 && drag.length <= bursts, `${drag.length} notices for ${bursts} bursts (${detail})`);
  const lastInput = inputs[inputs.length - 1];
  assert(drag[drag.length - 1].ms - lastInput >= 60,
    `the save came ${drag[drag.length - 1].ms - lastInput} ms after the last movement`);
});

await step("raising the size above the magnified size saves both in one record", async () => {
  assertEqual(world.readConfig().magnifiedSize, 77, "magnified size before");
  const before = world.changes().length;
  await row(page, "Size").locator("input[type=range]").fill("100");
  await waitFor("both saved", configHas((c) => c.iconSize === 100 && c.magnifiedSize === 100));
  await waitFor("its notice", () => world.changes().length > before);
  const magnified = row(page, "Magnified size").locator("input[type=range]");
  assertEqual(await magnified.getAttribute("min"), "100", "the magnified slider starts at the size");
  assertEqual(await magnified.inputValue(), "100", "magnified value");
});

await step("an edit made while a save is under way is saved after it, in the order of the edits", async () => {
  const seen = [];
  let release;
  const gate = new Promise((r) => { release = r; });
  await page.route("**/ipc", async (route) => {
    const body = route.request().postData() || "";
    if (!body.includes('"cmd":"set_config"')) return route.continue();
    const gap = JSON.parse(body).args.config.edgeGap;
    seen.push("send " + gap);
    if (gap === 20) await gate;
    const response = await route.fetch();
    seen.push("done " + gap);
    await route.fulfill({ response });
  });
  const gap = row(page, "Gap from screen edge").locator("input[type=range]");
  await gap.fill("20");
  await waitFor("the first save sent", () => seen.length === 1);
  await gap.fill("30");
  // Given time to go out, the second save still waits for the first.
  await new Promise((r) => setTimeout(r, 500));
  assertEqual(seen, ["send 20"], "nothing sent while the first save is under way");
  release();
  await waitFor("both saves", () => seen.length === 4);
  assertEqual(seen, ["send 20", "done 20", "send 30", "done 30"], "one at a time, in order");
  assertEqual(world.readConfig().edgeGap, 30, "the last edit wins");
  await page.unroute("**/ipc");
});

await step("a change followed at once by Close is saved before the program ends with 0", async () => {
  await page.evaluate(() => {
    const input = document.querySelector('input[type=range][aria-label="Size"]');
    input.value = "90";
    input.dispatchEvent(new Event("input", { bubbles: true }));
    document.querySelector('button[aria-label="Close"]').click();
  });
  assertEqual(await program.waitExit(), 0, "exit code");
  assertEqual(world.readConfig().iconSize, 90, "saved size");
});

await step("a damaged config.json: the error line, cleared by the next good save; a failed final save still lets the window close", async () => {
  ({ page, program } = await world.open());
  await loaded(page);
  const broken = "{ \"iconSize\": 64,, }";
  world.writeConfig(broken);
  const alert = page.getByRole("alert").filter({ hasText: "The settings could not be saved." });
  await row(page, "Gap from screen edge").locator("input[type=range]").fill("12");
  await alert.waitFor();
  assertEqual(fs.readFileSync(world.configPath, "utf8"), broken, "the damaged file is left alone");

  fs.rmSync(world.configPath);
  await row(page, "Gap from screen edge").locator("input[type=range]").fill("14");
  await alert.waitFor({ state: "detached" });
  assertEqual(world.readConfig().edgeGap, 14, "the repaired save");

  world.writeConfig(broken);
  await page.evaluate(() => {
    document.querySelector('[role=radio][aria-checked=false]').click();
    document.querySelector('button[aria-label="Close"]').click();
  });
  await alert.waitFor();
  assertEqual(program.code, undefined, "the window stays after the failed final save");
  assertEqual((await runProbe("visible", "app.velmoran.settings.main")).code, 0, "still shown");
  // The system's close (as Alt+F4) now closes: the failure is on screen and nothing is pending.
  assertEqual((await runProbe("close", "app.velmoran.settings.main")).code, 0, "close posted");
  assertEqual(await program.waitExit(), 0, "exit code");
  assertEqual(fs.readFileSync(world.configPath, "utf8"), broken, "the damaged file is left alone");
});

await finish(world);
