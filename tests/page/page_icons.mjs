// The App Icons section against the real program: the dock's apps, an icon of the user's own
// from a PNG and from an ICNS file, taking it back, and what the page refuses before sending.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import {
  assert, assertEqual, finish, loaded, runProbe, step, waitFor, World,
} from "./harness.mjs";

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
// A size x size RGBA PNG of one colour.
function png(size, [r, g, b]) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8;
  ihdr[9] = 6;
  const rows = [];
  for (let y = 0; y < size; y++) {
    rows.push(Buffer.from([0]));
    const line = Buffer.alloc(size * 4);
    for (let x = 0; x < size; x++) line.set([r, g, b, 255], x * 4);
    rows.push(line);
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", ihdr),
    chunk("IDAT", zlib.deflateSync(Buffer.concat(rows))), chunk("IEND", Buffer.alloc(0))]);
}
// An ICNS container holding one 128-pixel PNG element.
function icns(pngBytes) {
  const element = Buffer.alloc(8);
  element.write("ic07", 0, "ascii");
  element.writeUInt32BE(8 + pngBytes.length, 4);
  const head = Buffer.alloc(8);
  head.write("icns", 0, "ascii");
  head.writeUInt32BE(16 + pngBytes.length, 4);
  return Buffer.concat([head, element, pngBytes]);
}

const world = new World("icons");
const files = path.join(world.dir, "files");
fs.mkdirSync(files);
const file = (name, bytes) => {
  const p = path.join(files, name);
  fs.writeFileSync(p, bytes);
  return p;
};
const redPng = file("Red.PNG", png(48, [220, 30, 30]));
const blueIcns = file("blue.icns", icns(png(128, [30, 60, 220])));
const jpg = file("photo.jpg", png(8, [0, 0, 0]));
const big = file("big.png", Buffer.alloc(16 * 1024 * 1024 + 1, 1));
const junk = file("junk.png", Buffer.from("not a picture at all"));

const PINNED = "C:\\Windows\\System32\\cmd.exe";
world.writeConfig({ pinned: [PINNED] });
await world.startDockWindows();
const { page, program } = await world.open();
await loaded(page);
await page.locator(".nav-item", { hasText: "App Icons" }).click();

const appRow = (id) => page.locator(".icon-row").filter({ has: page.locator(`.icon-name[title="${id.replace(/\\/g, "\\\\")}"]`) });
const status = () => page.locator(".card .status-line[role=status]").textContent();
const waitStatus = (text) => waitFor(`the status "${text}"`, async () => (await status()) === text);
const choose = async (id, filePath) => {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), appRow(id).getByRole("button", { name: "Change…" }).click()]);
  await chooser.setFiles(filePath);
};
const iconsFolder = path.join(world.appdata, "Velmoran", "icons");
const storedFiles = () => (fs.existsSync(iconsFolder) ? fs.readdirSync(iconsFolder) : []);

await step("the section lists Start, Explorer and the pins, Reset disabled without an icon", async () => {
  await waitFor("the app rows", async () => (await page.locator(".icon-row").count()) >= 3);
  const names = await page.locator(".icon-name").allTextContents();
  assertEqual(names[0], "Start", "first row");
  const ids = await page.locator(".icon-name").evaluateAll((nodes) => nodes.map((n) => n.title));
  assertEqual(ids.slice(0, 3).map((i) => i.toLowerCase()), ["velmoran:start", "c:\\windows\\explorer.exe", PINNED.toLowerCase()], "first ids");
  assert(await appRow(PINNED).getByRole("button", { name: "Reset to default" }).isDisabled(), "Reset disabled without a custom icon");
  if (process.env.VELMORAN_PAGE_SHOT) await page.screenshot({ path: process.env.VELMORAN_PAGE_SHOT });
});

