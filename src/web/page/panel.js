// The live page: the state from /api/state and every reading through Server-Sent Events; the
// trend from /api/trend, drawn on the canvas. Every text is put with textContent.
'use strict';

const colours = ['#ffd24a', '#4ad2ff', '#ff7ad9', '#8aff6a'];
let trendWindow = 60;

function text(element, value) {
  if (element.textContent !== value) element.textContent = value;
}

function showLink(link) {
  const element = document.getElementById('link');
  text(element, link.text);
  element.className = 'link' + (link.open ? ' open' : link.waiting ? ' waiting' : '');
}

function showChannels(channels) {
  const rows = document.getElementById('statistics');
  channels.forEach((channel, i) => {
    const box = document.getElementById(channel.name);
    text(box.querySelector('.value'), channel.readout);
    text(box.querySelector('.place'), channel.place);
    box.classList.toggle('unread', channel.volts === null);
    let row = rows.children[i];
    if (!row) {
      row = document.createElement('tr');
      for (let k = 0; k < 8; ++k) row.appendChild(document.createElement(k ? 'td' : 'th'));
      rows.appendChild(row);
    }
    const s = channel.statistics;
    const cells = [channel.name].concat(s ? [String(s.n), s.min, s.max, s.avg, s.sd, s.pp] : ['0', '', '', '', '', '']);
    cells.push(channel.limit ? channel.limit.text + (channel.place ? ' ' + channel.place : '') : '');
    cells.forEach((value, k) => text(row.children[k], value));
    row.children[7].className = channel.place.toLowerCase();
  });
}

function show(state) {
  showLink(state.link);
  showChannels(state.channels);
  text(document.getElementById('readings'), String(state.readings));
}

function drawTrend(trend) {
  const canvas = document.getElementById('trend');
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, canvas.width, canvas.height);
  let low = Infinity;
  let high = -Infinity;
  trend.spans.forEach((column) => column.slice(1).forEach((span) => {
    if (span) { low = Math.min(low, Number(span[0])); high = Math.max(high, Number(span[1])); }
  }));
  if (low === Infinity) return;
  if (high - low < 0.1) { low -= 0.05; high += 0.05; }
  const pad = (high - low) * 0.05;
  low -= pad; high += pad;
  const x = (k) => (k + 0.5) * canvas.width / trend.columns;
  const axis = 16;  // the time axis' labels below the chart
  const y = (v) => canvas.height - axis - (Number(v) - low) / (high - low) * (canvas.height - axis);
  g.strokeStyle = '#2c3238';
  g.fillStyle = '#8a939c';
  g.font = '11px sans-serif';
  [low + pad, (low + high) / 2, high - pad].forEach((v) => {
    g.beginPath(); g.moveTo(0, y(v)); g.lineTo(canvas.width, y(v)); g.stroke();
    g.fillText(v.toFixed(2) + ' V', 4, y(v) - 2);
  });
  for (let c = 0; c < 4; ++c) {
    g.strokeStyle = colours[c];
    g.lineWidth = 1.5;
    g.beginPath();
    trend.spans.forEach((column) => {
      const span = column[c + 1];
      if (!span) return;
      const k = column[0];
      if (span[4]) g.lineTo(x(k), y(span[2])); else g.moveTo(x(k), y(span[2]));
      g.lineTo(x(k), y(span[0])); g.lineTo(x(k), y(span[1])); g.lineTo(x(k), y(span[3]));
    });
    g.stroke();
  }
  g.fillStyle = '#8a939c';
  const label = trend.window >= 600 ? (trend.window / 60) + ' min' : trend.window + ' s';
  g.fillText('-' + label, 4, canvas.height - 4);
  g.fillText('now', canvas.width - 24, canvas.height - 4);
  canvas.dataset.drawn = String(trend.spans.length);
}

function fetchTrend() {
  fetch('/api/trend?window=' + trendWindow, { cache: 'no-store' })
    .then((answer) => (answer.ok ? answer.json() : null))
    .then((trend) => { if (trend) drawTrend(trend); })
    .catch(() => {});
}

function follow() {
  const events = new EventSource('/events');
  const stale = document.getElementById('stale');
  events.addEventListener('state', (e) => { text(stale, ''); show(JSON.parse(e.data)); });
  events.addEventListener('reading', (e) => show(JSON.parse(e.data)));
  // EventSource reconnects by itself, after the program's restart too.
  events.onerror = () => text(stale, '(reconnecting)');
}

document.querySelectorAll('.windows button').forEach((button) => {
  button.addEventListener('click', () => {
    trendWindow = Number(button.dataset.window);
    document.querySelectorAll('.windows button').forEach((b) => b.classList.toggle('chosen', b === button));
    fetchTrend();
  });
});
follow();
fetchTrend();
setInterval(fetchTrend, 1000);
