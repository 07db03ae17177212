// The page's only way to the core: calls of the bound operations and the core's events.
//
// app() returns one method per operation name listed by "ops.js" (generated from the core's
// own table, so names cannot drift). A method takes the operation's positional arguments and
// returns a Promise that
//   - resolves with the result (null for an operation without one), or
//   - rejects with a BridgeError whose message is exactly the core's text; String(error)
//     is that text too, so '"Профили: " + error' reads as the toast should.
// Every call settles: a failed transport rejects with a Russian text of its own.
//
// on(name, fn) subscribes to an event and returns the function that unsubscribes; off(name,
// fn) does the same. A name outside the core's list of events (also in "ops.js") is still
// subscribed to, with a console warning: the core never sends it. A listener receives the
// payload values as separate arguments:
// "profile:changed" calls fn(id), "notify:changed" calls fn(queue, expanded).
//
// Transports, chosen once at load:
//   native (the desktop window: window.webkit.messageHandlers.velmora exists) — each call is
//     posted as {op, args}; postMessage returns a promise the host resolves with the JSON
//     text [true, result] or [false, error text], and the host sends an event by running
//     Velmora.__dispatch(name, payloadArray);
//   native in the Windows window (WebView2: window.chrome.webview exists) — each call is posted
//     as {id, op, args} with chrome.webview.postMessage; the host posts back {id, answer} with
//     the same [true, result] or [false, error text], and each event as {event, payload};
//     callWithFiles(op, args, files) posts the dropped File objects with the call, and the host
//     adds their paths to the arguments as one list;
//   browser (served over loopback HTTP) — POST /api/call with {op, args}, and one
//     EventSource on /api/events that is opened again whenever it fails.
//
// Page modules import what they need from here (through common.js). The global
// window.Velmora is only the door for the host's scripts and for automation: __dispatch, __bridge, app, on, off and, once the shell's first render is on screen, ready.

// The generated list; it leaves the names in window.Velmora.__ops.
import '../ops.js';

var V = (window.Velmora = window.Velmora || {});

var ops = Array.isArray(V.__ops) ? V.__ops.slice() : [];
var events = Array.isArray(V.__events) ? V.__events.slice() : null; // null: no list to check against
var listeners = Object.create(null); // event name -> array of listener functions

function BridgeError(message) {
  var e = new Error(message);
  Object.setPrototypeOf(e, BridgeError.prototype);
  return e;
}
BridgeError.prototype = Object.create(Error.prototype, {
  constructor: { value: BridgeError, writable: true, configurable: true },
  name: { value: 'BridgeError', writable: true, configurable: true },
});
BridgeError.prototype.toString = function () {
  return this.message;
};

function textOf(value) {
  if (value === undefined || value === null) return '';
  return typeof value === 'string' ? value : String(value);
}

// ---- native transport ------------------------------------------------------------------

function nativeCall(op, args) {
  var sent;
  try {
    sent = window.webkit.messageHandlers.velmora.postMessage({ op: op, args: args });
  } catch (e) {
    return Promise.reject(BridgeError('не удалось передать вызов ' + op + ': ' + textOf(e && e.message ? e.message : e)));
  }
  return Promise.resolve(sent).then(
    function (text) {
      var answer = null;
      try {
        answer = JSON.parse(text);
      } catch (e) {
        answer = null;
      }
      if (!Array.isArray(answer)) throw BridgeError('нет ответа программы на вызов ' + op);
      if (answer[0] === true) return answer[1] === undefined ? null : answer[1];
      throw BridgeError(textOf(answer[1]) || 'неизвестная ошибка');
    },
    function (e) {
      throw BridgeError('нет ответа программы на вызов ' + op + ': ' + textOf(e && e.message ? e.message : e));
    }
  );
}

// ---- native transport in WebView2 ------------------------------------------------------

var webview = window.chrome && window.chrome.webview && typeof window.chrome.webview.postMessage === 'function'
  ? window.chrome.webview
  : null;
