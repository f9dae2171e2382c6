// The page script's reading of the address (web/page.js, parseQuery), under node: a table of
// queries as the browser's location.search gives them, and what the game's command line becomes.
// Usage: node tools/web/page-test.mjs   (run by CTest in the browser build)
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

const source = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../web/page.js'), 'utf8');
const page = runInNewContext(source + '\nQuadrantPage;', {});
const cases = [
  ['', []],
  ['?', []],
  ['?--frame-time', ['--frame-time']],
  ['?--set%20HighScore=0', ['--set', 'HighScore=0']],              // "?--set HighScore=0" typed
  ['?--set&HUD%20scale=1.5', ['--set', 'HUD scale=1.5']],          // a key with a space, in a piece of its own
  ['?--set%20HUD%20scale=1.5', ['--set', 'HUD scale=1.5']],        // an option's first space parts it from its value
  ['?--scene%20MainGame%20--frames%20100', ['--scene', 'MainGame', '--frames', '100']],
  ['?--scene&MainGame&--frames&100', ['--scene', 'MainGame', '--frames', '100']],
  ['?--frames&-1', ['--frames', '-1']],
  ['?scene=Nope', ['scene=Nope']],
  ['?--touch&&--frame-time&', ['--touch', '--frame-time']],
  ['?--scene&%3Cb%3Ex%3C%2Fb%3E', ['--scene', '<b>x</b>']],
  ['?--set&Volume=a+b', ['--set', 'Volume=a+b']],                  // "+" is the game's to judge
];
let failed = 0;
for (const [query, want] of cases) {
  const got = page.parseQuery(query);
  if (got.error || JSON.stringify(got.args) !== JSON.stringify(want)) {
    console.error(`page-test: "${query}" reads as ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
    failed++;
  }
}
// A malformed address is said to be one, never thrown.
for (const query of ['?%E0%A4%A', '?--scene&%', '?%ZZ']) {
  let got;
  try {
    got = page.parseQuery(query);
  } catch (e) {
    got = { thrown: String(e) };
  }
  if (!got.error || !/address could not be read/.test(got.error) || got.args) {
    console.error(`page-test: the malformed "${query}" reads as ${JSON.stringify(got)}`);
    failed++;
  }
}
if (failed) process.exit(1);
console.log(`page-test: ${cases.length + 3} addresses read as they should`);
