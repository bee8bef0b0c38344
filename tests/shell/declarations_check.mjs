// Compares the interfaces we declare by hand (ids and method order) with independent
// declarations of the same interfaces: the headers Wine's development package and the mingw-w64
// toolchain install. Neither is used by the build; they are read here only to catch a wrong id
// or a slot out of place in ours, which would call the wrong method on Windows.
//
// usage: node declarations_check.mjs <source root> <header folder>...
// Prints each of our interfaces with what it was compared against, and ends with
// "N passed, N failed"; exits 1 on any difference.
import fs from "node:fs";
import path from "node:path";

const [root, ...headerDirs] = process.argv.slice(2);
if (!root || headerDirs.length === 0) {
  console.error("usage: node declarations_check.mjs <source root> <header folder>...");
  process.exit(2);
}

// Ids we name after what they stand for rather than after an interface: the instance of a
// parameterised interface or delegate each one is (arguments without namespaces or pointers).
const instanceOf = {
  IID_BooleanCompleted: "IAsyncOperationCompletedHandler<boolean>",
  IID_UInt32Completed: "IAsyncOperationCompletedHandler<UINT32>",
  IID_StreamCompleted: "IAsyncOperationCompletedHandler<IRandomAccessStreamWithContentType>",
  IID_StreamWithContentTypeCompleted: "IAsyncOperationCompletedHandler<IRandomAccessStreamWithContentType>",
  IID_ManagerCompleted: "IAsyncOperationCompletedHandler<GlobalSystemMediaTransportControlsSessionManager>",
  IID_PropertiesCompleted: "IAsyncOperationCompletedHandler<GlobalSystemMediaTransportControlsSessionMediaProperties>",
  IID_WatcherInfoHandler: "ITypedEventHandler<DeviceWatcher,DeviceInformation>",
  IID_WatcherUpdateHandler: "ITypedEventHandler<DeviceWatcher,DeviceInformationUpdate>",
  IID_WatcherObjectHandler: "ITypedEventHandler<DeviceWatcher,IInspectable>",
  IID_BluetoothDeviceDone: "IAsyncOperationCompletedHandler<BluetoothDevice>",
  IID_BluetoothLEDeviceDone: "IAsyncOperationCompletedHandler<BluetoothLEDevice>",
  IID_GattServicesDone: "IAsyncOperationCompletedHandler<GattDeviceServicesResult>",
  IID_GattCharacteristicsDone: "IAsyncOperationCompletedHandler<GattCharacteristicsResult>",
  IID_GattReadDone: "IAsyncOperationCompletedHandler<GattReadResult>",
  IID_AccessStatusCompleted: "IAsyncOperationCompletedHandler<UserNotificationListenerAccessStatus>",
  IID_UserNotificationListCompleted: "IAsyncOperationCompletedHandler<IVectorView<UserNotification>>",
  IID_NotificationChangedHandler: "ITypedEventHandler<UserNotificationListener,UserNotificationChangedEventArgs>",
  IID_StartupTaskCompleted: "IAsyncOperationCompletedHandler<StartupTask>",
  IID_StartupTaskStateCompleted: "IAsyncOperationCompletedHandler<StartupTaskState>",
  IID_IReferenceUInt8: "IReference<BYTE>",
  IID_ManagerStatics: "IGlobalSystemMediaTransportControlsSessionManagerStatics",
  kNetworkStatusChangedHandlerIid: "INetworkStatusChangedEventHandler",
};
// Our structs that stand for a parameterised interface: compared with its generic form.
// (A struct named as a generic interface is compared with it anyway.)
const structOf = { IReferenceUInt8: "IReference", IVectorViewOfInspectable: "IVectorView" };

// "{0x1234, 0x..., {0x.., ...}}" or DEFINE_GUID's flat list -> "00001234-...".
function guidText(parts) {
  const n = parts.map((p) => parseInt(p, 16));
  const hex = (v, w) => v.toString(16).padStart(w, "0");
  return `${hex(n[0], 8)}-${hex(n[1], 4)}-${hex(n[2], 4)}-${hex(n[3], 2)}${hex(n[4], 2)}-` +
    n.slice(5).map((v) => hex(v, 2)).join("");
}

// Template arguments and names without namespaces, pointers or spaces.
function normalName(text) {
  return text.replace(/\b\w+::/g, "").replace(/[\s*]/g, "");
}

