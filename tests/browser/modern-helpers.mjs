// Shared steps of the tests of the modern template set.
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const modernSet = fileURLToPath(new URL('../../templates/modern.blp', import.meta.url));

// The rows a visitor sees, in page order: name, each cell's text and the size cell's title.
export async function shownRows(page) {
  return page.$$eval('#List tbody tr', (rows) =>
    rows
      .filter((row) => !row.hidden && !row.parentElement.hidden)
      .map((row) => ({
        folder: row.classList.contains('d'),
        name: row.querySelector('a').textContent,
        cells: [...row.cells].map((cell) => cell.textContent),
        bytes: row.querySelector('.s')?.title ?? null,
      })),
  );
}

export async function shownNames(page) {
  return (await shownRows(page)).map((row) => row.name);
}

// Which heading carries aria-sort, and its value: "Name ascending", or "" for none.
export async function sortState(page) {
  return page.$$eval('#List thead th', (cells) =>
    cells
      .filter((th) => th.hasAttribute('aria-sort'))
      .map((th) => `${th.textContent} ${th.getAttribute('aria-sort')}`)
      .join(', '));
}

// The disk cannot be given creation dates, so the page file gets chosen date texts, by the
// name in each row, before it is opened; the script reads the cells as the page holds them.
export function setDatesInFile(path, datesByName) {
  const text = readFileSync(path, 'utf8').replace(
    /(<A HREF="[^"]*">([^<]*)<\/A><\/TD>.*?<TD  class="t" >)\d\d\/\d\d\/\d{4}/g,
    (whole, head, name) => (name in datesByName ? head + datesByName[name] : whole),
  );
  writeFileSync(path, text);
}
