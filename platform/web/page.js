// The page around the game: one game per browser, the files the game reads, input, sound,
// full screen, the stored settings-and-ranking file, errors. The game calls in through Mk.
"use strict";
(function () {
  const canvas = document.getElementById("screen");
  const stage = document.getElementById("stage");
  const nameInput = document.getElementById("name");
  const ctx2d = canvas.getContext("2d", { alpha: false });
  // assets.js, written by the build, names the pictures and the tunes (by stem; .ogg here).
  const kPictures = window.MkAssets.pictures;
  const kFonts = ["ipagp.ttf", "ipag.ttf"];
  const kTunes = window.MkAssets.tunes;
  const kStore = "mikiwame:";
  // Event and key numbers, as the program tells them at its start.
  let kEvent = {};
  let kKeys = {};

  // frames: when each picture was shown; work: milliseconds from the program's wake to it.
  const Mk = (window.Mk = { clipboard: "", firstFrame: 0, frames: [], work: [] });
  Mk.setCodes = function (events, keys) {
    kEvent = events;
    kKeys = keys;
  };
  let cursor = -1; // packed y << 16 | x, -1 when the pointer is elsewhere
  let image = null;
  let audio = null;
  let storeFailed = false;

  function push(type, x, y, button, key, text, caret, repeat) {
    if (!window.Module || !Module.calledRun || type === undefined) return;
    Module.ccall("mk_push_event", null,
      ["number", "number", "number", "number", "number", "string", "number", "number"],
      [type, x | 0, y | 0, button | 0, key | 0, text || "", caret | 0, repeat ? 1 : 0]);
  }

  // ---- Picture ----
  function fit() {
    // The largest scale in 40ths of a cell (whole device pixels per cell) that fits.
    const dpr = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const reserve = full ? 0 : 90;
    const availW = window.innerWidth * dpr, availH = (window.innerHeight - reserve) * dpr;
    let n = Math.floor(Math.min(availW / canvas.width, availH / canvas.height) * 40);
    if (n < 40 && n >= 1) n = Math.max(n, 1);
    n = Math.max(n, 1);
    canvas.style.width = (canvas.width * n) / 40 / dpr + "px";
    canvas.style.height = (canvas.height * n) / 40 / dpr + "px";
    placeInput();
  }
  window.addEventListener("resize", fit);
  document.addEventListener("fullscreenchange", fit);

  Mk.present = function (rgba, w, h, workMs) {
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      image = null;
      fit();
    }
    if (!image) image = ctx2d.createImageData(w, h);
    image.data.set(rgba);
    ctx2d.putImageData(image, 0, 0);
    const now = performance.now();
    if (!Mk.firstFrame) Mk.firstFrame = now;
    Mk.frames.push(now);
    Mk.work.push(workMs + (performance.now() - now));
    if (Mk.frames.length > 8000) {
      Mk.frames.splice(0, 4000);
      Mk.work.splice(0, 4000);
    }
  };
  Mk.setTitle = function (text) { document.title = text || "見極王"; };

  // ---- Pointer and touch ----
  function toPicture(e) {
    const r = canvas.getBoundingClientRect();
    return {
      x: Math.floor(((e.clientX - r.left) * canvas.width) / r.width),
      y: Math.floor(((e.clientY - r.top) * canvas.height) / r.height),
    };
  }
  function inside(p) { return p.x >= 0 && p.y >= 0 && p.x < canvas.width && p.y < canvas.height; }
  Mk.cursor = function () { return cursor; };

  let touchDownAt = 0;
  canvas.addEventListener("pointermove", (e) => {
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
      // The highlight follows the finger first, as a pointer's would, then the tap is judged.
      push(kEvent.move, p.x, p.y);
      touchDownAt = performance.now() + 100;
      setTimeout(() => push(kEvent.down, p.x, p.y, 1), 100);
    } else {
      push(kEvent.down, p.x, p.y, button);
    }
    e.preventDefault();
  });
  canvas.addEventListener("pointerup", (e) => {
    const p = toPicture(e);
    const button = e.button === 2 ? 3 : e.button === 1 ? 2 : 1;
    if (e.pointerType === "touch") {
      const wait = Math.max(0, touchDownAt - performance.now()) + 10;
      setTimeout(() => push(kEvent.up, p.x, p.y, 1), wait);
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
    const sx = canvas.clientWidth / canvas.width, sy = canvas.clientHeight / canvas.height;
    nameInput.style.left = canvas.offsetLeft + textRect[0] * sx + "px";
    nameInput.style.top = canvas.offsetTop + textRect[1] * sy + "px";
    nameInput.style.width = textRect[2] * sx + "px";
    nameInput.style.height = textRect[3] * sy + "px";
  }
  Mk.textInput = function (on, x, y, w, h) {
    if (!on) {
      textRect = null;
      nameInput.style.display = "none";
      nameInput.blur();
      return;
    }
    textRect = [x, y, w, h];
    nameInput.style.display = "block";
    placeInput();
    if (document.activeElement !== nameInput) nameInput.focus({ preventScroll: true });
  };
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
    if (e.data) push(kEvent.text, 0, 0, 0, 0, e.data);
    nameInput.value = "";
  });
  nameInput.addEventListener("paste", (e) => {
    e.preventDefault();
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
  function unlockAudio() {
    if (!audio) return;
    if (audio.state !== "running") audio.resume().then(resumeTune, () => {});
  }
  try {
    audio = new (window.AudioContext || window.webkitAudioContext)();
  } catch (e) {
    audio = null;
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

  const tunes = {};
  let tune = null; // { name, startedAt (wall clock), source }
  // A tune is fetched (state 2, its file is on the server), then decoded (state 1); -1 when
  // it is missing. The game does not wait for decoding: a tune started early begins late.
  function loadTunes() {
    for (const t of kTunes) {
      const entry = (tunes[t] = { state: 0, buffer: null });
      fetch(t + ".ogg")
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status))))
        .then((data) => {
          entry.state = 2;
          return audio ? audio.decodeAudioData(data) : null;
        })
        .then((buffer) => {
          entry.buffer = buffer;
          if (buffer) entry.state = 1;
          if (tune && tune.name === t) resumeTune();
        }, () => { if (entry.state === 0) entry.state = -1; });
    }
  }
  function tuneKey(name) { return name.replace(/\.[^.]*$/, ""); }
  Mk.tuneState = function (name) { const t = tunes[tuneKey(name)]; return t ? t.state : -1; };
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
    if (tune && !tune.source && !tune.stopped) startSource(performance.now() - tune.startedAt);
  }
  Mk.tunePlay = function (name, fromMs) {
    Mk.tuneStop();
    tune = { name: tuneKey(name), startedAt: performance.now() - fromMs, source: null, stopped: false };
    startSource(fromMs);
  };
  Mk.tuneStop = function () {
    if (!tune) return 0;
    const at = Math.round(performance.now() - tune.startedAt);
    if (tune.source) { try { tune.source.stop(); } catch (e) {} }
    tune.source = null;
    tune.stopped = true;
    return at;
  };
  Mk.tunePosition = function () { return tune ? Math.round(performance.now() - tune.startedAt) : 0; };
  Mk.tuneLength = function (name) {
    const t = tunes[tuneKey(name)];
    return t && t.buffer ? Math.round(t.buffer.duration * 1000) : 0;
  };

  // ---- The stored file ----
  function toBase64(bytes) {
    let s = "";
    for (let i = 0; i < bytes.length; ++i) s += String.fromCharCode(bytes[i]);
    return btoa(s);
  }
  function fromBase64(text) {
    const s = atob(text), out = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) out[i] = s.charCodeAt(i);
    return out;
  }
  Mk.storeFile = function (name) {
    try {
      localStorage.setItem(kStore + name, toBase64(FS.readFile("/save/" + name)));
    } catch (e) {
      if (!storeFailed) Mk.showError("見極王", "記録を保存できません (" + e.message + ")");
      storeFailed = true;
    }
  };
  function storedFile(name) {
    try {
      const text = localStorage.getItem(kStore + name);
      return text === null ? null : fromBase64(text);
    } catch (e) {
      return null;
    }
  }
  document.getElementById("download").addEventListener("click", () => {
    let bytes = null;
    try { bytes = FS.readFile("/save/pekoto.dat"); } catch (e) { bytes = storedFile("pekoto.dat"); }
    if (!bytes) return Mk.showError("見極王", "保存された記録はまだありません。");
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    a.download = "pekoto.dat";
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  });
  document.getElementById("upload").addEventListener("change", (e) => {
    const file = e.target.files[0];
    if (!file) return;
    file.arrayBuffer().then((data) => {
      try {
        localStorage.setItem(kStore + "pekoto.dat", toBase64(new Uint8Array(data)));
      } catch (err) {
        return Mk.showError("見極王", "記録を保存できません (" + err.message + ")");
      }
      location.reload(); // the game reads the file as it starts
    });
  });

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

  // ---- Start: one game per browser, then the files, then the program ----
  function fetchBytes(path) {
    return fetch(path).then((r) => (r.ok ? r.arrayBuffer().then((b) => new Uint8Array(b)) : null),
                             () => null);
  }
  function start() {
    Mk.loadStart = performance.now();
    let files = null;
    window.Module = {
      canvas: canvas,
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      preRun: [() => {
        Module.addRunDependency("files");
        files.then((all) => {
          FS.mkdir("/game");
          FS.mkdir("/game/fonts");
          FS.mkdir("/save");
          // A file missing on the server stays missing: the game reports it as on the desktop.
          kFonts.forEach((n, i) => { if (all[i]) FS.writeFile("/game/fonts/" + n, all[i]); });
          kPictures.forEach((n, i) => { if (all[kFonts.length + i]) FS.writeFile("/game/" + n, all[kFonts.length + i]); });
          for (const n of ["pekoto.dat", "pekoto.dat.damaged"]) {
            const bytes = storedFile(n);
            if (bytes) FS.writeFile("/save/" + n, bytes);
          }
          Module.removeRunDependency("files");
          loadTunes();
        });
      }],
    };
    fit();
    const script = document.createElement("script");
    script.async = true;
    script.src = "mikiwame.js";
    script.onerror = () => Mk.showError("見極王", "mikiwame.js を読み込めません。");
    document.body.appendChild(script);
    files = filesAhead;
  }
  // Fetched while the lock is asked for: the program's own files are preloaded by the page's
  // head, and the first frame waits on both.
  const filesAhead =
      Promise.all([...kFonts.map((f) => fetchBytes("fonts/" + f)), ...kPictures.map(fetchBytes)]);
  const notice = document.getElementById("notice");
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
})();
