// The page's own light and dark look, remembered in local storage.
import { win } from "./backend.js";

const STORAGE_KEY = "velmoran.settingsTheme";
const CHOICES = ["light", "dark", "system"];
const systemDark = window.matchMedia("(prefers-color-scheme: dark)");
let choice = "system";

export function validTheme(value) {
  return CHOICES.includes(value) ? value : "system";
}

export function storedTheme() {
  try {
    return validTheme(window.localStorage.getItem(STORAGE_KEY));
  } catch {
    return "system";
  }
}

function setDocumentTheme() {
  const dark = choice === "system" ? systemDark.matches : choice === "dark";
  document.documentElement.setAttribute("data-theme", dark ? "dark" : "light");
}

export function applyTheme(value) {
  choice = validTheme(value);
  try {
    window.localStorage.setItem(STORAGE_KEY, choice);
  } catch {
    // A page without storage still themes itself for this run.
  }
  setDocumentTheme();
  win.setTheme(choice === "system" ? null : choice).catch(() => {});
}

systemDark.addEventListener("change", () => {
  if (choice === "system") setDocumentTheme();
});
