// The page around the game: one game per browser, the files the game reads, input, sound,
// full screen, the stored settings-and-ranking file, errors. The game calls in through Mk.
"use strict";
(function () {
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const nameInput = document.getElementById("name");
  // Desynchronized: the canvas goes to the screen without a pass through the page's
  // compositor each frame, about a third of the renderer's idle time on the title.
  const ctx2d = canvas.getContext("2d", { alpha: false, desynchronized: true });
  // assets.js, written by the build, names the pictures (in the order a player first needs
  // them; `title`: those the title draws) and the tunes (by stem; .ogg here).
  const kPictures = window.MkAssets.pictures;
  const kTitlePictures = window.MkAssets.title || kPictures;
  const kFonts = ["ipagp.ttf", "ipag.ttf"];
  const kTunes = window.MkAssets.tunes;
  const kStore = "mikiwame:";
  const kLimit = 64 * 1024; // a settings-and-ranking file is under 1 KB; anything past this is not one
  // The site's own names for its files (content-hashed by the build), where it has them.
  const url = (name) => (window.MkFiles && MkFiles[name]) || name;
  // Event and key numbers, as the program tells them at its start.
  let kEvent = {};
  let kKeys = {};

  // frames: when each picture was shown; work: milliseconds from the program's wake to it.
  const Mk = (window.Mk = { clipboard: "", firstFrame: 0, frames: [], work: [] });
  // Shared with world.js.
  Mk.toBase64 = toBase64;
  // An element with its properties and its children (elements or text).
  function el(tag, props, ...children) {
    const e = document.createElement(tag);
    Object.assign(e, props || {});
    for (const c of children) e.append(c);
    return e;
  }
  Mk.el = el;
  Mk.setCodes = function (events, keys) {
    kEvent = events;
    kKeys = keys;
  };
  let cursor = -1; // packed y << 16 | x, -1 when the pointer is elsewhere
  let audio = null;
  let audioSuspended = false;
  let storeFailed = false;
  const running = () => window.Module && Module.calledRun;

  // ---- The game's clock: it stands still while the page is hidden ----
  let hiddenAt = document.hidden ? performance.now() : -1;
  let hiddenFor = 0;
  Mk.clock = () => (hiddenAt >= 0 ? hiddenAt : performance.now()) - hiddenFor;
  document.addEventListener("visibilitychange", () => {
    if (document.hidden) {
      if (hiddenAt < 0) hiddenAt = performance.now();
      if (audio && audio.state === "running") {
        audioSuspended = true;
        audio.suspend();
      }
    } else {
      if (hiddenAt >= 0) hiddenFor += performance.now() - hiddenAt;
      hiddenAt = -1;
      if (audio && audioSuspended) {
        audioSuspended = false;
        audio.resume();
      }
    }
  });

  function push(type, x, y, button, key, text, caret, repeat) {
    if (!running() || type === undefined) return;
    Module.ccall("mk_push_event", null,
      ["number", "number", "number", "number", "number", "string", "number", "number"],
      [type, x | 0, y | 0, button | 0, key | 0, text || "", caret | 0, repeat ? 1 : 0]);
    wake();
  }
  // The program's waits: a timer, ended early by an event for it.
  let waking = null;
  function wake() {
    if (waking) waking();
  }
  Mk.waitFor = (ms) => new Promise((resolve) => {
    const timer = setTimeout(() => waking && waking(), ms);
    waking = () => {
      clearTimeout(timer);
      waking = null;
      resolve();
    };
  });

  // ---- Picture ----
  // The program enlarges the picture itself to the device pixels of the canvas's box, by a
  // multiple of 1/40 (every grid cell a whole number of pixels, so every copy of a glyph comes
  // out alike). The box is placed on whole device pixels; only where the screen has fewer
  // pixels than the picture does the browser shrink it.
  let picW = 640, picH = 480;
  let scaleNum = 40; // in 40ths
  // The device pixels a box's size and place must be a multiple of to be exact in the page's
  // layout (1/64 of a CSS pixel): with a ratio P/Q, P over its common part with 64.
  function devicePixelStep(dpr) {
    for (let q = 1; q <= 64; ++q) {
      const p = Math.round(dpr * q);
      if (Math.abs(dpr * q - p) < 1e-6) {
        const gcd = (a, b) => (b ? gcd(b, a % b) : a);
        const reduced = p / gcd(p, q);
        return reduced / gcd(reduced, 64);
      }
    }
    return 1;
  }
  function fit() {
    const dpr = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const vw = full ? window.innerWidth : document.documentElement.clientWidth;
    const vh = window.innerHeight;
    // Room for the controls under the picture where the screen is tall enough to spare it.
    const reserve = full || vh < 600 ? 0 : 64;
    const areaW = Math.floor(vw * dpr), areaH = Math.floor((vh - reserve) * dpr);
    const step = devicePixelStep(dpr);
    const largest = Math.max(1, Math.floor(Math.min((areaW * 40) / picW, (areaH * 40) / picH)));
    let num = largest;
    while (num > 40 && (((picW * num) / 40) % step || ((picH * num) / 40) % step)) --num;
    if (num === 40 && ((picW % step) || (picH % step))) num = largest;
    const devW = (picW * num) / 40, devH = (picH * num) / 40;
    canvas.style.width = devW / dpr + "px";
    canvas.style.height = devH / dpr + "px";
    const snap = (v) => Math.max(0, Math.floor(v / step) * step) / dpr;
    const left = snap((areaW - devW) / 2);
    const top = full ? snap((Math.floor(vh * dpr) - devH) / 2) : 0;
    stage.style.marginLeft = full ? "0" : left + "px";
    canvas.style.marginLeft = full ? left + "px" : "0";
    canvas.style.marginTop = top + "px";
    // The room right of the picture, for what the page shows beside it.
    const beside = left + devW / dpr + 8;
    const room = vw - beside - 8;
    document.body.classList.toggle("roomy", !full && room >= 200);
    document.body.style.setProperty("--beside", beside + "px");
    document.body.style.setProperty("--left", left + "px");
    document.body.style.setProperty("--room", Math.min(room, 360) + "px");
    const changed = num !== scaleNum;
    scaleNum = num;
    placeInput();
    if (changed && running()) Module.ccall("mk_repaint", null, [], []);
  }
  Mk.scale = () => scaleNum;
  window.addEventListener("resize", fit);
  document.addEventListener("fullscreenchange", fit);
  // A change of density (browser zoom, another screen) fires no resize everywhere.
  (function watchDensity() {
    const q = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    const again = () => { fit(); watchDensity(); };
    if (q.addEventListener) q.addEventListener("change", again, { once: true });
  })();

  // The program's rows as an image, kept while they stay in the same place: a picture whose
  // every row changes (the scrolling title) is the same rows each frame.
  let rowsKept = null, rowsKey = null;
  function rowsOf(buffer, at, w, y0, y1) {
    if (rowsKept && rowsKey.buffer === buffer && rowsKey.at === at && rowsKey.w === w &&
        rowsKey.y0 === y0 && rowsKey.y1 === y1) return rowsKept;
    const rows = new Uint8ClampedArray(buffer, at + y0 * w * 4, (y1 - y0) * w * 4);
    rowsKept = new ImageData(rows, w, y1 - y0);
    rowsKey = { buffer, at, w, y0, y1 };
    return rowsKept;
  }
  let picture = null; // where the program keeps the last picture, for readers of the page
  Mk.present = function (buffer, at, w, h, spans, workMs, pictureAt, pw, ph) {
    picture = { buffer, at: pictureAt, w: pw, h: ph };
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    if (pw !== picW || ph !== picH) {
      picW = pw;
      picH = ph;
      fit();
    }
    for (let i = 0; i < spans.length; i += 2) {
      const y0 = spans[i], y1 = spans[i + 1];
      ctx2d.putImageData(rowsOf(buffer, at, w, y0, y1), 0, y0);
    }
    const now = performance.now();
    if (!Mk.firstFrame) firstFrame(now);
    Mk.frames.push(now);
    Mk.work.push(workMs + (performance.now() - now));
    if (Mk.frames.length > 8000) {
      Mk.frames.splice(0, 4000);
      Mk.work.splice(0, 4000);
    }
  };
  // The last picture at its own size, R G B A bytes.
  Mk.picture = () => (picture ? new Uint8Array(picture.buffer, picture.at, picture.w * picture.h * 4).slice() : null);
  Mk.setTitle = function (text) { document.title = text || "見極王"; };
  // The game's live line for screen readers (scene, stage, score, time left), set by the
  // program only when it changes.
  const statusLine = document.getElementById("status");
  Mk.status = function (text) {
    if (statusLine.textContent !== text) statusLine.textContent = text;
  };

  // ---- Pointer and touch ----
  // The picture pixel shown at the device pixel under the point, as the desktop maps it.
  function toPicture(e) {
    const r = canvas.getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    const back = (v) => Math.floor(((2 * Math.floor(v * dpr) + 1) * 40) / (2 * scaleNum));
    return { x: back(e.clientX - r.left), y: back(e.clientY - r.top) };
  }
  function inside(p) { return p.x >= 0 && p.y >= 0 && p.x < picW && p.y < picH; }
  Mk.cursor = function () { return cursor; };

  // ---- Taps that forgive a finger ----
  // The game tells where a tap should land in its scene: menu items, each taken by a tap within
  // a finger's reach of it (its box grown to kReach CSS pixels where smaller, the nearest box
  // when two grown ones meet); or the grid, a tap taking the cell whose glyph is nearest, aimed
  // at its middle. The tap then enters the game as the mouse events it already reads, at the
  // place chosen, so a replay records what the game saw.
  const kReach = 44;
  let targets = { boxes: [], pitch: 0, columns: 0, rows: 0 };
  Mk.touchTargets = (boxes, pitch, columns, rows) => { targets = { boxes, pitch, columns, rows }; };
  const centreOf = (b) => ({ x: Math.floor((b[0] + b[2] - 1) / 2), y: Math.floor((b[1] + b[3] - 1) / 2) });
  // The cell a grid tap takes, or -1 off the grid.
  function gridCell(p) {
    const [x0, y0, x1, y1] = targets.boxes;
    const cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, pitch = targets.pitch;
    const col = Math.round((p.x - cx) / pitch), row = Math.round((p.y - cy) / pitch);
    if (col < 0 || row < 0 || col >= targets.columns || row >= targets.rows) return -1;
    return col * targets.rows + row;
  }
  function cellCentre(cell) {
    const [x0, y0, x1, y1] = targets.boxes, pitch = targets.pitch;
    const col = Math.floor(cell / targets.rows), row = cell % targets.rows;
    return centreOf([x0 + col * pitch, y0 + row * pitch, x1 + col * pitch, y1 + row * pitch]);
  }
  function aim(p) {
    if (targets.pitch) {
      const cell = gridCell(p);
      return cell < 0 ? { p, cell } : { p: cellCentre(cell), cell };
    }
    const perCss = picW / canvas.getBoundingClientRect().width; // picture pixels per CSS pixel
    const reach = kReach * perCss;
    let best = null, bestDistance = Infinity;
    for (let i = 0; i + 3 < targets.boxes.length; i += 4) {
      const b = targets.boxes.slice(i, i + 4);
      const growX = Math.max(0, (reach - (b[2] - b[0])) / 2), growY = Math.max(0, (reach - (b[3] - b[1])) / 2);
      const dx = Math.max(b[0] - p.x, 0, p.x - (b[2] - 1)), dy = Math.max(b[1] - p.y, 0, p.y - (b[3] - 1));
      if (dx > growX || dy > growY) continue;
      const distance = Math.hypot(dx, dy);
      if (distance < bestDistance) {
        best = b;
        bestDistance = distance;
      }
    }
    return { p: best ? centreOf(best) : p, cell: -1 };
  }
  // The page's option: a first tap on the grid only lights the cell, a second on it answers.
  const kPageStore = "mikiwame-page:";
  const twoTaps = document.getElementById("twotaps");
  try { twoTaps.checked = localStorage.getItem(kPageStore + "twotaps") === "1"; } catch (e) {}
  twoTaps.addEventListener("change", () => {
    try { localStorage.setItem(kPageStore + "twotaps", twoTaps.checked ? "1" : "0"); } catch (e) {}
  });
  let litCell = -1;

  let touchDownAt = 0;
  let tapAt = null; // where the finger's tap entered the game
  canvas.addEventListener("pointermove", (e) => {
    // A finger on the glass moves nothing: its tap lands where it was aimed.
    if (e.pointerType === "touch" && e.buttons) return;
    const p = toPicture(e);
    cursor = inside(p) ? (p.y << 16) | p.x : -1;
    push(kEvent.move, p.x, p.y);
  });
  canvas.addEventListener("pointerleave", (e) => { if (e.pointerType !== "touch") cursor = -1; });
  canvas.addEventListener("pointerdown", (e) => {
    unlockAudio();
    const p = toPicture(e);
    cursor = (p.y << 16) | p.x;
    const button = e.button === 2 ? 3 : e.button === 1 ? 2 : 1;
    if (e.pointerType === "touch") {
      const aimed = aim(p);
      const q = aimed.p;
      cursor = (q.y << 16) | q.x;
      // The highlight follows the finger first, as a pointer's would, then the tap is judged.
      push(kEvent.move, q.x, q.y);
      if (twoTaps.checked && aimed.cell >= 0 && aimed.cell !== litCell) {
        litCell = aimed.cell; // lit only; the next tap on it answers
        tapAt = null;
      } else {
        litCell = -1;
        tapAt = q;
        touchDownAt = performance.now() + 100;
        setTimeout(() => push(kEvent.down, q.x, q.y, 1), 100);
      }
    } else {
      push(kEvent.down, p.x, p.y, button);
    }
    e.preventDefault();
  });
  canvas.addEventListener("pointerup", (e) => {
    const p = toPicture(e);
    const button = e.button === 2 ? 3 : e.button === 1 ? 2 : 1;
    if (e.pointerType === "touch") {
      if (!tapAt) return;
      const q = tapAt;
      tapAt = null;
      const wait = Math.max(0, touchDownAt - performance.now()) + 10;
      setTimeout(() => push(kEvent.up, q.x, q.y, 1), wait);
    } else {
      push(kEvent.up, p.x, p.y, button);
    }
  });
  canvas.addEventListener("wheel", () => push(kEvent.wheel, 0, 0), { passive: true });
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());

  // ---- Keys and the name field ----
  let composing = false;
  let textRect = null;
  function placeInput() {
    if (!textRect) return;
    const sx = canvas.clientWidth / picW, sy = canvas.clientHeight / picH;
    nameInput.style.left = canvas.offsetLeft + textRect[0] * sx + "px";
    nameInput.style.top = canvas.offsetTop + textRect[1] * sy + "px";
    nameInput.style.width = textRect[2] * sx + "px";
    nameInput.style.height = textRect[3] * sy + "px";
  }
  Mk.textInput = function (on, x, y, w, h) {
    if (!on) {
      textRect = null;
      namePrompt.hidden = true;
      nameInput.style.display = "none";
      nameInput.blur();
      return;
    }
    textRect = [x, y, w, h];
    namePrompt.hidden = false;
    Mk.fullFaces(); // a name may hold any character
    nameInput.style.display = "block";
    placeInput();
    if (document.activeElement !== nameInput) nameInput.focus({ preventScroll: true });
  };
  // Around the picture while a name is asked for: what to do, and an OK for a screen keyboard
  // that has no Return of its own (the same key to the game).
  const namePrompt = document.getElementById("nameprompt");
  document.getElementById("nameok").addEventListener("click", () => {
    push(kEvent.key, 0, 0, 0, kKeys.Enter);
    if (textRect) nameInput.focus({ preventScroll: true });
  });
  nameInput.addEventListener("compositionstart", () => { composing = true; });
  nameInput.addEventListener("compositionupdate", (e) => {
    push(kEvent.editing, 0, 0, 0, 0, e.data, [...(e.data || "")].length);
  });
  nameInput.addEventListener("compositionend", (e) => {
    composing = false;
    push(kEvent.editing, 0, 0, 0, 0, "", 0);
    if (e.data) push(kEvent.text, 0, 0, 0, 0, e.data);
    nameInput.value = "";
  });
  nameInput.addEventListener("input", (e) => {
    if (composing || e.isComposing || e.inputType === "insertCompositionText") return;
    // A paste reached the game as its key already; the field only held it for a moment.
    if (e.data && e.inputType !== "insertFromPaste") push(kEvent.text, 0, 0, 0, 0, e.data);
    nameInput.value = "";
  });
  // The paste is left to the field (a page may not refuse one); the game takes the text as
  // it takes its own paste key, by its rules for a name.
  nameInput.addEventListener("paste", (e) => {
    Mk.clipboard = (e.clipboardData && e.clipboardData.getData("text")) || "";
    push(kEvent.key, 0, 0, 0, kKeys.Paste);
  });
  document.addEventListener("keydown", (e) => {
    unlockAudio();
    if (composing || e.isComposing || e.keyCode === 229) return;
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const key = e.key === "Paste" ? 0 : kKeys[e.key];
    if (!key) return;
    push(kEvent.key, 0, 0, 0, key, "", 0, e.repeat);
    // Keys the field edits itself stay with the game; a letter or a space still types.
    const typed = e.key.length === 1;
    if (e.target === nameInput ? !typed : e.target === document.body) e.preventDefault();
  });
  // A click on the picture keeps the field's focus while it is open.
  stage.addEventListener("pointerup", () => {
    if (textRect) setTimeout(() => nameInput.focus({ preventScroll: true }), 0);
  });

  // ---- Game controllers ----
  // Polled while one is connected, with the Gamepad API's standard layout: buttons 0-3 A B X
  // Y, 4 5 shoulders, 8 back, 9 start, 12-15 the cross; axes 0 1 the left stick.
  const kPadButtons = [0, 1, 2, 3, 8, 9, 4, 5, 12, 13, 14, 15];
  let kPad = null, kPadButtonCodes = [];
  Mk.setPadCodes = (events, buttons) => { kPad = events; kPadButtonCodes = buttons; };
  const padState = new Map(); // index: { buttons: [bool], axes: [int] }
  let padTimer = 0;
  function pushPad(type, device, button, axis, value) {
    if (!running() || !kPad) return;
    Module.ccall("mk_push_pad", null, ["number", "number", "number", "number", "number"],
                 [type, device, button, axis, value]);
    wake();
  }
  function pollPads() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) {
      if (!pad || !pad.connected) continue;
      let st = padState.get(pad.index);
      if (!st) {
        st = { buttons: kPadButtons.map(() => false), axes: [0, 0] };
        padState.set(pad.index, st);
        pushPad(kPad.added, pad.index, 0, 0, 0);
      }
      kPadButtons.forEach((b, i) => {
        const on = !!(pad.buttons[b] && pad.buttons[b].pressed);
        if (on === st.buttons[i]) return;
        st.buttons[i] = on;
        if (on) unlockAudio();
        pushPad(on ? kPad.down : kPad.up, pad.index, kPadButtonCodes[i], 0, 0);
      });
      for (let a = 0; a < 2; ++a) {
        const v = Math.max(-32768, Math.min(32767, Math.round((pad.axes[a] || 0) * 32767)));
        if (v === st.axes[a]) continue;
        st.axes[a] = v;
        pushPad(kPad.motion, pad.index, 0, a + 1, v);
      }
    }
  }
  window.addEventListener("gamepadconnected", () => {
    if (!padTimer) padTimer = setInterval(pollPads, 16);
  });
  window.addEventListener("gamepaddisconnected", (e) => {
    if (padState.delete(e.gamepad.index)) pushPad(kPad.removed, e.gamepad.index, 0, 0, 0);
    if (![...(navigator.getGamepads() || [])].some((p) => p && p.connected)) {
      clearInterval(padTimer);
      padTimer = 0;
    }
  });

  // ---- Faces ----
  // The site starts with faces cut to the game's own texts; names need the fuller ones.
  const fullFaces = {};
  Mk.fullFace = function (fixed) {
    const n = kFonts[fixed ? 1 : 0], full = "fonts/" + n.replace(".ttf", "-names.ttf");
    if (!window.MkFiles || !MkFiles[full] || !running()) return -1;
    if (!(n in fullFaces)) {
      fullFaces[n] = 0;
      fetch(url(full)).then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
        .then((b) => {
          FS.writeFile("/game/fonts/" + n, new Uint8Array(b));
          fullFaces[n] = 1;
        }, () => { fullFaces[n] = -1; });
    }
    return fullFaces[n];
  };
  Mk.fullFaces = () => { Mk.fullFace(0); Mk.fullFace(1); };

  // ---- Full screen ----
  // While the game has full screen on, a way out that it did not ask for (Esc, the browser's
  // own controls, a refusal) turns its setting back as its screen key would.
  let wantFull = false;
  function fullScreenLost() {
    if (!wantFull) return;
    wantFull = false;
    push(kEvent.screen, 0, 0);
  }
  Mk.fullScreen = function (on) {
    wantFull = !!on;
    if (on && document.fullscreenElement !== stage) {
      if (!stage.requestFullscreen) return 1;
      stage.requestFullscreen().catch(fullScreenLost);
    } else if (!on && document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    }
    return 1;
  };
  document.addEventListener("fullscreenchange", () => {
    if (!document.fullscreenElement) fullScreenLost();
  });

  // ---- Errors ----
  const errorBox = document.getElementById("errorbox");
  Mk.showError = function (title, text) {
    document.getElementById("errortitle").textContent = title || "見極王";
    document.getElementById("errortext").textContent = text;
    errorBox.hidden = false;
    document.getElementById("errorok").focus();
  };
  Mk.errorOpen = function () { return !errorBox.hidden; };
  document.getElementById("errorok").addEventListener("click", () => { errorBox.hidden = true; });

  // ---- Sound ----
  // The audio context costs the main thread a good part of a second to make, and may not sound
  // before a gesture anyway: it is made at the first key, click or tap.
  function unlockAudio() {
    if (!audio) {
      try {
        audio = new (window.AudioContext || window.webkitAudioContext)();
      } catch (e) {
        audio = null;
        return;
      }
      for (const t of kTunes) if (tunes[t] && tunes[t].data) decodeTune(t);
    }
    if (audio.state !== "running" && !document.hidden) audio.resume().then(resumeTune, () => {});
  }
  const waves = {};
  // Milliseconds of sound in a WAVE file, -1 when it is not one.
  function waveLength(bytes) {
    const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (bytes.length < 12 || v.getUint32(0) !== 0x52494646 || v.getUint32(8) !== 0x57415645) return -1;
    let at = 12, rate = 0;
    while (at + 8 <= bytes.length) {
      const id = v.getUint32(at), size = v.getUint32(at + 4, true);
      if (id === 0x666d7420 && at + 16 <= bytes.length) rate = v.getUint32(at + 16, true);
      if (id === 0x64617461) return rate ? Math.ceil((Math.min(size, bytes.length - at - 8) * 1000) / rate) : -1;
      at += 8 + size + (size & 1);
    }
    return -1;
  }
  Mk.playWave = function (name, bytes) {
    const ms = waveLength(bytes);
    if (ms < 0 || !audio) return ms < 0 ? -1 : 0;
    if (!waves[name]) waves[name] = audio.decodeAudioData(bytes.buffer.slice(0)).catch(() => null);
    if (audio.state !== "running") return 0; // nothing waits on sound before the first click
    waves[name].then((buffer) => {
      if (!buffer) return;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(audio.destination);
      source.start();
    });
    return ms;
  };

  Mk.audioState = () => (audio ? audio.state : "none");
  // The browser says the network is back before a request can go through it: a fetch that
  // failed while it says so is made again a little later, a few times, further apart each
  // time. Milliseconds until the next try; -1 when offline (the "online" event asks again) or
  // after the last.
  const retryDelay = (tries) => (navigator.onLine && tries < 6 ? 250 << tries : -1);
  const tunes = {};
  let tune = null; // { name, startedAt (game clock), source }
  // A tune's file is fetched when the game first opens it (or earlier, in idle time, for the
  // offline cache). State 2: it is being fetched or waits for sound to be unlocked; 1: decoded;
  // -1: missing. The game does not wait for it: a tune started early begins late, at its
  // current place. One that cannot be had leaves the game silent, the player told once; it is
  // asked for again at the next game and as soon as the network is back.
  function decodeTune(t) {
    const entry = tunes[t];
    const data = entry.data;
    entry.data = null;
    audio.decodeAudioData(data).then((buffer) => {
      entry.buffer = buffer;
      entry.state = 1;
      if (tune && tune.name === t) resumeTune();
    }, () => { entry.state = -1; });
  }
  let tuneMissingTold = false;
  function tellTuneMissing() {
    if (tuneMissingTold) return;
    tuneMissingTold = true;
    showNote("音楽を読み込めないため、音楽なしで遊びます。通信が戻ると、次から音楽が鳴ります。");
  }
  function fetchTune(t, tries = 0) {
    const entry = (tunes[t] = { state: 2, buffer: null, data: null });
    fetch(url(t + ".ogg"))
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error("HTTP " + r.status))))
      .then((data) => {
        entry.data = data;
        if (audio) decodeTune(t);
      }, (e) => {
        entry.state = -1;
        console.info(`見極王: ${t}.ogg not fetched (${e.message})`);
        if (tune && tune.name === t) tellTuneMissing();
        const wait = retryDelay(tries);
        if (e instanceof TypeError && wait >= 0) {
          setTimeout(() => { if (tunes[t] === entry) fetchTune(t, tries + 1); }, wait);
        }
      });
  }
  function tuneKey(name) { return name.replace(/\.[^.]*$/, ""); }
  Mk.tuneState = function (name) {
    const t = tuneKey(name);
    if (!kTunes.includes(t)) return -1;
    if (!tunes[t] || tunes[t].state === -1) fetchTune(t);
    return tunes[t].state;
  };
  window.addEventListener("online", () => {
    for (const t of kTunes) if (tunes[t] && tunes[t].state === -1) fetchTune(t);
  });
  // The tune the game plays now: its state as above, 0 when none.
  Mk.tuneNow = () => (tune && !tune.stopped && tunes[tune.name] ? tunes[tune.name].state : 0);
  function startSource(offsetMs) {
    const t = tunes[tune.name];
    if (!t || !t.buffer || !audio || audio.state !== "running") return;
    if (offsetMs >= t.buffer.duration * 1000) return;
    const source = audio.createBufferSource();
    source.buffer = t.buffer;
    source.connect(audio.destination);
    source.start(0, offsetMs / 1000);
    tune.source = source;
  }
  function resumeTune() {
    if (tune && !tune.source && !tune.stopped) startSource(Mk.clock() - tune.startedAt);
  }
  Mk.tunePlay = function (name, fromMs) {
    Mk.tuneStop();
    tune = { name: tuneKey(name), startedAt: Mk.clock() - fromMs, source: null, stopped: false };
    if (tunes[tune.name] && tunes[tune.name].state === -1) tellTuneMissing();
    startSource(fromMs);
  };
  Mk.tuneStop = function () {
    if (!tune) return 0;
    const at = Math.round(Mk.clock() - tune.startedAt);
    if (tune.source) { try { tune.source.stop(); } catch (e) {} }
    tune.source = null;
    tune.stopped = true;
    return at;
  };
  Mk.tunePosition = function () { return tune ? Math.round(Mk.clock() - tune.startedAt) : 0; };
  Mk.tuneLength = function (name) {
    const t = tunes[tuneKey(name)];
    return t && t.buffer ? Math.round(t.buffer.duration * 1000) : 0;
  };

  // ---- The stored file ----
  // Every write bumps a stamp beside the file; a tab writes only over the version it knows, so
  // a table read before an import (or by another window) never replaces a newer file.
  const note = document.getElementById("note");
  function showNote(html) {
    note.innerHTML = html;
    note.hidden = false;
  }
  // A note stays until the player's next key, click or tap anywhere but on the note itself.
  function clearNote(e) {
    if (!note.hidden && !note.contains(e.target)) {
      note.hidden = true;
      note.textContent = "";
    }
  }
  document.addEventListener("pointerdown", clearNote, true);
  document.addEventListener("keydown", clearNote, true);
  // The page's help speaks of the input last used: keys and a mouse, or a finger.
  function inputUsed(touch) {
    document.body.classList.toggle("input-touch", touch);
    document.body.classList.toggle("input-keys", !touch);
  }
  // At the release, not the press: the words' change of layout must not move what is pressed.
  document.addEventListener("pointerup", (e) => inputUsed(e.pointerType === "touch"), true);
  document.addEventListener("keydown", () => inputUsed(false), true);
  function toBase64(bytes) {
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function fromBase64(text) {
    const s = atob(text), out = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) out[i] = s.charCodeAt(i);
    return out;
  }
  function getItem(key) {
    try { return localStorage.getItem(kStore + key); } catch (e) { return null; }
  }
  const stampNow = () => Number(getItem("stamp")) || 0;
  let myStamp = stampNow();
  let importing = false;
  function refused() {
    if (storeFailed) return;
    storeFailed = true;
    showNote("このブラウザーには記録を保存できません。記録はこのタブを閉じるまでのものになります。");
  }
  function putFile(name, bytes) {
    localStorage.setItem(kStore + name, toBase64(bytes));
  }
  function bumpStamp() {
    myStamp = stampNow() + 1;
    localStorage.setItem(kStore + "stamp", String(myStamp));
  }
  // The replays of the ranked games, stored beside the table under the program's names.
  // assets.js, written by the build, names the game's difficulties and the kept files.
  const kShelf = window.MkGame.replayShelf;
  const placeFile = (name, prefix) => name.startsWith(prefix) && name.endsWith(kShelf.suffix) &&
    /^[1-3]-[1-3]$/.test(name.slice(prefix.length, name.length - kShelf.suffix.length));
  const isReplay = (name) => placeFile(name, kShelf.prefix);
  // What the settings' reset replaced: the table and the replays as they were.
  const kTableBeforeReset = window.MkGame.tableBeforeReset;
  const isBeforeReset = (name) => name === kTableBeforeReset || placeFile(name, kShelf.prefix + kShelf.beforeReset);
  let beforeResetTold = false;
  // The stored files whose names pass `test`, in order.
  function storedNames(test) {
    const names = [];
    try {
      for (let i = 0; i < localStorage.length; ++i) {
        const key = localStorage.key(i);
        if (key.startsWith(kStore) && test(key.slice(kStore.length))) names.push(key.slice(kStore.length));
      }
    } catch (e) {}
    return names.sort();
  }
  const storedReplays = () => storedNames(isReplay);
  function dropReplays() {
    for (const n of storedReplays()) {
      try { localStorage.removeItem(kStore + n); } catch (e) {}
    }
  }
  let replayRefusedTold = false;
  // Whether this tab may change the stored files: only over the version it knows.
  function mayStore() {
    if (importing || storeFailed) return false;
    if (stampNow() !== myStamp) {
      if (!Mk.staleTold) showNote("記録がほかの場所で新しくなったため、このタブの記録は保存していません。ページを読み込み直すと新しい記録で始まります。");
      Mk.staleTold = true;
      return false;
    }
    return true;
  }
  // A file the program just replaced in its file system, into the page's storage by its name.
  // A replay that does not fit costs only itself (its old copy goes, being of another game);
  // the table, when it does not fit, makes room by dropping the replays.
  Mk.storeFile = function (path) {
    const name = path.slice(path.lastIndexOf("/") + 1);
    // The review's flash cards are the player's to take, not the page's to keep.
    if (/^(review|drill)-cards\.tsv$/.test(name)) return download(FS.readFile(path), name);
    if (!mayStore()) return;
    try {
      putFile(name, FS.readFile(path));
      bumpStamp();
    } catch (e) {
      if (isBeforeReset(name)) {
        // A copy for undoing a reset by hand: it costs nothing else when it does not fit.
        try { localStorage.removeItem(kStore + name); } catch (e2) {}
        if (!beforeResetTold) showNote("初期化の前の記録を、このブラウザーに残せませんでした。");
        beforeResetTold = true;
        return listBeforeReset();
      }
      if (isReplay(name)) {
        try { localStorage.removeItem(kStore + name); } catch (e2) {}
        if (!replayRefusedTold) showNote("リプレイを保存できませんでした。記録 (ランキング) は保存されています。");
        replayRefusedTold = true;
        return listReplays();
      }
      if (!storedReplays().length) return refused();
      dropReplays();
      try {
        putFile(name, FS.readFile(path));
        bumpStamp();
      } catch (e2) {
        return refused();
      }
      listReplays();
    }
    if (isReplay(name)) listReplays();
    if (isBeforeReset(name)) listBeforeReset();
    if (name === "pekoto.dat.damaged") tellUnreadable(name);
  };
  // A file the program removed (a replay that left the ranking, or all of them at a reset).
  Mk.dropFile = function (name) {
    if (getItem(name) === null || !mayStore()) return;
    try {
      localStorage.removeItem(kStore + name);
      bumpStamp();
    } catch (e) {}
    if (isReplay(name)) listReplays();
    if (isBeforeReset(name)) listBeforeReset();
  };
  function storedFile(name) {
    const text = getItem(name);
    if (text === null) return null;
    try { return fromBase64(text); } catch (e) { return undefined; }
  }
  function download(bytes, name) {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }
  // Stored data the game cannot read is kept under its own name; the player hears of it once.
  function tellUnreadable(key) {
    if (getItem("told:" + key)) return;
    try { localStorage.setItem(kStore + "told:" + key, "1"); } catch (e) {}
    showNote("保存されていた記録が読めなかったため、はじめの記録で始めました。読めなかった記録は" +
             '<button type="button" data-key="' + key + '">ダウンロード</button>できます。');
  }
  note.addEventListener("click", (e) => {
    const key = e.target.dataset && e.target.dataset.key;
    if (!key) return;
    const text = getItem(key);
    if (text === null) return;
    const raw = key.includes("unreadable");
    download(raw ? new TextEncoder().encode(text) : storedFile(key), "pekoto.dat");
  });
  // Base64 that does not decode is not the game's: it goes aside, never under an old copy.
  function keepUnreadable() {
    const text = getItem("pekoto.dat");
    if (text === null || storedFile("pekoto.dat") !== undefined) return;
    let key = "pekoto.dat.unreadable";
    if (getItem(key) !== null && getItem(key) !== text) key += "-" + Date.now();
    try {
      localStorage.setItem(kStore + key, text);
      localStorage.removeItem(kStore + "pekoto.dat");
      bumpStamp();
    } catch (e) {
      return;
    }
    tellUnreadable(key);
  }
  document.getElementById("download").addEventListener("click", () => {
    let bytes = null;
    try { bytes = FS.readFile("/save/pekoto.dat"); } catch (e) { bytes = storedFile("pekoto.dat"); }
    if (!bytes) return showNote("保存された記録はまだありません。");
    download(bytes, "pekoto.dat");
  });
  // The reset's kept copies, each downloaded under a name that says what it is.
  const beforeResetButton = document.getElementById("beforereset");
  const beforeResetNames = () => storedNames(isBeforeReset);
  function listBeforeReset() {
    beforeResetButton.hidden = !beforeResetNames().length;
  }
  beforeResetButton.addEventListener("click", () => {
    for (const n of beforeResetNames()) {
      const bytes = storedFile(n);
      if (bytes) download(bytes, n === kTableBeforeReset ? "pekoto-before-reset.dat" : "mikiwame-" + n);
    }
  });
  listBeforeReset();
  const backupButton = document.getElementById("backup");
  backupButton.hidden = getItem("pekoto.dat.backup") === null;
  backupButton.addEventListener("click", () => {
    const bytes = storedFile("pekoto.dat.backup");
    if (bytes) download(bytes, "pekoto-backup.dat");
  });

  // An imported file replaces the stored one only once it reads as a table; the one it
  // replaces is kept as the backup. The game reads the file as it starts, so the page reloads.
  function checkImport(bytes) {
    if (bytes.length === 0) return "空のファイルです。";
    for (const b of bytes) {
      if (b === 0 || (b < 0x20 && b !== 9 && b !== 10 && b !== 13) || b === 0x7f) {
        return "文字でないデータを含むファイルです。見極王の記録ファイル (pekoto.dat) を選んでください。";
      }
    }
    // Straight into the program: ccall would hand back a promise while the game sleeps.
    const at = Module._malloc(bytes.length);
    HEAPU8.set(bytes, at);
    const ok = Module._mk_check_data_file(at, bytes.length);
    Module._free(at);
    return ok ? "" : "見極王の記録ファイルとして読めません。";
  }
  const upload = document.getElementById("upload");
  upload.addEventListener("change", () => {
    const file = upload.files[0];
    upload.value = "";
    if (!file) return;
    const keep = "記録は変わっていません。";
    if (!running()) return showNote("ゲームが始まってから読み込んでください。" + keep);
    if (file.size > kLimit) return showNote("大きすぎるファイルです (記録ファイルは 1 KB ほどです)。" + keep);
    file.arrayBuffer().then((data) => {
      const bytes = new Uint8Array(data);
      const why = checkImport(bytes);
      if (why) return showNote(why + keep);
      importing = true;
      let old = null;
      try { old = FS.readFile("/save/pekoto.dat"); } catch (e) { old = storedFile("pekoto.dat"); }
      try {
        if (old && old.length) putFile("pekoto.dat.backup", old);
        putFile("pekoto.dat", bytes);
        bumpStamp();
      } catch (e) {
        importing = false;
        return showNote("記録を保存できないため、読み込めませんでした。" + keep);
      }
      location.reload();
    }, () => showNote("ファイルを読めませんでした。" + keep));
  });

  // ---- Replays ----
  // Export: the replay of one ranked place, chosen in a list of those kept. Import: a file
  // played in the picture, never stored; only on the title or a ranking page.
  const kReplayLimit = 64 * 1024; // a whole game is well under this
  const kDifficulties = window.MkGame.difficulties;
  const replayPick = document.getElementById("replaypick");
  const replaySave = document.getElementById("replaysave");
  const replayLoad = document.getElementById("replayload");
  const replayButtons = document.getElementById("replaybuttons");
  function listReplays() {
    const names = storedReplays();
    const chosen = replayPick.value;
    replayPick.textContent = "";
    for (const n of names) {
      const [d, place] = n.slice(kShelf.prefix.length).split(/[-.]/);
      replayPick.add(new Option(`${kDifficulties[d - 1]} ${place}位`, n));
    }
    if (names.includes(chosen)) replayPick.value = chosen;
    replayPick.hidden = replaySave.hidden = !names.length;
    // One button per kept place, to watch it in the picture without a key.
    replayButtons.replaceChildren(...names.map((n) => {
      const [, d, place] = n.match(/^replay-(\d)-(\d)/);
      const b = document.createElement("button");
      b.type = "button";
      b.textContent = `${kDifficulties[d - 1]} ${place}位を再生`;
      b.addEventListener("click", () => {
        const bytes = storedFile(n);
        if (!bytes) return showNote("このリプレイはもう保存されていません。");
        watchBytes(bytes);
      });
      return b;
    }));
    replayButtons.hidden = !names.length;
  }
  replaySave.addEventListener("click", () => {
    const bytes = replayPick.value && storedFile(replayPick.value);
    if (!bytes) return showNote("このリプレイはもう保存されていません。");
    download(bytes, "mikiwame-" + replayPick.value);
  });
  const kWatchFile = "/tmp/watch.rpl";
  replayLoad.addEventListener("change", () => {
    const file = replayLoad.files[0];
    replayLoad.value = "";
    if (!file) return;
    const keep = "保存されている記録とリプレイは変わっていません。";
    if (!running()) return showNote("ゲームが始まってから読み込んでください。");
    if (file.size > kReplayLimit) return showNote("大きすぎるファイルです (リプレイは 64 KB までです)。" + keep);
    file.arrayBuffer().then((data) => {
      if (data.byteLength > kReplayLimit) return showNote("大きすぎるファイルです (リプレイは 64 KB までです)。" + keep);
      watchBytes(new Uint8Array(data));
    }, () => showNote("ファイルを読めませんでした。"));
  });
  // A replay's bytes played in the picture at its next frame.
  function watchBytes(bytes) {
    if (!running()) return showNote("ゲームが始まってから再生してください。");
    FS.writeFile(kWatchFile, bytes);
    // Straight into the program, as for the table: it only takes the file for its next picture.
    const name = new TextEncoder().encode(kWatchFile + "\0");
    const at = Module._malloc(name.length);
    HEAPU8.set(name, at);
    const why = Module._mk_watch_replay(at);
    Module._free(at);
    if (why === 1) showNote("ゲームの途中はリプレイを再生できません。タイトル画面かランキング画面で再生してください。");
    else if (why === 2) showNote("リプレイの再生中です。終わってから再生してください。");
    else {
      stage.scrollIntoView({ block: "nearest" });
      wake();
    }
  }
  // The program says when a replay plays in the picture.
  Mk.replay = false;
  Mk.replaying = function (on) {
    Mk.replay = !!on;
    document.getElementById("replaying").hidden = !on;
    if (!on) {
      try { FS.unlink(kWatchFile); } catch (e) {}
    }
  };

  // ---- Sharing a finished game ----
  // Text only, where the browser can share: nothing about the player but what they choose to
  // send.
  const shareButton = document.getElementById("share");
  let shareText = "";
  // A day's game: shared where the browser can, else copied (the text shows no grid or pair).
  Mk.dailyFinished = function (text) {
    if (!text) return;
    shareText = text;
    shareButton.textContent = navigator.share ? "結果を共有" : "結果をコピー";
    shareButton.hidden = false;
  };
  Mk.finished = function (difficulty, stage, score) {
    if (!navigator.share) return;
    shareButton.textContent = "結果を共有";
    shareText = `見極王 ${kDifficulties[difficulty - 1] || ""} ${stage > 25 ? "全ステージクリア" : "ステージ " + stage}、得点 ${score}`;
    shareButton.hidden = false;
  };
  shareButton.addEventListener("click", () => {
    if (!navigator.share) {
      navigator.clipboard.writeText(shareText).then(
        () => { shareButton.textContent = "コピーしました"; },
        (e) => console.info("見極王: not copied (" + e.message + ")"));
      return;
    }
    navigator.share({ title: "見極王", text: shareText }).catch((e) => {
      if (e.name !== "AbortError") console.info("見極王: not shared (" + e.message + ")");
    });
  });

  // ---- The review panel ----
  // The game hands its review of each finished game as JSON (the tools' own writer): each
  // stage's pair, how it went and its time, and each glyph's readings and meanings in the
  // language kept with the practice file. The panel never takes the focus: it fills in place,
  // and keys inside it are its own, not the game's.
  const review = document.getElementById("review");
  const reviewRows = document.getElementById("reviewstages");
  const reviewLanguage = document.getElementById("reviewlanguage");
  const kResults = { found: "見つけた", missed: "まちがえた", "timed out": "時間切れ", left: "途中でやめた" };
  let reviewed = null, reviewKey = "", chosenStage = 0;
  // The game's drawing of each pair, by "odd<TAB>common": this game's and the one before's.
  const pictures = new Map();
  const reviewPicture = document.getElementById("reviewpicture");
  const markedLabel = (s) => `${s.odd.glyph} と ${s.common.glyph}、違うところを赤で示した図`;
  const seconds = (ms) => (Math.floor(ms / 100) / 10).toFixed(1) + " 秒";
  const pairText = (s) => `${s.odd.glyph} / ${s.common.glyph}`;
  function glyphFacts(label, g, lang) {
    const figure = el("figure");
    figure.append(el("figcaption", {}, label), el("p", { className: "big" }, g.glyph));
    if (!g.kanji) {
      figure.append(el("p", {}, `${g.kindJapanese}（漢字ではありません）`));
      return figure;
    }
    if (!g.strokes) {
      figure.append(el("p", {}, "漢字（辞書にありません）"));
      return figure;
    }
    const dl = el("dl");
    const row = (term, text, props) => dl.append(el("dt", {}, term), el("dd", props, text || "―"));
    row("音読み", g.on.join("、"));
    row("訓読み", g.kun.join("、"));
    row("意味", g.meanings.join("; "), { lang, className: "meaning" });
    row("学年", g.gradeJapanese);
    row("画数", String(g.strokes));
    figure.append(dl);
    return figure;
  }
  function showChosen() {
    const s = reviewed.stages[chosenStage];
    for (const b of reviewRows.querySelectorAll("button")) {
      b.setAttribute("aria-pressed", b.dataset.index === String(chosenStage) ? "true" : "false");
    }
    document.getElementById("reviewpairtitle").textContent = `ステージ ${s.stage}: ${pairText(s)}`;
    drawPicture();
    document.getElementById("reviewglyphs").replaceChildren(
      glyphFacts("見つける字", s.odd, reviewed.language), glyphFacts("並んだ字", s.common, reviewed.language));
  }
  // The canvas keeps its size: a pair not drawn (yet) leaves it blank rather than shifting the panel.
  function drawPicture() {
    const s = reviewed.stages[chosenStage];
    const picture = pictures.get(s.odd.glyph + "\t" + s.common.glyph);
    const g = reviewPicture.getContext("2d");
    g.clearRect(0, 0, reviewPicture.width, reviewPicture.height);
    if (picture) g.putImageData(picture, 0, 0);
    reviewPicture.setAttribute("aria-label", markedLabel(s));
  }
  Mk.reviewPicture = function (name, width, height, argb) {
    if (width !== reviewPicture.width || height !== reviewPicture.height) {
      console.info("見極王: review picture of a size the panel does not hold");
      return;
    }
    const picture = new ImageData(width, height);
    const rgba = picture.data;
    // ARGB8888 words, little-endian: B G R A in memory.
    for (let i = 0; i < rgba.length; i += 4) {
      rgba[i] = argb[i + 2]; rgba[i + 1] = argb[i + 1]; rgba[i + 2] = argb[i]; rgba[i + 3] = 255;
    }
    pictures.delete(name);
    pictures.set(name, picture);
    while (pictures.size > 50) pictures.delete(pictures.keys().next().value);
    if (reviewed && !review.hidden) drawPicture();
  };
  Mk.reviewReady = function (text) {
    let r;
    try { r = JSON.parse(text); } catch (e) { return; }
    if (!r || !Array.isArray(r.stages) || !r.stages.length) return;
    reviewed = r;
    // The same game again (another language): the rows and the chosen pair stay, and so does
    // the focus. A new game opens on its first stage not found.
    const key = JSON.stringify([r.title, r.score, r.stages.map((s) => [s.result, s.ms, pairText(s)])]);
    if (key !== reviewKey) {
      reviewKey = key;
      const missed = r.stages.findIndex((s) => s.result !== "found");
      chosenStage = missed >= 0 ? missed : 0;
      reviewRows.replaceChildren(...r.stages.map((s, i) => {
        const pick = el("button", { type: "button" }, pairText(s));
        pick.dataset.index = String(i);
        pick.addEventListener("click", () => { chosenStage = i; showChosen(); });
        return el("tr", {}, el("th", { scope: "row" }, String(s.stage)), el("td", {}, pick),
                  el("td", { className: s.result === "found" ? "" : "missed" }, kResults[s.result] || s.result),
                  el("td", {}, seconds(s.ms)));
      }));
      document.getElementById("reviewgame").textContent =
        `${r.title || ""} ${r.stage > 25 ? "全ステージクリア" : "ステージ " + r.stage}、得点 ${r.score}`;
    }
    if (reviewLanguage.options.length !== r.languages.length) {
      reviewLanguage.replaceChildren(...r.languages.map((l, i) => el("option", { value: String(i), lang: l.code }, l.name)));
    }
    reviewLanguage.value = String(Math.max(0, r.languages.findIndex((l) => l.code === r.language)));
    document.getElementById("reviewattribution").textContent = r.attribution;
    showChosen();
    review.hidden = false;
  };
  review.addEventListener("keydown", (e) => e.stopPropagation());
  reviewLanguage.addEventListener("change", () => {
    if (running() && Module._mk_review_language(Number(reviewLanguage.value)) === 0) wake();
  });
  // The cards come back as the files the game writes, which the page downloads.
  for (const [id, drill] of [["reviewcards", 0], ["drillcards", 1]]) {
    document.getElementById(id).addEventListener("click", () => {
      if (running() && Module._mk_review_cards(drill) === 0) wake();
    });
  }

  // ---- The end ----
  let releaseLock = null;
  Mk.ended = function () {
    if (tune) Mk.tuneStop();
    stage.hidden = true;
    nameInput.blur();
    document.getElementById("ended").hidden = false;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    if (releaseLock) releaseLock();
  };
  document.getElementById("again").addEventListener("click", () => location.reload());
  // Practice and the day's set, as L and D on the title open them (the game ignores them
  // elsewhere). The keys that follow (a level, Return) go to the game, not to the button.
  for (const [id, key] of [["practice", "l"], ["daily", "d"]]) {
    document.getElementById(id).addEventListener("click", (e) => {
      e.currentTarget.blur();
      if (running() && kKeys[key]) push(kEvent.key, 0, 0, 0, kKeys[key], "", 0, false);
    });
  }

  // ---- Start: one game per browser, then the files, then the program ----
  const progress = document.getElementById("progress");
  // The line keeps its place when empty, so nothing under it moves.
  function say(text) {
    progress.textContent = text;
  }
  let startFailed = false;
  function failStart(text) {
    if (startFailed) return;
    startFailed = true;
    say("");
    Mk.showError("見極王", text + "\nページを読み込み直してください。");
  }
  function firstFrame(now) {
    Mk.firstFrame = now;
    say("");
    fetchLateFiles();
  }
  const kMissing = (name, why) => `ゲームのファイル ${name} を読み込めませんでした (${why})。`;
  let done = 0, total = 0;
  function fetchResponse(name) {
    return fetch(url(name)).then((r) => {
      if (!r.ok) throw new Error(kMissing(name, "サーバーの応答 " + r.status));
      return r;
    }, () => { throw new Error(kMissing(name, "通信できません")); });
  }
  function counted(promise) {
    ++total;
    return promise.then((v) => {
      say(`読み込み中… ${++done} / ${total}`);
      return v;
    });
  }
  const fetchBytes = (name) => fetchResponse(name).then((r) => r.arrayBuffer()).then((b) => new Uint8Array(b));
  // The program is fetched and compiled while the lock is asked for, compiled as it arrives
  // where the server names its type.
  function compileProgram() {
    if (typeof WebAssembly !== "object") return null;
    const response = fetchResponse("mikiwame.wasm");
    const whole = () => response.then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b));
    if (!WebAssembly.compileStreaming) return counted(whole());
    return counted(response.then((r) => {
      if ((r.headers.get("Content-Type") || "").split(";")[0].trim() !== "application/wasm") return whole();
      return WebAssembly.compileStreaming(r);
    }));
  }
  let wasm = null;

  // ---- Files that follow the first frame ----
  // The pictures the title does not draw come after its first frame, one at a time in the
  // order a player first needs them, each into the program's file system as it arrives. The
  // program waits for one it needs sooner (Mk.awaitFile); one that failed is fetched again then.
  const late = new Map(); // name: { state: 0 on its way, 1 there, -1 failed; done; why }
  // The learners' data after the pictures: only practice and the review read it.
  for (const n of [...kPictures, ...(window.MkAssets.learn || [])]) {
    if (!kTitlePictures.includes(n)) late.set(n, { state: 0, done: null, why: "" });
  }
  function fetchLate(name) {
    const entry = late.get(name);
    if (!entry.done) {
      entry.state = 0;
      entry.done = fetchBytes(name).then((bytes) => {
        FS.writeFile("/game/" + name, bytes);
        entry.state = 1;
      }, (e) => {
        entry.state = -1;
        entry.why = e.message;
        entry.done = null;
      });
    }
    return entry.done;
  }
  Mk.fileState = (name) => (late.has(name) ? late.get(name).state : 1);
  Mk.awaitFile = async function (name) {
    const entry = late.get(name);
    if (!entry) return 1;
    if (entry.state !== 1) {
      // The player pressed before the picture arrived: the page says why nothing moves yet.
      say("読み込み中…");
      await fetchLate(name);
      say("");
    }
    if (entry.state === 1) return 1;
    Mk.showError("見極王", entry.why + "\nOK を押すと、もう一度読み込みます。");
    return -1;
  };
  async function fetchLateFiles() {
    for (const name of late.keys()) await fetchLate(name);
    // Offline play, for a packed site only (its worker knows the files of its version); once
    // the files above are in, so that it finds them in the browser's cache.
    if (window.MkFiles && "serviceWorker" in navigator) {
      navigator.serviceWorker.register("sw.js").then(keepForOffline, () => {});
    }
  }
  // Then, in idle time, the tunes and the name faces, each through the worker into the offline
  // cache, so every difficulty plays offline after one visit. Mk.offline: "" until the worker
  // holds them all, "ready" once it does.
  Mk.offline = "";
  const idle = () => new Promise((resolve) => {
    if (window.requestIdleCallback) requestIdleCallback(() => resolve(), { timeout: 3000 });
    else setTimeout(resolve, 200);
  });
  async function keepForOffline() {
    const sw = navigator.serviceWorker;
    await sw.ready;
    if (!sw.controller) await new Promise((r) => sw.addEventListener("controllerchange", r, { once: true }));
    const names = [...kTunes.map((t) => t + ".ogg"), ...kFonts.map((f) => "fonts/" + f.replace(".ttf", "-names.ttf"))]
      .filter((n) => MkFiles[n]);
    // The worker answers a file only once it is in its cache; one that did not come waits for
    // the network.
    const missing = async () => {
      const out = [];
      for (const n of names) if (!(await caches.match(url(n)))) out.push(n);
      return out;
    };
    for (let tries = 0; ; ++tries) {
      const left = await missing();
      if (!left.length) break;
      for (const n of left) {
        await idle();
        await fetch(url(n)).then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null);
      }
      if (!(await missing()).length) continue;
      const wait = retryDelay(tries);
      if (wait >= 0) {
        await new Promise((r) => setTimeout(r, wait));
      } else {
        tries = -1;
        await new Promise((r) => window.addEventListener("online", r, { once: true }));
      }
    }
    Mk.offline = "ready";
  }
  function start() {
    Mk.loadStart = performance.now();
    myStamp = stampNow();
    keepUnreadable();
    if (!wasm) return failStart("このブラウザーは WebAssembly に対応していないため、見極王を動かせません。");
    say("読み込み中…");
    allowImport(true);
    listReplays();
    const files = Promise.all([...kFonts.map((f) => "fonts/" + f), ...kTitlePictures].map((n) => counted(fetchBytes(n))));
    files.catch((e) => failStart(e.message));
    window.Module = {
      canvas: canvas,
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      instantiateWasm: (imports, receive) => {
        wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((e) => failStart(e.message && e.message.startsWith("ゲーム") ? e.message : "見極王のプログラムを動かせませんでした。"));
        return {};
      },
      preRun: [() => {
        Module.addRunDependency("files");
        files.then((all) => {
          FS.mkdir("/game");
          FS.mkdir("/game/fonts");
          FS.mkdir("/save");
          kFonts.forEach((n, i) => FS.writeFile("/game/fonts/" + n, all[i]));
          kTitlePictures.forEach((n, i) => FS.writeFile("/game/" + n, all[kFonts.length + i]));
          all.length = 0; // the program's file system holds them now
          for (const n of ["pekoto.dat", "pekoto.dat.damaged", "practice.conf", "drill.tsv", ...storedReplays()]) {
            const bytes = storedFile(n);
            if (bytes) FS.writeFile("/save/" + n, bytes);
          }
          Module.removeRunDependency("files");
        }, () => {});
      }],
    };
    fit();
    const script = document.createElement("script");
    script.async = true;
    script.src = url("mikiwame.js");
    script.onerror = () => failStart(kMissing("mikiwame.js", "通信できません"));
    document.body.appendChild(script);
  }
  const notice = document.getElementById("notice");
  // A waiting tab's import would be undone by the playing tab.
  function allowImport(on) {
    upload.disabled = !on;
    document.getElementById("uploadlabel").setAttribute("aria-disabled", on ? "false" : "true");
  }
  allowImport(false);
  fit();
  // The program's bytes are asked for once the page's own text is on the screen, so its first
  // paint waits for none of them.
  let begun = false;
  function begin() {
    if (begun) return;
    begun = true;
    wasm = compileProgram();
    if (wasm) wasm.catch(() => {});
    takeTurn();
  }
  if (document.hidden) begin();
  else {
    requestAnimationFrame(() => setTimeout(begin, 0));
    document.addEventListener("visibilitychange", begin, { once: true });
  }
  function takeTurn() {
    if (navigator.locks) {
      const hold = (lock) => new Promise((resolve) => { releaseLock = resolve; });
      navigator.locks.request("mikiwame", { ifAvailable: true }, (lock) => {
        if (lock) { start(); return hold(lock); }
        // Another tab plays: wait for it to close, then take over.
        stage.hidden = true;
        notice.hidden = false;
        navigator.locks.request("mikiwame", (lock2) => {
          notice.hidden = true;
          stage.hidden = false;
          start();
          return hold(lock2);
        });
        return null;
      });
    } else {
      start();
    }
  }
})();
