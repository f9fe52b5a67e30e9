// The default template's sort script, clicked as a visitor clicks it.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { join } from 'node:path';
import {
  clickHeading, fileUrl, names, openPage, runCli, useBrowser, tableRows,
} from './helpers.mjs';

const { context, tree } = useBrowser();

// The disk cannot be given creation dates, so the date cells get chosen texts that differ in
// day, month and year; the script reads only the cells.
async function setDates(page, datesByName) {
  await page.$$eval('#List tr', (rows, dates) => {
    for (const row of rows.slice(1)) {
      const name = row.querySelector('a').textContent;
      row.cells[row.cells.length - 1].textContent = dates[name];
    }
  }, datesByName);
}

const entries = {
  'beta/x': 'x'.repeat(10),
  'Alpha/x': 'x'.repeat(200),
  'gamma/': null,
  'b.txt': 'x'.repeat(30),
  'A.txt': 'x'.repeat(5),
  'c.TXT': 'x'.repeat(100),
  'd.bin': 'x',
};
const dates = {
  Alpha: '03/05/2021', beta: '03/04/2021', gamma: '12/31/2020',
  'A.txt': '01/15/2022', 'b.txt': '02/01/2022', 'c.TXT': '01/16/2022', 'd.bin': '01/15/2019',
  // The parent row's date cell stays empty.
  '..': '',
};
const steps = [
  { click: 'File Name', folders: ['Alpha', 'beta', 'gamma'], files: ['A.txt', 'b.txt', 'c.TXT', 'd.bin'] },
  { click: 'File Name', folders: ['gamma', 'beta', 'Alpha'], files: ['d.bin', 'c.TXT', 'b.txt', 'A.txt'] },
  { click: 'File Size', folders: ['Alpha', 'beta', 'gamma'], files: ['c.TXT', 'b.txt', 'A.txt', 'd.bin'] },
  { click: 'File Size', folders: ['gamma', 'beta', 'Alpha'], files: ['d.bin', 'A.txt', 'b.txt', 'c.TXT'] },
  { click: 'File Date', folders: ['Alpha', 'beta', 'gamma'], files: ['b.txt', 'c.TXT', 'A.txt', 'd.bin'] },
  { click: 'File Date', folders: ['gamma', 'beta', 'Alpha'], files: ['d.bin', 'A.txt', 'c.TXT', 'b.txt'] },
  { click: 'File Name', folders: ['Alpha', 'beta', 'gamma'], files: ['A.txt', 'b.txt', 'c.TXT', 'd.bin'] },
];

// The entries in a folder below the top, whose page has a parent row with --parent-link.
const below = (tree) => Object.fromEntries(Object.entries(tree).map(([path, content]) => [`sub/${path}`, content]));

for (const parentLink of [false, true]) {
  describe(parentLink ? 'with folders, files and --parent-link' : 'with folders and files', () => {
    let page;
    let problems;
    const up = parentLink ? ['..'] : [];
    before(async () => {
      const root = tree(below(entries));
      runCli(...(parentLink ? ['--parent-link'] : []), root);
      ({ page, problems } = await openPage(context(), join(root, 'sub/index.html')));
      await setDates(page, dates);
    });

    test('loads without errors', () => assert.deepEqual(problems, []));
    steps.forEach((step, index) => {
      test(`click ${index + 1} on ${step.click} sorts each group, folders on top`, async () => {
        await clickHeading(page, step.click);
        const rows = await tableRows(page);
        assert.deepEqual(rows.map((row) => row.id), [...up.map(() => 'Folder'), 'Folder', 'Folder', 'Folder', 'File', 'File', 'File', 'File']);
        assert.deepEqual(rows.map((row) => row.name), [...up, ...step.folders, ...step.files]);
        assert.deepEqual(problems, []);
      });
    });
  });
}

describe('without subfolders', () => {
  for (const parentLink of [false, true]) {
    test(`all rows sort as one group${parentLink ? ', after the parent row' : ''}`, async () => {
      const root = tree(below({ 'small.txt': 'x'.repeat(900), 'Big.txt': 'x', 'mid.txt': 'x'.repeat(50) }));
      runCli(...(parentLink ? ['--parent-link'] : []), root);
      const { page, problems } = await openPage(context(), join(root, 'sub/index.html'));
      const up = parentLink ? ['..'] : [];
      await clickHeading(page, 'File Size');
      assert.deepEqual(await names(page), [...up, 'small.txt', 'mid.txt', 'Big.txt']);
      await clickHeading(page, 'File Name');
      assert.deepEqual(await names(page), [...up, 'Big.txt', 'mid.txt', 'small.txt']);
      await clickHeading(page, 'File Name');
      assert.deepEqual(await names(page), [...up, 'small.txt', 'mid.txt', 'Big.txt']);
      // The row still leads up after the sorts.
      if (parentLink) {
        await Promise.all([page.waitForNavigation(), page.click('#List a:text-is("..")')]);
        assert.equal(page.url(), fileUrl(join(root, 'index.html')));
      }
      assert.deepEqual(problems, []);
    });
  }
});

describe('with the size column off', () => {
  test('File Size reads the date cell and File Date finds no cell', async () => {
    const root = tree({ 'sub/': null, 'b.txt': 'x', 'a.txt': 'xx', 'c.txt': 'xxx' });
    runCli('--no-size', root);
    const { page, problems } = await openPage(context(), join(root, 'index.html'));
    const before = await tableRows(page);
    assert.ok(before.every((row) => row.cells.length === 2));
    // The heading's index is a cell index: column 1 is now the date, whose text "mm/dd/yyyy"
    // is no number, so every comparison says "greater"; the rows stay in their groups.
    await clickHeading(page, 'File Size');
    const afterSize = await tableRows(page);
    assert.equal(afterSize[0].name, 'sub');
    assert.deepEqual(afterSize.map((row) => row.name).slice(1).sort(), ['a.txt', 'b.txt', 'c.txt']);
    // Column 2 does not exist: every comparison is 0 and the order stays as it was.
    await clickHeading(page, 'File Name');
    await clickHeading(page, 'File Name');
    const reversed = await names(page);
    assert.deepEqual(reversed, ['sub', 'c.txt', 'b.txt', 'a.txt']);
    await clickHeading(page, 'File Date');
    assert.deepEqual(await names(page), reversed);
    assert.deepEqual(problems, []);
  });
});
