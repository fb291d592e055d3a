// The statistics dashboard in a real browser against the build's korvex-statd, with a temporary
// database of known reports: what the page shows is checked against what was posted and against
// figures this test works out itself.
//   KORVEX_BUILD_DIR=build node --test tests/dashboard/dashboard.test.mjs   (or: bash tests/dashboard/run.sh build)
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { colourOf, launchBrowser, playedSession, postReport, random, startStatd, statdBinary } from './harness.mjs';

const BINARY = statdBinary(process.env.KORVEX_BUILD_DIR || 'build');
const LIVE_MS = 5000; // a new report shows within this long
const HOSTILE = '<img src=x onerror=alert(1)>';
const TOKEN_MESSAGE =
  'This dashboard needs its access token: open it once as /?token=YOUR_TOKEN ' +
  '(the token is in the file given to korvex-statd with --dashboard-token-file).';

// ---- Fixtures -----------------------------------------------------------------------------

function fixtures() {
  const rand = random(2026);
  // One number far more often than the rest, so the fairness panel has one outside its band.
  const biased = [];
  for (let i = 0; i < 120; i++) biased.push(i % 8 < 3 ? 17 : Math.floor(rand() * 37));
  const biasedGraph = [0];
  for (const n of biased) biasedGraph.push(biasedGraph[biasedGraph.length - 1] + (n === 17 ? 35 : -1));
  const hostile = [17, 0, 32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13, 36, 11, 30, 8, 23, 10, 5, 24, 16, 33, 1, 20];
  const hostileGraph = [50];
  for (const n of hostile) hostileGraph.push(hostileGraph[hostileGraph.length - 1] + (colourOf(n) === 'red' ? 5 : -5));
  // In the order they are posted; the unicode id reports twice, and its second report counts.
  return [
    { id: 'alpha-1', results: biased, graph: biasedGraph },
    { id: 'beta-2', ...playedSession(rand, 300, 100) },
    { id: 'Zoë ✓ 🎲 gamma', ...playedSession(rand, 50, 0), version: '17.3.' },
    { id: HOSTILE, results: hostile, graph: hostileGraph },
    { id: 'delta-4', ...playedSession(rand, 250, -20) },
    { id: 'Zoë ✓ 🎲 gamma', ...playedSession(rand, 80, 0) },
  ];
}

// The latest report of each session, newest first, as the dashboard lists them by default.
function latestFirst(posted) {
  const seen = new Map();
  for (const r of posted) {
    seen.delete(r.id);
    seen.set(r.id, r);
  }
  return [...seen.values()].reverse();
}

