// The real page in Debian's Chromium (headless, off the network) against velmoran-settings.exe
// under Wine with its loopback host: the bridge's commands, the content-security policy and the
// close request.
//   node page_bridge_test.mjs <wine-run.sh> <velmoran-settings.exe> <tools/node>
import { spawn } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";

const [wineRun, program, tools] = process.argv.slice(2);
const require = createRequire(path.resolve(tools, "package.json"));
const { chromium } = require("playwright-core");

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), "vm-page-"));
const win = (p) => "Z:" + p.replace(/\//g, "\\");
for (const d of ["roaming", "local", "profile"]) fs.mkdirSync(path.join(tmp, d));
const urlFile = path.join(tmp, "url.txt");
const configFile = path.join(tmp, "roaming", "Velmoran", "config.json");

async function until(what, fn, seconds = 60) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

let passed = 0, failed = 0;
function check(name, ok, detail = "") {
  if (ok) passed++;
  else { failed++; console.error(`FAIL ${name} ${detail}`); }
}

// Wine sets APPDATA and LOCALAPPDATA itself for a program started from Linux, so the folders
// are set inside Windows, by a batch file, for the program it starts.
const batch = path.join(tmp, "run.cmd");
fs.writeFileSync(batch, [
  "@echo off",
  `set "APPDATA=${win(path.join(tmp, "roaming"))}"`,
  `set "LOCALAPPDATA=${win(path.join(tmp, "local"))}"`,
  `set "VELMORAN_SETTINGS_LOOPBACK=${win(urlFile)}"`,
  `"${win(path.resolve(program))}" --settings-only`,
  "exit /b %ERRORLEVEL%",
  "",
].join("\r\n"));
const child = spawn("bash", [wineRun, "cmd.exe", "/c", win(batch)], { stdio: ["ignore", "inherit", "inherit"] });
const exited = new Promise((resolve) => child.on("exit", (code) => resolve(code)));

let context;
try {
  const url = await until("the address file", () => fs.existsSync(urlFile) && fs.readFileSync(urlFile, "utf8"));
  context = await chromium.launchPersistentContext(path.join(tmp, "profile"), {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--no-first-run"],
  });
  const page = context.pages()[0] || (await context.newPage());
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  await page.goto(url);

  const autoHide = page.getByRole("switch", { name: "Automatically hide and show the Dock" });
  await until("the page to load the record", async () => (await autoHide.count()) === 1);
  check("the key left the address bar", !page.url().includes("#k="), page.url());
  check("the page read the defaults", (await autoHide.getAttribute("aria-checked")) === "false");

  await autoHide.click();
  const saved = await until("config.json", () => {
    try { return JSON.parse(fs.readFileSync(configFile, "utf8")); } catch { return null; }
  });
  check("set_config saved the change", saved.autoHide === true, JSON.stringify(saved).slice(0, 80));

  const replies = await page.evaluate(async () => {
    const out = {};
    try { await window.velmoran.invoke("no_such_command"); } catch (e) { out.unknown = e; }
    try { await window.velmoran.invoke("move_app", { id: "velmoran:start", side: true }); } catch (e) { out.start = e; }
    out.version = await window.velmoran.appVersion();
    out.defaults = (await window.velmoran.invoke("default_config")).iconSize;
    try { await window.velmoran.invoke("set_config", {}); } catch (e) { out.missing = e; }
    return out;
  });
  check("unknown command", replies.unknown === "command no_such_command not found", replies.unknown);
  check("refused move", replies.start === "This app always stays in the main dock.", replies.start);
  check("version", replies.version === "1.1.0", replies.version);
  check("default_config", replies.defaults === 48);
  check("argument error", typeof replies.missing === "string" && replies.missing.includes("`config`"), replies.missing);

  // The policy: an inline script the page did not ship does not run.
  const inline = await page.evaluate(() => new Promise((resolve) => {
    const s = document.createElement("script");
    s.textContent = "window.__inlineRan = true";
    document.head.append(s);
    setTimeout(() => resolve(window.__inlineRan === true), 200);
  }));
  check("inline scripts are blocked", inline === false);
  check("no script errors", errors.filter((e) => !/Content Security Policy/.test(e)).length === 0, errors.join(" | "));

  // Close: the page's handler runs (it waits for its saves), then the window is destroyed.
  await page.evaluate(() => window.velmoran.window.close());
  const code = await Promise.race([exited, new Promise((r) => setTimeout(() => r("timeout"), 60000))]);
  check("the program ended with 0 after the close request", code === 0, String(code));
} catch (e) {
  failed++;
  console.error("FAIL " + (e && e.stack ? e.stack : e));
} finally {
  if (context) await context.close().catch(() => {});
  if (child.exitCode === null) child.kill();
  fs.rmSync(tmp, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
