// Korvex statistics dashboard: reads korvex-statd's JSON API (/api/sessions, /api/sessions/{id},
// /api/wheel) every two seconds and draws the totals, the sessions table, the open session and the
// fairness of the wheel. Every text that comes from the server goes into the page as text
// (textContent, createTextNode), never as HTML: session ids and version tags are whatever the
// players' programs sent.
'use strict';

(() => {
  const POLL_MS = 2000;
  // The wheel's figures only change with a new report (a new revision); they are asked for again
  // after this long all the same, should the server have been restarted on another database.
  const WHEEL_MAX_AGE_MS = 30000;
  const SORT_KEYS = ['time', 'spins', 'final'];
  const RED_NUMBERS = new Set([1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36]);
  const TOKEN_MESSAGE =
    'This dashboard needs its access token: open it once as /?token=YOUR_TOKEN ' +
    '(the token is in the file given to korvex-statd with --dashboard-token-file).';

  // Drawing colours; the same as the style sheet's.
  const INK = '#1c2421';
  const MUTED = '#5d6b65';
  const GRID = '#e7ece9';
  const ACCENT = '#1f7a4a';
  const WARN = '#d97706';
  const COLOUR_FILL = { red: '#c81e2c', black: '#1f2328', green: '#13803f' };
  const COLOUR_NAME = { red: 'Red', black: 'Black', green: 'Green (0)' };

  const $ = (id) => document.getElementById(id);

  function colourOf(n) {
    if (n === 0) return 'green';
    return RED_NUMBERS.has(n) ? 'red' : 'black';
  }

  const intFormat = new Intl.NumberFormat(undefined, { maximumFractionDigits: 0 });
  // Full times in the session panel; shorter ones in the table, with the year only when it is not
  // this one (the full time is the cell's tooltip).
  const timeFormat = new Intl.DateTimeFormat(undefined, {
    year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit', second: '2-digit',
  });
  const shortFormat = new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit' });
  const shortYearFormat = new Intl.DateTimeFormat(undefined, {
    year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit',
  });
  const clockFormat = new Intl.DateTimeFormat(undefined, { hour: '2-digit', minute: '2-digit', second: '2-digit' });

  function int(n) {
    return typeof n === 'number' && Number.isFinite(n) ? intFormat.format(n) : '–';
  }
  function signed(n) {
    if (typeof n !== 'number' || !Number.isFinite(n)) return '–';
    return n > 0 ? '+' + intFormat.format(n) : intFormat.format(n);
  }
  function plural(n, word) {
    return int(n) + ' ' + word + (n === 1 ? '' : 's');
  }
  // Counts that may run into the thousands: one decimal while they are small.
  function amount(n) {
    return typeof n === 'number' && Math.abs(n) >= 1000 ? int(n) : fixed(n, 1);
  }
  function fixed(n, digits) {
    return typeof n === 'number' && Number.isFinite(n) ? n.toFixed(digits) : '–';
  }
  // p-values: three decimals, and below 0.001 only that it is.
  function pValue(p) {
    if (typeof p !== 'number' || !Number.isFinite(p)) return '–';
    return p < 0.001 ? '< 0.001' : p.toFixed(3);
  }
  // The API's times are UTC (ISO 8601 with Z); the page shows them in the browser's local time.
  function localTime(iso) {
    const d = new Date(iso);
    return Number.isNaN(d.getTime()) ? String(iso ?? '') : timeFormat.format(d);
  }
  function shortTime(iso) {
    const d = new Date(iso);
    if (Number.isNaN(d.getTime())) return String(iso ?? '');
    return (d.getFullYear() === new Date().getFullYear() ? shortFormat : shortYearFormat).format(d);
  }
  function signClass(el, n) {
    el.classList.toggle('pos', typeof n === 'number' && n > 0);
    el.classList.toggle('neg', typeof n === 'number' && n < 0);
  }
  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  // ---- Talking to korvex-statd ------------------------------------------------------------

  class HttpError extends Error {
    constructor(status, message) {
      super(message || 'HTTP ' + status);
      this.status = status;
    }
  }
  class NetworkError extends Error {}

  async function getJson(path) {
    let res;
    try {
      res = await fetch(path, { headers: { Accept: 'application/json' }, cache: 'no-store', credentials: 'same-origin' });
    } catch (e) {
      throw new NetworkError(e && e.message ? e.message : 'network error');
    }
    if (!res.ok) {
      let message = '';
      try {
        const body = await res.json();
        if (body && typeof body.error === 'string') message = body.error;
      } catch (e) {
        // An error page that is not JSON: the status says enough.
      }
      throw new HttpError(res.status, message);
    }
    return res.json();
  }

  // ---- State, kept in the address's fragment so a reload shows the same view ------------

  const state = {
    page: 1,
    sort: '-time',
    revision: null, // of the last list shown
    totalsRevision: null,
    rowsKey: '',
    wheelRevision: null,
    wheelAt: 0,
    wheel: null,
    openId: null,
    openRevision: null, // the revision at which the open session was last fetched
    openKey: '',
    openSeq: 0,
    lastOk: null,
  };

  function readFragment() {
    const params = new URLSearchParams(location.hash.replace(/^#/, ''));
    const page = Number.parseInt(params.get('page') || '1', 10);
    state.page = Number.isFinite(page) && page >= 1 ? page : 1;
    const sort = params.get('sort') || '-time';
    state.sort = SORT_KEYS.includes(sort.replace(/^-/, '')) ? sort : '-time';
    const session = params.get('session');
    state.openId = session ? session : null;
  }
  function writeFragment() {
    const params = new URLSearchParams();
    if (state.page !== 1) params.set('page', String(state.page));
    if (state.sort !== '-time') params.set('sort', state.sort);
    if (state.openId !== null) params.set('session', state.openId);
    const text = params.toString();
    const url = location.pathname + location.search + (text ? '#' + text : '');
    history.replaceState(null, '', url);
  }

  // ---- Status line and notices ----------------------------------------------------------

  function showOk() {
    state.lastOk = new Date();
    $('live-dot').className = 'live-dot ok';
    $('status-text').textContent = 'Live · updated ' + clockFormat.format(state.lastOk);
    const notice = $('notice');
    notice.hidden = true;
    notice.className = 'notice';
  }
  function showError(err) {
    const notice = $('notice');
    $('live-dot').className = 'live-dot bad';
    $('status-text').textContent = state.lastOk
      ? 'Not updated since ' + clockFormat.format(state.lastOk)
      : 'No data yet';
    if (err instanceof HttpError && err.status === 401) {
      notice.className = 'notice auth';
      notice.textContent = TOKEN_MESSAGE;
    } else {
      notice.className = 'notice';
      const keep = state.lastOk ? ' Showing the last data; trying again.' : ' Trying again.';
      if (err instanceof HttpError) {
        notice.textContent = 'korvex-statd answered ' + err.status + (err.message ? ' (' + err.message + ')' : '') + '.' + keep;
      } else {
        notice.textContent = 'Could not reach korvex-statd.' + keep;
      }
    }
    notice.hidden = false;
  }

  // ---- Line charts (uPlot) --------------------------------------------------------------

  function chartHeight(kind) {
    const narrow = window.matchMedia('(max-width: 600px)').matches;
    if (kind === 'totals') return narrow ? 190 : 250;
    return narrow ? 180 : 220;
  }

  // A zero line under the series, where 0 is within the shown range.
  function drawZeroLine(u) {
    const { ctx } = u;
    const min = u.scales.y.min;
    const max = u.scales.y.max;
    if (min == null || max == null || min > 0 || max < 0) return;
    const y = Math.round(u.valToPos(0, 'y', true)) + 0.5;
    ctx.save();
    ctx.strokeStyle = '#9aa8a1';
    ctx.lineWidth = Math.max(1, devicePixelRatio || 1);
    ctx.beginPath();
    ctx.moveTo(u.bbox.left, y);
    ctx.lineTo(u.bbox.left + u.bbox.width, y);
    ctx.stroke();
    ctx.restore();
  }

  function makeLineChart(container, kind, xLabel, label, stroke, fill) {
    const axis = {
      stroke: MUTED,
      grid: { stroke: GRID, width: 1 },
      ticks: { stroke: GRID, width: 1, size: 4 },
      font: '11px system-ui, sans-serif',
    };
    const opts = {
      width: Math.max(200, container.clientWidth),
      height: chartHeight(kind),
      scales: { x: { time: false } },
      cursor: { drag: { x: true, y: false }, points: { size: 7 } },
      legend: { show: true, live: true },
      axes: [{ ...axis }, { ...axis, size: 56 }],
      series: [
        { label: xLabel, value: (u, v) => (v == null ? '–' : int(v)) },
        {
          label,
          stroke,
          width: 2,
          fill,
          fillTo: 0,
          points: { show: false },
          value: (u, v) => (v == null ? '–' : int(v)),
        },
      ],
      hooks: { drawAxes: [drawZeroLine] },
    };
    const chart = new uPlot(opts, [[], []], container);
    let lastWidth = container.clientWidth;
    new ResizeObserver(() => {
      const width = container.clientWidth;
      if (width > 0 && width !== lastWidth) {
        lastWidth = width;
        chart.setSize({ width, height: chartHeight(kind) });
      }
    }).observe(container);
    return chart;
  }

  let totalsChart = null;
  let detailChart = null;

  // ---- Totals -----------------------------------------------------------------------------

  function showTotals(totals) {
    const t = totals || {};
    $('total-sessions').textContent = int(t.sessions);
    $('total-spins').textContent = int(t.spins);
    const finalSum = $('total-final');
    finalSum.textContent = signed(t.final_sum);
    signClass(finalSum, t.final_sum);

    const curve = t.curve || {};
    const xs = Array.isArray(curve.spins) ? curve.spins : [];
    const ys = Array.isArray(curve.credit) ? curve.credit : [];
    const n = Math.min(xs.length, ys.length);
    $('totals-empty').hidden = n > 1;
    $('totals-chart').hidden = n <= 1;
    if (!totalsChart) {
      totalsChart = makeLineChart($('totals-chart'), 'totals', 'Spin', 'Credit', ACCENT, 'rgba(31, 122, 74, 0.12)');
    }
    totalsChart.setData([xs.slice(0, n), ys.slice(0, n)]);
  }

  // ---- Sessions table ---------------------------------------------------------------------

  function showSortArrows() {
    const key = state.sort.replace(/^-/, '');
    const descending = state.sort.startsWith('-');
    for (const th of document.querySelectorAll('#sessions-table th[data-sort]')) {
      const arrow = th.querySelector('.arrow');
      if (th.dataset.sort === key) {
        th.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
        arrow.textContent = descending ? '▼' : '▲';
      } else {
        th.removeAttribute('aria-sort');
        arrow.textContent = '';
      }
    }
  }

  function sessionRow(s) {
    const tr = document.createElement('tr');
    tr.tabIndex = 0;
    tr.dataset.id = s.id;
    if (s.id === state.openId) tr.classList.add('selected');

    const id = el('td', 'id', s.id);
    id.title = s.id;
    tr.append(id);
    for (const [iso, className] of [[s.first, 'time col-first'], [s.last, 'time']]) {
      const td = el('td', className, shortTime(iso));
      td.title = localTime(iso);
      tr.append(td);
    }
    tr.append(el('td', 'num', int(s.spins)));
    const fin = el('td', 'num', signed(s.final));
    signClass(fin, s.final);
    tr.append(fin);
    tr.append(el('td', 'num', int(s.lowest)));
    tr.append(el('td', 'num', int(s.highest)));
    tr.append(el('td', 'version', s.version ?? ''));
    return tr;
  }

  function showList(list) {
    if (list.revision !== state.totalsRevision) {
      showTotals(list.totals);
      state.totalsRevision = list.revision;
    }

    const sessions = Array.isArray(list.sessions) ? list.sessions : [];
    const rowsKey = JSON.stringify([list.page, list.sort, sessions]);
    if (rowsKey !== state.rowsKey) {
      const body = $('sessions-body');
      const rows = document.createDocumentFragment();
      for (const s of sessions) rows.append(sessionRow(s));
      body.replaceChildren(rows);
      state.rowsKey = rowsKey;
    }
    $('sessions-empty').hidden = sessions.length > 0;

    const pages = Math.max(1, list.pages | 0);
    $('page-info').textContent = 'page ' + state.page + ' of ' + pages;
    $('page-prev').disabled = state.page <= 1;
    $('page-next').disabled = state.page >= pages;
    showSortArrows();
  }

  function markSelectedRow() {
    for (const tr of $('sessions-body').rows) tr.classList.toggle('selected', tr.dataset.id === state.openId);
  }

  // ---- The open session ---------------------------------------------------------------------

  function fact(list, label, value, className) {
    const wrap = el('div', className);
    wrap.append(el('dt', '', label));
    const dd = el('dd', '', value);
    wrap.append(dd);
    list.append(wrap);
    return dd;
  }

  function showDetail(answer) {
    const s = answer.session || {};
    const results = Array.isArray(answer.results) ? answer.results : [];
    const graph = Array.isArray(answer.graph) ? answer.graph : [];

    $('detail-placeholder').hidden = true;
    $('detail-body').hidden = false;
    $('detail-close').hidden = false;
    $('detail-id').textContent = s.id ?? state.openId;

    const facts = $('detail-facts');
    facts.replaceChildren();
    fact(facts, 'First report', localTime(s.first), 'wide').title = String(s.first ?? '');
    fact(facts, 'Last report', localTime(s.last), 'wide').title = String(s.last ?? '');
    fact(facts, 'Reports', int(s.reports));
    fact(facts, 'Spins', int(s.spins));
    fact(facts, 'Start', int(s.start));
    signClass(fact(facts, 'Final', signed(s.final)), s.final);
    fact(facts, 'Lowest', int(s.lowest));
    fact(facts, 'Highest', int(s.highest));
    fact(facts, 'Version', s.version ?? '');

    if (!detailChart) {
      detailChart = makeLineChart($('detail-chart'), 'detail', 'Spin', 'Credit', '#2f5fb3', 'rgba(47, 95, 179, 0.10)');
    }
    detailChart.setData([graph.map((_, i) => i), graph.slice()]);

    $('detail-count').textContent = '(' + int(results.length) + ', first to last)';
    const strip = document.createDocumentFragment();
    results.forEach((n, i) => {
      const colour = colourOf(n);
      const li = el('li', 'r-' + colour, String(n));
      li.title = 'Spin ' + (i + 1) + ': ' + n + ' ' + colour;
      strip.append(li);
    });
    if (results.length === 0) strip.append(el('li', 'empty', 'No results in this report.'));
    $('detail-results').replaceChildren(strip);
  }

  function showDetailMissing(message) {
    $('detail-placeholder').hidden = false;
    $('detail-placeholder').textContent = message;
    $('detail-body').hidden = true;
    $('detail-close').hidden = false;
  }

  function closeDetail() {
    state.openId = null;
    state.openKey = '';
    state.openRevision = null;
    state.openSeq++;
    $('detail-body').hidden = true;
    $('detail-close').hidden = true;
    $('detail-placeholder').hidden = false;
    $('detail-placeholder').textContent = 'Pick a session in the table.';
    markSelectedRow();
    writeFragment();
  }

  // Fetches the open session and redraws it when its latest report differs from the one shown.
  async function loadDetail(revision) {
    const id = state.openId;
    if (id === null) return;
    const seq = ++state.openSeq;
    let answer;
    try {
      answer = await getJson('/api/sessions/' + encodeURIComponent(id));
    } catch (e) {
      if (seq !== state.openSeq) return;
      if (e instanceof HttpError && e.status === 404) {
        state.openKey = '';
        state.openRevision = revision;
        showDetailMissing('The session ' + JSON.stringify(id) + ' is not stored.');
        return;
      }
      throw e;
    }
    if (seq !== state.openSeq) return; // another session was opened meanwhile
    state.openRevision = revision;
    const s = answer.session || {};
    const key = JSON.stringify([s.last, s.reports, s.spins, s.final, (answer.results || []).length]);
    if (key === state.openKey) return;
    state.openKey = key;
    showDetail(answer);
  }

  function openSession(id) {
    if (id === state.openId && state.openKey) return;
    state.openId = id;
    state.openKey = '';
    state.openRevision = null;
    markSelectedRow();
    writeFragment();
    $('detail-title').textContent = 'Session';
    loadDetail(state.revision)
      .then(() => {
        // Where the panel is below the table, bring it into view.
        if (!window.matchMedia('(min-width: 1180px)').matches) {
          $('detail').scrollIntoView({ behavior: 'smooth', block: 'start' });
        }
      })
      .catch(showError);
  }

  // ---- Fairness: the 37 numbers ------------------------------------------------------------

  let hoverNumber = null;

  function niceStep(range, count) {
    const raw = range / Math.max(1, count);
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 2.5, 5, 10]) if (raw <= m * power) return m * power;
    return 10 * power;
  }

  function numbersGeometry(canvas) {
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    const pad = { left: 46, right: 8, top: 16, bottom: 24 };
    const plotW = Math.max(10, width - pad.left - pad.right);
    const plotH = Math.max(10, height - pad.top - pad.bottom);
    return { width, height, pad, plotW, plotH, slot: plotW / 37 };
  }

  function drawNumbers() {
    const canvas = $('numbers-canvas');
    const g = numbersGeometry(canvas);
    const dpr = window.devicePixelRatio || 1;
    if (canvas.width !== Math.round(g.width * dpr) || canvas.height !== Math.round(g.height * dpr)) {
      canvas.width = Math.round(g.width * dpr);
      canvas.height = Math.round(g.height * dpr);
    }
    const ctx = canvas.getContext('2d');
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.clearRect(0, 0, g.width, g.height);

    const nums = state.wheel && state.wheel.numbers;
    const observed = nums && Array.isArray(nums.observed) ? nums.observed : new Array(37).fill(0);
    const expected = nums ? Number(nums.expected) || 0 : 0;
    const low = nums ? Math.max(0, Number(nums.low) || 0) : 0;
    const high = nums ? Number(nums.high) || 0 : 0;
    const outside = new Set(nums && Array.isArray(nums.outside) ? nums.outside : []);

    // The count axis starts at 0 while the counts are small. With many spins the band is narrow
    // beside the counts themselves, and the axis starts just under the lowest of them instead, so
    // that the band and the bars' differences can be seen; a break in the axis says so.
    const counts = observed.map((o) => Number(o) || 0);
    const highest = Math.max(1, high, expected, ...counts);
    const lowest = Math.min(low, ...counts);
    const spread = Math.max(1, highest - lowest);
    let yMin = 0;
    if (lowest - spread * 0.6 > highest * 0.25) yMin = lowest - spread * 0.6;
    const step = Math.max(1, niceStep(highest + spread * 0.12 - yMin, g.plotH < 180 ? 4 : 5)); // whole counts
    yMin = Math.floor(yMin / step) * step;
    const yMax = Math.ceil((highest + spread * 0.12) / step) * step;
    const broken = yMin > 0;
    const yOf = (v) => g.pad.top + g.plotH - ((Math.max(v, yMin) - yMin) / (yMax - yMin)) * g.plotH;

    // Grid and the count axis
    ctx.font = '11px system-ui, sans-serif';
    ctx.textBaseline = 'middle';
    ctx.textAlign = 'right';
    ctx.lineWidth = 1;
    for (let v = yMin; v <= yMax + step / 2; v += step) {
      const y = Math.round(yOf(v)) + 0.5;
      ctx.strokeStyle = GRID;
      ctx.beginPath();
      ctx.moveTo(g.pad.left, y);
      ctx.lineTo(g.pad.left + g.plotW, y);
      ctx.stroke();
      ctx.fillStyle = MUTED;
      ctx.fillText(int(v), g.pad.left - 6, y);
    }

    const total = observed.reduce((a, b) => a + b, 0);
    if (total > 0) {
      // The ±3σ band around the expected count
      ctx.fillStyle = 'rgba(31, 122, 74, 0.13)';
      ctx.fillRect(g.pad.left, yOf(high), g.plotW, yOf(low) - yOf(high));
      ctx.strokeStyle = 'rgba(31, 122, 74, 0.35)';
      for (const v of [low, high]) {
        const y = Math.round(yOf(v)) + 0.5;
        ctx.beginPath();
        ctx.moveTo(g.pad.left, y);
        ctx.lineTo(g.pad.left + g.plotW, y);
        ctx.stroke();
      }
    }

    // The bars, in the numbers' own colours; those outside the band outlined and marked.
    const barW = Math.max(2, g.slot * 0.72);
    const labelEvery = g.slot >= 17 ? 1 : g.slot >= 9 ? 2 : 4;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'top';
    for (let n = 0; n < 37; n++) {
      const x = g.pad.left + n * g.slot + (g.slot - barW) / 2;
      const y = yOf(observed[n] || 0);
      const h = g.pad.top + g.plotH - y;
      ctx.fillStyle = COLOUR_FILL[colourOf(n)];
      ctx.globalAlpha = hoverNumber === null || hoverNumber === n ? 1 : 0.55;
      ctx.fillRect(x, y, barW, h);
      ctx.globalAlpha = 1;
      const out = outside.has(n);
      if (out) {
        ctx.strokeStyle = WARN;
        ctx.lineWidth = 2;
        ctx.strokeRect(x - 1, y - 1, barW + 2, h + 1);
        ctx.fillStyle = WARN;
        ctx.beginPath();
        const cx = x + barW / 2;
        const above = (observed[n] || 0) > high;
        // A small triangle over the bar: pointing up for too many, down for too few.
        if (above) {
          ctx.moveTo(cx - 4, y - 4);
          ctx.lineTo(cx + 4, y - 4);
          ctx.lineTo(cx, y - 11);
        } else {
          ctx.moveTo(cx - 4, y - 11);
          ctx.lineTo(cx + 4, y - 11);
          ctx.lineTo(cx, y - 4);
        }
        ctx.fill();
        ctx.lineWidth = 1;
      }
      if (n % labelEvery === 0 || out) {
        ctx.fillStyle = out ? WARN : MUTED;
        ctx.font = out ? 'bold 11px system-ui, sans-serif' : '11px system-ui, sans-serif';
        ctx.fillText(String(n), x + barW / 2, g.pad.top + g.plotH + 6);
      }
    }
    ctx.font = '11px system-ui, sans-serif';

    if (total > 0) {
      // The expected count
      const y = Math.round(yOf(expected)) + 0.5;
      ctx.strokeStyle = ACCENT;
      ctx.lineWidth = 2;
      ctx.setLineDash([6, 4]);
      ctx.beginPath();
      ctx.moveTo(g.pad.left, y);
      ctx.lineTo(g.pad.left + g.plotW, y);
      ctx.stroke();
      ctx.setLineDash([]);
    } else {
      ctx.fillStyle = MUTED;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.font = '14px system-ui, sans-serif';
      const text = 'No spins stored yet';
      const w = ctx.measureText(text).width + 16;
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(g.pad.left + (g.plotW - w) / 2, g.pad.top + g.plotH / 2 - 12, w, 24);
      ctx.fillStyle = MUTED;
      ctx.fillText(text, g.pad.left + g.plotW / 2, g.pad.top + g.plotH / 2);
    }

    // The baseline, with a break mark where the axis does not start at 0
    const base = Math.round(yOf(yMin)) + 0.5;
    ctx.strokeStyle = '#b9c4bf';
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(g.pad.left, base);
    ctx.lineTo(g.pad.left + g.plotW, base);
    ctx.stroke();
    if (broken) {
      ctx.fillStyle = '#ffffff';
      ctx.fillRect(g.pad.left - 5, base - 9, 10, 7);
      ctx.strokeStyle = MUTED;
      ctx.beginPath();
      for (const dy of [-9, -4]) {
        ctx.moveTo(g.pad.left - 5, base + dy + 2);
        ctx.lineTo(g.pad.left + 5, base + dy - 2);
      }
      ctx.stroke();
    }
  }

  function showReadout() {
    const readout = $('numbers-readout');
    const nums = state.wheel && state.wheel.numbers;
    if (hoverNumber === null || !nums || !Array.isArray(nums.observed)) {
      readout.textContent = 'Point at a bar to see its count.';
      return;
    }
    const n = hoverNumber;
    const count = nums.observed[n] || 0;
    const where = count > nums.high ? 'above the band' : count < nums.low ? 'below the band' : 'within the band';
    readout.textContent =
      n + ' (' + colourOf(n) + '): ' + int(count) + ' times; expected ' + fixed(nums.expected, 1) +
      ', band ' + fixed(nums.low, 1) + '–' + fixed(nums.high, 1) + ', ' + where + '.';
  }

  function pointAtNumber(event) {
    const canvas = $('numbers-canvas');
    const g = numbersGeometry(canvas);
    const rect = canvas.getBoundingClientRect();
    const x = event.clientX - rect.left - g.pad.left;
    const n = x >= 0 && x < g.plotW ? Math.floor(x / g.slot) : null;
    if (n !== hoverNumber) {
      hoverNumber = n;
      drawNumbers();
      showReadout();
    }
  }

  // ---- Fairness: figures and the colours ----------------------------------------------------

  function showTest(prefix, test) {
    const testable = !!test.testable;
    $(prefix + '-chi').textContent = testable ? fixed(test.chi_square, 2) : '–';
    $(prefix + '-df').textContent = typeof test.df === 'number' ? String(test.df) : '–';
    $(prefix + '-p').textContent = testable ? pValue(test.p_value) : '–';
    const verdict = $(prefix + '-verdict');
    verdict.textContent = typeof test.verdict === 'string' ? test.verdict : '';
    verdict.classList.toggle('biased', !!test.biased);
    verdict.hidden = !verdict.textContent;
    const detection = $(prefix + '-detection');
    detection.textContent = typeof test.detection === 'string' ? test.detection : '';
    detection.hidden = !detection.textContent;
  }

  function showColours(c) {
    const names = Array.isArray(c.names) ? c.names : [];
    const observed = c.observed || [];
    const total = observed.reduce((a, b) => a + (Number(b) || 0), 0);
    const outside = new Set(Array.isArray(c.outside) ? c.outside : []);
    const rows = document.createDocumentFragment();
    names.forEach((name, i) => {
      const tr = document.createElement('tr');
      if (outside.has(name)) tr.classList.add('outside');

      const label = el('td', 'colour');
      const swatch = el('span', 'swatch');
      swatch.style.background = COLOUR_FILL[name] || MUTED;
      label.append(swatch, document.createTextNode(COLOUR_NAME[name] || String(name)));
      if (outside.has(name)) label.append(el('span', 'flag', 'outside'));
      tr.append(label);

      tr.append(el('td', 'num', int(observed[i])));
      tr.append(el('td', 'num', amount((c.expected || [])[i])));
      tr.append(el('td', 'num', amount((c.low || [])[i]) + '–' + amount((c.high || [])[i])));

      const share = el('td', 'share');
      const bar = el('div', 'share-bar');
      const fill = el('div', 'share-fill');
      fill.style.background = COLOUR_FILL[name] || MUTED;
      fill.style.width = (total > 0 ? (100 * (observed[i] || 0)) / total : 0).toFixed(2) + '%';
      const mark = el('div', 'share-expected');
      const expectedShare = total > 0 ? (100 * ((c.expected || [])[i] || 0)) / total : 0;
      mark.style.left = 'calc(' + expectedShare.toFixed(2) + '% - 1px)';
      mark.hidden = total === 0;
      bar.append(fill, mark);
      bar.title = total > 0
        ? ((100 * (observed[i] || 0)) / total).toFixed(1) + '% observed, ' + expectedShare.toFixed(1) + '% expected'
        : 'no spins yet';
      share.append(bar);
      tr.append(share);
      rows.append(tr);
    });
    $('colours-body').replaceChildren(rows);
    showTest('colours', c);
  }

  function showWheel(wheel) {
    state.wheel = wheel;
    const nums = wheel.numbers || {};
    $('fairness-spins').textContent =
      'From ' + plural(wheel.spins, 'spin') + ' in ' + plural(wheel.sessions, 'session') + ' (each session\'s latest report).';
    showTest('numbers', nums);
    const outside = Array.isArray(nums.outside) ? nums.outside : [];
    $('numbers-outside').textContent = outside.length ? outside.join(', ') : 'none';
    drawNumbers();
    showReadout();
    showColours(wheel.colours || {});
  }

  // ---- The poll -----------------------------------------------------------------------------

  let timer = null;
  let running = false;
  let again = false;

  async function refresh() {
    if (running) {
      again = true;
      return;
    }
    running = true;
    clearTimeout(timer);
    try {
      const page = state.page;
      const sort = state.sort;
      let list;
      try {
        list = await getJson('/api/sessions?page=' + page + '&sort=' + encodeURIComponent(sort));
      } catch (e) {
        // A page the server no longer has (or a sort it does not know): back to the first page.
        if (e instanceof HttpError && e.status === 400 && (page !== 1 || sort !== '-time')) {
          state.page = 1;
          state.sort = '-time';
          writeFragment();
          again = true;
          return;
        }
        throw e;
      }
      if (page !== state.page || sort !== state.sort) {
        again = true; // the view changed while this was on its way
        return;
      }
      const pages = Math.max(1, list.pages | 0);
      if (state.page > pages) {
        state.page = pages;
        writeFragment();
        again = true;
        return;
      }
      showList(list);
      state.revision = list.revision;

      const work = [];
      if (state.wheelRevision !== list.revision || Date.now() - state.wheelAt > WHEEL_MAX_AGE_MS) {
        work.push(
          getJson('/api/wheel').then((wheel) => {
            state.wheelRevision = list.revision;
            state.wheelAt = Date.now();
            showWheel(wheel);
          }),
        );
      }
      if (state.openId !== null && state.openRevision !== list.revision) work.push(loadDetail(list.revision));
      await Promise.all(work);
      showOk();
    } catch (e) {
      showError(e);
    } finally {
      running = false;
      if (again) {
        again = false;
        refresh();
      } else if (!document.hidden) {
        timer = setTimeout(refresh, POLL_MS);
      }
    }
  }

  // ---- Wiring -------------------------------------------------------------------------------

  function start() {
    readFragment();
    showSortArrows();

    $('sessions-body').addEventListener('click', (event) => {
      const tr = event.target.closest('tr');
      if (tr && tr.dataset.id !== undefined) openSession(tr.dataset.id);
    });
    $('sessions-body').addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' && event.key !== ' ') return;
      const tr = event.target.closest('tr');
      if (tr && tr.dataset.id !== undefined) {
        event.preventDefault();
        openSession(tr.dataset.id);
      }
    });
    for (const th of document.querySelectorAll('#sessions-table th[data-sort]')) {
      th.querySelector('button').addEventListener('click', () => {
        const key = th.dataset.sort;
        const current = state.sort.replace(/^-/, '');
        // A new column starts with the largest or newest first; the same column flips.
        state.sort = current === key ? (state.sort.startsWith('-') ? key : '-' + key) : '-' + key;
        state.page = 1;
        showSortArrows();
        writeFragment();
        refresh();
      });
    }
    $('page-prev').addEventListener('click', () => {
      if (state.page > 1) {
        state.page--;
        writeFragment();
        refresh();
      }
    });
    $('page-next').addEventListener('click', () => {
      state.page++;
      writeFragment();
      refresh();
    });
    $('detail-close').addEventListener('click', closeDetail);

    const canvas = $('numbers-canvas');
    canvas.addEventListener('pointermove', pointAtNumber);
    canvas.addEventListener('pointerdown', pointAtNumber);
    canvas.addEventListener('pointerleave', (event) => {
      // A finger's tap leaves at once: its readout stays until the next tap.
      if (event.pointerType !== 'mouse') return;
      hoverNumber = null;
      drawNumbers();
      showReadout();
    });
    new ResizeObserver(() => drawNumbers()).observe($('numbers-chart'));

    document.addEventListener('visibilitychange', () => {
      if (!document.hidden) refresh();
    });

    drawNumbers();
    showReadout();
    if (state.openId !== null) {
      $('detail-placeholder').textContent = 'Loading…';
      markSelectedRow();
    }
    refresh();
  }

  // Both scripts are deferred: the page is parsed and uPlot has run (or failed to load) by now.
  if (typeof uPlot !== 'function') {
    $('notice').textContent = 'The chart library did not load; reload the page.';
    $('notice').hidden = false;
    return;
  }
  start();
})();