var pending = new Map(); // call id -> {op, resolve, reject}
var lastId = 0;

function settle(entry, answer) {
  if (!Array.isArray(answer)) return entry.reject(BridgeError('нет ответа программы на вызов ' + entry.op));
  if (answer[0] === true) return entry.resolve(answer[1] === undefined ? null : answer[1]);
  entry.reject(BridgeError(textOf(answer[1]) || 'неизвестная ошибка'));
}

function onHostMessage(e) {
  var data = e.data;
  if (!data || typeof data !== 'object') return;
  if (typeof data.event === 'string') {
    dispatch(data.event, Array.isArray(data.payload) ? data.payload : []);
    return;
  }
  var entry = pending.get(data.id);
  if (!entry) return;
  pending.delete(data.id);
  settle(entry, data.answer);
}

function webviewPost(op, args, files) {
  var id = ++lastId;
  return new Promise(function (resolve, reject) {
    pending.set(id, { op: op, resolve: resolve, reject: reject });
    try {
      if (files) webview.postMessageWithAdditionalObjects({ id: id, op: op, args: args, files: true }, files);
      else webview.postMessage({ id: id, op: op, args: args });
    } catch (e) {
      pending.delete(id);
      reject(BridgeError('не удалось передать вызов ' + op + ': ' + textOf(e && e.message ? e.message : e)));
    }
  });
}

function webviewCall(op, args) {
  return webviewPost(op, args, null);
}

if (webview) webview.addEventListener('message', onHostMessage);

// ---- browser transport -----------------------------------------------------------------

function httpCall(op, args) {
  var body;
  try {
    body = JSON.stringify({ op: op, args: args });
  } catch (e) {
    return Promise.reject(BridgeError('аргументы вызова ' + op + ' нельзя передать: ' + textOf(e && e.message)));
  }
  return fetch('/api/call', {
    method: 'POST',
    credentials: 'same-origin',
    cache: 'no-store',
    headers: { 'Content-Type': 'application/json' },
    body: body,
  }).then(
    function (response) {
      return response.text().then(function (text) {
        var data = null;
        try {
          data = JSON.parse(text);
        } catch (e) {
          data = null;
        }
        if (response.ok && data && typeof data === 'object' && 'result' in data) {
          return data.result === undefined ? null : data.result;
        }
        if (data && typeof data === 'object' && typeof data.error === 'string') throw BridgeError(data.error);
        throw BridgeError('некорректный ответ программы (HTTP ' + response.status + ')');
      });
    },
    function (e) {
      throw BridgeError('нет связи с программой: ' + textOf(e && e.message ? e.message : e));
    }
  );
}

var source = null;
var sourceNames = Object.create(null); // names with a listener on the current EventSource
var retryDelay = 1000;
var retryTimer = null;

function onSourceEvent(e) {
  var payload;
  try {
    payload = JSON.parse(e.data);
  } catch (err) {
    console.error('Velmora: событие ' + e.type + ' с некорректными данными', err);
    return;
  }
  dispatch(e.type, payload);
}

function listenOnSource(name) {
  if (!source || sourceNames[name]) return;
  sourceNames[name] = true;
  source.addEventListener(name, onSourceEvent);
}

function openSource() {
  retryTimer = null;
  if (typeof EventSource !== 'function') return;
  var es = new EventSource('/api/events', { withCredentials: true });
  source = es;
  sourceNames = Object.create(null);
  Object.keys(listeners).forEach(listenOnSource);
  es.onopen = function () {
    retryDelay = 1000;
  };
  es.onerror = function () {
    // The browser retries by itself after a network error, but gives up for good on an
    // answer other than 200 (the server restarting, too many pages); then open anew.
    if (es.readyState !== EventSource.CLOSED || source !== es) return;
    es.close();
    source = null;
    if (!retryTimer) {
      retryTimer = setTimeout(openSource, retryDelay);
      retryDelay = Math.min(retryDelay * 2, 30000);
    }
  };
}

// ---- shared ------------------------------------------------------------------------------

