// The "App Icons" section: the dock's apps, each with a picture of the user's own from a PNG or
// ICNS file. It changes nothing in the working copy: the program stores the file and the entry
// and tells the docks itself.
import { invoke } from "./backend.js";
import { cardGroup, push, row, statusLine } from "./controls.js";
import { h } from "./dom.js";

const MAX_FILE_BYTES = 16 * 1024 * 1024;

function base64Of(buffer) {
  const bytes = new Uint8Array(buffer);
  let text = "";
  // In slices: one call with millions of arguments would overflow the stack.
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

const errorText = (e) => (e && e.message) || String(e);

export function iconsSection(ctx) {
  // Made anew each time the section is shown.
  let apps = null;
  let status = "";
  let busyId = null;
  let chosenFor = null;

  const list = h("div", { class: "icon-list" });
  const status_ = statusLine();
  const chooser = h("input", { type: "file", accept: ".png,.icns,image/png", hidden: true, class: "icon-chooser" });

  function replaceRow(entry) {
    if (!apps) return;
    apps = apps.map((a) => (a.id === entry.id ? entry : a));
  }

  function draw() {
    status_.textContent = status;
    status_.hidden = !status;
    if (apps === null) {
      list.replaceChildren(h("p", { class: "status-line icon-list-note" }, "Loading apps…"));
      return;
    }
    if (apps.length === 0) {
      list.replaceChildren(h("p", { class: "status-line icon-list-note" }, "No apps found in the dock."));
      return;
    }
    list.replaceChildren(...apps.map((app) => {
      const busy = busyId === app.id;
      const picture = app.icon
        ? h("img", { class: "icon-picture", src: app.icon, width: 32, height: 32, alt: "" })
        : h("span", { class: "icon-picture icon-blank", "aria-hidden": "true" });
      return h("div", { class: "row icon-row", "data-app": app.id },
        h("div", { class: "icon-app" }, picture,
          h("div", { class: "row-text" },
            h("div", { class: "row-label icon-name", title: app.shownId || app.id }, app.name),
            app.custom ? h("div", { class: "icon-custom" }, "Custom icon") : null)),
        h("div", { class: "row-control icon-buttons" },
          h("button", { class: "push", type: "button", disabled: busy, onclick: () => change(app.id) }, "Change…"),
          h("button", { class: "push", type: "button", disabled: busy || !app.custom, onclick: () => reset(app.id) }, "Reset to default")));
    }));
  }

  function listApps() {
    invoke("list_dock_apps").then((reply) => {
      apps = Array.isArray(reply) ? reply : [];
      draw();
    }, (e) => {
      apps = [];
      status = "Could not list the dock's apps: " + errorText(e);
      draw();
    });
  }

  function change(id) {
    chosenFor = id;
    chooser.click();
  }

  chooser.addEventListener("change", async () => {
    const file = chooser.files && chooser.files[0];
    const id = chosenFor;
    // Cleared, so the same file can be chosen again.
    chooser.value = "";
    if (!file || id === null) return;
    const name = file.name.toLowerCase();
    if (!name.endsWith(".png") && !name.endsWith(".icns")) {
      status = "Choose a PNG (.png) or ICNS (.icns) file.";
      draw();
      return;
    }
    if (file.size > MAX_FILE_BYTES) {
      status = "That file is too large (the limit is 16 MB).";
      draw();
      return;
    }
    busyId = id;
    draw();
    try {
      const data = base64Of(await file.arrayBuffer());
      const entry = await invoke("set_app_icon", { id, data });
      replaceRow(entry);
      status = "New icon set for " + entry.name + ".";
    } catch (e) {
      status = "Could not use that file: " + errorText(e);
    }
    if (busyId === id) busyId = null;
    draw();
  });

  async function reset(id) {
    busyId = id;
    draw();
    try {
      const entry = await invoke("reset_app_icon", { id });
      replaceRow(entry);
      status = entry.name + " uses its own icon again.";
    } catch (e) {
      status = "Could not reset the icon: " + errorText(e);
    }
    if (busyId === id) busyId = null;
    draw();
  }

  draw();
  listApps();

  return [
    cardGroup("App icons",
      h("p", { class: "card-note" }, "Give any app in the dock a custom icon from a PNG or ICNS (.icns) file. Velmoran keeps a copy, picks the sharpest size in the file for your icon size and display scaling, and the dock updates right away."),
      list,
      status_,
      row(ctx, {
        label: "Refresh list",
        hint: "Apps you opened since this page loaded appear after a refresh.",
        control: push("Refresh", listApps),
      }),
      chooser),
  ];
}
