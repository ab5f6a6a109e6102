// Finds stair-stepped edges in a decoded picture: the mark a coarse, unfiltered shadow map leaves where a
// shadow's edge crosses a surface. A straight or gently curved edge, traced row by row, moves by about
// the same amount every row; a stair-stepped one stands still for several rows and then jumps by several
// pixels, again and again along the same edge. Rows are traced for steep edges and columns for flat ones.
// Lengths below are in the pixels the picture was drawn in: a room drawn at half resolution and scaled up
// shows each of its pixels as a 2 × 2 block, whose ordinary jaggies are no shadow's steps.

const CONTRAST = 10; // luminance difference across an edge (0..255) that counts as one
const LINK = 8; // how far an edge may move from one line to the next and still be the same edge
const TREAD = 2; // lines an edge must stand still to count as the tread of a step
const RISE = 3; // how far it must then jump to count as the riser of a step
const STEPS = 3; // equal steps in a row along one edge that make it stair-stepped

function luminance({ width, height, channels, pixels }) {
  const values = new Float32Array(width * height);
  for (let i = 0; i < width * height; i += 1) {
    values[i] = 0.299 * pixels[i * channels] + 0.587 * pixels[i * channels + 1] + 0.114 * pixels[i * channels + 2];
  }
  return values;
}

// Edge positions along each line (`at(line, position)` reads a luminance): where the three pixels on one
// side differ from the three on the other by the contrast or more, and by three times more than either
// side varies within itself, so that smooth shading and thin lines (a seam, a grid line) are no edges.
function edgesPerLine(at, lines, length) {
  const result = [];
  for (let line = 0; line < lines; line += 1) {
    const strength = new Float32Array(length);
    const sign = new Int8Array(length);
    for (let p = 3; p < length - 3; p += 1) {
      const left = (at(line, p - 3) + at(line, p - 2) + at(line, p - 1)) / 3;
      const right = (at(line, p + 1) + at(line, p + 2) + at(line, p + 3)) / 3;
      const jump = Math.abs(right - left);
      const spread = Math.max(Math.abs(at(line, p - 1) - at(line, p - 3)), Math.abs(at(line, p + 3) - at(line, p + 1)));
      if (jump >= CONTRAST && jump >= 3 * spread) {
        strength[p] = jump;
        sign[p] = Math.sign(right - left);
      }
    }
    const found = [];
    for (let p = 3; p < length - 3; p += 1) {
      if (strength[p] > 0 && strength[p] >= strength[p - 1] && strength[p] > strength[p + 1])
        found.push({ position: p, sign: sign[p] });
    }
    result.push(found);
  }
  return result;
}

// Links edge positions of consecutive lines into chains and reports the chains with several steps.
function stairChains(edges, pixelSize) {
  const open = [];
  const finished = [];
  edges.forEach((found, line) => {
    const taken = new Set();
    for (let c = open.length - 1; c >= 0; c -= 1) {
      const chain = open[c];
      const last = chain.positions[chain.positions.length - 1];
      let best = -1;
      for (let k = 0; k < found.length; k += 1) {
        if (taken.has(k) || found[k].sign !== chain.sign) continue;
        const distance = Math.abs(found[k].position - last);
        if (distance <= LINK * pixelSize && (best < 0 || distance < Math.abs(found[best].position - last))) best = k;
      }
      if (best >= 0) {
        taken.add(best);
        chain.positions.push(found[best].position);
      } else {
        finished.push(chain);
        open.splice(c, 1);
      }
    }
    found.forEach((edge, k) => {
      if (!taken.has(k)) open.push({ start: line, sign: edge.sign, positions: [edge.position] });
    });
  });
  finished.push(...open);
  const stairs = [];
  for (const chain of finished) {
    const steps = longestEqualRun(countSteps(chain.positions, pixelSize), pixelSize);
    if (steps.length >= STEPS)
      stairs.push({ line: chain.start, lines: chain.positions.length, at: chain.positions[0], steps });
  }
  return stairs;
}

// A step: the edge stands still for a tread's lines or more, then moves by a riser or more.
function countSteps(positions, pixelSize) {
  const steps = [];
  let flat = 1;
  for (let i = 1; i < positions.length; i += 1) {
    const move = positions[i] - positions[i - 1];
    if (move === 0) {
      flat += 1;
      continue;
    }
    if (flat >= TREAD * pixelSize && Math.abs(move) >= RISE * pixelSize)
      steps.push({ index: i, tread: flat, rise: Math.abs(move) });
    flat = 1;
  }
  return steps;
}

// The longest run of consecutive steps that repeat one another: about the same tread and rise, each
// following the one before with no long smooth stretch between them.
function longestEqualRun(steps, pixelSize) {
  let best = steps.slice(0, 1);
  let start = 0;
  for (let i = 1; i < steps.length; i += 1) {
    const previous = steps[i - 1];
    const step = steps[i];
    const repeats =
      Math.abs(step.tread - previous.tread) <= pixelSize &&
      Math.abs(step.rise - previous.rise) <= Math.max(pixelSize, previous.rise / 3) &&
      step.index - previous.index <= 3 * previous.tread + 2 * pixelSize;
    if (!repeats) start = i;
    if (i - start + 1 > best.length) best = steps.slice(start, i + 1);
  }
  return best;
}

/**
 * The stair-stepped edges of a picture, each with the line it starts on, its direction ("rows": traced
 * down the rows, "columns": across the columns), where it starts along that line and its steps.
 * `pixelSize` is the size of one drawn pixel in the picture's pixels (2 for a half-resolution drawing).
 */
export function findStairSteppedEdges(picture, { pixelSize = 1 } = {}) {
  const values = luminance(picture);
  const { width, height } = picture;
  const byRows = edgesPerLine((line, p) => values[line * width + p], height, width);
  const byColumns = edgesPerLine((line, p) => values[p * width + line], width, height);
  return [
    ...stairChains(byRows, pixelSize).map((chain) => ({ direction: "rows", ...chain })),
    ...stairChains(byColumns, pixelSize).map((chain) => ({ direction: "columns", ...chain })),
  ];
}

/** The edges met going down one column of a picture between two rows, as rows. */
export function edgesDownColumn(picture, x, fromY, toY) {
  const values = luminance(picture);
  const [found] = edgesPerLine((_, p) => values[(fromY + p) * picture.width + x], 1, toY - fromY);
  return found.map((edge) => fromY + edge.position);
}
