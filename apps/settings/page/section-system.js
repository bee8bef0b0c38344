// The "System" section: this window's look, start with Windows, About and "Restore defaults".
import { card, push, row, segmented, toggle } from "./controls.js";
import { h } from "./dom.js";

const MAKER = "The Velmoran Project";
// The address the program's "email" contact opens.
const MAKER_MAIL = "feedback@velmoran.app";
const MAKER_SITE = "velmoran.app";

function link(ctx, text, kind, href) {
  return h("a", {
    class: "link", href,
    onclick: (e) => {
      // The program opens the target itself; the web view never navigates away.
      e.preventDefault();
      ctx.root.openContact(kind);
    },
  }, text);
}

function aboutBlock(ctx) {
  const version = h("span", { class: "about-version" });
  const versionValue = h("dd", {});
  ctx.bind(() => {
    version.textContent = "Version " + ctx.root.version();
    versionValue.textContent = ctx.root.version() + " (64-bit)";
  });
  const details = [
    ["Version", versionValue],
    ["Developer", h("dd", {}, MAKER)],
    ["Contact", h("dd", {}, link(ctx, MAKER_MAIL, "email", "mailto:" + MAKER_MAIL))],
    ["Website", h("dd", {}, link(ctx, MAKER_SITE, "website", "https://" + MAKER_SITE + "/"))],
    ["Feedback", h("dd", {}, link(ctx, "Send feedback / Report a problem", "feedback", "mailto:" + MAKER_MAIL))],
  ];
  return h("section", { class: "about", "aria-labelledby": "about-heading" },
    h("div", { class: "about-header" },
      h("img", { class: "about-logo", src: "/velmoran.png", alt: "Velmoran logo", width: 64, height: 64 }),
      h("div", {},
        h("div", { class: "about-title" }, h("h2", { id: "about-heading" }, "Velmoran"), version),
        h("p", { class: "about-tagline" }, "A little elegance for your Windows desktop."))),
    h("dl", { class: "card about-list" }, details.map(([label, dd]) => h("div", { class: "about-row" }, h("dt", {}, label), dd))));
}

export function systemSection(ctx) {
  const root = ctx.root;
  const restoreHint = h("div", { class: "row-hint" });
  const restoreButton = push("", () => root.restoreDefaults(), { label: null });
  ctx.bind(() => {
    const armed = root.restoreArmed();
    restoreHint.textContent = armed ? "Click again to confirm." : "Back to the out-of-the-box look and behavior. Your pinned apps stay.";
    restoreButton.textContent = armed ? "Confirm" : "Restore";
    restoreButton.classList.toggle("push-danger", armed);
  });
  const restoreRow = h("div", { class: "row" },
    h("div", { class: "row-text" }, h("div", { class: "row-label" }, "Restore defaults"), restoreHint),
    h("div", { class: "row-control" }, restoreButton));

  return [
    card(
      row(ctx, {
        label: "Appearance",
        hint: "The look of this Settings window. Match Windows follows the Windows app theme and switches with it.",
        control: segmented(ctx, {
          label: "Appearance",
          options: [["light", "Light"], ["dark", "Dark"], ["system", "Match Windows"]],
          get: () => ctx.config().settingsTheme ?? "system",
          set: (v) => ctx.update({ settingsTheme: v }),
        }),
      }),
      row(ctx, {
        label: "Open Velmoran at login",
        control: toggle(ctx, { label: "Open Velmoran at login", get: () => root.autostart(), set: (v) => root.setAutostart(v) }),
      })),
    aboutBlock(ctx),
    card(restoreRow),
  ];
}
