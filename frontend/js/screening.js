// The official lists: the live answer under the counterparty box (checked offline after a
// short pause in typing), the candidates with the officer's decisions, the check journal and
// its export, and the «Перечни» section of the settings (each list's edition, its file, the
// watched clients and the batch check). Everything is drawn again on "screening:changed".

import { bridgeKind } from './bridge.js';
import { $, app, dateFieldHtml, errToast, esc, fmtDate, fmtStamp, on, parseShownDate, plural, takeDownload, toast } from './common.js';
import { confirm, modal } from './ui.js';

var PAUSE_MS = 350; // the pause in typing after which the lists are checked
var checkSeq = 0;
var pauseTimer = null;
var lastAnswer = null; // the last live answer, for the candidates view
// The check last written to the journal: its query with the editions it was checked against,
// and the call that wrote it. Leaving the box and opening the candidates right after (the click
// that leaves the box is the one that opens them) are one check, written once; the decisions go
// to that record. A new edition makes the same query a new check.
var recorded = null; // {key, editions, promise}
var drawn = ''; // the live answer as drawn, so that the same answer is not drawn again

var DECISIONS = ['совпадение подтверждено', 'ложное срабатывание'];

function query() {
  return {
    text: $('egrulInput').value.trim(),
    birth: $('screenBirth').value.trim(),
    inn: $('screenInn').value.trim(),
  };
}

function queryKey(q) {
  return q.text + '\u0001' + q.birth + '\u0001' + q.inn;
}

// The date as the core takes it: DD.MM.YYYY typed by the officer becomes YYYY-MM-DD.
function isoDate(text) {
  var m = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(text);
  if (!m) return text;
  return m[3] + '-' + (m[2].length < 2 ? '0' : '') + m[2] + '-' + (m[1].length < 2 ? '0' : '') + m[1];
}

function staleNote(answer) {
  return answer.stale ? ' · <span class="screen-stale" title="Загрузите новую редакцию в настройках">⚠ перечень старше 7 дней</span>' : '';
}

function resultHtml(answer) {
  if (!answer) return ['screen-result', ''];
  if (!answer.loaded) return ['screen-result muted', 'Перечни не загружены — Настройки › Перечни'];
  var hits = answer.hits || [];
  if (hits.length === 0)
    return ['screen-result ok', '✓ В перечнях не найден <span class="screen-editions">(' + esc(answer.editions) + ')</span>' + staleNote(answer)];
  return [
    'screen-result err',
    '<button type="button" class="btn sm danger" id="btnScreenHits">⚠ Возможное совпадение: ' + hits.length + '</button>' +
      ' <span class="screen-editions">' + esc(answer.editions) + '</span>' + staleNote(answer),
  ];
}

// The same answer again (the journal's change checks anew) keeps the drawn button: a click on
// it that has begun must not end on a button that replaced it.
function drawResult(answer) {
  lastAnswer = answer;
  var r = resultHtml(answer);
  if (r[0] + r[1] === drawn) return;
  drawn = r[0] + r[1];
  var box = $('screenResult');
  box.className = r[0];
  box.innerHTML = r[1];
}

function runLiveCheck() {
  var q = query();
  var seq = ++checkSeq;
  if (q.text === '' && q.inn === '') {
    drawResult(null);
    return Promise.resolve();
  }
  return app()
    .ScreeningCheck(q.text, isoDate(q.birth), q.inn)
    .then(function (answer) {
      if (seq === checkSeq) drawResult(answer);
    }, function (err) {
      if (seq !== checkSeq) return;
      lastAnswer = null;
      drawn = '';
      var box = $('screenResult');
      box.className = 'screen-result err';
      box.textContent = String(err);
    });
}

function schedule() {
  clearTimeout(pauseTimer);
  pauseTimer = setTimeout(runLiveCheck, PAUSE_MS);
}