function stripComments(text) {
  return text.replace(/\/\*[\s\S]*?\*\//g, (m) => m.replace(/[^\n]/g, " ")).replace(/\/\/[^\n]*/g, "");
}

// The text between the brace at `open` and its partner.
function body(text, open) {
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    if (text[i] === "{") depth++;
    else if (text[i] === "}" && --depth === 0) return text.slice(open + 1, i);
  }
  return text.slice(open + 1);
}

const methodPattern = /virtual\s+[\w:<>*\s]+?\bSTDMETHODCALLTYPE\s+(\w+)\s*\(/g;

function pureMethods(block) {
  const out = [];
  // Our placeholders for slots we never call: any name fits.
  const pattern = /virtual\s+[\w:<>*\s]+?\bSTDMETHODCALLTYPE\s+(\w+)\s*\([^;]*?\)\s*(?:const\s*)?=\s*0\s*;|VM_WV2_SLOT\((\d+)\)/g;
  for (const m of block.matchAll(pattern)) out.push(m[1] ?? "?");
  return out;
}

// ---- the independent declarations ----
const theirs = []; // {name, generic, uuid, base, methods, file}
for (const dir of headerDirs) {
  for (const file of fs.readdirSync(dir).filter((f) => f.endsWith(".h")).sort()) {
    const text = stripComments(fs.readFileSync(path.join(dir, file), "utf8"));
    if (!text.includes("STDMETHODCALLTYPE")) continue;
    const where = path.join(dir, file);
    for (const m of text.matchAll(/MIDL_INTERFACE\("([0-9a-fA-F-]+)"\)\s*([^{;]+?)\s*(?<!:):(?!:)\s*(?:public\s+)?([^{]+?)\s*\{/g)) {
      const open = m.index + m[0].length - 1;
      // Windows Runtime interfaces sit in the ABI namespace; classic COM ones may share a name.
      const before = text.slice(Math.max(0, m.index - 400), m.index);
      const runtime = /namespace\s+ABI\s*\{/.test(before.slice(before.lastIndexOf("#if")));
      theirs.push({ name: normalName(m[2]), uuid: m[1].toLowerCase(), base: normalName(m[3]), runtime,
                    methods: [...body(text, open).matchAll(methodPattern)].map((x) => x[1]), file: where });
    }
    for (const m of text.matchAll(/template\s*<[^>]*>\s*struct\s+(\w+)_impl\s*:\s*(?:public\s+)?(\w+)\s*\{/g)) {
      const open = m.index + m[0].length - 1;
      theirs.push({ name: m[1], generic: true, runtime: true, uuid: null, base: m[2],
                    methods: [...body(text, open).matchAll(methodPattern)].map((x) => x[1]), file: where });
    }
  }
}
const byUuid = new Map();
const byName = new Map();
for (const t of theirs) {
  if (t.uuid) byUuid.set(t.uuid, [...(byUuid.get(t.uuid) ?? []), t]);
  byName.set(t.name, [...(byName.get(t.name) ?? []), t]);
}

// ---- ours ----
function sourceFiles(dir) {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) out.push(...sourceFiles(p));
    else if (/\.(h|cpp)$/.test(e.name)) out.push(p);
  }
  return out;
}
const ids = new Map(); // name -> {uuid, file}
const structs = new Map(); // name -> {base, methods, file}
const aliases = new Map();
for (const top of ["apps", "libs"]) {
  for (const file of sourceFiles(path.join(root, top))) {
    const raw = fs.readFileSync(file, "utf8");
    if (!/STDMETHODCALLTYPE|constexpr\s+(GUID|IID)/.test(raw)) continue;
    const text = stripComments(raw);
    const rel = path.relative(root, file);
    const idPattern = /constexpr\s+(?:GUID|IID)\s+(\w+)\s*=\s*\{\s*0x([0-9a-fA-F]+)\s*,\s*0x([0-9a-fA-F]+)\s*,\s*0x([0-9a-fA-F]+)\s*,\s*\{([^}]*)\}\s*\}/g;
    for (const m of text.matchAll(idPattern)) {
      const bytes = m[5].split(",").map((s) => s.trim().replace(/^0x/i, ""));
      ids.set(m[1], { uuid: guidText([m[2], m[3], m[4], ...bytes]), file: rel });
    }
    for (const m of text.matchAll(/(template\s*<[^>]*>\s*)?struct\s+(\w+)\s*:\s*(?:public\s+)?([\w:]+)\s*\{/g)) {
      if (m[1]) continue; // our generic helpers (handlers we implement) are not declarations
      const methods = pureMethods(body(text, m.index + m[0].length - 1));
      const base = normalName(m[3]);
      if (methods.length === 0 && !/^I[A-Z]/.test(m[2])) continue;
      structs.set(m[2], { base, methods, file: rel });
    }
    for (const m of text.matchAll(/using\s+(\w+)\s*=\s*(\w+)\s*;/g)) aliases.set(m[1], m[2]);
  }
}

// ---- comparison ----
let passed = 0;
let failed = 0;
const lonely = [];
function fail(what, why) {
  failed++;
  console.log(`FAIL ${what}: ${why}`);
}

function compareMethods(label, mine, other) {
  if (mine.base !== other.base) {
    fail(label, `derives from ${mine.base}, ${other.file} from ${other.base}`);
    return false;
  }
  if (mine.methods.length > other.methods.length) {
    fail(label, `has ${mine.methods.length} methods, ${other.file} ${other.methods.length}`);
    return false;
  }
  for (let i = 0; i < mine.methods.length; i++) {
    if (mine.methods[i] !== "?" && mine.methods[i] !== other.methods[i]) {
      fail(label, `slot ${i} is ${mine.methods[i]}, ${other.file} has ${other.methods[i]} there ` +
                  `(${other.methods.join(", ")})`);
      return false;
    }
  }
  return true;
}

// Ours is a runtime interface when it derives, directly or through ours, from IInspectable.
function isRuntime(name, seen = new Set()) {
  const s = structs.get(aliases.get(name) ?? name);
  if (!s || seen.has(name)) return false;
  seen.add(name);
  return s.base === "IInspectable" || isRuntime(s.base, seen);
}

const checkedIds = new Set();
for (const [name, mine0] of [...structs].sort()) {
  const mine = mine0;
  const idName = `IID_${name}`;
  const id = ids.get(idName);
  const generic = structOf[name] ?? ((byName.get(name) ?? []).some((t) => t.generic) ? name : undefined);
  if (id && !generic) checkedIds.add(idName);
  const runtime = isRuntime(name);
  let candidates = generic ? (byName.get(generic) ?? []).filter((t) => t.generic)
                           : (byName.get(name) ?? []).filter((t) => !t.generic && t.runtime === runtime);
  if (id && !generic) {
    const sameId = byUuid.get(id.uuid) ?? [];
    for (const t of sameId) if (!candidates.includes(t)) candidates.push(t);
  }
  if (candidates.length === 0) {
    lonely.push(`${name} (${mine.file})`);
    continue;
  }
  let ok = true;
  for (const other of candidates) {
    if (id && !generic && other.uuid !== id.uuid) {
      // Same name in another namespace is another interface when some declaration has our id.
      if ((byUuid.get(id.uuid) ?? []).length > 0) continue;
      fail(name, `id ${id.uuid}, ${other.file} declares ${other.name} as ${other.uuid}`);
      ok = false;
      continue;
    }
    if (other.name !== (generic ?? name)) {
      fail(name, `our id ${id.uuid} is ${other.name} in ${other.file}`);
      ok = false;
      continue;
    }
    ok = compareMethods(name, mine, other) && ok;
  }
  if (ok) {
    passed++;
    console.log(`ok   ${name} (${mine.methods.length} methods${id ? ", id" : ""}) = ${candidates.map((c) => c.file).join(", ")}`);
  }
}

for (const [name, id] of [...ids].sort()) {
  // Interface ids only: class ids, property sets and the like have no declaration to compare.
  if (checkedIds.has(name) || !/^IID_|Iid/.test(name)) continue;
  const want = instanceOf[name];
  const sameId = byUuid.get(id.uuid) ?? [];
  const named = want ? (byName.get(normalName(want)) ?? []).filter((t) => !t.generic) : [];
  if (sameId.length === 0 && named.length === 0) {
    lonely.push(`${name} (${id.file})`);
    continue;
  }
  let ok = true;
  for (const other of named) {
    if (other.uuid !== id.uuid) {
      fail(name, `id ${id.uuid}, ${other.file} declares ${want} as ${other.uuid}`);
      ok = false;
    }
  }
  for (const other of sameId) {
    if (want && other.name !== normalName(want)) {
      fail(name, `stands for ${want}, but ${other.file} gives its id to ${other.name}`);
      ok = false;
    }
  }
  if (ok) {
    passed++;
    console.log(`ok   ${name} (id) = ${[...new Set([...sameId, ...named])].map((c) => `${c.name} in ${c.file}`).join(", ")}`);
  }
}

console.log(`\nWith no independent declaration here: ${lonely.length}`);
for (const l of lonely) console.log(`     ${l}`);
console.log(`\n${passed} passed, ${failed} failed`);
process.exit(failed > 0 || passed === 0 ? 1 : 0);