await step("a wrong extension and an oversized file are refused before anything is sent", async () => {
  const before = world.changes().length;
  await choose(PINNED, jpg);
  await waitStatus("Choose a PNG (.png) or ICNS (.icns) file.");
  await choose(PINNED, big);
  await waitStatus("That file is too large (the limit is 16 MB).");
  assertEqual(storedFiles(), [], "no icon stored");
  assertEqual(world.changes().length, before, "no dock told");
});

await step("a PNG named in capitals becomes the app's icon and both docks hear of it", async () => {
  const before = world.changes().length;
  await choose(PINNED, redPng);
  await waitFor("the new icon", async () => /^New icon set for .+\.$/.test(await status()));
  await appRow(PINNED).locator(".icon-custom", { hasText: "Custom icon" }).waitFor();
  const stored = world.readConfig().iconOverrides[PINNED];
  assert(/\\icons\\[0-9a-f]{16}-\d+\.png$/.test(stored), "the entry names the copy: " + stored);
  assertEqual(storedFiles().length, 1, "one stored file");
  await waitFor("the docks told", () => world.changes().length > before);
  assert(world.dockLog().some((l) => l.kind === "side"), "the side dock is told too");
  assert(!(await appRow(PINNED).getByRole("button", { name: "Reset to default" }).isDisabled()), "Reset enabled");
});

await step("an ICNS file replaces it and the first copy is deleted", async () => {
  const first = world.readConfig().iconOverrides[PINNED];
  await choose(PINNED, blueIcns);
  await waitFor("the ICNS icon", async () => world.readConfig().iconOverrides[PINNED] !== first);
  assert(world.readConfig().iconOverrides[PINNED].endsWith(".icns"), "an .icns copy");
  await waitFor("the first copy gone", () => storedFiles().length === 1);
  const src = await appRow(PINNED).locator("img").getAttribute("src");
  assert(src.startsWith("data:image/png;base64,"), "the row shows the new picture");
});

await step("content the program refuses shows its text", async () => {
  await choose(PINNED, junk);
  await waitStatus("Could not use that file: unsupported image format (use PNG or ICNS)");
});

await step("a failing reset shows its error and changes nothing", async () => {
  const good = fs.readFileSync(world.configPath, "utf8");
  world.writeConfig("{ broken");
  await appRow(PINNED).getByRole("button", { name: "Reset to default" }).click();
  await waitFor("the reset error", async () => (await status()).startsWith("Could not reset the icon: ") &&
    (await status()).endsWith("is not a valid configuration"));
  assertEqual(storedFiles().length, 1, "the copy kept");
  world.writeConfig(good);
});

await step("Reset to default takes the icon back", async () => {
  await appRow(PINNED).getByRole("button", { name: "Reset to default" }).click();
  await waitFor("the reset", async () => / uses its own icon again\.$/.test(await status()));
  assertEqual(world.readConfig().iconOverrides, {}, "no entry left");
  assertEqual(storedFiles(), [], "the copy deleted");
  assert(await appRow(PINNED).getByRole("button", { name: "Reset to default" }).isDisabled(), "Reset disabled again");
});

await step("Refresh lists an app started after the section opened", async () => {
  const prefix = process.env.WINEPREFIX || path.join(os.homedir(), ".wine");
  const notepad = path.join(prefix, "drive_c", "windows", "system32", "notepad.exe");
  await world.startProgram(notepad, []);
  const hasNotepad = async () => (await page.locator(".icon-name").evaluateAll((n) => n.map((x) => x.title)))
    .some((t) => t.toLowerCase().endsWith("\\notepad.exe"));
  assert(!(await hasNotepad()), "not listed before the refresh");
  await waitFor("the Notepad window", async () => (await runProbe("rect", "Notepad")).code === 0);
  await page.getByRole("button", { name: "Refresh" }).click();
  await waitFor("Notepad in the list", hasNotepad);
});

assertEqual(page.errors, [], "page errors");
await page.getByRole("button", { name: "Close" }).click();
await program.waitExit();
await finish(world);
