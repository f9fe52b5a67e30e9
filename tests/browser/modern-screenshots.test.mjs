// Pictures of one folder listed with the default template and with the modern set, in the
// light and the dark colour scheme, for the README.
import assert from 'node:assert/strict';
import { test } from 'node:test';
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

test('screenshots of the default and the modern page, light and dark', async () => {
  const out = process.env.BREVLANE_SCREENSHOT_DIR || '.';
  const pictures = {};
  for (const [set, args] of [['default', []], ['modern', ['-p', modernSet]]]) {
    const root = join(tree(folder), 'www');
    runCli(...args, root);
    for (const scheme of ['light', 'dark']) {
      const { page, problems } = await openPage(context(), join(root, 'index.html'));
      await page.emulateMedia({ colorScheme: scheme });
      await page.setViewportSize({ width: 720, height: set === 'modern' ? 400 : 260 });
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