async function postAll(base, reports) {
  for (const r of reports) {
    await postReport(base, r);
    // Distinct report times, so that newest-first has one answer.
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

// What the wheel's panel should say, worked out here from the results: Pearson's chi-square
// against a fair single-zero wheel, and the numbers outside expected ± 3σ.
function wheelFigures(sessions) {
  const observed = new Array(37).fill(0);
  for (const s of sessions) for (const n of s.results) observed[n]++;
  const total = observed.reduce((a, b) => a + b, 0);
  const expected = total / 37;
  const sigma = Math.sqrt(total * (1 / 37) * (36 / 37));
  const chiSquare = observed.reduce((sum, o) => sum + (o - expected) ** 2 / expected, 0);
  const outside = observed.flatMap((o, n) => (Math.abs(o - expected) > 3 * sigma ? [n] : []));
  const colours = { red: 0, black: 0, green: 0 };
  observed.forEach((o, n) => (colours[colourOf(n)] += o));
  const colourShare = { red: 18 / 37, black: 18 / 37, green: 1 / 37 };
  const colourChi = Object.keys(colours).reduce(
    (sum, c) => sum + (colours[c] - total * colourShare[c]) ** 2 / (total * colourShare[c]),
    0,
  );
  return { total, chiSquare, outside, colours, colourChi };
}

// ---- Page helpers -------------------------------------------------------------------------

// Records what must not happen on a page: console errors and warnings, uncaught errors, dialogs
// (answered at once), and requests to anything but the server.
function watch(page, origin) {
  const seen = { problems: [], dialogs: [], foreign: [], requests: [] };
  page.on('console', (msg) => {
    if (['error', 'warn', 'warning', 'assert'].includes(msg.type())) seen.problems.push(`console ${msg.type()}: ${msg.text()}`);
  });
  page.on('pageerror', (err) => seen.problems.push('page error: ' + err.message));
  page.on('dialog', async (dialog) => {
    seen.dialogs.push(dialog.type() + ': ' + dialog.message());
    await dialog.dismiss();
  });
  page.on('request', (req) => {
    const url = req.url();
    seen.requests.push(url);
    if (new URL(url).origin !== origin) seen.foreign.push(url);
  });
  return seen;
}

function assertClean(seen) {
  assert.deepEqual(seen.problems, [], 'console errors or page errors');
  assert.deepEqual(seen.dialogs, [], 'dialogs opened');
  assert.deepEqual(seen.foreign, [], 'requests to other hosts');
}

const tableRows = (page) =>
  page.$$eval('#sessions-body tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));

const number = (text) => Number(text.replace(/[,+\s]/g, '').replace('−', '-'));

async function waitForRowIds(page, ids) {
  await page.waitForFunction(
    (want) => {
      const got = [...document.querySelectorAll('#sessions-body tr')].map((tr) => tr.cells[0].textContent);
      return JSON.stringify(got) === JSON.stringify(want);
    },
    { timeout: LIVE_MS },
    ids,
  );
}

async function clickRow(page, id) {
  const rows = await page.$$('#sessions-body tr');
  for (const row of rows) {
    if ((await row.evaluate((tr) => tr.cells[0].textContent)) === id) return row.click();
  }
  throw new Error('no row for ' + JSON.stringify(id));
}

// The pixels of a canvas whose colour is strong (not the greys of the grid and the axes, nor the
// faint fill under a line), and how far across they reach.
async function strongPixels(page, selector) {
  return page.$eval(selector, (canvas) => {
    const { data, width, height } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let count = 0;
    let minX = width;
    let maxX = -1;
    const kinds = { red: 0, black: 0, green: 0, orange: 0 };
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const i = (y * width + x) * 4;
        const [r, g, b, a] = [data[i], data[i + 1], data[i + 2], data[i + 3]];
        if (a < 200) continue;
        if (r < 50 && g < 50 && b < 50) kinds.black++;
        if (Math.max(r, g, b) - Math.min(r, g, b) < 80) continue;
        count++;
        minX = Math.min(minX, x);
        maxX = Math.max(maxX, x);
        if (r > 170 && g < 70 && b < 80) kinds.red++;
        else if (g > r + 50 && g > b + 40) kinds.green++;
        else if (r > 190 && g > 90 && g < 160 && b < 60) kinds.orange++;
      }
    }
    return { count, minX, maxX, width, kinds };
  });
}

function colourName([r, g, b]) {
  if (r > 150 && g < 90 && b < 90) return 'red';
  if (g > r + 40 && g > b + 40) return 'green';
  if (r < 70 && g < 70 && b < 70) return 'black';
  return `rgb(${r}, ${g}, ${b})`;
}

// ---- The tests ----------------------------------------------------------------------------

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

describe('the dashboard of a local korvex-statd', () => {
  const posted = fixtures();
  let statd;
  let page;
  let seen;
  let origin;

  before(async () => {
    statd = await startStatd(BINARY);
    origin = new URL(statd.url).origin;
    await postAll(statd.url, posted);
    page = await browser.newPage();
    seen = watch(page, origin);
    await page.setViewport({ width: 1400, height: 1000 });
    // Far from UTC, so that a time shown in UTC would not pass for local.
    await page.emulateTimezone('Asia/Kathmandu');
  });
  after(async () => {
    await page?.close();
    await statd?.stop();
  });

  test('the page loads under its content policy and lists the stored sessions newest first', async () => {
    const res = await page.goto(statd.url + '/', { waitUntil: 'load' });
    assert.equal(res.status(), 200);
    assert.match(res.headers()['content-security-policy'] || '', /script-src 'self'/);
    assert.equal(await page.title(), 'Korvex statistics');

    const latest = latestFirst(posted);
    await waitForRowIds(page, latest.map((s) => s.id));
    const api = await (await fetch(statd.url + '/api/sessions')).json();
    const rows = await tableRows(page);
    const kathmandu = new Intl.DateTimeFormat('en-US', { timeZone: 'Asia/Kathmandu', hour: '2-digit', minute: '2-digit' });
    latest.forEach((s, i) => {
      const [id, , last, spins, final, lowest, highest, version] = rows[i];
      assert.equal(id, s.id);
      assert.deepEqual(
        [number(spins), number(final), number(lowest), number(highest), version],
        [s.results.length, s.graph.at(-1), Math.min(...s.graph), Math.max(...s.graph), s.version || '17.4.'],
        `row of ${s.id}`,
      );
      assert.ok(last.includes(kathmandu.format(new Date(api.sessions[i].last))), `local time of ${s.id}: ${last}`);
    });

    assert.equal(await page.$eval('#total-sessions', (e) => e.textContent), String(latest.length));
    const spins = latest.reduce((sum, s) => sum + s.results.length, 0);
    assert.equal(number(await page.$eval('#total-spins', (e) => e.textContent)), spins);
    const finals = latest.reduce((sum, s) => sum + s.graph.at(-1), 0);
    assert.equal(number(await page.$eval('#total-final', (e) => e.textContent)), finals);
    const curve = await strongPixels(page, '#totals-chart canvas');
    assert.ok(curve.count > 200, `the totals curve is drawn (${curve.count} pixels)`);
    assertClean(seen);
  });

  test('the sortable headers sort on the server, flip on a second click and show an arrow', async () => {
    const latest = latestFirst(posted);
    const cases = [
      { header: 'spins', key: (s) => s.results.length, descending: true },
      { header: 'spins', key: (s) => s.results.length, descending: false },
      { header: 'final', key: (s) => s.graph.at(-1), descending: true },
      { header: 'final', key: (s) => s.graph.at(-1), descending: false },
    ];
    for (const c of cases) {
      await page.click(`th[data-sort="${c.header}"] button`);
      const want = [...latest].sort((a, b) => (c.descending ? c.key(b) - c.key(a) : c.key(a) - c.key(b)));
      await waitForRowIds(page, want.map((s) => s.id));
      const arrows = await page.$$eval('th[data-sort]', (ths) =>
        Object.fromEntries(ths.map((th) => [th.dataset.sort, th.querySelector('.arrow').textContent])),
      );
      assert.deepEqual(arrows, { time: '', spins: '', final: '', [c.header]: c.descending ? '▼' : '▲' });
    }
    await page.click('th[data-sort="time"] button');
    await waitForRowIds(page, latest.map((s) => s.id));
    assertClean(seen);
  });

  test('a clicked session shows its credit graph and its results in their colours', async () => {
    const beta = posted.find((s) => s.id === 'beta-2');
    await clickRow(page, 'beta-2');
    await page.waitForFunction((n) => document.querySelectorAll('#detail-results li').length === n, {}, beta.results.length);
    assert.equal(await page.$eval('#detail-id', (e) => e.textContent), 'beta-2');

    const strip = await page.$$eval('#detail-results li', (lis) =>
      lis.map((li) => {
        const css = getComputedStyle(li);
        const rgb = (text) => text.match(/\d+/g).slice(0, 3).map(Number);
        return { text: li.textContent, background: rgb(css.backgroundColor), color: rgb(css.color) };
      }),
    );
    assert.deepEqual(strip.map((b) => Number(b.text)), beta.results);
    assert.deepEqual(strip.map((b) => colourName(b.background)), beta.results.map(colourOf));
    assert.ok(strip.every((b) => b.color.every((v) => v > 235)), 'white numbers');

    // Drawn pixels of the line, across most of the plot: not only a canvas.
    const graph = await strongPixels(page, '#detail-chart canvas');
    assert.ok(graph.count > 300, `the credit line is drawn (${graph.count} pixels)`);
    assert.ok(graph.maxX - graph.minX > 0.6 * graph.width, `the line spans the plot (${graph.minX}..${graph.maxX} of ${graph.width})`);
    assertClean(seen);
  });

  test('the fairness panel shows the chi-square, p-value, band and verdicts of the posted results', async () => {
    const sessions = latestFirst(posted);
    const want = wheelFigures(sessions);
    assert.ok(want.outside.includes(17), 'the fixture puts 17 outside its band');
    const api = await (await fetch(statd.url + '/api/wheel')).json();
    assert.equal(api.spins, want.total);
    await page.waitForFunction(() => document.getElementById('numbers-chi').textContent !== '–');

    const shown = await page.evaluate(() =>
      Object.fromEntries(
        ['numbers-chi', 'numbers-df', 'numbers-p', 'numbers-outside', 'numbers-verdict', 'numbers-detection',
          'colours-chi', 'colours-df', 'colours-p', 'colours-verdict', 'colours-detection'].map((id) => [id, document.getElementById(id).textContent]),
      ),
    );
    const sameTo = (text, value) => {
      const decimals = (text.split('.')[1] || '').length;
      assert.ok(decimals >= 2, `at least two decimals: ${text}`);
      assert.equal(text, value.toFixed(decimals));
    };
    const pSameTo = (text, p) => (p < 0.001 ? assert.equal(text, '< 0.001') : sameTo(text, p));

    sameTo(shown['numbers-chi'], want.chiSquare);
    assert.equal(shown['numbers-df'], '36');
    pSameTo(shown['numbers-p'], api.numbers.p_value);
    assert.deepEqual(shown['numbers-outside'].split(', ').map(Number), want.outside);
    assert.equal(shown['numbers-verdict'], api.numbers.verdict);
    assert.equal(shown['numbers-detection'], api.numbers.detection);
    sameTo(shown['colours-chi'], want.colourChi);
    assert.equal(shown['colours-df'], '2');
    pSameTo(shown['colours-p'], api.colours.p_value);
    assert.equal(shown['colours-verdict'], api.colours.verdict);
    assert.equal(shown['colours-detection'], api.colours.detection);

    const colourRows = await page.$$eval('#colours-body tr', (trs) => trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent]));
    assert.deepEqual(
      colourRows.map(([name, count]) => [name.split(/[ (]/)[0].toLowerCase(), number(count)]),
      ['red', 'black', 'green'].map((c) => [c, want.colours[c]]),
    );

    // The bars are drawn in the three colours, and the number outside the band is marked.
    const bars = await strongPixels(page, '#numbers-canvas');
    for (const kind of ['red', 'black', 'green', 'orange']) assert.ok(bars.kinds[kind] > 20, `${kind} pixels in the bars: ${JSON.stringify(bars.kinds)}`);
    assertClean(seen);
  });

  test('a hostile session id shows as text and runs nothing, also when it comes back from the address', async () => {
    for (const reload of [false, true]) {
      if (reload) await page.reload({ waitUntil: 'load' });
      else await clickRow(page, HOSTILE);
      await page.waitForFunction((id) => document.getElementById('detail-id').textContent === id, { timeout: LIVE_MS }, HOSTILE);
      await page.waitForFunction((id) => [...document.querySelectorAll('#sessions-body td.id')].some((td) => td.textContent === id), {}, HOSTILE);
      const images = await page.$$eval('img', (imgs) => imgs.map((img) => img.getAttribute('src')));
      assert.deepEqual(images, ['/assets/favicon.svg'], `reload ${reload}`);
      assert.equal(await page.$eval('#detail-results', (ol) => ol.children.length), 26);
    }
    assert.ok(!seen.requests.some((url) => new URL(url).pathname === '/x'), 'no request for the image');
    assertClean(seen);
  });

  test('new reports show without a reload, and the open session follows its newest report', async () => {
    const rand = random(7);
    const late = { id: 'late-arrival', ...playedSession(rand, 7, 0) };
    const open = { id: HOSTILE, ...playedSession(rand, 31, 50) };
    await postAll(statd.url, [late, open]);
    posted.push(late, open);
    await waitForRowIds(page, latestFirst(posted).map((s) => s.id));
    await page.waitForFunction(() => document.getElementById('detail-results').children.length === 31, { timeout: LIVE_MS });
    const strip = await page.$$eval('#detail-results li', (lis) => lis.map((li) => Number(li.textContent)));
    assert.deepEqual(strip, open.results);
    assert.equal(await page.$eval('#total-sessions', (e) => e.textContent), String(latestFirst(posted).length));
    assertClean(seen);
  });

  test('the pager walks the pages and the poll keeps the page shown', async () => {
    const fillers = Array.from({ length: 50 }, (_, i) => ({ id: `filler-${String(i).padStart(2, '0')}`, results: [i % 37], graph: [0, i] }));
    await postAll(statd.url, fillers);
    posted.push(...fillers);
    const latest = latestFirst(posted);
    await page.waitForFunction(() => document.getElementById('page-info').textContent === 'page 1 of 2', { timeout: LIVE_MS });
    await waitForRowIds(page, latest.slice(0, 50).map((s) => s.id));
    assert.equal(await page.$eval('#page-prev', (b) => b.disabled), true);

    await page.click('#page-next');
    await waitForRowIds(page, latest.slice(50).map((s) => s.id));
    assert.equal(await page.$eval('#page-info', (e) => e.textContent), 'page 2 of 2');
    assert.deepEqual(await page.$$eval('.pager button', (bs) => bs.map((b) => b.disabled)), [false, true]);
    // The next poll asks for the same page again.
    await page.waitForResponse((r) => r.url().includes('/api/sessions?page=2'), { timeout: LIVE_MS });
    await waitForRowIds(page, latest.slice(50).map((s) => s.id));

    await page.click('#page-prev');
    await waitForRowIds(page, latest.slice(0, 50).map((s) => s.id));
    assertClean(seen);
  });

  test('when the server is gone the page says so and keeps what it showed', async () => {
    const before = await tableRows(page);
    await statd.stop();
    await page.waitForFunction(() => !document.getElementById('notice').hidden, { timeout: LIVE_MS });
    assert.match(await page.$eval('#notice', (e) => e.textContent), /^Could not reach korvex-statd\. Showing the last data/);
    assert.deepEqual(await tableRows(page), before);
    assert.equal(await page.$eval('#detail-id', (e) => e.textContent), HOSTILE);
    assert.match(await page.$eval('#status-text', (e) => e.textContent), /^Not updated since /);
  });
});

