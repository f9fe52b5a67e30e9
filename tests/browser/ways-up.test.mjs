// Breadcrumbs, parent links and times of day, followed in Chromium over file:// and over HTTP.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { createServer } from 'node:http';
import { readFileSync, utimesSync } from 'node:fs';
import { join } from 'node:path';
import { fileUrl, openPage, runCli, runCliListingPages, useBrowser } from './helpers.mjs';
import { modernSet, shownRows } from './modern-helpers.mjs';

// Half an hour off UTC, so that the time of day shows the visitor's zone to the minute. Set
// before the browser starts, which takes its zone from its environment.
process.env.TZ = 'Asia/Kolkata';

const { context, tree } = useBrowser();

const files = {
  'site/top.txt': 't',
  'site/docs/guides/deep/f.txt': 'f',
  'site/docs/a b/x.txt': 'x',
  'site/other/y.txt': 'y',
  'outside.txt': 'above the top',
};
const folders = ['', 'docs/', 'docs/guides/', 'docs/guides/deep/', 'docs/a b/', 'other/'];
const leaf = 'start page.html';

// Serves the files under `root` as they are, nothing else.
function serve(root) {
  const server = createServer((request, response) => {
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
      if (path.split('/').includes('..')) throw new Error('out of the root');
      const body = readFileSync(join(root, path));
      response.writeHead(200, { 'content-type': path.endsWith('.html') ? 'text/html' : 'text/plain' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Every link up of a page: the breadcrumbs, the parent link and a parent row.
const upLinks = (page) =>
  page.$$eval('nav.trail a, a[rel="up"], #List a', (links) =>
    links.filter((a) => a.getAttribute('href').startsWith('../')).map((a) => a.href));

for (const [title, options] of [
  ['modern set', ['-p', modernSet]],
  ['default template with --parent-link', ['--parent-link']],
]) {
  describe(`ways up, ${title}`, () => {
    let root;
    let server;
    before(async () => {
      root = tree(files);
      runCli(...options, '-n', 'start page', join(root, 'site'));
      server = await serve(root);
    });
    after(() => server.close());

    test('over HTTP every link up leads to a page of the run, none above the top', async () => {
      const base = `http://127.0.0.1:${server.address().port}/site/`;
      let followed = 0;
      for (const folder of folders) {
        const page = await context().newPage();
        const response = await page.goto(base + encodeURI(folder) + encodeURIComponent(leaf));
        assert.equal(response.status(), 200, folder);
        const links = await upLinks(page);
        // The top has none; every other page leads up at least to its parent.
        assert.equal(links.length === 0, folder === '', `${folder}: ${links}`);
        for (const link of links) {
          assert.ok(link.startsWith(base), `${folder}: ${link} leaves the top`);
          const target = await context().request.get(link);
          assert.equal(target.status(), 200, `${folder}: ${link}`);
          ++followed;
        }
        await page.close();
      }
      assert.ok(followed >= 5);
    });

    test('over file:// the parent link opens the folder above', async () => {
      const { page, problems } = await openPage(context(), join(root, 'site/docs/guides/deep', leaf));
      const parent = options.includes('--parent-link') ? '#List a:text-is("..")' : 'a[rel="up"]';
      await Promise.all([page.waitForNavigation(), page.click(parent)]);
      assert.equal(page.url(), fileUrl(join(root, 'site/docs/guides', leaf)));
      assert.deepEqual(problems, []);
      await page.close();
    });
  });
}

describe('breadcrumbs of the modern set', () => {
  let root;
  before(() => {
    root = tree(files);
    runCli('-p', modernSet, '-n', 'start page', join(root, 'site'));
  });

  test('run from the top down to the folder, each part to its page', async () => {
    const { page, problems } = await openPage(context(), join(root, 'site/docs/guides/deep', leaf));
    const crumbs = await page.$$eval('nav.trail a, nav.trail [aria-current]', (parts) =>
      parts.map((part) => [part.textContent, part.href ?? null]));
    assert.deepEqual(crumbs, [
      ['site', fileUrl(join(root, 'site', leaf))],
      ['docs', fileUrl(join(root, 'site/docs', leaf))],
      ['guides', fileUrl(join(root, 'site/docs/guides', leaf))],
      ['deep', null],
    ]);
    // The first crumb leads to the top, whose own trail is its name alone.
    await Promise.all([page.waitForNavigation(), page.click('nav.trail a >> nth=0')]);
    assert.equal(page.url(), fileUrl(join(root, 'site', leaf)));
    assert.equal(await page.textContent('nav.trail'), 'site');
    assert.equal(await page.$('a[rel="up"]'), null);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('times of day in the modern set', () => {
  let root;
  before(() => {
    root = tree({ 'early.txt': 'e', 'late.txt': 'l', 'plain.txt': 'p' });
    // 20:45 UTC is 02:15 the next day in Kolkata; 20:44 one minute before.
    utimesSync(join(root, 'late.txt'), new Date('2021-03-05T20:45:00Z'), new Date('2021-03-05T20:45:00Z'));
    utimesSync(join(root, 'early.txt'), new Date('2021-03-05T20:44:00Z'), new Date('2021-03-05T20:44:00Z'));
    utimesSync(join(root, 'plain.txt'), new Date('2020-01-01T00:00:00Z'), new Date('2020-01-01T00:00:00Z'));
    // The page lists itself from the first run on.
    runCliListingPages('-p', modernSet, '--date', 'modified', root);
  });

  test('show the local date and time, the whole in a tooltip, and sort to the minute', async () => {
    const { page, problems } = await openPage(context(), join(root, 'index.html'));
    const cells = Object.fromEntries((await shownRows(page)).map((row) => [row.name, row.cells[2]]));
    assert.equal(cells['late.txt'], '03/06/2021 02:15');
    assert.equal(cells['early.txt'], '03/06/2021 02:14');
    assert.equal(cells['plain.txt'], '01/01/2020 05:30');
    // The page's own row keeps the date alone: its time changes with every write.
    assert.match(cells['index.html'], /^\d\d\/\d\d\/\d{4}$/);
    const tooltip = await page.getAttribute('#List tr:has(a:text-is("late.txt")) .t', 'title');
    assert.match(tooltip, /2021/);
    assert.match(tooltip, /Saturday/);
    assert.match(tooltip, /2:15/);
    assert.equal((await page.textContent('[data-sort="date"]')).trim(), 'Modified');
    await page.click('[data-sort="date"]');
    // The page, written today, is the latest; its date alone counts from midnight.
    const order = (await shownRows(page)).map((row) => row.name);
    assert.deepEqual(order, ['index.html', 'late.txt', 'early.txt', 'plain.txt']);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('breadcrumbs of a deep page in the modern set', () => {
  const chain = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];
  let root;
  before(() => {
    root = tree({ [`site/${chain.join('/')}/f.txt`]: 'f' });
    runCli('-p', modernSet, join(root, 'site'));
  });
  const pageOf = (depth) => join(root, 'site', ...chain.slice(0, depth), 'index.html');

  test('keep the top and the nearest folders, and lead to both over file://', async () => {
    const crumbsOf = async (page) => page.$$eval('nav.trail > *:not(.sep)', (parts) =>
      parts.map((part) => [part.textContent, part.href ?? null]));
    const { page, problems } = await openPage(context(), pageOf(chain.length));
    assert.deepEqual(await crumbsOf(page), [
      ['site', fileUrl(pageOf(0))],
      ['\u2026', null],
      ['e', fileUrl(pageOf(5))],
      ['f', fileUrl(pageOf(6))],
      ['g', fileUrl(pageOf(7))],
      ['h', null],
    ]);
    // The last crumb is the parent; from there the first still leads to the top.
    await Promise.all([page.waitForNavigation(), page.click('nav.trail a >> nth=-1')]);
    assert.equal(page.url(), fileUrl(pageOf(chain.length - 1)));
    await Promise.all([page.waitForNavigation(), page.click('nav.trail a >> nth=0')]);
    assert.equal(page.url(), fileUrl(pageOf(0)));
    assert.equal(await page.textContent('nav.trail'), 'site');
    assert.deepEqual(problems, []);
    await page.close();
  });
});
