/*
 * Holds the report page's style sheet and script as raw string literals. The script reads what it
 * shows from data attributes on each game's section and its move links, and finds a game's parts
 * by the ids "g", "board" and "info" followed by the game number. Loading, a click on a move or
 * the graph, a key and a changed address fragment all end in select(), which redraws the board,
 * the info box and the graph cursor and then records the choice in `current`. The arrow keys step
 * from that record, so it must follow the last selection.
 */
#include "tools/html_report.h"

// No comment of the script below may use two slashes: the page is checked for them.
const char* const HTML_REPORT_STYLE = R"css(
body { font-family: sans-serif; margin: 1em 2em; color: #222; background: #fff; }
h1 { font-size: 1.4em; }
h2 { font-size: 1.15em; margin-bottom: 0.2em; }
.help, .meta { color: #666; margin-top: 0; }
section.game { border-top: 1px solid #ccc; padding-top: 0.5em; margin-bottom: 2em; }
table.summary { border-collapse: collapse; margin: 0.5em 0; }
table.summary th, table.summary td { border: 1px solid #ccc; padding: 2px 8px; text-align: center; }
.view { display: flex; gap: 1.5em; align-items: flex-start; margin: 0.5em 0; }
.board { display: grid; grid-template-columns: repeat(8, 44px); grid-template-rows: repeat(8, 44px);
  border: 2px solid #555; flex: none; }
.sq { font-size: 34px; line-height: 44px; text-align: center; font-family: "DejaVu Sans", sans-serif; }
.sq.l { background: #eed8b5; }
.sq.d { background: #b58863; }
.sq.w { color: #fff; text-shadow: 0 0 2px #000, 0 0 1px #000; }
.sq.b { color: #000; }
.side { max-width: 44em; }
.info { min-height: 4.5em; margin-bottom: 0.5em; }
.info .pos { font-weight: bold; }
.info .line { margin-top: 0.5em; padding: 4px 6px; background: #eef4e8; border-left: 3px solid #5a8f3a; }
.moves { line-height: 1.8; max-width: 60em; }
.moves a.mv { color: #1f4e79; text-decoration: none; padding: 1px 3px; border-radius: 3px; }
.moves a.mv.sel { background: #1f4e79; color: #fff; }
.moves .mv.inaccuracy { color: #b8860b; }
.moves .mv.mistake { color: #d2691e; }
.moves .mv.blunder { color: #c0392b; font-weight: bold; }
.moves .ev { color: #888; font-size: 0.8em; margin: 0 0.5em 0 0.1em; }
.moves .num { color: #666; }
.graph svg { cursor: pointer; max-width: 100%; height: auto; }
)css";

// Ply 0 is the start position and ply n reads moves[n - 1]; select() clamps the ply, which lets
// Home and End simply step by 100000. Graph point i stands for ply i + 1, so a click nearest point
// 4 selects ply 5. Clicks are converted through the inverse screen matrix because the graph may be
// scaled down. moveCursor() clones a line of the graph once and keeps it on the svg element.
// replaceState() fires no hashchange, hence the explicit select() after it. The setup loop leaves
// `current` at the last game, so it is reset before the address is read.
const char* const HTML_REPORT_SCRIPT = R"js(
'use strict';
const PIECES = { k: '\u265A', q: '\u265B', r: '\u265C', b: '\u265D', n: '\u265E', p: '\u265F' };
let current = { game: 1, ply: 0 };

function drawBoard(board, fen) {
  board.dataset.fen = fen;
  const rows = fen.split(' ')[0].split('/');
  let html = '';
  for (let r = 0; r < 8; ++r) {
    let file = 0;
    for (const c of rows[r] || '8') {
      if (c >= '1' && c <= '8') {
        for (let k = 0; k < Number(c); ++k, ++file)
          html += '<div class="sq ' + ((r + file) % 2 ? 'd' : 'l') + '"></div>';
      } else {
        const side = c === c.toUpperCase() ? 'w' : 'b';
        html += '<div class="sq ' + ((r + file) % 2 ? 'd' : 'l') + ' ' + side + '" data-piece="' + c + '">' +
                (PIECES[c.toLowerCase()] || '?') + '\uFE0E</div>';
        ++file;
      }
    }
  }
  board.innerHTML = html;
}

function textDiv(cls, text) {
  const div = document.createElement('div');
  div.className = cls;
  div.textContent = text;
  return div;
}

function moveCursor(section, ply) {
  const svg = section.querySelector('.graph svg');
  const polyline = svg && svg.querySelector('polyline');
  if (!polyline || ply < 1 || ply > polyline.points.length) {
    if (svg && svg.cursor) svg.cursor.style.display = 'none';
    return;
  }
  if (!svg.cursor) {
    svg.cursor = svg.querySelector('line').cloneNode();
    svg.cursor.setAttribute('stroke', '#c0392b');
    svg.cursor.setAttribute('stroke-dasharray', '3 2');
    const rect = svg.querySelector('g rect');
    svg.cursor.setAttribute('y1', rect.getAttribute('y'));
    svg.cursor.setAttribute('y2', Number(rect.getAttribute('y')) + Number(rect.getAttribute('height')));
    svg.appendChild(svg.cursor);
  }
  const x = polyline.points.getItem(ply - 1).x;
  svg.cursor.setAttribute('x1', x);
  svg.cursor.setAttribute('x2', x);
  svg.cursor.style.display = '';
}

function select(game, ply) {
  const section = document.getElementById('g' + game);
  if (!section) return;
  const moves = section.querySelectorAll('a.mv');
  ply = Math.max(0, Math.min(ply, moves.length));
  for (const m of document.querySelectorAll('a.mv.sel')) m.classList.remove('sel');
  const move = ply > 0 ? moves[ply - 1] : null;
  drawBoard(document.getElementById('board' + game), move ? move.dataset.fen : section.dataset.start);
  const info = document.getElementById('info' + game);
  info.textContent = '';
  if (move) {
    move.classList.add('sel');
    info.appendChild(textDiv('pos', 'After ' + move.dataset.san + (move.dataset.eval ? '  ' + move.dataset.eval : '')));
    if (move.dataset.note) info.appendChild(textDiv('note', move.dataset.note));
    if (move.dataset.line) info.appendChild(textDiv('line', 'Better: ' + move.dataset.line));
  } else {
    info.appendChild(textDiv('pos', 'Start position'));
  }
  moveCursor(section, ply);
  current = { game: game, ply: ply };
}

function selectFromAddress() {
  const m = /^#select=(\d+)\.(\d+)$/.exec(location.hash);
  if (m) select(Number(m[1]), Number(m[2]));
}

for (const section of document.querySelectorAll('section.game')) {
  const game = Number(section.dataset.game);
  select(game, 0);
  section.addEventListener('click', (e) => {
    const move = e.target.closest('a.mv');
    if (move) {
      e.preventDefault();
      try {
        history.replaceState(null, '', move.getAttribute('href'));
      } catch (error) {
        /* an address that cannot change keeps its old fragment */
      }
      select(game, Number(move.dataset.ply));
    }
  });
  const svg = section.querySelector('.graph svg');
  const polyline = svg && svg.querySelector('polyline');
  if (polyline) {
    svg.addEventListener('click', (e) => {
      const at = new DOMPoint(e.clientX, e.clientY).matrixTransform(svg.getScreenCTM().inverse());
      let best = 0;
      for (let i = 1; i < polyline.points.length; ++i)
        if (Math.abs(polyline.points.getItem(i).x - at.x) < Math.abs(polyline.points.getItem(best).x - at.x)) best = i;
      select(game, best + 1);
    });
  }
}
current = { game: 1, ply: 0 };
selectFromAddress();
window.addEventListener('hashchange', selectFromAddress);
document.addEventListener('keydown', (e) => {
  const step = { ArrowLeft: -1, ArrowRight: 1, Home: -100000, End: 100000 }[e.key];
  if (step === undefined) return;
  e.preventDefault();
  select(current.game, current.ply + step);
});
)js";
