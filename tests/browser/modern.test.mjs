// Pages made with the modern template set (templates/modern.blp), used as a visitor uses them.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { readFileSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileUrl, openPage, runCli, useBrowser } from './helpers.mjs';
import {
  modernSet, servedScriptPage, setDatesInFile, shownNames, shownRows, sortState,
} from './modern-helpers.mjs';

const { context, tree } = useBrowser();

const pressHeading = (page, heading) => page.click(`#List thead button:has-text("${heading}")`);

describe('with folders and files', () => {
  let root;
  let page;
  let problems;
  before(async () => {
    root = tree({
      'beta/x': 'x'.repeat(10),
      'Alpha/x': 'x'.repeat(2000),
      'gamma/': null,
      'b.txt': 'x'.repeat(1536),
      'A.txt': 'x'.repeat(900),
      'c.TXT': '',
      'd.bin': 'x',
      'e.txt': 'x'.repeat(900),
    });
    truncateSync(join(root, 'c.TXT'), 21286093); // 20.3 MiB, sparse
    runCli('-p', modernSet, root);
    setDatesInFile(join(root, 'index.html'), {
      Alpha: '03/05/2021', beta: '03/04/2021', gamma: '12/31/2020', 'A.txt': '01/15/2022',
      'b.txt': '02/01/2022', 'c.TXT': '01/16/2022', 'd.bin': '01/15/2019', 'e.txt': '01/15/2022',
    });
    ({ page, problems } = await openPage(context(), join(root, 'index.html')));
  });

  test('loads as UTF-8, fetches nothing else and states what it lists', async () => {
    const opened = await context().newPage();
    const seen = [];
    opened.on('request', (request) => seen.push(request.url()));
    await opened.goto(fileUrl(join(root, 'index.html')));
    assert.deepEqual(seen, [fileUrl(join(root, 'index.html'))]);
    await opened.close();
    assert.deepEqual(problems, []);
    assert.equal(await page.evaluate(() => document.characterSet), 'UTF-8');
    assert.equal(await page.textContent('#summary'), '3 folders, 5 files, 20.3 MiB in files');
    assert.equal(await page.textContent('#shown'), '8 of 8 shown');
    assert.equal(await page.textContent('h1'), `Index of ${root}/`);
    assert.equal(await page.title(), `Index of ${root}/`);
  });

  test('shows sizes readably and keeps the exact bytes', async () => {
    const sizes = Object.fromEntries((await shownRows(page)).map((row) => [row.name, [row.cells[1], row.bytes]]));
    assert.deepEqual(sizes, {
      Alpha: ['2.0 KiB', '2000 bytes'],
      beta: ['10 B', '10 bytes'],
      gamma: ['0 B', '0 bytes'],
      'A.txt': ['900 B', '900 bytes'],
      'b.txt': ['1.5 KiB', '1536 bytes'],
      'c.TXT': ['20.3 MiB', '21286093 bytes'],
      'd.bin': ['1 B', '1 bytes'],
      'e.txt': ['900 B', '900 bytes'],
    });
  });

  // A.txt and e.txt have the same size and the same date: a stable sort keeps A.txt first
  // both ways, as the page lists it.
  const steps = [
    { press: 'Name', state: 'Name ascending', folders: ['Alpha', 'beta', 'gamma'], files: ['A.txt', 'b.txt', 'c.TXT', 'd.bin', 'e.txt'] },
    { press: 'Name', state: 'Name descending', folders: ['gamma', 'beta', 'Alpha'], files: ['e.txt', 'd.bin', 'c.TXT', 'b.txt', 'A.txt'] },
    { press: 'Size', state: 'Size descending', folders: ['Alpha', 'beta', 'gamma'], files: ['c.TXT', 'b.txt', 'A.txt', 'e.txt', 'd.bin'] },
    { press: 'Size', state: 'Size ascending', folders: ['gamma', 'beta', 'Alpha'], files: ['d.bin', 'A.txt', 'e.txt', 'b.txt', 'c.TXT'] },
    { press: 'Created', state: 'Created descending', folders: ['Alpha', 'beta', 'gamma'], files: ['b.txt', 'c.TXT', 'A.txt', 'e.txt', 'd.bin'] },
    { press: 'Created', state: 'Created ascending', folders: ['gamma', 'beta', 'Alpha'], files: ['d.bin', 'A.txt', 'e.txt', 'c.TXT', 'b.txt'] },
    { press: 'Size', state: 'Size descending', folders: ['Alpha', 'beta', 'gamma'], files: ['c.TXT', 'b.txt', 'A.txt', 'e.txt', 'd.bin'] },
  ];
  steps.forEach((step, index) => {
    test(`press ${index + 1} on ${step.press}: ${step.state}, folders on top`, async () => {
      await pressHeading(page, step.press);
      assert.equal(await sortState(page), step.state);
      const rows = await shownRows(page);
      assert.deepEqual(rows.map((row) => row.folder), [true, true, true, false, false, false, false, false]);
      assert.deepEqual(rows.map((row) => row.name), [...step.folders, ...step.files]);
      assert.deepEqual(problems, []);
    });
  });

  test('sorts from the keyboard: Tab to a heading, Enter', async () => {
    await pressHeading(page, 'Name');
    await page.focus('#filter');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Size');
    await page.keyboard.press('Enter');
    assert.equal(await sortState(page), 'Size descending');
    assert.deepEqual(await shownNames(page), ['Alpha', 'beta', 'gamma', 'c.TXT', 'b.txt', 'A.txt', 'e.txt', 'd.bin']);
    await page.keyboard.press('Enter');
    assert.equal(await sortState(page), 'Size ascending');
  });

  test('the filter shows the names holding the typed text, blind to case, and counts them', async () => {
    await pressHeading(page, 'Name');
    await page.fill('#filter', 'T');
    assert.deepEqual(await shownNames(page), ['beta', 'A.txt', 'b.txt', 'c.TXT', 'e.txt']);
    assert.equal(await page.textContent('#shown'), '5 of 8 shown');
    await page.fill('#filter', 'tx');
    assert.deepEqual(await shownNames(page), ['A.txt', 'b.txt', 'c.TXT', 'e.txt']);
    assert.equal(await page.textContent('#shown'), '4 of 8 shown');
    // A sort keeps the filter.
    await pressHeading(page, 'Size');
    assert.deepEqual(await shownNames(page), ['c.TXT', 'b.txt', 'A.txt', 'e.txt']);
    await page.fill('#filter', 'nothing like it');
    assert.deepEqual(await shownNames(page), []);
    assert.equal(await page.textContent('#shown'), '0 of 8 shown');
    await page.fill('#filter', '');
    assert.equal((await shownNames(page)).length, 8);
    assert.equal(await page.textContent('#shown'), '8 of 8 shown');
    assert.deepEqual(problems, []);
  });

  test('has no inline handlers and no javascript: URLs', async () => {
    const found = await page.evaluate(() => [...document.querySelectorAll('*')].flatMap((element) =>
      [...element.attributes]
        .filter((a) => /^on/i.test(a.name) || /^\s*javascript:/i.test(a.value))
        .map((a) => `${element.tagName} ${a.name}`)));
    assert.deepEqual(found, []);
  });
});