// Writes the check to the journal once per distinct query; resolves to the journal record.
function recordCheck() {
  var q = query();
  if (q.text === '' && q.inn === '') return Promise.resolve(null);
  var key = queryKey(q);
  var editions = lastAnswer ? lastAnswer.editions : null; // null: not known yet when it was written
  if (recorded && recorded.key === key && (recorded.editions === null || editions === null || recorded.editions === editions))
    return recorded.promise;
  var mine = { key: key, editions: editions, promise: app().ScreeningRecordCheck(q.text, isoDate(q.birth), q.inn) };
  recorded = mine;
  mine.promise.catch(function () {
    if (recorded === mine) recorded = null; // a failed write is tried again next time
  });
  return mine.promise;
}

function datesOf(hit) {
  var dates = (hit.birthDates || []).map(fmtDate).concat((hit.birthYears || []).map(function (y) {
    return y + ' г.';
  }));
  return dates.join(', ');
}

function candidateHtml(hit, cand) {
  var details = [];
  if (datesOf(hit)) details.push('д.р. ' + esc(datesOf(hit)));
  if (hit.inn) details.push('ИНН ' + esc(hit.inn));
  if (hit.ogrn) details.push('ОГРН ' + esc(hit.ogrn));
  var decided = cand && cand.decision ? '<div class="screen-decided">' + esc(cand.decision) + (cand.comment ? ': ' + esc(cand.comment) : '') + '</div>' : '';
  return (
    '<div class="screen-cand' + (hit.birthDateMismatch ? ' mismatch' : '') + '" data-cand="' + (cand ? cand.id : 0) + '">' +
    '<div class="screen-cand-head"><span class="screen-list">' + esc(hit.listLabel) + ' · ' + esc(hit.subjectId) + '</span>' +
    '<span class="screen-score">' + hit.score + '</span></div>' +
    '<div class="screen-name">' + esc(hit.name) + '</div>' +
    (hit.matchedName ? '<div class="screen-sub">совпало: ' + esc(hit.matchedName) + '</div>' : '') +
    (details.length ? '<div class="screen-sub">' + details.join(' · ') + '</div>' : '') +
    (hit.note ? '<div class="screen-sub">' + esc(hit.note) + '</div>' : '') +
    '<div class="screen-reason">' + (hit.birthDateMismatch ? '<b>не совпадает дата рождения</b> · ' : '') + esc(hit.reason) + '</div>' +
    decided +
    (cand
      ? '<div class="screen-decide"><input type="text" class="input screen-comment" placeholder="комментарий">' +
        '<button type="button" class="btn sm danger" data-decision="0">Совпадение подтверждено</button>' +
        '<button type="button" class="btn sm" data-decision="1">Ложное срабатывание</button></div>'
      : '') +
    '</div>'
  );
}

export function showCandidates() {
  var answer = lastAnswer;
  if (!answer || !answer.hits || !answer.hits.length) return Promise.resolve();
  return recordCheck()
    .then(function (rec) {
      var cands = (rec && rec.candidates) || [];
      var html = '<h3>Возможные совпадения: ' + answer.hits.length + '</h3>' +
        '<div class="screen-editions">' + esc(answer.editions) + '</div><div class="screen-cands">';
      answer.hits.forEach(function (hit, i) {
        html += candidateHtml(hit, cands[i]);
      });
      html += '</div><div class="modal-actions">' +
        '<button type="button" class="btn" data-act="watch">Добавить в клиенты для контроля</button>' +
        '<button type="button" class="btn primary" data-act="close">Закрыть</button></div>';
      var m = modal(html);
      m.box.classList.add('screen-modal');
      m.box.addEventListener('click', function (e) {
        var act = e.target.closest('[data-act]');
        if (act && act.dataset.act === 'close') m.close();
        if (act && act.dataset.act === 'watch') watchFromCheck();
        var d = e.target.closest('[data-decision]');
        if (!d) return;
        var row = d.closest('.screen-cand');
        var comment = row.querySelector('.screen-comment').value;
        var decision = DECISIONS[Number(d.dataset.decision)];
        app()
          .ScreeningDecide(Number(row.dataset.cand), decision, comment)
          .then(function () {
            var mark = row.querySelector('.screen-decided');
            if (!mark) {
              mark = document.createElement('div');
              mark.className = 'screen-decided';
              row.insertBefore(mark, row.querySelector('.screen-decide'));
            }
            mark.textContent = decision + (comment ? ': ' + comment : '');
            toast('Решение записано в журнал', 'ok');
          }, errToast());
      });
    })
    .catch(errToast());
}

