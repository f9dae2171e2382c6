// The game's icon for the home screen, drawn at build time: the four teams' colours as the quarters
// of a ring round a ship's arrowhead, on the page's dark background. Drawn by coverage (16 samples a
// pixel), written as an 8-bit RGBA PNG. No files are read.
import { deflateSync } from 'node:zlib';

const background = [5, 6, 12];
// The teams' glowing colours (Team1 blue, Team2 orange, Team3 bluish green, Team4 reddish purple).
const teams = [[38, 128, 255], [255, 153, 0], [0, 217, 140], [245, 140, 200]];
const ship = [235, 240, 255];

/// Which colour covers the point (u, v) of the unit square (0..1, y down), or null for background.
function paint(u, v, maskable) {
  // A maskable icon keeps its drawing inside the middle 80 % (the launcher may cut a circle).
  const k = maskable ? 0.8 : 1.0;
  const x = (u - 0.5) / k, y = (v - 0.5) / k;
  const r = Math.hypot(x, y);
  // The ship: an arrowhead pointing up, its tail notched.
  const tip = -0.2, base = 0.16, half = 0.15, notch = 0.07;
  if (y >= tip && y <= base) {
    const w = half * (y - tip) / (base - tip);
    const notchDepth = notch * (1 - Math.abs(x) / half);
    if (Math.abs(x) <= w && y <= base - notchDepth) return ship;
  }
  // The ring in four quarters, a gap between them.
  if (r >= 0.3 && r <= 0.44) {
    const gap = 0.035;
    if (Math.abs(x) < gap || Math.abs(y) < gap) return null;
    const quarter = y < 0 ? (x < 0 ? 0 : 1) : (x < 0 ? 3 : 2);
    return teams[quarter];
  }
  return null;
}

function crc32(bytes) {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let i = 0; i < 8; i++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}

/// The icon as PNG bytes, `size` pixels square; `maskable` keeps the drawing in the launcher's safe zone.
export function drawIcon(size, maskable = false) {
  const n = 4;  // samples a side
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    raw[y * (size * 4 + 1)] = 0;  // filter: none
    for (let x = 0; x < size; x++) {
      const sum = [0, 0, 0];
      for (let sy = 0; sy < n; sy++)
        for (let sx = 0; sx < n; sx++) {
          const c = paint((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size, maskable) || background;
          for (let i = 0; i < 3; i++) sum[i] += c[i];
        }
      const at = y * (size * 4 + 1) + 1 + x * 4;
      for (let i = 0; i < 3; i++) raw[at + i] = Math.round(sum[i] / (n * n));
      raw[at + 3] = 255;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;  // bits per channel
  header[9] = 6;  // RGBA
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('IDAT', deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}
