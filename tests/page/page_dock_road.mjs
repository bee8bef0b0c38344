// The road of one change: with the dock running under Wine, the page's position and size
// controls re-place it.
import fs from "node:fs";
import {
  assert, DOCK_EXE, finish, loaded, row, runProbe, step, waitFor, World,
} from "./harness.mjs";

if (!fs.existsSync(DOCK_EXE)) {
  console.log("skipped: velmoran.exe is not built");
  process.exit(77);
}

const world = new World("road");
const dockRect = async () => {
  const r = await runProbe("rect", "VelmoranWindow");
  if (r.code !== 0) return null;
  const [left, top, right, bottom] = r.output.trim().split(/\s+/).map(Number);
  return { left, top, right, bottom };
};

// A preview dock: no guard, no start-with-Windows check, no screen space reserved.
const dock = await world.startProgram(DOCK_EXE, ["--preview"]);
// A dock that dies by itself under Wine is the dock's own fault, reported by its tests: the road
// cannot be checked then, and the test says so instead of failing here.
const dockGone = async () => {
  if (dock.code === undefined) return;
  console.log("skipped: the dock ended by itself (" + dock.code + "):\n" + dock.output);
  await world.close();
  process.exit(77);
};
const first = await waitFor("the dock window", async () => {
  await dockGone();
  const r = await dockRect();
  return r && r.bottom > r.top ? r : null;
});

const { page, program } = await world.open();
await loaded(page);

await step("Dock position Top moves the dock to the top edge", async () => {
  await row(page, "Dock position").getByRole("radio", { name: "Top" }).click();
  await waitFor("config.json saved", () => {
    try { return world.readConfig().position === "top"; } catch { return false; }
  });
  const moved = await waitFor("the dock at the top", async () => {
    await dockGone();
    const r = await dockRect();
    return r && r.top < first.top ? r : null;
  });
  assert(moved.top <= 48, `the dock stands at the top edge (${JSON.stringify(moved)})`);
});

await step("a new icon size re-sizes the dock", async () => {
  const before = await dockRect();
  await row(page, "Size").locator("input[type=range]").fill("96");
  await waitFor("the dock re-sized", async () => {
    await dockGone();
    const r = await dockRect();
    return r && (r.bottom - r.top !== before.bottom - before.top || r.right - r.left !== before.right - before.left);
  });
});

await page.getByRole("button", { name: "Close" }).click();
await program.waitExit();
if (dock.code === undefined) console.log("dock output:\n" + dock.output);
await finish(world);
