// Shared set-up of the browser tests: fixture trees on disk, brevlane-cli, and headless Chromium.
import { chromium } from 'playwright-core';
import { after, before } from 'node:test';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';

const cli = process.env.BREVLANE_CLI;
if (!cli) throw new Error('BREVLANE_CLI must name the brevlane-cli program');

// Makes a tree in a new temporary folder. `entries` maps relative paths to file contents;
// a path ending with "/" is a folder.
export function makeTree(entries) {
  const root = mkdtempSync(join(tmpdir(), 'brevlane-browser-'));
  for (const [path, content] of Object.entries(entries)) {
    if (path.endsWith('/')) mkdirSync(join(root, path), { recursive: true });
    else {
      mkdirSync(dirname(join(root, path)), { recursive: true });
      writeFileSync(join(root, path), content);
    }
  }
  return root;
}

export function removeTree(root) {
  rmSync(root, { recursive: true, force: true });
}

// A run's page lists itself, with its own size and the day of the run. The fixtures' rows are
// the tree's own, so every test sees the rows it made whatever day it runs: the page's own row
// is left out by a rule, as a user may leave it out.
export function runCli(...args) {
  return execFileSync(cli, ['--quiet', '--exclude', 'index.html', ...args], { encoding: 'utf8' });
}

// A run whose pages list themselves, as by default.
export function runCliListingPages(...args) {
  return execFileSync(cli, ['--quiet', ...args], { encoding: 'utf8' });
}

export function fileUrl(path) {
  return pathToFileURL(path).href;
}

// One browser per test file, with a fresh profile that goes with it.
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'brevlane-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Registers one browser for the calling test file, and trees that go with it. Returns
// `browser()` for the running browser's context and `tree(entries)` for a fixture tree.
export function useBrowser() {
  let browser;
  const trees = [];
  before(async () => { browser = await launchBrowser(); });
  after(async () => {
    await browser.close();
    trees.forEach(removeTree);
  });
  return {
    context: () => browser.context,
    tree(entries) {
      const root = makeTree(entries);
      trees.push(root);
      return root;
    },
  };
}

// Opens a page and records everything that would show a script running or failing:
// console errors, uncaught exceptions and dialogs (which are dismissed).
export async function openPage(context, path) {
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`exception: ${error.message}`));
  page.on('dialog', async (dialog) => {
    problems.push(`dialog: ${dialog.message()}`);
    await dialog.dismiss();
  });
  await page.goto(fileUrl(path));
  return { page, problems };
}

// The rows after the heading: id, the link's text and every cell's text.
export async function tableRows(page) {
  return page.$$eval('#List tr', (rows) =>
    rows.slice(1).map((row) => ({
      id: row.id,
      name: row.querySelector('a')?.textContent ?? '',
      cells: [...row.cells].map((cell) => cell.textContent),
    })),
  );
}

export async function names(page) {
  return (await tableRows(page)).map((row) => row.name);
}

// Clicks a heading and waits until its sort has run. A javascript: link runs in a task of its
// own; every click changes the sorted column or flips the direction, so that marks the end.
export async function clickHeading(page, heading) {
  const state = () => page.evaluate(() => `${window.g_iLastCol} ${window.g_iSortDir}`);
  const before = await state();
  await page.click(`#List tr:first-child a:has-text("${heading}")`);
  await page.waitForFunction((previous) => `${window.g_iLastCol} ${window.g_iSortDir}` !== previous, before);
}
