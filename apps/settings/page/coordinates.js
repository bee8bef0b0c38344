// Weather coordinates are kept in Config as whole thousandths of a degree.

const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;

// A typed number of degrees as thousandths, halves going to the larger neighbour; null for an
// empty field and for a value the record cannot hold as a 32-bit number (the program would refuse
// the whole record, and it keeps no coordinate that far out anyway).
export function thousandths(degrees) {
  if (degrees === null || degrees === undefined || degrees === "") return null;
  const n = Number(degrees);
  if (!Number.isFinite(n)) return null;
  // Fifteen digits undo the binary error of the product (1.0005 × 1000 is 1000.4999…).
  const v = Math.round(Number((n * 1000).toPrecision(15)));
  if (v < INT32_MIN || v > INT32_MAX) return null;
  return v === 0 ? 0 : v;
}

export const degreesOf = (key) => (typeof key === "number" ? key / 1000 : null);
