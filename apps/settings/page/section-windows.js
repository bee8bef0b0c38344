// The "Windows" section: what happens to minimized windows.
import { cardGroup, row, toggle } from "./controls.js";

export function windowsSection(ctx) {
  const label = "Show minimized windows";
  return [cardGroup("Minimizing", row(ctx, {
    label,
    hint: "Minimized windows get their own small preview at the end of the dock. Off: they hide inside their app's icon.",
    control: toggle(ctx, { label, get: () => !!ctx.config().showMinimized, set: (v) => ctx.update({ showMinimized: v }) }),
  }))];
}
