// Placeholder page: proves the asset pipeline and the bridge until the real page lands.
import { el } from "./dom.js";

const app = document.getElementById("app");
const status = el("p", { id: "status" }, "Loading Velmoran…");
const header = el("header", { "data-velmoran-drag-region": "true" },
  el("img", { src: "/velmoran.png", alt: "" }), el("strong", {}, "Velmoran"));
const auto = el("input", { type: "checkbox", id: "autoHide" });
app.append(header, el("main", {}, status, el("label", {}, auto, " Hide the dock automatically")));

let config = null;
let saving = Promise.resolve();

auto.addEventListener("change", () => {
  config = Object.assign({}, config, { autoHide: auto.checked });
  const sent = config;
  saving = saving.then(() => window.velmoran.invoke("set_config", { config: sent }))
    .then(() => { status.textContent = "Saved."; })
    .catch(() => { status.textContent = "The settings could not be saved."; });
});

window.velmoran.window.onCloseRequested(async () => { await saving.catch(() => {}); });

window.velmoran.invoke("get_config").then((c) => {
  config = c;
  auto.checked = !!c.autoHide;
  status.textContent = "Ready.";
}).catch((e) => { status.textContent = String(e); })
  .finally(() => window.velmoran.window.show());
