// The sections in the order of the navigation, with their sidebar icons.
import { svg } from "./dom.js";

export const SECTIONS = [
  { id: "dock", title: "Dock", intro: "Size, position and how the dock behaves." },
  { id: "icons", title: "App Icons", intro: "Change the picture of any app in the dock." },
  { id: "themes", title: "Themes", intro: "Colours, glass and the open-app indicator." },
  { id: "menubar", title: "Vanta Loop", intro: "The pill at the top of the screen: music, time, notifications and more." },
  { id: "windows", title: "Windows", intro: "What happens when you minimize a window." },
  { id: "system", title: "System", intro: "Start-up, updates and information about Velmoran." },
];

export const sectionById = (id) => SECTIONS.find((s) => s.id === id) || SECTIONS[0];

const GRADIENTS = {
  dock: ["#4aa3ff", "#0a6cf0"],
  icons: ["#ff6b9a", "#e0306a"],
  themes: ["#43b6a4", "#238475"],
  menubar: ["#ff9f45", "#f0640a"],
  windows: ["#b57bff", "#7d3ff0"],
  system: ["#a1a1a6", "#6e6e73"],
};

const white = { fill: "#fff" };
const line = { fill: "none", stroke: "#fff", "stroke-width": "1.4", "stroke-linecap": "round", "stroke-linejoin": "round" };

function glyph(id) {
  switch (id) {
    case "dock":
      return [svg("rect", { x: 4, y: 15, width: 16, height: 3, rx: 1.2, ...white }),
        svg("rect", { x: 6, y: 10.5, width: 3.4, height: 3.4, rx: 0.9, ...white }),
        svg("rect", { x: 10.3, y: 10.5, width: 3.4, height: 3.4, rx: 0.9, ...white }),
        svg("rect", { x: 14.6, y: 10.5, width: 3.4, height: 3.4, rx: 0.9, ...white })];
    case "icons":
      return [svg("rect", { x: 6, y: 6, width: 5.2, height: 5.2, rx: 1.4, ...white }),
        svg("rect", { x: 12.8, y: 6, width: 5.2, height: 5.2, rx: 1.4, ...white, opacity: 0.7 }),
        svg("rect", { x: 6, y: 12.8, width: 5.2, height: 5.2, rx: 1.4, ...white, opacity: 0.7 }),
        svg("rect", { x: 12.8, y: 12.8, width: 5.2, height: 5.2, rx: 1.4, ...white })];
    case "themes":
      return [svg("rect", { x: 5, y: 6, width: 14, height: 12, rx: 2, ...line }),
        svg("path", { d: "M8 9.5h8M8 12h8M8 14.5h4", ...line }),
        svg("circle", { cx: 15.5, cy: 14.5, r: 1.2, ...white }),
        svg("circle", { cx: 12.8, cy: 14.5, r: 1.2, ...white })];
    case "menubar":
      return [svg("rect", { x: 5, y: 6, width: 14, height: 12, rx: 2, ...line }),
        svg("rect", { x: 5, y: 6, width: 14, height: 3.6, rx: 1.5, ...white }),
        svg("circle", { cx: 12, cy: 7.8, r: 1, fill: "#f0640a" })];
    case "windows":
      return [svg("rect", { x: 4.5, y: 5.5, width: 10, height: 8, rx: 1.5, ...line }),
        svg("rect", { x: 9.5, y: 10.5, width: 10, height: 8, rx: 1.5, fill: "#8f55f5", stroke: "#fff", "stroke-width": "1.4" })];
    default: {
      const teeth = [];
      for (let i = 0; i < 8; i++) {
        const a = (i * Math.PI) / 4;
        teeth.push(`M${(12 + 4.6 * Math.cos(a)).toFixed(2)} ${(12 + 4.6 * Math.sin(a)).toFixed(2)}` +
          `L${(12 + 6.6 * Math.cos(a)).toFixed(2)} ${(12 + 6.6 * Math.sin(a)).toFixed(2)}`);
      }
      return [svg("path", { d: teeth.join(""), ...line, "stroke-width": "2.2" }),
        svg("circle", { cx: 12, cy: 12, r: 4.6, ...line, "stroke-width": "1.8" }),
        svg("circle", { cx: 12, cy: 12, r: 1.6, ...white })];
    }
  }
}

export function sectionIcon(id) {
  const [top, bottom] = GRADIENTS[id];
  const gid = "nav-gradient-" + id;
  return svg("svg", { class: "nav-icon", viewBox: "0 0 24 24", width: 22, height: 22, "aria-hidden": "true" },
    svg("defs", {}, svg("linearGradient", { id: gid, x1: 0, y1: 0, x2: 0, y2: 1 },
      svg("stop", { offset: 0, "stop-color": top }), svg("stop", { offset: 1, "stop-color": bottom }))),
    svg("rect", { x: 0, y: 0, width: 24, height: 24, rx: 5.5, fill: `url(#${gid})` }),
    glyph(id));
}

// The window buttons' glyphs: a 10 px cross, dash or plus drawn as a thin round-capped stroke.
export function windowGlyph(kind) {
  const d = kind === "close" ? "M2.5 2.5l5 5M7.5 2.5l-5 5" : kind === "minimize" ? "M2 5h6" : "M5 2v6M2 5h6";
  return svg("svg", { class: "window-glyph", viewBox: "0 0 10 10", width: 10, height: 10, "aria-hidden": "true" },
    svg("path", { d, fill: "none", stroke: "currentColor", "stroke-width": "1.3", "stroke-linecap": "round" }));
}
