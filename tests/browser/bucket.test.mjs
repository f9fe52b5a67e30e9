// Pages written into a bucket of the local object store (tools/object-store), read by Chromium
// from the store as a visitor reads a public bucket: Swift serves a container whose
// X-Container-Read is ".r:*" at /v1/AUTH_test/BUCKET/KEY without a signature.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useBrowser } from './helpers.mjs';
import { modernSet, shownRows } from './modern-helpers.mjs';

const objectStore = fileURLToPath(new URL('../../tools/object-store', import.meta.url));
const { context } = useBrowser();

const objects = {
  'top.txt': 'top',
  'a b+c%.txt': 'hostile',
  'docs/guide #1.txt': 'guide',
  'docs/deep/x.txt': 'deep',
  '日本/é.txt': 'utf-8',
};

const encodeKey = (key) => key.split('/').map(encodeURIComponent).join('/');

// Starts the store; resolves with its endpoint once it answers.
function startStore(folder) {
  const child = spawn('/usr/bin/python3', [objectStore, folder], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve({ child, endpoint: text.split('\n')[0] });
    });
    child.on('exit', (code) => reject(new Error(`tools/object-store ended with ${code}`)));
  });
}

describe('a bucket read through the store by a browser', () => {
  const folder = mkdtempSync(join(tmpdir(), 'brevlane-store-'));
  let store;
  let publicUrl;

  before(async () => {
    store = await startStore(join(folder, 'store'));
    const auth = await fetch(`${store.endpoint}/auth/v1.0`, {
      headers: { 'X-Auth-User': 'test:tester', 'X-Auth-Key': 'testing' },
    });
    const token = auth.headers.get('x-auth-token');
    const storage = auth.headers.get('x-storage-url');
    const container = `${storage}/pub`;
    assert.equal((await fetch(container, { method: 'PUT', headers: { 'X-Auth-Token': token } })).ok, true);
    const shared = await fetch(container, {
      method: 'POST', headers: { 'X-Auth-Token': token, 'X-Container-Read': '.r:*' },
    });
    assert.equal(shared.ok, true);
    for (const [key, body] of Object.entries(objects)) {
      const put = await fetch(`${container}/${encodeKey(key)}`, {
        method: 'PUT', headers: { 'X-Auth-Token': token }, body,
      });
      assert.equal(put.ok, true, key);
    }
    execFileSync(process.env.BREVLANE_CLI, ['-q', '-p', modernSet, 's3://pub'], {
      env: {
        PATH: process.env.PATH, HOME: folder, AWS_ACCESS_KEY_ID: 'test:tester',
        AWS_SECRET_ACCESS_KEY: 'testing', AWS_ENDPOINT_URL: store.endpoint,
      },
    });
    publicUrl = `${store.endpoint}/v1/AUTH_test/pub/`;
  });

  after(() => {
    store?.child.kill('SIGTERM');
    rmSync(folder, { recursive: true, force: true });
  });

  test('the page is served as UTF-8 HTML, without a token', async () => {
    const answer = await fetch(`${publicUrl}index.html`);
    assert.equal(answer.status, 200);
    assert.equal(answer.headers.get('content-type'), 'text/html; charset=utf-8');
  });

  test('folder links lead to the folders\' pages and file links to the objects', async () => {
    const page = await context().newPage();
    const problems = [];
    page.on('pageerror', (error) => problems.push(error.message));
    await page.goto(`${publicUrl}index.html`);
    const rows = await shownRows(page);
    assert.deepEqual(rows.map((row) => row.name).sort(),
      ['a b+c%.txt', 'docs', 'index.html', 'top.txt', '日本'].sort());

    // Every file link of every page fetches the object it names.
    for (const [key, body] of Object.entries(objects)) {
      const at = key.lastIndexOf('/');
      const pageUrl = `${publicUrl}${encodeKey(key.slice(0, at + 1))}index.html`;
      await page.goto(pageUrl);
      const leaf = key.slice(at + 1);
      const href = await page.$$eval('#List a', (links, name) =>
        links.find((a) => a.textContent === name)?.href, leaf);
      assert.ok(href, `${pageUrl} has a link named ${leaf}`);
      assert.equal(await (await fetch(href)).text(), body, href);
    }

    await page.goto(`${publicUrl}index.html`);
    await page.click('#List a:text-is("docs")');
    await page.waitForURL(`${publicUrl}docs/index.html`);
    assert.ok((await shownRows(page)).some((row) => row.name === 'guide #1.txt'));
    await page.click('#List a:text-is("deep")');
    await page.waitForURL(`${publicUrl}docs/deep/index.html`);
    // The breadcrumbs lead back to the top page in the bucket.
    await page.click('nav.trail a >> nth=0');
    await page.waitForURL(`${publicUrl}index.html`);
    assert.deepEqual(problems, []);
    await page.close();
  });
});
