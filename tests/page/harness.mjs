// Drives the built settings page in Debian's Chromium against velmoran-settings.exe under Wine
// with its loopback host. Runs inside one Wine slot (tools/with-wine-slot.sh).
//   node <test>.mjs --source DIR --build DIR
import { spawn } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";

function options() {
  const out = {};
  const a = process.argv.slice(2);
  for (let i = 0; i + 1 < a.length; i += 2) out[a[i].replace(/^--/, "")] = a[i + 1];
  if (!out.source || !out.build) throw new Error("usage: --source DIR --build DIR");
  return out;
}

export const opts = options();
const require = createRequire(path.join(opts.source, "tools/node/package.json"));
const { chromium } = require("playwright-core");

const WINE_RUN = path.join(opts.build, "wine-run.sh");
const TEST_BIN = path.join(opts.build, "testbin");
export const SETTINGS_EXE = path.join(opts.build, "bin", "velmoran-settings.exe");
export const DOCK_EXE = path.join(opts.build, "bin", "velmoran.exe");
const BROWSER_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--no-first-run"];

// Long enough for a loaded 2-core machine; tests poll, never sleep for a condition.
export const DEADLINE_MS = 150000;

export const winPath = (p) => "Z:" + path.resolve(p).replace(/\//g, "\\");
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, condition, ms = DEADLINE_MS) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await condition();
    if (v) return v;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(50);
  }
}

export function assert(ok, message) {
  if (!ok) throw new Error(message);
}

