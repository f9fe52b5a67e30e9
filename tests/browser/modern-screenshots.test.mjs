// Pictures of a folder listed with the default template, and of a mirror's folder with the
// modern set (its README above the table, its SHA256SUMS listed, each file's digest in its
// link's title), in the light and the dark colour scheme, for the README.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { openPage, runCli, useBrowser } from './helpers.mjs';
import { modernSet } from './modern-helpers.mjs';

const { context, tree } = useBrowser();

const folder = {
  'www/photos/2024/beach.jpg': 'x'.repeat(48213),
  'www/photos/2025/': null,
  'www/releases/brevlane-0.1.tar.gz': 'x'.repeat(183402),
  'www/docs/manual.pdf': 'x'.repeat(90311),
  'www/README.txt': 'x'.repeat(1520),
  'www/notes on the release.txt': 'x'.repeat(311),
  'www/LICENSE': 'x'.repeat(1069),
};

const mirror = {
  'www/README.md':
    '# Brevlane releases\n\nSigned tarballs of every release, mirrored nightly. Check what you ' +
    'fetched with `sha256sum -c --ignore-missing SHA256SUMS`; the digest of each file is also ' +
    'the tooltip of its link.\n\n- **0.2**: the modern template set\n- **0.1**: first release\n',
  'www/brevlane-0.2.tar.gz': 'x'.repeat(183402),
  'www/brevlane-0.2.tar.gz.asc': 'x'.repeat(833),
  'www/brevlane-0.1.tar.gz': 'y'.repeat(179020),
  'www/old/': null,
};

test('screenshots of the default and the modern page, light and dark', async () => {
  const out = process.env.BREVLANE_SCREENSHOT_DIR || '.';
  const pictures = {};
  for (const [set, shown, args] of [
    ['default', folder, []],
    ['modern', mirror, ['-p', modernSet, '--checksums', 'sha256']],
  ]) {
    const root = join(tree(shown), 'www');
    runCli(...args, root);
    for (const scheme of ['light', 'dark']) {
      const { page, problems } = await openPage(context(), join(root, 'index.html'));
      await page.emulateMedia({ colorScheme: scheme });
      await page.setViewportSize({ width: 720, height: set === 'modern' ? 620 : 260 });
      if (set === 'modern') {
        // As a mirror has it: the README above the table, SHA256SUMS listed, digests as titles.
        const readme = page.locator('.readme h1', { hasText: 'Brevlane releases' });
        assert.equal(await readme.count(), 1);
        const readmeBox = await readme.boundingBox();
        const tableBox = await page.locator('#List').boundingBox();
        assert.ok(readmeBox.y + readmeBox.height <= tableBox.y, 'the README stands above the table');
        assert.equal(await page.locator('#List a', { hasText: 'SHA256SUMS' }).count(), 1);
        const digest = createHash('sha256').update(readFileSync(join(root, 'brevlane-0.2.tar.gz'))).digest('hex');
        assert.equal(await page.locator('#List a', { hasText: /^brevlane-0\.2\.tar\.gz$/ }).getAttribute('title'),
          `SHA-256: ${digest}`);
      }
      await page.locator('#List tr.f, #List tr[id="File"]').nth(1).hover();
      const path = join(out, `${set}-${scheme}.png`);
      await page.screenshot({ path });
      pictures[`${set}-${scheme}`] = readFileSync(path);
      assert.deepEqual(problems, []);
      await page.close();
    }
  }
  // The default template has no dark colours; the modern set has.
  assert.ok(pictures['default-light'].equals(pictures['default-dark']));
  assert.ok(!pictures['modern-light'].equals(pictures['modern-dark']));
});