describe('the sessions table on a desktop window', () => {
  // Ids as Korvex makes them (twenty of 1-9, A-Z, a-z), long sessions with six-figure credits, and
  // an id longer than the column, which is cut with an ellipsis: the widest figures a table shows.
  const rand = random(1280);
  const letters = '123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';
  const korvexId = () => Array.from({ length: 20 }, () => letters[Math.floor(rand() * letters.length)]).join('');
  const sessions = [
    { id: korvexId(), ...playedSession(rand, 12000, 500) },
    { id: korvexId(), ...playedSession(rand, 9000, -100000), version: '17.3.' },
    { id: 'a-session-id-longer-than-its-column-0123456789', ...playedSession(rand, 60, 0) },
  ];
  let statd;
  let page;

  before(async () => {
    statd = await startStatd(BINARY);
    await postAll(statd.url, sessions);
    page = await browser.newPage();
  });
  after(async () => {
    await page?.close();
    await statd?.stop();
  });

  for (const [width, height] of [[1280, 900], [1440, 900], [1920, 1080]]) {
    test(`at ${width}×${height} every column shows inside the sessions card, without scrolling sideways`, async () => {
      await page.setViewport({ width, height });
      await page.goto(statd.url + '/', { waitUntil: 'load' });
      await waitForRowIds(page, latestFirst(sessions).map((s) => s.id));
      const m = await page.evaluate(() => {
        const scroller = document.querySelector('#sessions .table-scroll');
        const table = document.getElementById('sessions-table');
        const card = document.getElementById('sessions');
        const cardStyle = getComputedStyle(card);
        const cardRect = card.getBoundingClientRect();
        const detail = document.getElementById('detail').getBoundingClientRect();
        const heads = [...table.tHead.rows[0].cells].map((th) => {
          const r = th.getBoundingClientRect();
          return { text: th.textContent, left: r.left, right: r.right, width: r.width };
        });
        const ids = [...document.querySelectorAll('#sessions-body td.id')].map((td) => ({
          text: td.textContent,
          whole: td.scrollWidth <= td.clientWidth,
        }));
        return {
          tableWidth: table.scrollWidth,
          scrollerWidth: scroller.clientWidth,
          scrollerScroll: scroller.scrollWidth,
          contentRight: cardRect.right - parseFloat(cardStyle.paddingRight) - parseFloat(cardStyle.borderRightWidth),
          besideDetail: cardRect.right <= detail.left && cardRect.top === detail.top,
          heads,
          ids,
        };
      });
      // The desktop layout: the session panel beside the table, not under it.
      assert.ok(m.besideDetail, 'the sessions card and the session panel side by side');
      assert.ok(m.tableWidth <= m.scrollerWidth, `table ${m.tableWidth} px wide in ${m.scrollerWidth} px`);
      assert.ok(m.scrollerScroll <= m.scrollerWidth, `${m.scrollerScroll} px to scroll in ${m.scrollerWidth} px`);
      assert.deepEqual(
        m.heads.map((h) => h.text.replace(/[▲▼]/g, '')),
        ['Session', 'First report', 'Last report', 'Spins', 'Final', 'Lowest', 'Highest', 'Version'],
      );
      for (const h of m.heads) {
        assert.ok(h.width > 0, `${h.text} has no width`);
        assert.ok(h.right <= m.contentRight + 0.5, `${h.text} ends at ${h.right}, the card's content at ${m.contentRight}`);
      }
      // Korvex's ids show whole; only the longer one is cut.
      for (const s of sessions) {
        const cell = m.ids.find((c) => c.text === s.id);
        assert.ok(cell, 'no row for ' + s.id);
        assert.equal(cell.whole, s.id.length === 20, `${s.id} shown whole: ${cell.whole}`);
      }
    });
  }
});

