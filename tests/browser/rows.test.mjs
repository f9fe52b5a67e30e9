// Hover colours, links, and names that try to be markup.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  clickHeading, names, openPage, runCli, useBrowser,
} from './helpers.mjs';

const { context, tree } = useBrowser();

describe('hover', () => {
  const cases = [
    { row: 'Folder', over: '#D9E1E6', out: '#B3C4CC', overRgb: 'rgb(217, 225, 230)', outRgb: 'rgb(179, 196, 204)' },
    { row: 'File', over: '#FBF7E1', out: '#F4EAB0', overRgb: 'rgb(251, 247, 225)', outRgb: 'rgb(244, 234, 176)' },
  ];
  for (const c of cases) {
    test(`a ${c.row.toLowerCase()} row takes ${c.over} under the mouse and ${c.out} after`, async () => {
      const root = tree({ 'sub/': null, 'file.txt': 'x' });
      runCli(root);
      const { page, problems } = await openPage(context(), join(root, 'index.html'));
      const row = page.locator(`#List tr[id="${c.row}"]`).first();
      const colour = () => row.evaluate((element) => [element.bgColor, getComputedStyle(element).backgroundColor]);
      assert.deepEqual(await colour(), [c.out, c.outRgb]);
      await row.hover();
      assert.deepEqual(await colour(), [c.over, c.overRgb]);
      await page.locator('#List tr').first().hover();
      assert.deepEqual(await colour(), [c.out, c.outRgb]);
      assert.deepEqual(problems, []);
    });
  }
});

describe('links', () => {
  const fileNames = [
    'with blanks.txt', 'hash#tag.txt', '100%.txt', 'what?.txt', 'a&b.txt',
    'quote"s.txt', "apo'strophe.txt", 'caf\u00e9.txt', '\u65e5\u672c.txt', 'plus+sign.txt',
  ];
  let root;
  before(() => {
    const entries = { 'sub folder #1/inner.txt': 'inner' };
    for (const name of fileNames) entries[name] = `content of ${name}`;
    root = tree(entries);
    runCli(root);
  });

  for (const name of fileNames) {
    test(`a file link opens ${name}`, async () => {
      const { page, problems } = await openPage(context(), join(root, 'index.html'));
      await page.locator('#List a', { hasText: name }).first().click();
      await page.waitForURL((url) => fileURLToPath(url) === join(root, name));
      assert.equal(await page.evaluate(() => document.body.innerText.trim()), `content of ${name}`);
      assert.deepEqual(problems, []);
    });
  }

  test('a folder link opens that folder\'s page', async () => {
    const { page } = await openPage(context(), join(root, 'index.html'));
    await page.locator('#List a', { hasText: 'sub folder #1' }).click();
    await page.waitForURL((url) => fileURLToPath(url) === join(root, 'sub folder #1', 'index.html'));
    assert.deepEqual(await names(page), ['inner.txt']);
  });

  test('names show as written', async () => {
    const { page } = await openPage(context(), join(root, 'index.html'));
    const shown = await names(page);
    for (const name of fileNames) assert.ok(shown.includes(name), `${name} in ${shown}`);
  });
});

describe('hostile names', () => {
  // A folder name cannot hold "/", so the folder's markup is an svg tag instead of a script.
  const file = '<img src=x onerror=alert(1)>.txt';
  const folder = '"><svg onload=alert(2)>';
  test('run no script, show as text and still sort by name', async () => {
    const root = tree({ [file]: 'x', [`${folder}/`]: null, 'zz.txt': 'x', "'x.txt": 'x' });
    runCli(root);
    assert.ok(readFileSync(join(root, 'index.html'), 'latin1').includes('&lt;img src=x'));
    const { page, problems } = await openPage(context(), join(root, 'index.html'));
    assert.equal(await page.locator('#List img, #List svg').count(), 0);
    assert.deepEqual(await names(page), [folder, "'x.txt", file, 'zz.txt']);
    await clickHeading(page, 'File Name');
    await clickHeading(page, 'File Name');
    assert.deepEqual(await names(page), [folder, 'zz.txt', file, "'x.txt"]);
    await page.waitForTimeout(100);
    assert.deepEqual(problems, []);
  });
});
