// The world ranking beside the picture: the top of each difficulty and of the daily set, of
// today, this week or all time, the player's own best place, a replay of any ranked game to
// watch in the picture, and, for a player who chose to take part, a game issued by the
// service ready for each difficulty and for today's set, and the results sent. The program
// asks for a ready game at the press (a day's game, at its end) and hands back the finished
// one (MkWorld).
"use strict";
(function () {
  const panel = document.getElementById("world");
  if (!panel) return;
  const kKey = "mikiwame-world:"; // apart from the game's files, which are kept under "mikiwame:"
  const kNames = window.MkGame.difficulties; // assets.js, written by the build
  // The boards: the difficulties and the daily set, whose games the program hands over as
  // practice's level 10 with the day's number.
  const kDaily = "daily", kDailyLevel = 10;
  const kBoards = [1, 2, 3, kDaily];
  const boardName = (b) => (b === kDaily ? "毎日" : kNames[b - 1]);
  const boardOf = (r) => (r.difficulty === kDailyLevel ? kDaily : r.difficulty);
  const kPeriods = [["day", "今日"], ["week", "今週"], ["all", "すべて"]];
  const kTop = 10; // entries shown
  const kLook = 100; // entries looked through for the player's own games (the service's page limit)
  const kKeepSent = 64, kKeepPending = 8, kKeepOffers = 3;
  const kDay = 24 * 60 * 60 * 1000;
  // A game with less than this left before its deadline is not started: play and sending fit.
  const kMargin = 60 * 60 * 1000;
  // A daily game is taken once its game is over: time enough to send it before the day's end.
  const kDailyMargin = 2 * 60 * 1000;
  const kRetryMs = 3 * 60 * 1000;
  const kJoinRetryMs = 30 * 1000;
  const kTimeoutMs = 10000;
  const kMaxReplay = window.MkGame.replayMaxBytes;
  const kMaxAnswer = 256 * 1024; // a ranking page of 100 entries is far smaller
  const gameId = /^[0-9a-f]{32}$/;
  // The service: this page's own site unless the page names another.
  const meta = document.querySelector('meta[name="mikiwame-world"]');
  const named = (meta && meta.content.trim()) || "/";
  const api = new URL(named.endsWith("/") ? named : named + "/", location.href);
  const running = () => window.Module && Module.calledRun;

  // ---- Kept in the page's storage ----
  function load(name, fallback) {
    try {
      const text = localStorage.getItem(kKey + name);
      return text === null ? fallback : JSON.parse(text);
    } catch (e) {
      return fallback;
    }
  }
  let storeTold = false;
  function save(name, value) {
    try {
      localStorage.setItem(kKey + name, JSON.stringify(value));
    } catch (e) {
      if (!storeTold) say("このブラウザーに保存できないため、送っていない記録はこのタブを閉じると失われます。");
      storeTold = true;
    }
  }
  const list = (v) => (Array.isArray(v) ? v : []);
  const validGame = (g) => g && typeof g.id === "string" && gameId.test(g.id) &&
    Number.isInteger(g.seed) && g.seed >= 0 && g.seed <= 0xffffffff && Number.isFinite(g.until);
  const validDay = (n) => Number.isInteger(n) && n >= 1;
  const validResult = (r) => r && typeof r.id === "string" && gameId.test(r.id) &&
    ([1, 2, 3].includes(r.difficulty) || (r.difficulty === kDailyLevel && validDay(r.daily))) &&
    typeof r.replay === "string" && typeof r.name === "string" && Number.isFinite(r.until);
  let issued = load("issued", {}); // difficulty or "daily": { id, seed, until } (and the day's number)
  if (!issued || typeof issued !== "object") issued = {};
  let pending = list(load("pending", [])).filter(validResult); // oldest first
  let offers = list(load("offers", [])).filter(validResult); // newest first
  // The games this page had ranked: { id, board, rank (its place when sent), day (a daily game's) }.
  let sent = list(load("sent", [])).filter((s) => s && typeof s.id === "string" && gameId.test(s.id))
    .map((s) => Object.assign({ board: s.difficulty }, s)); // kept by earlier pages without a board
  const joined = () => load("join", false) === true;
  const auto = () => load("auto", false) === true;

  // ---- The panel ----
  const joinBox = document.getElementById("worldjoin");
  const autoBox = document.getElementById("worldauto");
  const sayLine = document.getElementById("worldsay");
  const offersBox = document.getElementById("worldoffers");
  const tabs = document.getElementById("worldtabs");
  const tables = document.getElementById("worldtables");
  const mine = document.getElementById("worldmine");
  function say(text) {
    sayLine.textContent = text;
  }
  const el = Mk.el;
  const periodsBox = document.getElementById("worldperiods");
  let shown = 1;
  let period = kPeriods.some(([p]) => p === load("period", "")) ? load("period", "") : "all";
  // What the service answered of GET /v1/daily: { number, date } when it has the daily set and
  // the periods, false for an older service (all time, the difficulties only), null before.
  let today = null;
  const fetched = {}; // "board period": entries (up to kLook)
  const bodies = {}, captions = {}, tabButtons = {}, periodButtons = {};
  kBoards.forEach((b) => {
    const tab = el("button", { type: "button", id: "worldtab" + b, textContent: boardName(b) });
    tab.setAttribute("role", "tab");
    tab.setAttribute("aria-controls", "worldlist" + b);
    tab.addEventListener("click", () => show(b));
    tabButtons[b] = tab;
    tabs.append(tab);
    const head = el("tr", {}, ...["順位", "名前", "得点", "ステージ", "日付", "リプレイ"].map(
      (t) => el("th", { scope: "col", textContent: t })));
    bodies[b] = el("tbody");
    captions[b] = el("caption");
    const table = el("table", {}, captions[b], el("thead", {}, head), bodies[b]);
    const box = el("div", { id: "worldlist" + b }, table);
    box.setAttribute("role", "tabpanel");
    box.setAttribute("aria-labelledby", "worldtab" + b);
    tables.append(box);
  });
  for (const [p, label] of kPeriods) {
    const button = el("button", { type: "button", textContent: label });
    button.dataset.period = p;
    button.addEventListener("click", () => {
      period = p;
      save("period", p);
      show(shown);
    });
    periodButtons[p] = button;
    periodsBox.append(button);
  }
  const boardsShown = () => kBoards.filter((b) => !tabButtons[b].hidden);
  tabs.addEventListener("keydown", (e) => {
    const step = e.key === "ArrowRight" ? 1 : e.key === "ArrowLeft" ? -1 : 0;
    if (!step) return;
    e.preventDefault();
    e.stopPropagation(); // not a key for the game
    const boards = boardsShown();
    show(boards[(boards.indexOf(shown) + step + boards.length) % boards.length]);
    tabButtons[shown].focus();
  });
  const key = (b, p) => b + " " + p;
  function show(b) {
    // An older service has one board a difficulty, of all time.
    const older = today === false;
    tabButtons[kDaily].hidden = older;
    periodsBox.hidden = older;
    if (older) {
      period = "all";
      if (b === kDaily) b = 1;
    }
    shown = b;
    for (const i of kBoards) {
      tabButtons[i].setAttribute("aria-selected", String(i === b));
      tabButtons[i].tabIndex = i === b ? 0 : -1;
      document.getElementById("worldlist" + i).hidden = i !== b;
    }
    for (const [p] of kPeriods) periodButtons[p].setAttribute("aria-pressed", String(p === period));
    renderTable(b);
    renderMine();
    if (panel.open) refresh(b);
  }
  function boardTitle(b) {
    const label = kPeriods.find(([p]) => p === period)[1];
    if (b === kDaily && period === "day" && today) return `毎日 #${today.number} (${today.date})`;
    return period === "all" ? boardName(b) : `${boardName(b)} ${label}`;
  }

  function renderTable(b) {
    captions[b].textContent = `${boardTitle(b)} の上位 ${kTop} 位`;
    const entries = fetched[key(b, period)];
    const rows = (entries || []).slice(0, kTop).map((e) => {
      const watch = el("button", { type: "button", textContent: "再生" });
      watch.setAttribute("aria-label", `${e.rank} 位 ${e.name} のリプレイを再生`);
      watch.addEventListener("click", () => watchReplay(e));
      const date = new Date(e.date);
      const tr = el("tr", {}, el("td", { textContent: String(e.rank) }), el("td", { textContent: e.name }),
                    el("td", { textContent: String(e.score) }), el("td", { textContent: e.stage }),
                    el("td", { textContent: isNaN(date) ? "" : date.toLocaleDateString("ja-JP") }),
                    el("td", {}, watch));
      if (sent.some((s) => s.id === e.game)) tr.className = "own";
      return tr;
    });
    if (!rows.length) rows.push(el("tr", {}, el("td", { colSpan: 6, textContent: entries ? "まだ記録がありません" : "読み込んでいません" })));
    bodies[b].replaceChildren(...rows);
  }
  // The best place among the games this page sent, in the entries fetched; one outside them
  // by the place it took when sent, on the board that place was on.
  function renderMine() {
    const b = shown;
    const ours = sent.filter((s) => s.board === b);
    const entries = fetched[key(b, period)];
    const title = boardTitle(b);
    let text;
    if (!ours.length) text = `このブラウザーから送った${boardName(b)}の記録はまだありません。`;
    else if (!entries) text = "";
    else {
      const ids = new Set(ours.map((s) => s.id));
      const best = entries.find((e) => ids.has(e.game));
      if (best) {
        text = `あなたの最高順位: ${title} ${best.rank} 位 (得点 ${best.score})` +
               (best.rank > kTop ? `。上の表の ${kTop} 位より下です。` : "");
      } else {
        const then = ours.filter((s) => Number.isInteger(s.rank) && (b === kDaily
          ? period === "day" && today && s.day === today.number : period === "all"))
          .map((s) => s.rank).sort((x, y) => x - y)[0];
        text = `あなたの記録は ${title} の上位 ${kLook} 位に入っていません` +
               (then ? ` (送った時は ${then} 位)。` : "。");
      }
    }
    mine.textContent = text;
  }

  // Straight into the program with a UTF-8 text: ccall would hand back a promise while the
  // game sleeps.
  function withText(text, fn) {
    const bytes = new TextEncoder().encode(text + "\0");
    const at = Module._malloc(bytes.length);
    HEAPU8.set(bytes, at);
    try {
      return fn(at);
    } finally {
      Module._free(at);
    }
  }
  function textAt(at) {
    let end = at;
    while (HEAPU8[end]) ++end;
    return new TextDecoder().decode(HEAPU8.subarray(at, end));
  }

  // ---- Talking to the service ----
  // Reads an answer's body up to a bound; null when it is longer.
  async function readBounded(r, limit) {
    if (Number(r.headers.get("Content-Length")) > limit) return null;
    if (!r.body) return null;
    const reader = r.body.getReader(), parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > limit) {
        reader.cancel().catch(() => {});
        return null;
      }
      parts.push(value);
    }
    const out = new Uint8Array(size);
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }
  // { status, json, bytes, retryAfter }; status 0 when there was no answer.
  async function call(method, path, body, limit = kMaxAnswer) {
    const stop = new AbortController();
    const timer = setTimeout(() => stop.abort(), kTimeoutMs);
    try {
      const r = await fetch(new URL(path, api), {
        method, signal: stop.signal, cache: "no-store", credentials: "omit",
        headers: body ? { "Content-Type": "application/json" } : {},
        body: body ? JSON.stringify(body) : undefined,
      });
      const bytes = await readBounded(r, limit);
      let json = null;
      if (bytes && !(r.headers.get("Content-Type") || "").includes("octet-stream")) {
        try { json = JSON.parse(new TextDecoder().decode(bytes)); } catch (e) { json = null; }
      }
      return { status: bytes ? r.status : 0, json, bytes, retryAfter: Number(r.headers.get("Retry-After")) || 0 };
    } catch (e) {
      return { status: 0 };
    } finally {
      clearTimeout(timer);
    }
  }
  const unanswered = (a) => a.status === 0 || a.status === 429 || a.status >= 500;
  const reason = (a) => (a.json && typeof a.json.error === "string" ? a.json.error : "応答 " + a.status);
  let quietUntil = 0; // after a 429, the service's Retry-After
  function answered(a) {
    if (a.status === 429) quietUntil = Date.now() + Math.min(a.retryAfter || 60, 3600) * 1000;
    else if (!unanswered(a) && pending.length) setTimeout(flush, 0);
  }

  // Today's number and date, and with them whether the service has the daily set and the
  // periods: an older one answers 404, and is read as before.
  async function askToday() {
    const a = await call("GET", "v1/daily");
    answered(a);
    const t = a.json;
    if (a.status === 200 && t && validDay(t.number) && typeof t.date === "string" && /^\d{4}-\d\d-\d\d$/.test(t.date)) {
      today = { number: t.number, date: t.date };
    } else if (!unanswered(a) && today === null) {
      today = false;
    }
  }
  async function refresh(b) {
    const p = period;
    // An older service knows no period; all time is asked as it always was.
    const a = await call("GET", `v1/ranking/${b}?offset=0&limit=${kLook}` + (p === "all" ? "" : `&period=${p}`));
    answered(a);
    if (a.status !== 200 || !a.json || !Array.isArray(a.json.entries)) {
      if (!fetched[key(b, p)]) say("世界ランキングを読み込めませんでした。");
      return;
    }
    fetched[key(b, p)] = a.json.entries.filter((e) => e && Number.isInteger(e.rank) && typeof e.name === "string" &&
      Number.isInteger(e.score) && typeof e.stage === "string" && typeof e.game === "string" && gameId.test(e.game))
      .slice(0, kLook);
    if (b === shown && p === period) {
      renderTable(b);
      renderMine();
    }
  }
  async function opened() {
    await askToday();
    show(shown);
  }

  // ---- Issued games ----
  const asking = {};
  const ready = (d) => (validGame(issued[d]) && Date.now() < issued[d].until - (d === kDaily ? kDailyMargin : kMargin)
    ? issued[d] : null);
  // A daily game is asked for again only once its day is over: one asked near the day's end
  // would end as soon.
  const held = (d) => (d === kDaily ? validGame(issued[d]) && Date.now() < issued[d].until : ready(d));
  let noDaily = false; // the service refused a daily game: an older one
  // True when a game of the board is ready (or none is wanted), false when the service did
  // not answer with one.
  async function issue(d) {
    if (!joined() || held(d) || (d === kDaily && (noDaily || today === false))) return true;
    if (asking[d] || Date.now() < quietUntil) return false;
    asking[d] = true;
    const a = await call("POST", "v1/games", d === kDaily ? { daily: true } : { difficulty: d });
    asking[d] = false;
    answered(a);
    const g = a.json;
    if (a.status !== 201 || !g || !gameId.test(g.id) || !Number.isInteger(g.seed) ||
        (d === kDaily && !validDay(g.daily))) {
      console.info(`見極王: no world game issued for ${d === kDaily ? "the daily set" : "difficulty " + d} (${unanswered(a) ? "no answer" : reason(a)})`);
      if (d === kDaily && a.status >= 400 && a.status < 500 && a.status !== 429) noDaily = true;
      return false;
    }
    // The deadline counted on this machine's clock from now, whatever the two clocks say.
    const span = Date.parse(g.deadline) - Date.parse(g.issued);
    const until = Date.now() + (span > 0 && span <= kDay ? span : kDay);
    issued = load("issued", issued) || {};
    issued[d] = { id: g.id, seed: g.seed >>> 0, until };
    if (d === kDaily) issued[d].day = g.daily;
    save("issued", issued);
    return true;
  }
  // A player who joined hears whether the service answered; until it does, it is asked again
  // every half minute, and the player told when it has.
  let joinState = "ok", joinRetry = 0; // "asking" just after joining, "unreached", "ok"
  async function issueAll() {
    issue(kDaily); // a service without the daily set is still joined
    const all = (await Promise.all([1, 2, 3].map(issue))).every((ok) => ok);
    if (!joined()) return;
    if (!all) {
      if (joinState !== "unreached") say("世界ランキングのサービスにつながりません。つながりしだい参加します (それまでのゲームは数えられません)。");
      joinState = "unreached";
      clearTimeout(joinRetry);
      joinRetry = setTimeout(issueAll, kJoinRetryMs);
    } else if (joinState !== "ok") {
      say(joinState === "asking" ? "次のゲームから世界ランキングに参加します。"
                                 : "世界ランキングのサービスにつながりました。次のゲームから参加します。");
      joinState = "ok";
    }
  }
  let playing = null; // the issued game under way
  const MkWorld = (window.MkWorld = {});
  // Asked by the program at the press: "id seed" of the ready game, now used, or null. For a
  // day's game, asked at its end with the seed it was played on: the ready daily game only when
  // the service issued that very seed.
  MkWorld.take = function (d, played) {
    if (d === kDailyLevel) d = kDaily;
    issued = load("issued", issued) || {};
    const g = joined() && ready(d);
    if (!g) {
      if (joined()) {
        say(d === kDaily && (noDaily || today === false) ? "この世界ランキングのサービスには毎日の問題の表がありません。"
                                                         : "世界ランキングの問題を受け取れていないため、このゲームは世界ランキングに数えられません。");
      }
      return null;
    }
    if (played !== null && played !== undefined && g.seed !== played) {
      say("世界ランキングのサービスの今日の問題が、遊んだ日の問題と違うため、このゲームは送りません。");
      return null;
    }
    delete issued[d];
    save("issued", issued);
    playing = g;
    setTimeout(() => issue(d), 0);
    return g.id + " " + g.seed;
  };

  // ---- Results ----
  // Handed over by the program when a game on an issued seed reached the ranking.
  MkWorld.offer = function (game) {
    const until = playing && playing.id === game.id ? playing.until : Date.now() + kDay - kMargin;
    playing = null;
    const result = { id: game.id, difficulty: game.difficulty, score: game.score, stage: game.stage,
                     name: game.name, replay: Mk.toBase64(game.replay), until };
    if (game.daily) result.daily = game.daily;
    const name = game.name || load("name", "");
    if (auto() && typeof name === "string" && name && checkName(name) === "") {
      result.name = name;
      return send(result);
    }
    offers = [result, ...offers.filter((o) => o.id !== result.id)].slice(0, kKeepOffers);
    save("offers", offers);
    renderOffers();
    // Beside the picture or just under it, in view; the focus stays with the game. The panel
    // opens too, for what becomes of the sending.
    panel.open = true;
    offersBox.scrollIntoView({ block: "nearest" });
    say(`${resultName(result)} の得点 ${result.score} を世界ランキングに送れます。`);
  };
  // Empty when the service will take the name, else why not. The service checks it again.
  function checkName(name) {
    if (!running()) return "";
    const bytes = withText(name, (at) => Module._mk_world_name_bytes(at));
    if (bytes < 0) return "名前に使えない文字があります。";
    if (bytes > 16) return "名前が長すぎます (全角 8 文字、半角 16 文字まで)。";
    return "";
  }
  const resultName = (r) => (boardOf(r) === kDaily ? `毎日 #${r.daily}` : kNames[r.difficulty - 1]);
  function renderOffers() {
    offersBox.replaceChildren(...offers.map((o) => {
      const label = `${resultName(o)} ステージ ${o.stage > 25 ? "ALL" : o.stage}、得点 ${o.score}`;
      const input = el("input", { type: "text", value: o.name, autocomplete: "nickname", spellcheck: false });
      input.setAttribute("aria-label", "送る名前");
      const why = el("p", { className: "why" });
      const go = el("button", { type: "button", textContent: "送る" });
      const no = el("button", { type: "button", textContent: "送らない" });
      go.addEventListener("click", () => {
        const name = input.value.trim();
        const bad = name ? checkName(name) : "名前を入力してください。";
        why.textContent = bad;
        if (bad) return input.focus();
        save("name", name);
        dropOffer(o);
        send(Object.assign({}, o, { name }));
      });
      no.addEventListener("click", () => {
        dropOffer(o);
        say("送りませんでした。");
      });
      const form = el("div", { className: "offer" }, el("p", { textContent: label + " を世界ランキングに送りますか？" }),
                      el("label", {}, "名前 ", input), go, no, why);
      form.setAttribute("role", "group");
      form.setAttribute("aria-label", label);
      return form;
    }));
  }
  function dropOffer(o) {
    offers = offers.filter((x) => x.id !== o.id);
    save("offers", offers);
    renderOffers();
  }
  function send(result) {
    pending = [...pending.filter((p) => p.id !== result.id), result].slice(-kKeepPending);
    save("pending", pending);
    say("送っています…");
    flush();
  }
  // Sends the kept results, oldest first, until one gets no answer.
  let flushing = false;
  async function flush() {
    if (flushing || !pending.length || Date.now() < quietUntil) return;
    flushing = true;
    try {
      while (pending.length) {
        const p = pending[0];
        if (Date.now() > p.until) {
          forget(p);
          say(boardOf(p) === kDaily ? `${resultName(p)} の得点 ${p.score} は、その日が終わったため送れませんでした。`
                                     : `${resultName(p)} の得点 ${p.score} は、発行から 1 日を過ぎたため送れませんでした。`);
          continue;
        }
        const a = await call("POST", `v1/games/${p.id}/result`, { name: p.name, replay: p.replay });
        if (unanswered(a)) {
          answered(a);
          say("世界ランキングのサービスにつながらないため、あとで送ります。");
          break;
        }
        forget(p);
        if (a.status === 200 && a.json && Number.isInteger(a.json.rank)) {
          const mark = { id: p.id, board: boardOf(p), rank: a.json.rank };
          if (p.daily) mark.day = p.daily;
          sent = [mark, ...sent.filter((s) => s.id !== p.id)].slice(0, kKeepSent);
          save("sent", sent);
          say(`送りました: ${resultName(p)} ${a.json.rank} 位、得点 ${a.json.score}`);
          if (mark.board === shown) refresh(shown);
        } else {
          say(`世界ランキングに受け付けられませんでした (${reason(a)})。`);
        }
      }
    } finally {
      flushing = false;
    }
  }
  function forget(p) {
    pending = pending.filter((x) => x.id !== p.id);
    save("pending", pending);
  }

  // ---- Watching a ranked game ----
  let watching = false;
  async function watchReplay(entry) {
    if (!running()) return say("ゲームが始まってから再生してください。");
    if (watching) return;
    say("リプレイを読み込んでいます…");
    const a = await call("GET", `v1/games/${entry.game}/replay`, null, kMaxReplay);
    answered(a);
    if (a.status !== 200 || !a.bytes) return say(`リプレイを読み込めませんでした (${unanswered(a) ? "通信できません" : reason(a)})。`);
    try {
      if (!FS.analyzePath("/world").exists) FS.mkdir("/world");
      FS.writeFile("/world/watch.rpl", a.bytes);
    } catch (e) {
      return say("リプレイを用意できませんでした。");
    }
    const why = withText("watch.rpl", (at) => textAt(Module._mk_world_watch(at)));
    if (why) return say(why);
    watching = true;
    panel.dataset.watching = "1";
    // The replay plays in the picture: the picture in view, however far down the list was.
    document.getElementById("stage").scrollIntoView({ block: "start" });
    // Keys go to the game again, where any key stops the watching.
    if (panel.contains(document.activeElement)) document.activeElement.blur();
    say(`リプレイを再生中: ${entry.rank} 位 ${entry.name}、得点 ${entry.score}。キーかクリックで止まります。`);
  }
  // The program's word that the watching ended: empty when it played.
  MkWorld.watched = function (why) {
    watching = false;
    delete panel.dataset.watching;
    try { FS.unlink("/world/watch.rpl"); } catch (e) {}
    say(why || "リプレイの再生が終わりました。");
  };

  // ---- Choices and start ----
  joinBox.checked = joined();
  autoBox.checked = auto();
  autoBox.disabled = !joinBox.checked;
  joinBox.addEventListener("change", () => {
    save("join", joinBox.checked);
    autoBox.disabled = !joinBox.checked;
    if (joinBox.checked) {
      say("世界ランキングのサービスに問い合わせています…");
      joinState = "asking";
      issueAll();
    } else {
      joinState = "ok";
      clearTimeout(joinRetry);
      issued = {};
      save("issued", issued);
      say("世界ランキングに参加しません。ゲームはこのブラウザーの中だけで遊びます。");
    }
  });
  autoBox.addEventListener("change", () => save("auto", autoBox.checked));
  // Keys in the panel are for the panel, not the game.
  panel.addEventListener("keydown", (e) => e.stopPropagation());
  panel.addEventListener("toggle", () => {
    if (panel.open) opened();
  });
  show(1);
  renderOffers();
  const retry = () => {
    flush();
    issueAll();
  };
  window.addEventListener("online", retry);
  setInterval(retry, kRetryMs);
  setTimeout(retry, 0);
  if (pending.length) say("送っていない記録があります。サービスにつながりしだい送ります。");
  MkWorld.flush = flush; // for the page's tests
})();
