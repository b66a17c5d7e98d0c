// Draws the app icons as PNG (a browser installs a page as an app only with
// raster icons of 192 and 512 pixels): the board pattern of icon.svg with its
// ring, painted pixel by pixel and written with zlib, so the build needs no
// image tools.
//
//   node web/tools/make-icons.mjs OUTDIR
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const Dark = [0x2f, 0x3b, 0x45];
const Light = [0xf4, 0xf1, 0xea];
const Ring = [0xe0, 0xa0, 0x30];

// The colour at (x, y) in icon units 0..64, as icon.svg draws it.
function colourAt(x, y) {
  const dx = x - 32;
  const dy = y - 32;
  const r = Math.hypot(dx, dy);
  if (Math.abs(r - 13) <= 2.5) return Ring;
  // The tail: a thick segment from (38,38) to (48,48).
  const t = Math.max(0, Math.min(1, ((x - 38) + (y - 38)) / 20));
  if (Math.hypot(x - (38 + 10 * t), y - (38 + 10 * t)) <= 3) return Ring;
  if (x >= 8 && x < 56 && y >= 8 && y < 56) {
    const file = Math.floor((x - 8) / 12);
    const rank = Math.floor((y - 8) / 12);
    if ((file + rank) % 2 === 0) return Light;
  }
  return Dark;
}

function crc32(buffer) {
  let crc = ~0;
  for (const byte of buffer) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function png(size) {
  const rows = [];
  for (let y = 0; y < size; ++y) {
    const row = Buffer.alloc(1 + 3 * size);
    for (let x = 0; x < size; ++x) {
      const c = colourAt(((x + 0.5) * 64) / size, ((y + 0.5) * 64) / size);
      row.set(c, 1 + 3 * x);
    }
    rows.push(row);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bits per channel
  header[9] = 2; // RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", zlib.deflateSync(Buffer.concat(rows))),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const out = process.argv[2];
fs.mkdirSync(out, { recursive: true });
for (const size of [192, 512]) fs.writeFileSync(path.join(out, `icon-${size}.png`), png(size));
