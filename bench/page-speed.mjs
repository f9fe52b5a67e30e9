// Page speed in headless Chromium: the default template beside the modern set, on one folder
// of files, for 1,000, 20,000 and 100,000 rows. Measures the load (navigation start to the
// first frame after the load event), a sort by each column and a filter by one typed letter,
// each up to the frame that shows it. Writes its section of bench/RESULTS.md.
//
//   node bench/page-speed.mjs [ROUNDS]      (after `npm ci` and a build in build/)
//
// BREVLANE_CLI names brevlane-cli (default build/src/cli/brevlane-cli); BENCH_DIR the folder
// for the trees (default a new temporary folder, removed at the end).
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import {
  closeSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, truncateSync, writeFileSync,
} from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const rounds = Number(process.argv[2] || 5);
const cli = process.env.BREVLANE_CLI || join(root, 'build/src/cli/brevlane-cli');
const work = process.env.BENCH_DIR || mkdtempSync(join(tmpdir(), 'brevlane-pages-'));
const sizes = (process.env.BENCH_ROWS || '1000,20000,100000').split(',').map(Number);
// The default template's sort grows with the square of the rows: one round at 20,000 rows
// (about 20 s a sort), none at 100,000.
const defaultSortRounds = (rows) => (rows <= 1000 ? rounds : rows <= 20000 ? 1 : 0);

// A fixed pseudo-random sequence, so both pages and every run get the same names and dates.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const words = ['alpha', 'report', 'Photo', 'notes', 'backup', 'Data', 'invoice', 'scan', 'draft',
  'music', 'video', 'Setup', 'readme', 'index', 'thumb', 'archive', 'log', 'Mail', 'plan', 'zeta'];
const extensions = ['txt', 'pdf', 'jpg', 'png', 'tar.gz', 'html', 'csv', 'mp3', 'zip', 'md'];

// One folder holding `rows` files with varied names and sizes (sparse files, so the tree is
// quick to make and takes no room).
function makeFolder(rows) {
  const folder = join(work, `rows-${rows}`);
  mkdirSync(folder, { recursive: true });
  const next = random(rows);
  for (let i = 0; i < rows; ++i) {
    const word = words[Math.floor(next() * words.length)];
    const ext = extensions[Math.floor(next() * extensions.length)];
    const file = join(folder, `${word} ${Math.floor(next() * 1e6)}-${i}.${ext}`);
    closeSync(openSync(file, 'w'));
    truncateSync(file, Math.floor(next() ** 3 * 5e8));
  }
  return folder;
}

// The disk cannot be given creation dates, so every date cell of a page gets a pseudo-random
// date, the same sequence for both pages.
function spreadDates(page) {
  const next = random(7);
  const text = readFileSync(page, 'latin1').replace(/>\d\d\/\d\d\/\d{4}</g, () => {
    const two = (n) => String(n).padStart(2, '0');
    return `>${two(1 + Math.floor(next() * 12))}/${two(1 + Math.floor(next() * 28))}/${
      1995 + Math.floor(next() * 30)}<`;
  });
  writeFileSync(page, text, 'latin1');
}

const templates = {
  default: { args: ['-n', 'default'], page: 'default.html' },
  modern: { args: ['-n', 'modern', '-p', join(root, 'templates/modern.blp')], page: 'modern.html' },
};

// In the page: waits for the frame after the current task, which holds the style, layout and
// paint work of what the task changed.
const nextFrame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));

const sortCalls = {
  // The heading links call splitRows with the column's index; called directly, the sort does
  // the same work without the javascript: link's extra task.
  default: (column) => `splitRows(${['name', 'size', 'date'].indexOf(column)}, "List", 1)`,
  modern: (column) => `document.querySelector('[data-sort=${column}]').click()`,
};

async function measureLoad(browser, url) {
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: 'load', timeout: 600000 });
  const ms = await page.evaluate(`(${nextFrame})().then(() => performance.now())`);
  await page.close();
  return ms;
}

// Wall time of a step, and the CPU time the page's main thread spent on it (which the other
// work on a busy machine changes far less).
async function measureStep(page, cdp, statement) {
  const threadTime = async () =>
    (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value;
  const before = await threadTime();
  const wall = await page.evaluate(`(async () => {
    const start = performance.now();
    ${statement};
    await (${nextFrame})();
    return performance.now() - start;
  })()`);
  return { wall, cpu: (await threadTime() - before) * 1000 };
}

const median = (values) => {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)];
};

