// Screenshots of the statistics dashboard from the build's korvex-statd, each with its own
// temporary database of made-up sessions (the same each run):
//   dashboard.png         desktop, 50 sessions, the newest one open
//   dashboard-1.png       desktop, a single session
//   dashboard-10000.png   desktop, 10,000 sessions
//   dashboard-phone.png   a phone's screen (390×844), 50 sessions: three screens side by side (the
//                         top, the open session, the fairness panel)
//   KORVEX_BUILD_DIR=build node tests/dashboard/screenshots.mjs OUT_DIR   (or: bash tests/dashboard/run.sh build --screenshots)
import fs from 'node:fs';
import path from 'node:path';

import { launchBrowser, playedSession, postReport, random, startStatd, statdBinary } from './harness.mjs';

const out = path.resolve(process.argv[2] || 'docs/screenshots');
const binary = statdBinary(process.env.KORVEX_BUILD_DIR || 'build');

const ID_LETTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789';
const VERSIONS = ['17.4.', '17.4.', '17.4.', '17.3.', '17.2.'];

function sessions(count, seed, shortest, longest) {
  const rand = random(seed);
  return Array.from({ length: count }, () => {
    let id = '';
    for (let i = 0; i < 12; i++) id += ID_LETTERS[Math.floor(rand() * ID_LETTERS.length)];
    const spins = shortest + Math.floor(rand() * (longest - shortest + 1));
    const start = [0, 0, 100, 500][Math.floor(rand() * 4)];
    return { id, ...playedSession(rand, spins, start), version: VERSIONS[Math.floor(rand() * VERSIONS.length)] };
  });
}

// Posts with a few requests under way at once, as many players' programs would.
async function postMany(base, reports, parallel = 4) {
  let next = 0;
  const worker = async () => {
    while (next < reports.length) await postReport(base, reports[next++]);
  };
  await Promise.all(Array.from({ length: parallel }, worker));
}

// A phone's page is long: three of its screens, from the top, at the open session and at the
// fairness panel, laid side by side in one picture (by the browser itself, on a blank page).
async function phoneScreens(browser, page, file) {
  const { width, height, deviceScaleFactor } = page.viewport();
  const screens = [];
  for (const selector of [null, '#detail', '#fairness']) {
    await page.evaluate((sel) => {
      const y = sel ? document.querySelector(sel).getBoundingClientRect().top + window.scrollY - 10 : 0;
      window.scrollTo({ top: y, behavior: 'instant' });
    }, selector);
    await new Promise((resolve) => setTimeout(resolve, 200));
    screens.push(await page.screenshot({ encoding: 'base64' }));
  }
  const gap = 24;
  const sheet = await browser.newPage();
  try {
    await sheet.setViewport({
      width: screens.length * width + (screens.length + 1) * gap,
      height: height + 2 * gap,
      deviceScaleFactor,
    });
    await sheet.setContent('<!doctype html><body></body>');
    await sheet.evaluate(
      (images, w, h, gap) => {
        document.body.style.cssText = `margin:0;background:#cfd8d3;display:flex;gap:${gap}px;padding:${gap}px`;
        for (const data of images) {
          const img = document.createElement('img');
          img.src = 'data:image/png;base64,' + data;
          img.style.cssText = `width:${w}px;height:${h}px;border-radius:18px;box-shadow:0 4px 18px rgba(0,0,0,.25)`;
          document.body.append(img);
        }
        return Promise.all([...document.images].map((img) => img.decode()));
      },
      screens, width, height, gap,
    );
    await sheet.screenshot({ path: file });
  } finally {
    await sheet.close();
  }
}

async function shoot(browser, { file, reports, viewport }) {
  const statd = await startStatd(binary);
  try {
    const started = Date.now();
    await postMany(statd.url, reports);
    console.log(`${file}: ${reports.length} sessions posted in ${((Date.now() - started) / 1000).toFixed(1)} s`);
    const page = await browser.newPage();
    const problems = [];
    page.on('console', (msg) => ['error', 'warn', 'warning'].includes(msg.type()) && problems.push(msg.text()));
    page.on('pageerror', (err) => problems.push(err.message));
    await page.setViewport(viewport);
    await page.goto(statd.url + '/', { waitUntil: 'load' });
    await page.waitForFunction(() => document.getElementById('numbers-df').textContent !== '–', { timeout: 20000 });
    await page.waitForSelector('#sessions-body tr');
    await page.click('#sessions-body tr');
    await page.waitForFunction(() => document.querySelectorAll('#detail-results li').length > 0, { timeout: 20000 });
    await page.mouse.move(1, 1);
    await page.evaluate(() => window.scrollTo(0, 0));
    await new Promise((resolve) => setTimeout(resolve, 500)); // the smooth scroll and the charts settle
    if (viewport.isMobile) await phoneScreens(browser, page, path.join(out, file));
    else await page.screenshot({ path: path.join(out, file), fullPage: true });
    await page.close();
    if (problems.length) throw new Error(`${file}: the page reported problems:\n${problems.join('\n')}`);
    console.log(`${file}: written`);
  } finally {
    await statd.stop();
  }
}

fs.mkdirSync(out, { recursive: true });
const desktop = { width: 1440, height: 900, deviceScaleFactor: 1 };
const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const browser = await launchBrowser();
try {
  const fifty = sessions(50, 50, 60, 600);
  await shoot(browser, { file: 'dashboard.png', reports: fifty, viewport: desktop });
  await shoot(browser, { file: 'dashboard-1.png', reports: sessions(1, 1, 240, 240), viewport: desktop });
  await shoot(browser, { file: 'dashboard-10000.png', reports: sessions(10000, 10000, 20, 200), viewport: desktop });
  await shoot(browser, { file: 'dashboard-phone.png', reports: fifty, viewport: phone });
} finally {
  await browser.close();
}
