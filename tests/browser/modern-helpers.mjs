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
// A cell's machine-readable time, where it has one, becomes noon UTC of that day.
export function setDatesInFile(path, datesByName) {
  const text = readFileSync(path, 'utf8').replace(
    /(<A HREF="[^"]*">([^<]*)<\/A><\/TD>(?:(?!<\/TR>).)*?<TD  class="t" >)(<time datetime="[^"]*">)?\d\d\/\d\d\/\d{4}/g,
    (whole, head, name, time) => {
      if (!(name in datesByName)) return whole;
      const date = datesByName[name];
      if (!time) return head + date;
      const [month, day, year] = date.split('/');
      return `${head}<time datetime="${year}-${month}-${day}T12:00Z">${date}`;
    },
  );
  writeFileSync(path, text);
}

// The page's BrevlaneListed(name, isFolder) when it has one: its rules, each a RegExp pattern
// written as a VBScript string, run by JavaScript's RegExp as the server's RegExp runs them.
function scriptRules(asp) {
  if (!asp.includes('Function BrevlaneListed(')) return () => true;
  const table = asp.slice(asp.indexOf('aRules = Array('), asp.indexOf('Set oPattern = New RegExp'));
  const rules = [...table.matchAll(/Array\("((?:[^"]|"")*)", (True|False), (True|False)\)/g)]
    .map(([, pattern, listed, foldersOnly]) => ({
      pattern: new RegExp(pattern.replaceAll('""', '"')), listed: listed === 'True', foldersOnly: foldersOnly === 'True',
    }));
  return (name, folder) => {
    if (name === '.brevlaneignore') return false;
    for (const rule of rules.toReversed()) {
      if ((folder || !rule.foldersOnly) && rule.pattern.test(name)) return rule.listed;
    }
    return true;
  };
}

// What a web server sends for the server-script page `asp` (its text), given the folder's
// `folders` and `files` as [name, bytes, "mm/dd/yyyy"]: the markup of each loop once per
// entry the page's rules list, with the script's outputs in place, as Active Server Pages would
// run it. Only the few expressions this page holds are known; anything else fails the test.
export function servedScriptPage(asp, folders, files) {
  const between = (start, end) => {
    const from = asp.search(start);
    const length = asp.slice(from).match(start)?.[0].length ?? 0;
    const to = asp.indexOf(end, from + length);
    if (from < 0 || to < 0) throw new Error(`no "${start}" ... "${end}" in the page`);
    return asp.slice(from + length, to);
  };
  const listed = scriptRules(asp);
  const html = (text) => text.replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
  const row = (markup, [name, bytes, date]) => {
    const served = markup
      .replaceAll('<%=Replace(Server.URLEncode(objItem.Name), "+", "%20")%>', encodeURIComponent(name))
      .replaceAll('<%=Server.HTMLEncode(objItem.Name)%>', html(name))
      .replaceAll('<%=objItem.Size%>', String(bytes))
      .replace(/<%\r\nDim sMonth[\s\S]*?%>/g, date);
    if (served.includes('<%')) throw new Error(`unknown script in ${served}`);
    return served;
  };
  const start = asp.slice(0, asp.indexOf('\r\n<%\r\nDim objFSO'));
  const guarded = asp.includes('If BrevlaneListed(objItem.Name, True) Then%>');
  const folderRow = between(/For Each objItem In objRootFolder\.SubFolders(\r\nIf BrevlaneListed\(objItem\.Name, True\) Then)?%>/,
    guarded ? '<%End If\r\nNext' : '<%Next');
  const fileRow = between(/ Then %>/, '<%End If');
  const end = asp.slice(asp.indexOf('Set objItem = nothing%>') + 'Set objItem = nothing%>'.length);
  return start + folders.filter(([name]) => listed(name, true)).map((entry) => row(folderRow, entry)).join('') +
    files.filter(([name]) => listed(name, false)).map((entry) => row(fileRow, entry)).join('') + end;
}
