// A folder's README on its page, as Chromium shows it: uploaded text that must not run script
// or lead above the top of the run, for the modern set and the default template alike.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openPage, runCli, useBrowser } from './helpers.mjs';
import { modernSet, servedScriptPage } from './modern-helpers.mjs';

const { context, tree } = useBrowser();

const hostile = [
  '# Welcome',
  '',
  'Raw <b onmouseover="window.ran=1">bold</b> and <img src=x onerror="window.ran=1">.',
  '',
  '<script>window.ran = 1; alert("README")</script>',
  '',
  '<iframe src="javascript:window.parent.ran=1"></iframe>',
  '',
  '[run it](javascript:window.ran=1) [data](data:text/html,<script>alert(1)</script>)',
  '[spaced](java\tscript:alert(1)) [mail](mailto:a@example.org) [web](https://example.org/x)',
  '',
  '![up](../../../x.png) ![near](pic.png) [sibling](../other/index.html) [above](../../../etc/passwd)',
  '',
  '| a | b |',
  '|---|---|',
  '| 1 | 2 |',
  '',
].join('\n');

const files = {
  'top/README.md': '# The top\n',
  'top/mirror/README.md': hostile,
  'top/mirror/pic.png': 'not really a picture',
  'top/mirror/a.iso': 'iso',
  'top/other/readme.TXT': 'Plain <script>window.ran=1</script>\n  indented & kept\n',
  'top/big/README.md': '#'.repeat(2 * 1024 * 1024),
  'top/hidden/README.md': '# Not to be shown\n',
  'top/hidden/.brevlaneignore': 'README.md\n',
  'top/hidden/f.txt': 'f',
  'top/quoted/README.md': 'Say "hi" %> <% Response.Write("x") %> `<%= 1 %>` <!--#include file="f"-->\n',
};

// What a page's README shows: its text, and the targets of its links and pictures, resolved.
const readmeOf = (page) =>
  page.evaluate(() => {
    const box = document.querySelector('.readme');
    if (!box) return null;
    return {
      tag: box.tagName,
      text: box.textContent,
      links: [...box.querySelectorAll('a')].map((a) => a.href),
      images: [...box.querySelectorAll('img')].map((img) => img.src),
      scripts: box.querySelectorAll('script, iframe, object, embed, [onerror], [onmouseover]').length,
      before: (() => {
        const table = document.getElementById('List');
        return Boolean(table && box.compareDocumentPosition(table) & Node.DOCUMENT_POSITION_FOLLOWING);
      })(),
    };
  });

// The page's README, checked to stand before the table with nothing in it that ran.
const shownInert = async (page, problems) => {
  const readme = await readmeOf(page);
  assert.ok(readme, 'a README is shown');
  assert.ok(readme.before, 'the README stands before the table');
  assert.equal(readme.scripts, 0);
  assert.equal(await page.evaluate(() => window.ran), undefined);
  assert.deepEqual(problems, []);
  return readme;
};