export function assertEqual(actual, expected, message) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${message}: expected ${e}, got ${a}`);
}

let failures = 0;
export async function step(name, fn) {
  const started = Date.now();
  try {
    await fn();
    console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failures++;
    console.log(`FAIL ${name}: ${e && e.stack ? e.stack : e}`);
  }
}

// Every program a test started ends with it, however the test ends.
const started = [];
process.on("exit", () => { for (const p of started) p.kill(); });
process.on("unhandledRejection", (e) => {
  console.log("FAIL " + (e && e.stack ? e.stack : e));
  process.exit(1);
});

// A Windows program under the held Wine slot.
class WinProcess {
  constructor(args, env) {
    this.output = "";
    this.child = spawn("bash", [WINE_RUN, ...args], { env: { ...process.env, ...env }, stdio: ["ignore", "pipe", "pipe"] });
    this.child.stdout.on("data", (d) => { this.output += d; });
    this.child.stderr.on("data", (d) => { this.output += d; });
    this.exited = new Promise((resolve) => this.child.on("exit", (code, signal) => resolve(signal ? -1 : code)));
    this.code = undefined;
    this.exited.then((c) => { this.code = c; });
    started.push(this);
  }
  async waitExit(ms = DEADLINE_MS) {
    return Promise.race([this.exited, sleep(ms).then(() => { throw new Error("the program did not end"); })]);
  }
  kill() {
    if (this.code === undefined) this.child.kill("SIGKILL");
  }
}

export async function runProbe(...args) {
  const p = new WinProcess([path.join(TEST_BIN, "page_probe.exe"), ...args], {});
  const code = await p.waitExit();
  return { code, output: p.output };
}

// One temporary world: APPDATA, LOCALAPPDATA, the fake dock windows' log, the programs, a browser.
export class World {
  constructor(name) {
    this.dir = fs.mkdtempSync(path.join(os.tmpdir(), "vm-page-" + name + "-"));
    this.appdata = path.join(this.dir, "roaming");
    this.local = path.join(this.dir, "local");
    fs.mkdirSync(path.join(this.appdata, "Velmoran"), { recursive: true });
    fs.mkdirSync(this.local, { recursive: true });
    this.configPath = path.join(this.appdata, "Velmoran", "config.json");
    this.processes = [];
    this.launches = 0;
  }

  env(extra) {
    return { VELMORAN_TEST_APPDATA: winPath(this.appdata), VELMORAN_TEST_LOCALAPPDATA: winPath(this.local), ...extra };
  }

  readConfig() {
    return JSON.parse(fs.readFileSync(this.configPath, "utf8"));
  }

  writeConfig(value) {
    fs.writeFileSync(this.configPath, typeof value === "string" ? value : JSON.stringify(value, null, 2));
  }

  // Windows of the dock's classes that record every "Velmoran.ConfigChanged".
  async startDockWindows() {
    this.dockLogPath = path.join(this.dir, "dock-windows.log");
    const p = new WinProcess([path.join(TEST_BIN, "fake_dock.exe"), winPath(this.dockLogPath)], {});
    this.processes.push(p);
    this.dockWindows = p;
    await waitFor("the fake dock windows", () => this.dockLog().some((l) => l.kind === "ready"));
    return p;
  }

  dockLog() {
    if (!fs.existsSync(this.dockLogPath)) return [];
    return fs.readFileSync(this.dockLogPath, "utf8").split("\n").filter(Boolean).map((line) => {
      const [kind, ms] = line.split(" ");
      return { kind, ms: Number(ms) };
    });
  }

  changes() {
    return this.dockLog().filter((l) => l.kind === "main");
  }

  async startProgram(exe, args, extraEnv) {
    const p = new WinProcess([path.join(TEST_BIN, "page_launch.exe"), winPath(exe), ...args], this.env(extraEnv));
    this.processes.push(p);
    return p;
  }

  // The settings program with its loopback host; resolves with the process and the page address.
  async startSettings(args = ["--settings-only"]) {
    const urlFile = path.join(this.dir, `url-${++this.launches}.txt`);
    const p = await this.startProgram(SETTINGS_EXE, args, { VELMORAN_SETTINGS_LOOPBACK: winPath(urlFile) });
    const url = await waitFor("the loopback address", () => {
      if (p.code !== undefined) throw new Error("velmoran-settings ended early: " + p.code + " " + p.output);
      const text = fs.existsSync(urlFile) ? fs.readFileSync(urlFile, "utf8") : "";
      return /^http:\/\/127\.0\.0\.1:\d+\/index\.html#k=[0-9a-f]{64}$/.test(text) ? text : null;
    });
    return { process: p, url };
  }

  async browser() {
    if (!this.context) {
      const profile = path.join(this.dir, "chromium-profile");
      fs.mkdirSync(profile);
      this.context = await chromium.launchPersistentContext(profile, {
        executablePath: "/usr/bin/chromium", headless: true, args: BROWSER_FLAGS, viewport: { width: 900, height: 700 },
      });
    }
    return this.context;
  }

  // A fresh program and the page opened on it; `before(page)` runs before the page loads.
  async open({ before, args } = {}) {
    const program = await this.startSettings(args);
    const context = await this.browser();
    const page = await context.newPage();
    page.setDefaultTimeout(DEADLINE_MS);
    page.errors = [];
    page.on("pageerror", (e) => page.errors.push(String(e)));
    if (before) await before(page);
    await page.goto(program.url);
    return { page, program: program.process };
  }

  async close() {
    if (this.context) await this.context.close().catch(() => {});
    for (const p of this.processes) p.kill();
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

export async function finish(world) {
  await world.close();
  if (failures) {
    console.log(`${failures} check group(s) failed`);
    process.exit(1);
  }
  process.exit(0);
}

// ---- page helpers ----

export const row = (page, label) => page.locator(".row", { has: page.locator(".row-label", { hasText: new RegExp("^" + escape(label) + "$") }) });
function escape(s) {
  return s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

export async function loaded(page) {
  await page.locator(".content-title").waitFor();
}

// Moves a range input to each value in turn, firing an input event per value as a drag does,
// and records in the page when the last one was handled.
export async function dragSlider(page, label, values) {
  await page.locator(`input[type=range][aria-label="${label}"]`).evaluate((input, vals) => {
    for (const v of vals) {
      input.value = String(v);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    }
    window.__lastInputAt = Date.now();
  }, values);
  return page.evaluate(() => window.__lastInputAt);
}

// A picture of the page for a person to look at, only when VELMORAN_PAGE_SHOTS names a folder.
export async function shot(page, name) {
  const dir = process.env.VELMORAN_PAGE_SHOTS;
  if (!dir) return;
  fs.mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: path.join(dir, "page-" + name + ".png"), fullPage: false });
}
