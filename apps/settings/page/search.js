// The settings search: shows the rows whose words hold every term of the query.
import { wordsOf } from "./dom.js";

export function searchTerms(query) {
  return query.toLowerCase().split(/\s+/).filter(Boolean);
}

export const isSearching = (query) => searchTerms(query).length > 0;

const CONTAINERS = ".card-group, .about, .card-list";

// Hides what does not match inside the results; returns whether any group matched.
export function filterResults(body, query) {
  const terms = searchTerms(query);
  const matches = (text) => {
    const t = (text || "").toLowerCase();
    return terms.every((term) => t.includes(term));
  };
  let anyGroup = false;
  for (const group of body.querySelectorAll(".search-group")) {
    let anyRow = false;
    for (const row of group.querySelectorAll(".row")) {
      const named = row.querySelector("[aria-label]");
      const shown = matches(wordsOf(row)) || (named !== null && matches(named.getAttribute("aria-label")));
      row.hidden = !shown;
      const sub = row.parentElement && row.parentElement.closest(".row-sub");
      if (sub && group.contains(sub)) sub.hidden = !shown;
      anyRow = anyRow || shown;
    }
    for (const box of group.querySelectorAll(CONTAINERS)) {
      box.hidden = box.querySelector(".row:not([hidden])") === null;
    }
    group.hidden = !anyRow;
    anyGroup = anyGroup || anyRow;
  }
  return anyGroup;
}