function watchFromCheck() {
  var q = query();
  var digits = /^\d+$/.test(q.text);
  var ogrn = digits && (q.text.length === 13 || q.text.length === 15) ? q.text : '';
  var inn = q.inn || (digits && !ogrn ? q.text : '');
  app()
    .WatchClient(digits ? '' : q.text, isoDate(q.birth), inn, ogrn)
    .then(function () {
      toast('Клиент добавлен в список для контроля', 'ok');
    }, errToast());
}

// ---- the journal -----------------------------------------------------------------------------

function journalRows(checks) {
  if (!checks.length) return '<div class="empty">проверок за эти дни нет</div>';
  return checks.map(function (c) {
    var cands = c.candidates.map(function (k) {
      return '<div class="screen-sub">' + esc(k.list) + ' ' + esc(k.subjectId) + ' · ' + esc(k.name) + ' · ' + k.score +
        (k.decision ? ' · <b>' + esc(k.decision) + '</b>' + (k.comment ? ': ' + esc(k.comment) : '') : ' · без решения') + '</div>';
    }).join('');
    return '<div class="screen-journal-row"><div><b>' + esc(fmtStamp(c.checkedAt)) + '</b> · ' + esc(c.sourceLabel) + ' · ' + esc(c.profileName) + '</div>' +
      '<div>' + esc(c.query) + (c.birthDate ? ' · д.р. ' + esc(fmtDate(c.birthDate)) : '') + (c.inn ? ' · ИНН ' + esc(c.inn) : '') + '</div>' +
      '<div class="screen-sub">' + (c.hits ? 'возможных совпадений: ' + c.hits : 'не найден') + ' · ' + esc(c.editions) + '</div>' + cands + '</div>';
  }).join('');
}

export function showJournal() {
  var m = modal(
    '<h3>Журнал проверок по перечням</h3>' +
      '<div class="screen-range">с ' + dateFieldHtml('', 'id="screenFrom" aria-label="Проверки с даты"') +
      ' по ' + dateFieldHtml('', 'id="screenTo" aria-label="Проверки по дату"') + '</div>' +
      '<div id="screenJournal" class="screen-journal"></div>' +
      '<div class="modal-actions"><button type="button" class="btn" data-act="export">Экспорт CSV…</button>' +
      '<button type="button" class="btn primary" data-act="close">Закрыть</button></div>'
  );
  m.box.classList.add('screen-modal');
  // The range as typed, or null while a field holds something that is not a date.
  function range() {
    var from = parseShownDate($('screenFrom').value), to = parseShownDate($('screenTo').value);
    $('screenFrom').classList.toggle('invalid', from === null);
    $('screenTo').classList.toggle('invalid', to === null);
    return from === null || to === null ? null : { from: from, to: to };
  }
  // Leaving one field and changing the other asks twice; only the last answer is drawn.
  var asked = 0;
  function draw() {
    var r = range();
    if (!r) return Promise.resolve();
    var seq = ++asked;
    return app()
      .ScreeningJournal(r.from, r.to)
      .then(function (checks) {
        if (seq === asked) $('screenJournal').innerHTML = journalRows(checks || []);
      }, errToast());
  }
  m.box.addEventListener('change', draw);
  m.box.addEventListener('click', function (e) {
    var act = e.target.closest('[data-act]');
    if (!act) return;
    if (act.dataset.act === 'close') m.close();
    if (act.dataset.act === 'export') {
      var r = range();
      if (!r) return toast('Укажите даты как ДД.ММ.ГГГГ', 'err');
      app()
        .ExportScreeningJournal(r.from, r.to)
        .then(function (shown) {
          savedToast(shown, 'Журнал сохраняется', 'Журнал сохранён: ');
        }, errToast());
    }
  });
  return draw();
}

// ---- watched clients -------------------------------------------------------------------------