var webkit = !!(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmora);
var native = webkit || !!webview;
var transport = webkit ? nativeCall : webview ? webviewCall : httpCall;

// Events that arrive before anything has subscribed to their name (the scheduler's first pass
// at start may come while the page's modules are still starting) wait for the first listener.
var unheard = Object.create(null); // event name -> array of payloads, oldest first
var MAX_UNHEARD = 16;

function dispatch(name, payload) {
  var list = listeners[name];
  if (!list || !list.length) {
    var waiting = unheard[name] || (unheard[name] = []);
    if (waiting.length >= MAX_UNHEARD) waiting.shift();
    waiting.push(payload);
    return;
  }
  var args = Array.isArray(payload) ? payload : payload === undefined || payload === null ? [] : [payload];
  // A listener that unsubscribes while the event is delivered must not make others miss it.
  list.slice().forEach(function (fn) {
    try {
      fn.apply(null, args);
    } catch (e) {
      console.error('Velmora: обработчик события ' + name, e);
    }
  });
}

function method(op) {
  return function () {
    var args = Array.prototype.slice.call(arguments).map(function (a) {
      return a === undefined ? null : a;
    });
    return transport(op, args);
  };
}

var appObject = Object.create(null);
ops.forEach(function (op) {
  appObject[op] = method(op);
});
Object.freeze(appObject);

// A name the core does not bind still gets a method, so the call settles: the core rejects
// it with its own text instead of the page throwing before any promise exists. ("then" is
// left out so that the object is never mistaken for a promise.)
var appProxy = typeof Proxy === 'function'
  ? new Proxy(appObject, {
      get: function (target, prop) {
        if (prop in target || typeof prop !== 'string' || prop === 'then') return target[prop];
        return method(prop);
      },
    })
  : appObject;

export function app() {
  return appProxy;
}

export function on(name, fn) {
  if (typeof fn !== 'function') throw new TypeError('Velmora.on: обработчик должен быть функцией');
  name = String(name);
  if (events && events.indexOf(name) < 0) console.warn('Velmora: событие ' + name + ' программа не отправляет');
  var list = listeners[name] || (listeners[name] = []);
  if (list.indexOf(fn) < 0) list.push(fn);
  if (!native) listenOnSource(name);
  var waiting = unheard[name];
  if (waiting) {
    delete unheard[name];
    queueMicrotask(function () {
      waiting.forEach(function (payload) {
        dispatch(name, payload);
      });
    });
  }
  return function () {
    off(name, fn);
  };
}

export function off(name, fn) {
  var list = listeners[String(name)];
  if (!list) return;
  var i = list.indexOf(fn);
  if (i >= 0) list.splice(i, 1);
}

// "native" in the desktop window, "browser" over loopback HTTP.
export var bridgeKind = native ? 'native' : 'browser';
// Whether the window's engine hands a dragged file address ("text/uri-list") to the file
// manager as the file itself (WebKitGTK); Chromium (WebView2) takes "DownloadURL" instead.
export var dragsFileAddresses = webkit;

// Whether a call can carry the files of a drop (the Windows window): callWithFiles then
// posts them with the call, and the host adds their paths to its arguments as one list.
export var carriesDroppedFiles = !!(webview && typeof webview.postMessageWithAdditionalObjects === 'function');
export function callWithFiles(op, args, files) {
  if (!carriesDroppedFiles) return Promise.reject(BridgeError('файлы нельзя передать программе'));
  return webviewPost(op, (args || []).slice(), files);
}

// Tells the host and automation that the first render is on screen.
export function announceReady() {
  V.ready = true;
}

export { BridgeError };

V.app = app;
V.on = on;
V.off = off;
V.BridgeError = BridgeError;
V.__dispatch = dispatch;
// Events the host sent before this module ran.
(window.__velmoraEarly || []).splice(0).forEach(function (event) {
  dispatch(event[0], event[1]);
});
V.__bridge = bridgeKind;

if (!native) openSource();