describe('with --parent-link', () => {
  let root;
  before(() => {
    root = tree({
      'sub/beta/x': 'x'.repeat(10),
      'sub/Alpha/x': 'x'.repeat(2000),
      'sub/b.txt': 'x'.repeat(1536),
      'sub/A.txt': 'x'.repeat(900),
      'sub/d.bin': 'x',
    });
    runCli('-p', modernSet, '--parent-link', root);
    setDatesInFile(join(root, 'sub/index.html'), {
      Alpha: '03/05/2021', beta: '03/04/2021', 'A.txt': '01/15/2022', 'b.txt': '02/01/2022',
      'd.bin': '01/15/2019',
    });
  });

  test('the parent row stays first in every order and is no entry of the folder', async () => {
    const { page, problems } = await openPage(context(), join(root, 'sub/index.html'));
    assert.equal(await page.textContent('#summary'), '2 folders, 3 files, 2.4 KiB in files');
    const presses = [
      ['Name', ['Alpha', 'beta', 'A.txt', 'b.txt', 'd.bin']],
      ['Name', ['beta', 'Alpha', 'd.bin', 'b.txt', 'A.txt']],
      ['Size', ['Alpha', 'beta', 'b.txt', 'A.txt', 'd.bin']],
      ['Size', ['beta', 'Alpha', 'd.bin', 'A.txt', 'b.txt']],
      ['Created', ['Alpha', 'beta', 'b.txt', 'A.txt', 'd.bin']],
      ['Created', ['beta', 'Alpha', 'd.bin', 'A.txt', 'b.txt']],
    ];
    for (const [heading, names] of presses) {
      await pressHeading(page, heading);
      assert.deepEqual(await shownNames(page), ['..', ...names], `${heading}: ${await sortState(page)}`);
    }
    // A filter narrows the entries; the way up stays.
    await page.fill('#filter', 'txt');
    assert.deepEqual(await shownNames(page), ['..', 'A.txt', 'b.txt']);
    assert.equal(await page.textContent('#shown'), '2 of 5 shown');
    await Promise.all([page.waitForNavigation(), page.click('#List a:text-is("..")')]);
    assert.equal(page.url(), fileUrl(join(root, 'index.html')));
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the server-script page', () => {
  test('with its rows as a server writes them, sorts and filters the same', async () => {
    const root = tree({ 'sub/': null });
    runCli('-p', modernSet, '-k', 'asp', root);
    // Hidden names are among what the server finds; the page's own rules leave them out.
    const served = servedScriptPage(readFileSync(join(root, 'index.asp'), 'utf8'),
      [['Zeta', 5000, '02/01/2020'], ['.git', 9, '02/01/2020'], ['alpha', 20, '03/01/2021']],
      [['b.txt', 1536, '01/01/2022'], ['.env', 99, '01/01/2022'], ['A & B.txt', 3000000, '12/31/2019'],
        ['.brevlaneignore', 1, '01/01/2022'], ['c.txt', 7, '06/15/2021']]);
    // The served cells carry the line ends around the script's output.
    assert.match(served, /<TD {2}class="t" >03\/01\/2021\r\n<\/TD>/);
    writeFileSync(join(root, 'served.html'), served);
    const { page, problems } = await openPage(context(), join(root, 'served.html'));
    assert.equal(await page.textContent('#summary'), '2 folders, 3 files, 2.9 MiB in files');
    await pressHeading(page, 'Name');
    assert.deepEqual(await shownNames(page), ['alpha', 'Zeta', 'A & B.txt', 'b.txt', 'c.txt']);
    await pressHeading(page, 'Size');
    assert.deepEqual(await shownNames(page), ['Zeta', 'alpha', 'A & B.txt', 'b.txt', 'c.txt']);
    assert.deepEqual((await shownRows(page)).map((row) => row.cells[1]), ['4.9 KiB', '20 B', '2.9 MiB', '1.5 KiB', '7 B']);
    await pressHeading(page, 'Created');
    assert.deepEqual(await shownNames(page), ['alpha', 'Zeta', 'b.txt', 'c.txt', 'A & B.txt']);
    await page.fill('#filter', 'A');
    assert.deepEqual(await shownNames(page), ['alpha', 'Zeta', 'A & B.txt']);
    assert.deepEqual(problems, []);
  });
});

describe('with columns switched off', () => {
  test('without the size column, the date is the second cell and still sorts', async () => {
    const root = tree({ 'sub/': null, 'b.txt': 'x', 'a.txt': 'xx', 'c.txt': 'xxx' });
    runCli('-p', modernSet, '--no-size', root);
    setDatesInFile(join(root, 'index.html'), {
      sub: '01/01/2000', 'a.txt': '05/01/2020', 'b.txt': '04/30/2021', 'c.txt': '05/02/2020',
    });
    const { page, problems } = await openPage(context(), join(root, 'index.html'));
    assert.deepEqual(await page.$$eval('#List thead th', (cells) => cells.map((th) => th.hidden)), [false, true, false]);
    assert.ok((await shownRows(page)).every((row) => row.cells.length === 2));
    await pressHeading(page, 'Created');
    assert.deepEqual(await shownNames(page), ['sub', 'b.txt', 'c.txt', 'a.txt']);
    assert.equal(await page.textContent('#summary'), '1 folder, 3 files');
    assert.deepEqual(problems, []);
  });

  test('with both off, rows hold names only and sort by name', async () => {
    const root = tree({ 'sub/': null, 'B.txt': 'x', 'a.txt': 'xx', 'c.txt': 'xxx' });
    runCli('-p', modernSet, '--no-size', '--no-date', root);
    const { page, problems } = await openPage(context(), join(root, 'index.html'));
    assert.deepEqual(await page.$$eval('#List thead th', (cells) => cells.map((th) => th.hidden)), [false, true, true]);
    assert.ok((await shownRows(page)).every((row) => row.cells.length === 1));
    await pressHeading(page, 'Name');
    await pressHeading(page, 'Name');
    assert.deepEqual(await shownNames(page), ['sub', 'c.txt', 'B.txt', 'a.txt']);
    assert.equal(await sortState(page), 'Name descending');
    await page.fill('#filter', 'b');
    assert.deepEqual(await shownNames(page), ['sub', 'B.txt']);
    assert.equal(await page.textContent('#summary'), '1 folder, 3 files');
    assert.deepEqual(problems, []);
  });
});

describe('with hostile and non-UTF-8 names', () => {
  test('every name stays text, and one bad name spoils no other', async () => {
    const root = tree({
      '<img src=x onerror=alert(1)>.txt': 'x',
      '"><svg onload=alert(2)>': 'x',
      "it's & <b>bold<b>.txt": 'x',
      'café.txt': 'x',
    });
    writeFileSync(Buffer.concat([Buffer.from(`${root}/bad-`), Buffer.from([0xff, 0xfe]), Buffer.from('.txt')]), 'x');
    runCli('-p', modernSet, root);
    const { page, problems } = await openPage(context(), join(root, 'index.html'));
    await pressHeading(page, 'Name');
    await pressHeading(page, 'Name');
    assert.deepEqual(await shownNames(page), [
      'it\'s & <b>bold<b>.txt', 'café.txt', 'bad-\uFFFD\uFFFD.txt',
      '<img src=x onerror=alert(1)>.txt', '"><svg onload=alert(2)>',
    ]);
    assert.equal(await page.evaluate(() => document.querySelectorAll('img, svg, b, script').length), 1);
    await page.fill('#filter', '<IMG');
    assert.deepEqual(await shownNames(page), ['<img src=x onerror=alert(1)>.txt']);
    assert.deepEqual(problems, []);
  });
});

// Relative luminance contrast of two CSS colours "rgb(r, g, b)".
function contrast(first, second) {
  const luminance = (color) => {
    const [r, g, b] = color.match(/\d+/g).slice(0, 3).map((value) => {
      const c = Number(value) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

describe('colours', () => {
  let root;
  before(() => {
    root = tree({ 'sub/': null, 'a.txt': 'x', 'b.txt': 'x' });
    runCli('-p', modernSet, root);
  });
  for (const scheme of ['light', 'dark']) {
    test(`follow the ${scheme} scheme, readable, with hover and focus visible`, async () => {
      const { page, problems } = await openPage(context(), join(root, 'index.html'));
      await page.emulateMedia({ colorScheme: scheme });
      const look = () => page.evaluate(() => {
        const style = (selector) => getComputedStyle(document.querySelector(selector));
        const row = [...document.querySelectorAll('#List tbody tr')][2];
        return {
          background: style('body').backgroundColor,
          text: style('body').color,
          link: style('#List tbody tr.f a').color,
          folder: style('#List tbody tr.d a').color,
          row: getComputedStyle(row).backgroundColor,
          focused: document.activeElement.tagName,
          outline: `${getComputedStyle(document.activeElement).outlineStyle} ${getComputedStyle(document.activeElement).outlineColor}`,
        };
      });
      await page.mouse.move(0, 0);
      const plain = await look();
      const dark = contrast(plain.background, 'rgb(0, 0, 0)') < contrast(plain.background, 'rgb(255, 255, 255)');
      assert.equal(dark, scheme === 'dark', plain.background);
      for (const colour of ['text', 'link', 'folder'])
        assert.ok(contrast(plain[colour], plain.background) >= 4.5, `${colour} ${plain[colour]} on ${plain.background}`);
      await page.hover('#List tbody tr:nth-child(3)');
      const hovered = await look();
      assert.notEqual(hovered.row, plain.row);
      assert.ok(contrast(hovered.link, hovered.row) >= 4.5, `link ${hovered.link} on ${hovered.row}`);
      await page.focus('#filter');
      await page.keyboard.press('Tab');
      const focused = await look();
      assert.equal(focused.focused, 'BUTTON');
      const [style, ...color] = focused.outline.split(' ');
      assert.equal(style, 'solid');
      assert.ok(contrast(color.join(' '), plain.background) >= 3, focused.outline);
      assert.deepEqual(problems, []);
    });
  }
});

describe('layout', () => {
  const longName = `${'a-very-long-file-name-'.repeat(6)}.tar.gz`;
  for (const width of [360, 1280]) {
    test(`fits a ${width} px screen`, async () => {
      const root = tree({ [longName]: 'x'.repeat(123456), 'short.txt': 'x', 'sub/x': 'x' });
      runCli('-p', modernSet, root);
      const { page, problems } = await openPage(context(), join(root, 'index.html'));
      await page.setViewportSize({ width, height: 640 });
      const boxes = await page.evaluate(() => {
        const box = (element) => element.getBoundingClientRect();
        const row = [...document.querySelectorAll('#List tbody tr')].find((r) => r.textContent.includes('a-very'));
        return {
          scrollWidth: document.documentElement.scrollWidth,
          main: box(document.querySelector('main')).width,
          cells: [...row.cells].map((cell) => [box(cell).left, box(cell).right, box(cell).height]),
          fontSize: parseFloat(getComputedStyle(row).fontSize),
        };
      });
      assert.ok(boxes.scrollWidth <= width, `page is ${boxes.scrollWidth} px wide`);
      for (const [left, right, height] of boxes.cells) {
        assert.ok(left >= 0 && right <= width, `cell from ${left} to ${right}`);
        assert.ok(height > 0);
      }
      assert.ok(boxes.fontSize >= 14);
      // On a wide screen the lines stay short enough to read across.
      if (width > 1024) assert.ok(boxes.main <= 1024, `main is ${boxes.main} px wide`);
      assert.deepEqual(problems, []);
    });
  }
});

describe('with many rows', () => {
  test('every row stays in the page and the accessibility tree, and sorts across groups', async () => {
    const entries = {};
    for (let i = 0; i < 450; ++i) entries[`file-${String(i).padStart(3, '0')}.txt`] = 'x'.repeat((i * 37) % 451);
    const root = tree(entries);
    runCli('-p', modernSet, root);
    const { page, problems } = await openPage(context(), join(root, 'index.html'));
    assert.equal(await page.locator('#List tbody tr').count(), 450);
    await pressHeading(page, 'Size');
    const bytes = (await shownRows(page)).map((row) => Number.parseInt(row.bytes, 10));
    assert.equal(bytes.length, 450);
    assert.deepEqual(bytes, [...bytes].sort((a, b) => b - a));
    const snapshot = await page.locator('#List').ariaSnapshot();
    assert.equal(snapshot.match(/^\s*- row /gm).length, 451);
    assert.ok(snapshot.includes('file-449.txt'));
    // The browser's own find reaches a row far out of view.
    assert.equal(await page.evaluate(() => window.find('file-000.txt')), true);
    await page.fill('#filter', '44');
    assert.deepEqual((await shownNames(page)).sort(), [
      'file-044.txt', 'file-144.txt', 'file-244.txt', 'file-344.txt',
      'file-440.txt', 'file-441.txt', 'file-442.txt', 'file-443.txt', 'file-444.txt',
      'file-445.txt', 'file-446.txt', 'file-447.txt', 'file-448.txt', 'file-449.txt',
    ]);
    assert.equal(await page.textContent('#shown'), '14 of 450 shown');
    assert.deepEqual(problems, []);
  });

  // Few distinct sizes, dates and names, so that runs of equal keys reach across groups; each
  // press must give what a stable sort of the rows as the page came gives, folders first.
  test('press after press, rows with equal keys keep page order across groups, both ways', async () => {
    const entries = {};
    const dates = {};
    const stamps = ['03/04/2021', '12/31/2020', '03/05/2021'];
    // Same-0.txt and same-0.txt differ in case only, so they are equal names to the sort.
    for (let i = 0; i < 500; ++i) {
      const name = `${i % 2 ? 'same' : 'Same'}-${Math.floor(i / 2)}.txt`;
      entries[name] = 'x'.repeat(i % 3);
      dates[name] = stamps[Math.floor(i / 7) % 3];
    }
    for (let i = 0; i < 12; ++i) {
      entries[`Dir-${i % 3}-${i}/x`] = 'x'.repeat(i % 2);
      dates[`Dir-${i % 3}-${i}`] = stamps[i % 3];
    }
    const root = tree(entries);
    runCli('-p', modernSet, root);
    setDatesInFile(join(root, 'index.html'), dates);
    const { page, problems } = await openPage(context(), join(root, 'index.html'));
    const asCame = await shownRows(page);
    assert.equal(asCame.length, Object.keys(dates).length);
    // The date leads the cell; the time of day after it is the same noon for every row.
    const day = (text) => text.replace(/^(\d\d)\/(\d\d)\/(\d{4})/, '$3$1$2');
    const keyOf = {
      Name: (row) => row.name.toLowerCase(),
      Size: (row) => Number.parseInt(row.bytes, 10),
      Created: (row) => day(row.cells[2]),
    };
    // Every run of equal keys among the files holds rows of more than one group of 100.
    for (const key of ['Size', 'Created']) {
      const counts = new Map();
      for (const row of asCame.filter((r) => !r.folder)) counts.set(keyOf[key](row), (counts.get(keyOf[key](row)) ?? 0) + 1);
      assert.ok([...counts.values()].every((n) => n > 100), `${key}: ${[...counts.values()]}`);
    }
    const presses = [
      ['Size', -1], ['Size', 1], ['Created', -1], ['Name', 1], ['Name', -1], ['Created', -1],
      ['Created', 1], ['Size', -1], ['Name', 1], ['Created', -1],
    ];
    for (const [heading, direction] of presses) {
      await pressHeading(page, heading);
      assert.equal(await sortState(page), `${heading} ${direction > 0 ? 'ascending' : 'descending'}`);
      const key = keyOf[heading];
      const expected = [...asCame].sort((a, b) => Number(b.folder) - Number(a.folder) ||
        direction * (key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0));
      assert.deepEqual((await shownRows(page)).map((row) => row.name), expected.map((row) => row.name),
        `after ${heading} ${direction}`);
    }
    assert.deepEqual(problems, []);
  });
});
