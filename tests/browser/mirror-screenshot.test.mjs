// A picture of a mirror's folder with the modern set: its README above the table, and each
// file's SHA-256 in the tooltip of its link, for the README.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { join } from 'node:path';
import { openPage, runCli, useBrowser } from './helpers.mjs';
import { modernSet } from './modern-helpers.mjs';

const { context, tree } = useBrowser();

const folder = {
  'mirror/README.md':
    '# Brevlane releases\n\nSigned tarballs of every release. Check a download with\n' +
    '`sha256sum -c --ignore-missing SHA256SUMS`.\n\n| release | date |\n|---|---|\n' +
    '| 0.2 | 2026-11-30 |\n| 0.1 | 2026-10-02 |\n',
  'mirror/brevlane-0.2.tar.gz': 'x'.repeat(183402),
  'mirror/brevlane-0.1.tar.gz': 'y'.repeat(179020),
  'mirror/old/': null,
};

test('screenshot of a mirror folder: README, digests, SHA256SUMS listed', async () => {
  const out = process.env.BREVLANE_SCREENSHOT_DIR || '.';
  const root = join(tree(folder), 'mirror');
  runCli('-p', modernSet, '--readme', '--checksums', 'sha256', root);
  const { page, problems } = await openPage(context(), join(root, 'index.html'));
  await page.setViewportSize({ width: 720, height: 520 });
  assert.equal(await page.locator('h1', { hasText: 'Brevlane releases' }).count(), 1);
  const link = page.locator('a', { hasText: 'brevlane-0.2.tar.gz' });
  assert.match(await link.getAttribute('title'), /^SHA-256: [0-9a-f]{64}$/);
  assert.equal(await page.locator('a', { hasText: 'SHA256SUMS' }).count(), 1);
  await link.hover();
  await page.screenshot({ path: join(out, 'mirror-light.png') });
  assert.deepEqual(problems, []);
  await page.close();
});
