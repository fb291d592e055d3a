// What the dashboard's browser test and its screenshots share: a korvex-statd of the build on a
// free port with its own temporary database and folders, reports posted to it as Korvex posts
// them, and a headless Chromium with a temporary profile.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const RED_NUMBERS = new Set([1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36]);

export function colourOf(n) {
  if (n === 0) return 'green';
  return RED_NUMBERS.has(n) ? 'red' : 'black';
}

export function statdBinary(buildDir) {
  const binary = path.resolve(buildDir, 'tools/korvex-statd/korvex-statd');
  if (!fs.existsSync(binary)) throw new Error(`no korvex-statd at ${binary}: build the korvex-statd target first`);
  return binary;
}

// Starts korvex-statd on a free port (--port 0) with a database in a new temporary folder, and the
// XDG folders and HOME pointed into it. Resolves when its first log line names the address.
// `args` are further options, e.g. ['--bind', '127.0.0.2', '--dashboard-token-file', file].
export async function startStatd(binary, args = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvex-dash-'));
  const env = { ...process.env };
  for (const [name, sub] of [['HOME', 'home'], ['XDG_DATA_HOME', 'data'], ['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache']]) {
    env[name] = path.join(dir, sub);
    fs.mkdirSync(env[name]);
  }
  delete env.KORVEX_STATD_DB;
  const child = spawn(binary, ['--port', '0', '--db', path.join(dir, 'x.db'), ...args], {
    env,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let log = '';
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('korvex-statd did not say where it listens:\n' + log)), 15000);
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      log += chunk;
      // The whole address: a chunk may end inside the line.
      const m = /listening on (http:\/\/[^\s,]+),/.exec(log);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`korvex-statd ended (${signal || code}) before listening:\n${log}`));
    });
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  let stopped = false;
  return {
    url,
    dir,
    log: () => log,
    async stop() {
      if (stopped) return;
      stopped = true;
      child.kill('SIGTERM');
      const killer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(killer);
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Posts one report as Korvex does. `graph` is the credit before the first spin and after each one;
// the lowest, highest and final credits are taken from it.
export async function postReport(base, { id, results, graph, version = '17.4.' }) {
  const fields = {
    id,
    stat: results.map((n) => n + '>').join(''),
    start: String(graph[0]),
    min: String(Math.min(...graph)),
    max: String(Math.max(...graph)),
    finish: String(graph[graph.length - 1]),
    graph: graph.map((n) => n + '>').join(''),
    debug: '',
    ver: version,
  };
  const body = Object.entries(fields)
    .map(([k, v]) => k + '=' + encodeURIComponent(v))
    .join('&');
  const res = await fetch(base + '/kx/gr17tramniUTF.php', {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body,
  });
  const text = await res.text();
  if (!res.ok) throw new Error(`report ${JSON.stringify(id)} refused: ${res.status} ${text}`);
  return text;
}

// A small deterministic generator (mulberry32), so fixtures and screenshots are the same each run.
export function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// A session as a player would make one: `count` results, and the credit after each of a few kinds
// of bets (red for some units, a dozen, or one number straight up).
export function playedSession(rand, count, start = 0) {
  const results = [];
  const graph = [start];
  const kind = Math.floor(rand() * 3);
  const stake = 1 + Math.floor(rand() * 5);
  const pick = Math.floor(rand() * 37);
  let credit = start;
  for (let i = 0; i < count; i++) {
    const n = Math.floor(rand() * 37);
    results.push(n);
    if (kind === 0) credit += colourOf(n) === 'red' ? stake : -stake;
    else if (kind === 1) credit += n >= 13 && n <= 24 ? 2 * stake : -stake;
    else credit += n === pick ? 35 * stake : -stake;
    graph.push(credit);
  }
  return { results, graph };
}

export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

// Headless Chromium with a fresh profile that is removed on close; its own background traffic
// (updates, sync, QUIC probes) is off, as the machine may have no network.
export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korvex-dash-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--lang=en-US',
    ],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}