async function measure(browser, rows, folder) {
  const urls = Object.fromEntries(Object.entries(templates).map(([label, template]) =>
    [label, pathToFileURL(join(folder, template.page)).href]));
  // Loads take turns, so a change in the machine's load falls on both pages alike.
  const loads = { default: [], modern: [] };
  for (let i = 0; i < rounds; ++i)
    for (const label of Object.keys(templates)) loads[label].push(await measureLoad(browser, urls[label]));
  const result = {};
  for (const label of Object.keys(templates)) {
    const steps = { name: [], size: [], date: [], filter: [] };
    const sortRounds = label === 'default' ? defaultSortRounds(rows) : rounds;
    const page = await browser.newPage();
    page.setDefaultTimeout(900000);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    await page.goto(urls[label], { waitUntil: 'load', timeout: 600000 });
    for (let i = 0; i < sortRounds; ++i) {
      // Each press changes the column, so every one reorders the rows.
      for (const column of ['size', 'date', 'name'])
        steps[column].push(await measureStep(page, cdp, sortCalls[label](column)));
    }
    if (label === 'modern') {
      for (let i = 0; i < rounds; ++i) {
        steps.filter.push(await measureStep(page, cdp, `const box = document.getElementById('filter');
          box.value = 'a'; box.dispatchEvent(new Event('input'))`));
        await page.evaluate(`(() => { const box = document.getElementById('filter');
          box.value = ''; box.dispatchEvent(new Event('input')); })()`);
        await page.evaluate(`(${nextFrame})()`);
      }
    }
    await page.close();
    result[label] = { load: { wall: median(loads[label]), cpu: NaN }, sortRounds };
    for (const [key, values] of Object.entries(steps)) {
      result[label][key] = {
        wall: median(values.map((v) => v.wall)), cpu: median(values.map((v) => v.cpu)),
      };
    }
    console.error(`${rows} ${label}: ${JSON.stringify(result[label])}`);
  }
  return result;
}

const seconds = (ms) => (Number.isNaN(ms) ? 'not measured' : (ms / 1000).toFixed(3));
const ratio = (a, b) => (Number.isNaN(a) || Number.isNaN(b) ? '' : `${(a / b).toFixed(3)}`);

async function main() {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--no-first-run'],
  });
  const lines = [];
  const loadBefore = loadavg()[0].toFixed(1);
  try {
    for (const rows of sizes) {
      console.error(`making ${rows} files...`);
      const folder = makeFolder(rows);
      for (const template of Object.values(templates)) {
        execFileSync(cli, ['--quiet', ...template.args, folder]);
        spreadDates(join(folder, template.page));
      }
      const result = await measure(browser, rows, folder);
      const d = result.default;
      const m = result.modern;
      for (const [what, key] of [['load', 'load'], ['sort by name', 'name'],
        ['sort by size', 'size'], ['sort by date', 'date'], ['filter, one letter', 'filter']]) {
        lines.push(`| ${rows} | ${what} | ${seconds(d[key].wall)} | ${seconds(m[key].wall)} | ${
          ratio(m[key].wall, d[key].wall)} | ${seconds(d[key].cpu)} | ${seconds(m[key].cpu)} | ${
          ratio(m[key].cpu, d[key].cpu)} |`);
      }
      rmSync(folder, { recursive: true, force: true });
    }
  } finally {
    await browser.close();
    if (!process.env.BENCH_DIR) rmSync(work, { recursive: true, force: true });
  }
  const chromiumVersion = execFileSync(process.env.CHROMIUM || '/usr/bin/chromium',
    ['--version'], { encoding: 'utf8' }).trim().split('\n').pop();
  const section = [
    '## Page speed in Chromium',
    '',
    `Made by \`node bench/page-speed.mjs ${rounds}\` on ${new Date().toISOString().slice(0, 10)}, ` +
      `${cpus().length} cores, ${chromiumVersion}, headless.`,
    'One folder of files only; the date cells hold spread dates (the same for both pages).',
    `Each time is the median of ${rounds} rounds, in seconds, up to the frame that shows the`,
    'result; a sort is one press of a column other than the last sorted one. The default',
    'template sorts with the square of the rows, so it was sorted in one round at 20,000',
    'rows and not at all at 100,000; it has no filter. Ratio: modern ÷ default.',
    `Load average of the machine (1 min): ${loadBefore} at the start, ${loadavg()[0].toFixed(1)} at the end.`,
    '',
    'Wall: elapsed time. CPU: time the page\'s main thread ran (Chromium\'s ThreadTime metric),',
    'which the other work on a busy machine changes far less; not taken for loads.',
    '',
    '| rows | measure | default wall s | modern wall s | ratio | default CPU s | modern CPU s | ratio |',
    '|---:|---|---:|---:|---:|---:|---:|---:|',
    ...lines,
    '',
  ].join('\n');
  const resultsPath = join(root, 'bench/RESULTS.md');
  let results = '';
  try {
    results = readFileSync(resultsPath, 'utf8');
  } catch {
    // no results yet
  }
  const at = results.indexOf('## Page speed in Chromium');
  const before = at >= 0 ? results.slice(0, at) : results + (results.endsWith('\n\n') ? '' : '\n');
  writeFileSync(resultsPath, before + section);
  console.log(section);
}

await main();