describe('the dashboard behind its access token', () => {
  // base64, as the deploy guide makes it, with a + a / and an = sure to be in it: the page is
  // opened with the token pasted into the address as it is.
  const token = 'k+/' + crypto.randomBytes(24).toString('base64') + '=';
  let tokenDir;
  let statd;
  const session = { id: 'remote-1', ...playedSession(random(3), 40, 0) };

  before(async () => {
    tokenDir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvex-dash-token-'));
    const tokenFile = path.join(tokenDir, 'token');
    fs.writeFileSync(tokenFile, token + '\n', { mode: 0o600 });
    // 127.0.0.2 stands for a team server's network address: a loopback address, but not one
    // korvex-statd trusts without the token.
    statd = await startStatd(BINARY, ['--bind', '127.0.0.2', '--dashboard-token-file', tokenFile]);
    await postReport(statd.url, session);
  });
  after(async () => {
    await statd?.stop();
    fs.rmSync(tokenDir, { recursive: true, force: true });
  });

  test('the API, the session list and the page answer 401 without the token and 200 with it', async () => {
    const cases = [
      { path: '/api/sessions', headers: {}, status: 401 },
      { path: '/api/wheel', headers: {}, status: 401 },
      { path: '/', headers: {}, status: 401 },
      { path: '/api/sessions', headers: { Authorization: 'Bearer ' + token.slice(1) }, status: 401 },
      { path: '/api/sessions', headers: { Authorization: 'Bearer ' + token }, status: 200 },
      { path: '/kx/sessions', headers: {}, status: 401 },
      { path: '/kx/sessions', headers: { Authorization: 'Bearer ' + token }, status: 200 },
    ];
    for (const c of cases) {
      const res = await fetch(statd.url + c.path, { headers: c.headers, redirect: 'manual' });
      assert.equal(res.status, c.status, `${c.path} ${JSON.stringify(c.headers)}`);
      if (c.status === 200) assert.deepEqual((await res.json()).sessions.map((s) => s.id), [session.id]);
      else await res.arrayBuffer();
    }
  });

  test('opened once with ?token= the page loads its data, and says what to do when the token is gone', async () => {
    const context = await browser.createBrowserContext();
    try {
      const page = await context.newPage();
      const seen = watch(page, new URL(statd.url).origin);
      await page.goto(statd.url + '/?token=' + token, { waitUntil: 'load' });
      assert.equal(new URL(page.url()).search, '', 'the token is not left in the address');
      await waitForRowIds(page, [session.id]);
      assert.equal(number(await page.$eval('#sessions-body tr td:nth-child(4)', (e) => e.textContent)), 40);
      await page.waitForFunction(() => document.getElementById('numbers-df').textContent === '36');
      assertClean(seen);

      await page.deleteCookie(...(await page.cookies()));
      await page.waitForFunction((text) => document.getElementById('notice').textContent === text, { timeout: LIVE_MS }, TOKEN_MESSAGE);
      assert.equal(await page.$eval('#notice', (e) => e.hidden), false);
      // The last data stays.
      await waitForRowIds(page, [session.id]);
    } finally {
      await context.close();
    }
  });
});