function clientRow(c) {
  var details = [];
  if (c.birthDate) details.push('д.р. ' + esc(fmtDate(c.birthDate)));
  if (c.inn) details.push('ИНН ' + esc(c.inn));
  if (c.ogrn) details.push('ОГРН ' + esc(c.ogrn));
  details.push('добавлен ' + esc(fmtStamp(c.addedAt)));
  return '<li class="screen-client" data-id="' + c.id + '"><div class="screen-client-text"><div>' + esc(c.name || '—') + '</div>' +
    '<div class="screen-sub">' + details.join(' · ') + '</div></div>' +
    '<button type="button" class="icon-btn" data-act="delete" title="Убрать из контроля" aria-label="Убрать из контроля: ' +
    esc(c.name || c.inn || c.ogrn) + '">🗑</button></li>';
}

// The clients re-checked on every new edition: the list with a filter, removal one by one, and
// the CSV import.
export function showClients() {
  var m = modal(
    '<h3>Клиенты для контроля</h3>' +
      '<input type="search" id="screenClientFilter" class="input" placeholder="Поиск по имени, ИНН, ОГРН" aria-label="Поиск клиента">' +
      '<div id="screenClientCount" class="screen-sub" role="status"></div>' +
      '<ul id="screenClientList" class="screen-clients"></ul>' +
      '<div class="modal-actions"><button type="button" class="btn" data-act="import">Загрузить CSV…</button>' +
      '<button type="button" class="btn primary" data-act="close">Закрыть</button></div>'
  );
  m.box.classList.add('screen-modal');
  var clients = [];
  function drawList() {
    var needle = $('screenClientFilter').value.trim().toLowerCase();
    var shown = clients.filter(function (c) {
      return !needle || [c.name, c.inn, c.ogrn].join(' ').toLowerCase().indexOf(needle) >= 0;
    });
    $('screenClientCount').textContent = clients.length
      ? 'клиентов: ' + clients.length + (needle ? ', найдено: ' + shown.length : '')
      : 'клиентов для контроля нет: загрузите CSV или добавьте клиента из проверки';
    $('screenClientList').innerHTML = shown.slice(0, 500).map(clientRow).join('') +
      (shown.length > 500 ? '<li class="screen-sub">и ещё ' + (shown.length - 500) + ': уточните поиск</li>' : '');
  }
  function load() {
    return app().ListWatchedClients().then(function (list) {
      clients = list || [];
      drawList();
    }, errToast());
  }
  $('screenClientFilter').addEventListener('input', drawList);
  m.box.addEventListener('click', function (e) {
    var act = e.target.closest('[data-act]');
    if (!act) return;
    if (act.dataset.act === 'close') m.close();
    if (act.dataset.act === 'import') importClients().then(load);
    if (act.dataset.act === 'delete') {
      var id = Number(act.closest('[data-id]').dataset.id);
      var client = clients.find(function (c) { return c.id === id; });
      confirm('Убрать из контроля «' + (client && (client.name || client.inn || client.ogrn)) + '»?', 'Убрать').then(function (yes) {
        var removed = yes ? app().DeleteWatchedClient(id).catch(errToast()) : Promise.resolve();
        removed.then(showClients);
      });
    }
  });
  $('screenClientFilter').focus();
  return load();
}

// ---- files: by path in the window, by their bytes in browser mode ---------------------------

function readAsBase64(file) {
  return file.arrayBuffer().then(function (buf) {
    var bytes = new Uint8Array(buf);
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  });
}

// Asks for a file: native through the core's dialog (byPath('')), browser mode through an
// input element whose bytes go to byData(base64).
function withFile(accept, byPath, byData) {
  if (bridgeKind === 'native') return byPath('');
  return new Promise(function (resolve, reject) {
    var input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.addEventListener('change', function () {
      var file = input.files && input.files[0];
      if (!file) return resolve(null);
      readAsBase64(file).then(byData).then(resolve, reject);
    });
    input.click();
  });
}

// A file operation of the core: `pathOp` takes the path ('' asks through the core's dialog),
// `dataOp` the bytes in base64; `done` gets the answer.
function fileOp(accept, pathOp, dataOp, done) {
  return withFile(accept, function (p) {
    return app()[pathOp](p);
  }, function (b) {
    return app()[dataOp](b);
  })
    .then(done)
    .catch(errToast());
}

