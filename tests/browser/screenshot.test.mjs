// A picture of a generated page with folders and files, for people to look at.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { join } from 'node:path';
import { openPage, runCli, useBrowser } from './helpers.mjs';

const { context, tree } = useBrowser();

test('screenshot of a page', async () => {
  const root = tree({
    'photos/2024/beach.jpg': 'x'.repeat(48213),
    'photos/2025/': null,
    'releases/brevlane-0.1.tar.gz': 'x'.repeat(183402),
    'docs/manual.pdf': 'x'.repeat(90311),
    'README.txt': 'x'.repeat(1520),
    'notes on the release.txt': 'x'.repeat(311),
    'LICENSE': 'x'.repeat(1069),
  });
  runCli(root);
  const { page, problems } = await openPage(context(), join(root, 'index.html'));
  await page.setViewportSize({ width: 720, height: 260 });
  await page.locator('#List tr[id="File"]').nth(1).hover();
  const out = join(process.env.BREVLANE_SCREENSHOT_DIR || '.', 'page.png');
  await page.screenshot({ path: out });
  assert.deepEqual(problems, []);
});
