// The settings page as a new user sees it, taken where Wine has no WebView2: velmoran-settings.exe
// runs with its loopback host and the page opens in Debian's Chromium, headless, off the network.
//   node settings-shot.mjs <tools/node> <velmoran-settings.exe> <address file> <screenshot.png>
// The running wine prefix and display come from the environment. Ends with 0 once the picture is
// written and the settings program was asked to close.
import { spawn } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";

const [tools, program, urlFile, shot] = process.argv.slice(2);
const require = createRequire(path.resolve(tools, "package.json"));
const { chromium } = require("playwright-core");
const win = (p) => "Z:" + path.resolve(p).replace(/\//g, "\\");

async function until(what, fn, seconds = 120) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

fs.rmSync(urlFile, { force: true });
// The loopback host writes its address (with the page's key) into the file once it listens.
const child = spawn("wine", [program, "--settings-only"], {
  stdio: ["ignore", "ignore", "inherit"],
  env: { ...process.env, VELMORAN_SETTINGS_LOOPBACK: win(urlFile) },
});
const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));

const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vm-settings-shot-"));
let context;
let code = 1;
try {
  const url = await until("the address file", () => fs.existsSync(urlFile) && fs.readFileSync(urlFile, "utf8").trim());
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--no-first-run"],
  });
  const page = context.pages()[0] || (await context.newPage());
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.goto(url);
  // Loaded once the page has read the record and drawn its first section.
  const autoHide = page.getByRole("switch", { name: "Automatically hide and show the Dock" });
  await until("the page to show the settings", async () => (await autoHide.count()) === 1);
  // Fonts loaded and every transition ended, so nothing is caught half way.
  await page.evaluate(async () => {
    await document.fonts.ready;
    await Promise.all(document.getAnimations().map((a) => a.finished.catch(() => {})));
  });
  await page.screenshot({ path: shot });
  console.log("settings-shot: screenshot in " + shot);
  code = 0;
  await page.evaluate(() => window.velmoran.window.close()).catch(() => {});
} catch (e) {
  console.error("settings-shot: " + e.message);
} finally {
  if (context) await context.close().catch(() => {});
  const ended = await Promise.race([exited, new Promise((r) => setTimeout(() => r("running"), 20000))]);
  if (ended === "running") child.kill();
  fs.rmSync(profile, { recursive: true, force: true });
}
process.exit(code);