// The toast of a saved file: a download in browser mode, a path in the window.
function savedToast(shown, saving, saved) {
  if (!shown) return;
  if (takeDownload(shown)) toast(saving, 'ok');
  else toast(saved + shown, 'ok');
}

function importList() {
  return fileOp('.xml,.zip', 'ImportScreeningFile', 'ImportScreeningData', function (lists) {
    if (lists) toast('Перечень загружен', 'ok');
  });
}

function importClients() {
  return fileOp('.csv,text/csv', 'ImportWatchedClients', 'ImportWatchedClientsData', function (n) {
    if (n) toast('Клиентов добавлено: ' + n, 'ok');
  });
}

// While a batch runs its button waits and the line under it says how far the check has come.
// Progress travels apart from the call's answer and can come after it: a late one must not
// bring the line back once the batch has ended.
var batchRunning = false;

function batchCheck() {
  var button = $('btnScreenBatch');
  button.disabled = true;
  batchRunning = true;
  return fileOp('.csv,text/csv', 'BatchCheckFile', 'BatchCheckData', function (shown) {
    savedToast(shown, 'Отчёт сохраняется', 'Отчёт сохранён: ');
  }).finally(function () {
    batchRunning = false;
    button.disabled = false;
    $('screenBatchProgress').hidden = true;
  });
}

function showBatchProgress(checked, total) {
  if (!batchRunning) return;
  var line = $('screenBatchProgress');
  line.hidden = false;
  line.textContent = 'Пакетная проверка: ' + checked.toLocaleString('ru-RU') + ' из ' + total.toLocaleString('ru-RU') + ' ' +
    plural(total, 'клиента', 'клиентов', 'клиентов');
}

// ---- settings: «Перечни» ---------------------------------------------------------------------

function listRow(l) {
  var sub = l.loaded
    ? 'от ' + esc(fmtDate(l.editionDate)) + ' · субъектов ' + l.subjects + ' (ФЛ ' + l.persons + ', ЮЛ ' + l.entities + ')' +
      ' · загружен ' + esc(fmtStamp(l.importedAt)) + (l.stale ? ' · <span class="screen-stale">⚠ старше 7 дней</span>' : '')
    : 'не загружен';
  return '<div class="set-row screen-list-row" data-list="' + esc(l.list) + '"><div class="set-text"><div class="set-label">' +
    esc(l.label) + '</div><div class="set-sub">' + sub + '</div></div>' +
    '<button type="button" class="btn sm" data-act="load">Загрузить файл…</button></div>';
}

export function renderSettings() {
  return Promise.all([app().ScreeningLists(), app().ListWatchedClients()]).then(function (r) {
    $('screenLists').innerHTML = (r[0] || []).map(listRow).join('');
    $('screenClients').textContent = 'клиентов для контроля: ' + (r[1] || []).length;
  }, errToast('Перечни: '));
}

// ---- the module ------------------------------------------------------------------------------

export function initHome() {
  $('egrulInput').addEventListener('input', schedule);
  $('screenBirth').addEventListener('input', schedule);
  $('screenInn').addEventListener('input', schedule);
  $('egrulInput').addEventListener('blur', function () {
    var q = query();
    if (q.text || q.inn) recordCheck().catch(function () {});
  });
  $('screenResult').addEventListener('click', function (e) {
    if (e.target.closest('#btnScreenHits')) showCandidates();
  });
  on('screening:changed', function () {
    if (query().text || query().inn) runLiveCheck();
  });
}

export function initSettings() {
  $('screenLists').addEventListener('click', function (e) {
    if (e.target.closest('[data-act="load"]')) importList();
  });
  $('btnScreenClients').addEventListener('click', showClients);
  $('btnScreenBatch').addEventListener('click', batchCheck);
  on('screening:progress', showBatchProgress);
  $('btnScreenJournal').addEventListener('click', showJournal);
  on('screening:changed', renderSettings);
  return renderSettings();
}