for (const [title, options] of [
  ['modern set', ['-p', modernSet]],
  ['default template with --readme', ['--readme']],
]) {
  describe(`READMEs, ${title}`, () => {
    let root;
    const open = async (folder) => {
      const opened = await openPage(context(), join(root, 'top', folder, 'index.html'));
      await opened.page.waitForLoadState('load');
      return opened;
    };

    test('the runs go through', () => {
      root = tree(files);
      runCli(...options, join(root, 'top'));
    });

    test('hostile Markdown runs no script and leads nowhere above the top', async () => {
      const { page, problems } = await open('mirror');
      const readme = await shownInert(page, problems);
      assert.match(readme.text, /Welcome/);
      const top = new URL(`file://${join(root, 'top')}/`).href;
      for (const target of [...readme.links, ...readme.images]) {
        if (target.startsWith('file:')) assert.ok(target.startsWith(top), `${target} is inside the top`);
        else assert.match(target, /^(https:|mailto:)/);
      }
      assert.ok(readme.links.some((href) => href.endsWith('/top/other/index.html')));
      assert.ok(readme.images.some((src) => src.endsWith('/top/mirror/pic.png')));
      assert.ok(!readme.images.some((src) => src.endsWith('/x.png')), 'no picture from above');
      assert.equal((await page.$$('.readme table')).length, 1, "GitHub's tables are kept");
      // The README's own table leaves the listing whole: its rows are all still there.
      const rows = await page.$$eval('#List a', (links) => links.map((a) => a.textContent));
      for (const name of ['README.md', 'a.iso', 'pic.png']) assert.ok(rows.includes(name), name);
      await page.close();
    });

    test('plain text is preformatted and inert', async () => {
      const { page, problems } = await open('other');
      const readme = await readmeOf(page);
      assert.equal(readme.tag, 'PRE');
      assert.match(readme.text, /Plain <script>window.ran=1<\/script>\n {2}indented & kept/);
      assert.equal(await page.evaluate(() => window.ran), undefined);
      assert.deepEqual(problems, []);
      await page.close();
    });

    test('a README over the limit is a link to it', async () => {
      const { page } = await open('big');
      const readme = await readmeOf(page);
      assert.deepEqual(readme.links, [new URL(`file://${join(root, 'top/big/README.md')}`).href]);
      assert.ok(readme.text.length < 100);
      await page.close();
    });

    test('a README the rules leave out is not shown', async () => {
      const { page } = await open('hidden');
      assert.equal(await readmeOf(page), null);
      assert.ok(!(await page.content()).includes('Not to be shown'));
      await page.close();
    });
  });
}

// A script page's README is rendered by the run into the page's own text: a server that runs
// the page's script (here, as the test's server writes its rows) serves it as the static page
// shows it.
for (const [title, options] of [
  ['modern set', ['-p', modernSet]],
  ['default template with --readme', ['--readme']],
]) {
  describe(`READMEs on server-script pages, ${title}`, () => {
    let root;
    let staticRoot;
    const served = async (folder, files) => {
      const asp = readFileSync(join(root, 'top', folder, 'index.asp'), 'utf8');
      const path = join(root, 'top', folder, 'served.html');
      writeFileSync(path, servedScriptPage(asp, [], files));
      const opened = await openPage(context(), path);
      await opened.page.waitForLoadState('load');
      return opened;
    };
    const shownStatic = async (folder) => {
      const { page } = await openPage(context(), join(staticRoot, 'top', folder, 'index.html'));
      await page.waitForLoadState('load');
      const readme = await readmeOf(page);
      await page.close();
      return readme;
    };

    test('the runs go through', () => {
      root = tree(files);
      runCli(...options, '-k', 'asp', join(root, 'top'));
      staticRoot = tree(files);
      runCli(...options, join(staticRoot, 'top'));
    });

    test('hostile Markdown shows as on the static page and runs nothing', async () => {
      const { page, problems } = await served('mirror', [['README.md', 1, '01/01/2022'], ['a.iso', 3, '01/01/2022']]);
      const readme = await shownInert(page, problems);
      const shown = await shownStatic('mirror');
      assert.equal(readme.text, shown.text);
      const inTree = (url) => url.replace(new URL(`file://${root}/`).href, '').replace(new URL(`file://${staticRoot}/`).href, '');
      assert.deepEqual(readme.links.map(inTree), shown.links.map(inTree));
      assert.deepEqual(readme.images.map(inTree), shown.images.map(inTree));
      await page.close();
    });

    test("quotes and the server's own delimiters are text", async () => {
      const { page, problems } = await served('quoted', []);
      const readme = await readmeOf(page);
      assert.match(readme.text, /Say "hi" %> <% Response\.Write\("x"\) %> <%= 1 %>/);
      assert.ok(!readme.text.includes('""'), 'no quote doubled');
      assert.equal(readme.text, (await shownStatic('quoted')).text);
      assert.deepEqual(problems, []);
      await page.close();
    });
  });
}
