// The online study in a real browser: the shipped experiment's slide base is
// made by the workstation (headless), exported with kaze-data export-web for
// each target, served from 127.0.0.1 and run in Debian's Chromium, headless,
// driven over the DevTools protocol. No request leaves 127.0.0.1: DataPipe's
// address is answered by a local stand-in, JATOS's library is a local
// stand-in that records every call (JATOS itself cannot run here).
//
// The main participant (static target, a collector that refuses some rows
// and loses the answer to others) answers every slide with real key events
// (Input.dispatchKeyEvent) at known delays after the page's onset, shows the
// key help once, and closes the tab at slide 30; the page reopened goes on
// from there. The collector must hold every row once, all in the order of
// one seed, equal to the page's own download; kaze-data analyse must read
// it, the measured times within 5 ms of the delays at the median.
//
// Then, in parallel pages: a participant whose server takes each POST and
// never answers (the page gives up on every try and says that the two files
// must be downloaded, with the buttons beside the words); the datapipe
// target against a local server speaking DataPipe's request format (a file
// per break and at the end, then the redirect); a participant who declines
// the consent (nothing saved); the screens (consent, fullscreen left during
// a slide, the viewing-distance calibration, pictures in degrees) of a
// participant who withdraws with q; the jatos target's archive against
// JATOS's layout and its page with the stand-in. Every collected file reads
// with kaze-data analyse, and they pool with a lab session (kaze-data merge).
//
// The page's answer times (rt_ms, stored_time) are held against the
// workstation's (LOG_TIMES, tests/web/LogTimes.cpp) over the rounding's ties
// and thousands of intervals.
//
// Usage: node browser-test.js KAZE KAZE_DATA SOURCE_DIR LOG_TIMES
// Exit 77 (skipped) only when there is no Chromium.
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const { spawn, spawnSync } = require("child_process");
const { performance } = require("perf_hooks");

const [kaze, kazeData, sourceDir, logTimes] = process.argv.slice(2).map((p) => path.resolve(p));
const chromium = process.env.KAZE_CHROMIUM || "/usr/bin/chromium";
const kSkipped = 77;
const kMedianLimitMs = 5;
const kPostRetries = 6;   // the page's tries of each item in one round
const kTimerFactor = 20;  // how much faster the page's timers run where the test waits on them
const kDataPipe = "https://pipe.jspsych.org/api/data/";

let failures = 0;
function check(ok, message) {
  if (!ok) {
    ++failures;
    console.error("FAILED: " + message);
  }
}
function fatal(message) {
  console.error("FAILED: " + message);
  process.exit(1);
}

if (!fs.existsSync(chromium)) {
  console.log("SKIPPED: no Chromium at " + chromium + " (scripts/install-packages test installs Debian's chromium)");
  process.exit(kSkipped);
}
let puppeteer;
try {
  puppeteer = require(path.join(sourceDir, "web", "node_modules", "puppeteer-core"));
} catch (error) {
  fatal("puppeteer-core is not installed: run \"npm ci\" in " + path.join(sourceDir, "web") + " (./test does)");
}

function run(program, args, cwd, env, input) {
  const result = spawnSync(program, args,
    { cwd, env: Object.assign({}, process.env, env || {}), encoding: "utf8", input, maxBuffer: 1 << 26 });
  if (result.status !== 0) fatal(program + " " + args.join(" ") + " exited " + result.status + ":\n" + (result.error || result.stderr));
  return result.stdout;
}

// The same in the background, for what runs beside the browser.
function runLater(program, args, cwd, env) {
  return new Promise((done) => {
    const child = spawn(program, args, { cwd, env: Object.assign({}, process.env, env || {}) });
    let err = "";
    child.stderr.on("data", (chunk) => { err += chunk; });
    child.on("close", (status) => {
      if (status !== 0) fatal(program + " " + args.join(" ") + " exited " + status + ":\n" + err);
      done();
    });
  });
}

// RFC 4180 as the answer log has it.
function parseCsv(text) {
  const records = [];
  let field = "", record = [], quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; ++i; } else if (c === '"') quoted = false; else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") { record.push(field); field = ""; }
    else if (c === "\r" && text[i + 1] === "\n") { record.push(field); records.push(record); record = []; field = ""; ++i; }
    else field += c;
  }
  if (field || record.length) { record.push(field); records.push(record); }
  const [header, ...rows] = records;
  return rows.map((r) => Object.fromEntries(header.map((name, i) => [name, r[i]])));
}
const headerOf = (csv) => csv.slice(0, csv.indexOf("\r\n") + 2);
const bodyOf = (csv) => csv.slice(csv.indexOf("\r\n") + 2);

function sleep(ms) { return new Promise((done) => setTimeout(done, ms)); }

// Waits until the node clock reads `target` (ms): a timer for the bulk, then a spin.
async function until(target) {
  const left = target - performance.now();
  if (left > 4) await sleep(left - 3);
  while (performance.now() < target) { /* spin */ }
}

// The entries of a ZIP archive of stored entries (the export writes no other), checked as they are read.
function readZip(bytes) {
  const entries = [];
  let at = 0;
  while (bytes.readUInt32LE(at) === 0x04034b50) {
    const method = bytes.readUInt16LE(at + 8);
    const crc = bytes.readUInt32LE(at + 14);
    const size = bytes.readUInt32LE(at + 18);
    const nameLength = bytes.readUInt16LE(at + 26);
    const extra = bytes.readUInt16LE(at + 28);
    const name = bytes.toString("utf8", at + 30, at + 30 + nameLength);
    const data = bytes.subarray(at + 30 + nameLength + extra, at + 30 + nameLength + extra + size);
    check(method === 0, name + ": method " + method);
    check(zlibCrc(data) === crc, name + ": the CRC-32 is not its data's");
    entries.push({ name, data });
    at += 30 + nameLength + extra + size;
  }
  check(bytes.readUInt32LE(at) === 0x02014b50, "no central directory after the entries");
  const end = bytes.lastIndexOf(Buffer.from([0x50, 0x4b, 0x05, 0x06]));
  check(end > at && bytes.readUInt16LE(end + 10) === entries.length, "the end record does not count the entries");
  return entries;
}
function zlibCrc(data) {
  let c = 0xffffffff;
  for (const byte of data) {
    c ^= byte;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return (c ^ 0xffffffff) >>> 0;
}

// The workstation's rt_ms and stored_time ("rt_ms,stored_time") for each [onset_ns, key_ns].
function workstationTimes(pairs) {
  return run(logTimes, [], os.tmpdir(), {}, pairs.map((p) => p.join(" ")).join("\n") + "\n").trim().split("\n");
}

// Intervals where the two roundings turn (a half microsecond, a half
// hundredth, one nanosecond either side), keys before the onset, and random
// intervals from nanoseconds to hours, on the page's clock from 0 to days.
function timePairs() {
  let state = 2024;
  const random = () => { state = (state * 1103515245 + 12345) % 2147483648; return state / 2147483648; };
  const intervals = [0, 1, -1, -5e6, -1e9];
  for (let hundredths = 0; hundredths < 400; ++hundredths) {
    for (const near of [5e6, 500, 1500, 0, 1e7 - 500]) {
      for (const step of [-1, 0, 1]) intervals.push(hundredths * 1e7 + near + step);
    }
  }
  for (let i = 0; i < 4000; ++i) intervals.push(Math.floor(10 ** (random() * 13)));
  const onsets = [0, 123456789, 86400e9 * 3 + 7];
  return intervals.map((interval, i) => {
    const onset = onsets[i % onsets.length];
    return [onset, Math.max(0, onset + interval)];
  });
}

// The first few places where the page's times are not the workstation's.
function timeMismatches(pairs, pageTimes) {
  const expected = workstationTimes(pairs);
  const wrong = [];
  pairs.forEach((pair, i) => {
    const page = pageTimes[i].rt_ms + "," + pageTimes[i].stored_time;
    if (page !== expected[i]) wrong.push("onset " + pair[0] + ", key " + pair[1] + ": page " + page + ", workstation " + expected[i]);
  });
  return wrong;
}

// The slides' onsets as the page announces them, one call a slide.
async function onsetsOf(page) {
  const onsets = [];
  let wake = null;
  await page.exposeFunction("kazeTestShown", (detail) => { onsets.push(detail); if (wake) wake(); });
  await page.evaluateOnNewDocument(() => {
    document.addEventListener("kaze:slide-shown", (event) => window.kazeTestShown(event.detail));
  });
  return async () => {
    while (onsets.length === 0) await new Promise((woken) => { wake = woken; });
    wake = null;
    return onsets.shift();
  };
}

// Waits for the text screen that begins so (failing after a while).
function screenOf(page, start) {
  return page.waitForFunction((text) => {
    const screen = document.querySelector(".kaze-text");
    return screen && screen.textContent.startsWith(text);
  }, { timeout: 15000 }, start).catch(async () => {
    const shown = await page.evaluate(() => document.body.innerText.slice(0, 300)).catch(() => "(nothing)");
    fatal(page.url() + ": no screen beginning with " + JSON.stringify(start) + "; it shows: " + shown);
  });
}

// Whether the end screen's status came to `state` within `ms`.
function endState(page, state, ms) {
  return page.waitForFunction((wanted) => {
    const status = document.getElementById("kaze-status");
    return status && status.dataset.state === wanted;
  }, { timeout: ms }, state).then(() => true, () => false);
}

// The names in a downloads folder once `count` CSV files are there (or after 10 s).
async function downloadedFiles(downloads, count) {
  let names = [];
  for (let waited = 0; waited < 100; ++waited) {
    names = fs.readdirSync(downloads);
    if (names.length === count && names.every((n) => n.endsWith(".csv"))) break;
    await sleep(100);
  }
  return names;
}

function quantile(sorted, q) { return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)]; }

// Whether the order of `rows` (trial 1, 2, ...) is the export's order of their seed.
function inOrderOfSeed(study, rows) {
  const order = study.orders.find((o) => o.seed === rows[0].order_seed);
  return Boolean(order) && rows.every((row, i) => row.trial === String(i + 1) && order.order[i] + 1 === Number(row.slide));
}

// The study the page was exported with, as the page reads it.
const studyOf = (page) => page.evaluate(() => JSON.parse(document.getElementById("kaze-study").textContent));

// Answers every slide from `first` on with `key`, a short while after each onset, taking the breaks.
async function answerAll(page, nextOnset, study, first, key, stopAt) {
  for (let trial = first; trial <= (stopAt || study.slides.length); ++trial) {
    const shown = await nextOnset();
    check(shown.trial === trial, "trial " + trial + " announced as " + shown.trial);
    await sleep(10);
    await page.keyboard.press(typeof key === "function" ? key(trial) : key);
    const measuredDone = trial - study.practice;
    if (measuredDone > 0 && measuredDone % study.options.break_every === 0 && trial < study.slides.length) {
      await screenOf(page, "Take a short break.");
      await page.keyboard.press(" ");
    }
  }
}

async function main() {
  const started = performance.now();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "kaze-web-"));
  // The shipped experiment: the object base, its 80 views and a random slide base, as a lab makes them.
  for (const file of ["DEFLT.STR", "MROT.STR", "MROT.IDF"]) {
    fs.copyFileSync(path.join(sourceDir, "workspace", file), path.join(work, file));
  }
  fs.writeFileSync(path.join(work, "keys.txt"), "x13MROT<Enter>022MROT<Enter>05rot<Enter>1<Enter>0<Space>");
  run(kaze, [], work, { KAZE_VIDEO: "headless", KAZE_KEYS: "keys.txt" });
  // Every option of the study's design.
  const instructions = "In this study you compare two pictures.\nLook at both before you answer.\n";
  fs.writeFileSync(path.join(work, "INSTR.TXT"), instructions);
  fs.writeFileSync(path.join(work, "rot.EXP"), "order = shuffled\npractice = 2\nfeedback = yes\nanswer_keys = alternate\n" +
    "max_run = 3\niti_ms = 300\nfixation = yes\nbreak_every = 25\ninstructions = INSTR.TXT\n");
  const consent = "You are invited to take part in a study of mental rotation.\nIt takes about ten minutes.\n" +
    "Your answers are kept without your name.\n";
  fs.writeFileSync(path.join(work, "CONSENT.TXT"), consent);
  // A lab session of the same base at the workstation, to pool the online data with.
  const lab = path.join(work, "lab");
  fs.mkdirSync(lab);
  for (const file of fs.readdirSync(work)) {
    if (fs.statSync(path.join(work, file)).isFile() && file !== "rot.EXP") fs.copyFileSync(path.join(work, file), path.join(lab, file));
  }
  fs.mkdirSync(path.join(lab, "images"));
  for (const file of fs.readdirSync(path.join(work, "images"))) fs.copyFileSync(path.join(work, "images", file), path.join(lab, "images", file));
  fs.writeFileSync(path.join(lab, "lab.keys"), "x26rot<Enter>03lab01<Enter>" + "<wait 0.02>y".repeat(60) + "XKELP<Enter>yxy0<Space>");
  const labSession = runLater(kaze, [], lab, { KAZE_VIDEO: "headless", KAZE_KEYS: "lab.keys" });

  // ---- the servers: the study's folders as static files, the collector, DataPipe's stand-in
  const sites = {};    // path prefix -> folder
  const collected = {}; // session -> { answers: Map(row -> body), record, received }
  let collectorMode = "refusing"; // then "hanging"
  const kClosedAt = 30; // the slide on screen when the main participant's tab is closed
  const hung = [];
  const pipeFiles = new Map(); // filename -> { experimentID, data }
  let pipeRequests = 0;
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    let body = "";
    request.on("data", (chunk) => { body += chunk; });
    if (request.method === "POST" && url.pathname === "/collect" && collectorMode === "hanging") {
      const post = { file: url.searchParams.get("file"), closed: false };
      hung.push(post);
      request.socket.on("close", () => { post.closed = true; });
      return;
    }
    if (request.method === "POST" && url.pathname === "/collect") {
      request.on("end", () => {
        check(request.headers["content-type"] === "text/csv", "posted as " + request.headers["content-type"]);
        const session = url.searchParams.get("session"), row = url.searchParams.get("row"), file = url.searchParams.get("file");
        const kept = collected[session] || (collected[session] = { answers: new Map(), record: null, received: new Map() });
        const tries = (kept.received.get(file + row) || 0) + 1;
        kept.received.set(file + row, tries);
        // Some rows refused at first; of others the answer is lost after they are stored.
        const trial = Number(row);
        if (tries === 1 && (trial % 9 === 4 || trial === kClosedAt - 1)) return response.writeHead(503).end();
        if (file === "answers.csv" && !kept.answers.has(row)) kept.answers.set(row, body);
        if (file === "sessions.csv") kept.record = body;
        if (tries === 1 && trial % 9 === 7) return response.destroy();
        response.writeHead(204).end();
      });
      return;
    }
    if (request.method === "POST" && url.pathname === "/datapipe") {
      request.on("end", () => {
        ++pipeRequests;
        const { experimentID, filename, data } = JSON.parse(body);
        response.setHeader("Content-Type", "application/json");
        if (experimentID !== "KAZEtest0001" || !filename || !data) return response.writeHead(400).end(JSON.stringify({ error: "MISSING_PARAMETER" }));
        if (pipeFiles.has(filename)) return response.writeHead(400).end(JSON.stringify({ error: "FILE_EXISTS" }));
        pipeFiles.set(filename, { experimentID, data });
        response.writeHead(201).end(JSON.stringify({ message: "Success" }));
      });
      return;
    }
    if (url.pathname === "/done") {
      response.writeHead(200, { "Content-Type": "text/html" });
      return response.end("<p id=done>done</p>");
    }
    const prefix = Object.keys(sites).find((p) => url.pathname.startsWith("/" + p + "/"));
    const site = sites[prefix];
    const file = site && path.join(site, path.normalize(decodeURIComponent(url.pathname.slice(prefix.length + 2))));
    if (!site || !file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  const origin = "http://127.0.0.1:" + server.address().port;

  // ---- the exports
  const exported = (name, args) => {
    console.log(run(kazeData, ["-C", work, "export-web", "--base", "rot", ...args, name]).trim());
    sites[name] = path.join(work, name);
  };
  exported("site", ["--order-seeds", "50", "--post-url", origin + "/collect"]);
  exported("screens", ["--order-seeds", "10", "--consent", "CONSENT.TXT", "--fullscreen", "--chinrest", "--picture-deg", "6",
    "--redirect", origin + "/done?who={subject}"]);
  exported("pipe", ["--order-seeds", "10", "--target", "datapipe", "--experiment-id", "KAZEtest0001", "--consent", "CONSENT.TXT",
    "--redirect", origin + "/done"]);
  run(kazeData, ["-C", work, "export-web", "--base", "rot", "--order-seeds", "20", "--target", "jatos", "rot_jatos"]);
  // Keys balanced: over 1,000 exported orders, the two maps within one of half.
  run(kazeData, ["-C", work, "export-web", "--base", "rot", "balance"]);
  const balance = JSON.parse(fs.readFileSync(path.join(work, "balance", "index.html"), "utf8")
    .match(/<script id="kaze-study" type="application\/json">(.*?)<\/script>/s)[1]);
  const swappedOrders = balance.orders.filter((o) => o.key_map === "swapped").length;
  check(balance.orders.length === 1000 && Math.abs(swappedOrders - 500) <= 1,
    swappedOrders + " of " + balance.orders.length + " exported orders use the swapped keys");

  // ---- the JATOS archive against JATOS's layout: the .jas at the top, the assets in the folder it names
  const archive = readZip(fs.readFileSync(path.join(work, "rot_jatos.jzip")));
  const names = archive.map((e) => e.name);
  const jasEntries = names.filter((n) => !n.includes("/") && n.endsWith(".jas"));
  check(jasEntries.length === 1 && names.every((n) => n === jasEntries[0] || n.startsWith("rot_jatos/")),
    "the archive is not one .jas and one assets folder: " + names.slice(0, 8).join(", "));
  const jas = JSON.parse(archive.find((e) => e.name === jasEntries[0]).data.toString("utf8"));
  const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
  check(jas.version === "3" && uuid.test(jas.data.uuid) && jas.data.dirName === "rot_jatos" && typeof jas.data.title === "string",
    "the study description: " + JSON.stringify(jas).slice(0, 300));
  check(Array.isArray(jas.data.componentList) && jas.data.componentList.length === 1 &&
    jas.data.componentList.every((c) => uuid.test(c.uuid) && names.includes("rot_jatos/" + c.htmlFilePath) && c.active),
    "the components do not name a page of the archive: " + JSON.stringify(jas.data.componentList));
  check(Array.isArray(jas.data.batchList) && jas.data.batchList.every((b) => uuid.test(b.uuid)), "the batches");
  const jatosSite = path.join(work, "jatos-unpacked");
  for (const entry of archive) {
    const to = path.join(jatosSite, entry.name);
    fs.mkdirSync(path.dirname(to), { recursive: true });
    if (entry.name.endsWith("/")) fs.mkdirSync(to, { recursive: true }); else fs.writeFileSync(to, entry.data);
  }
  const jatosPage = fs.readFileSync(path.join(jatosSite, "rot_jatos", "index.html"), "utf8");
  check(jatosPage.indexOf('<script src="jatos.js">') >= 0 && jatosPage.indexOf('<script src="jatos.js">') < jatosPage.indexOf("study.js"),
    "the JATOS page does not load jatos.js before its own script");
  // The stand-in of jatos.js: what JATOS gives a component, and a record of every call.
  fs.writeFileSync(path.join(jatosSite, "rot_jatos", "jatos.js"), `
    window.jatos = (function () {
      const calls = [];
      const record = (name, args) => { calls.push({ name, args }); if (window.kazeTestJatos) window.kazeTestJatos(name, args); };
      const batch = { kaze_key_maps: { standard: 3, swapped: 2 } };
      return {
        calls,
        urlQueryParameters: { subject: "jat01", PROLIFIC_PID: "p" },
        onLoad(callback) { record("onLoad", []); setTimeout(callback, 50); },
        batchSession: {
          get(name) { record("batchSession.get", [name]); return batch[name]; },
          set(name, value) { record("batchSession.set", [name, value]); batch[name] = value; return Promise.resolve(); },
        },
        appendResultData(data) { record("appendResultData", [data]); return Promise.resolve(); },
        submitResultData(data) { record("submitResultData", [data]); return Promise.resolve(); },
        uploadResultFile(data, name) { record("uploadResultFile", [String(data), name]); return Promise.resolve(); },
        endStudy(...args) { record("endStudy", args); return Promise.resolve(); },
        endStudyAndRedirect(...args) { record("endStudyAndRedirect", args); return Promise.resolve(); },
        abortStudy(...args) { record("abortStudy", args); return Promise.resolve(); },
      };
    })();`);
  sites.jatos = jatosSite;

  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kaze-chromium-"));
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "kaze-downloads-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--window-size=800,600",
    // Pages in the background keep their timers, so that the cases can run side by side.
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args });
  const shots = process.env.KAZE_WEB_SHOTS || work;
  const shot = (name, on) => on.screenshot({ path: path.join(shots, name) });

  // A participant's browser: a context of its own (its storage, its downloads, its window, which
  // only its front page has visible, so that the participants run side by side).
  const participant = (folder) =>
    browser.createBrowserContext({ downloadBehavior: { policy: "allow", downloadPath: folder || downloads } });
  const contexts = new Map(); // participant's name -> context
  // A page that may ask for nothing but the study's own server (and DataPipe's address, answered here).
  async function newPage(options = {}) {
    const name = options.participant || "main";
    if (!contexts.has(name)) contexts.set(name, await participant(options.downloads));
    const page = await contexts.get(name).newPage();
    await page.setViewport({ width: 800, height: 600 });
    if (options.fastTimers) {
      // The page's timers run kTimerFactor times faster, so that its tries and waits pass in seconds.
      await page.evaluateOnNewDocument((factor) => {
        const setTimer = window.setTimeout.bind(window);
        window.setTimeout = (handler, ms, ...rest) => setTimer(handler, (Number(ms) || 0) / factor, ...rest);
      }, kTimerFactor);
    }
    await page.setRequestInterception(true);
    page.on("request", (request) => {
      const url = request.url();
      if (url === kDataPipe) {
        if (request.method() === "OPTIONS") {
          return request.respond({ status: 204, headers: { "Access-Control-Allow-Origin": "*",
            "Access-Control-Allow-Headers": "content-type", "Access-Control-Allow-Methods": "POST" } });
        }
        // DataPipe's request, answered by the local stand-in.
        const forward = http.request(origin + "/datapipe", { method: "POST", headers: { "Content-Type": "application/json" } }, (answer) => {
          let text = "";
          answer.on("data", (chunk) => { text += chunk; });
          answer.on("end", () => request.respond({ status: answer.statusCode, contentType: "application/json",
            headers: { "Access-Control-Allow-Origin": "*" }, body: text }));
        });
        forward.end(request.postData() || "");
        return;
      }
      const own = url.startsWith(origin + "/") || url.startsWith("blob:") || url.startsWith("data:");
      check(own, "a request elsewhere: " + url.slice(0, 100));
      if (own) request.continue(); else request.abort();
    });
    page.on("pageerror", (error) => check(false, "the page threw: " + error.message));
    return page;
  }

  try {
    // ======== the main participant: static target, the collector, the timing, the closed tab
    let page = await newPage();
    let nextOnset = await onsetsOf(page);
    const screenStarting = (start) => screenOf(page, start);

    // Without ?subject= the first screen asks for the ID.
    await page.goto(origin + "/site/index.html", { waitUntil: "load" });
    await page.waitForSelector("#jspsych-survey-text-form input");
    check((await page.$eval("#jspsych-survey-text-form", (e) => e.textContent)).includes("Your participant ID:"),
      "no ID screen");
    await shot("id.png", page);

    const pairs = timePairs();
    const pageTimes = await page.evaluate((p) => p.map(([onset, key]) => KazeLogTimes.answerTimes(onset, key)), pairs);
    const mismatches = timeMismatches(pairs, pageTimes);
    check(mismatches.length === 0, mismatches.length + " of " + pairs.length + " answer times differ from the " +
      "workstation's:\n" + mismatches.slice(0, 10).join("\n"));
    await page.type("#jspsych-survey-text-form input", "asked");
    await page.click("#jspsych-survey-text-next");
    await screenStarting("In this study");

    // An ID is letters, digits, "-", "_" and ".", at most 64 characters: any
    // other, from the address or typed, is refused on the ID screen.
    const idInput = "#jspsych-survey-text-form input";
    const preamble = () => page.$eval("#jspsych-survey-text-preamble", (e) => e.textContent);
    const refused = async () => (await preamble()).includes("That ID cannot be taken");
    await page.goto(origin + "/site/index.html?subject=" + encodeURIComponent('=HYPERLINK("http://x")'), { waitUntil: "load" });
    await page.waitForSelector(idInput);
    check(await refused(), "an ID of other characters in the address is not refused");
    for (const bad of ["a b", "x".repeat(65), "+1+2", "@SUM(1,2)", "-2+3", "a/b", "caf\u00e9", "tab\there"]) {
      await page.type(idInput, bad);
      await page.click("#jspsych-survey-text-next");
      await page.waitForFunction((input) => { const e = document.querySelector(input); return e && e.value === ""; }, {}, idInput);
      check(await refused(), "the ID " + JSON.stringify(bad) + " is taken: " + await preamble());
    }
    await page.type(idInput, "a-B_9." + "x".repeat(58));  // 64 characters
    await page.click("#jspsych-survey-text-next");
    await screenStarting("In this study");

    await page.goto(origin + "/site/index.html?subject=web01", { waitUntil: "load" });
    const study = await page.evaluate(() => JSON.parse(document.getElementById("kaze-study").textContent));
    // The page's clock against ours: the probe with the shortest round trip.
    const clockOffset = async (on) => {
      let best = { trip: Infinity, offset: 0 };
      for (let i = 0; i < 30; ++i) {
        const before = performance.now();
        const pageNow = await on.evaluate(() => performance.now());
        const after = performance.now();
        if (after - before < best.trip) best = { trip: after - before, offset: pageNow - (before + after) / 2 };
      }
      console.log("clock probe: round trip " + best.trip.toFixed(3) + " ms");
      return best.offset;
    };
    let offset = await clockOffset(page);

    await screenStarting(instructions.split("\n")[0]);
    check((await page.$eval(".kaze-text", (e) => e.textContent)).startsWith(instructions), "the instructions' text");
    await shot("instructions.png", page);
    await page.keyboard.press(" ");
    await screenStarting("Each slide shows two pictures");
    await shot("keys.png", page);
    await page.keyboard.press(" ");

    const kHelpAt = 5;
    const sent = [];  // per trial: slide, key, answer meant, delay
    let reopened = false;
    for (let trial = 1; trial <= study.slides.length; ++trial) {
      const shown = await nextOnset();
      check(shown.trial === trial, "trial " + trial + " announced as " + shown.trial);
      if (trial === kClosedAt && !reopened) {
        // The tab closed at slide 30, and the page opened again.
        reopened = true;
        await page.close();
        page = await newPage();
        nextOnset = await onsetsOf(page);
        await page.goto(origin + "/site/index.html?subject=web01", { waitUntil: "load" });
        await screenOf(page, "Welcome back");
        offset = await clockOffset(page);
        await page.keyboard.press(" ");
        --trial;
        continue;
      }
      const slide = study.slides[shown.slide - 1];
      if (trial === 1) {
        const help = await page.$eval(".kaze-keys", (e) => e.textContent);
        study.swapped = help.startsWith("Press 'z' for yes");
      }
      // Every seventh answer wrong; the keys of both ends of the row and y/n.
      const wrong = trial % 7 === 3;
      const meant = wrong ? (slide.correct_key === "y" ? "n" : "y") : slide.correct_key;
      const yesKey = trial % 5 === 0 ? "y" : study.swapped ? "z" : "/";
      const noKey = trial % 5 === 0 ? "n" : study.swapped ? "/" : "z";
      const key = meant === "y" ? yesKey : noKey;
      const delay = 300 + ((trial * 137) % 600);
      if (trial === 3) await shot("slide.png", page);
      if (trial === kHelpAt) {
        await page.keyboard.press("F1");
        const help = await page.$eval(".kaze-keys", (e) => e.textContent);
        check(/'q' to quit the test/.test(help) && help.includes(study.swapped ? "'z' or 'y' for yes" : "'/' or 'y' for yes"),
          "F1 shows no key help: " + help);
        await shot("help.png", page);
      }
      await until(shown.onset_ms - offset + delay);
      await page.keyboard.press(key);
      sent.push({ trial, slide: shown.slide, key, meant, delay });
      if (trial === 1) {
        await page.waitForSelector(".kaze-feedback");
        await shot("feedback.png", page);
      }
      if (trial === 4) {
        await page.waitForSelector(".kaze-fixation");
        await shot("fixation.png", page);
      }
      const measuredDone = trial - study.practice;
      if (measuredDone > 0 && measuredDone % study.options.break_every === 0 && trial < study.slides.length) {
        await screenStarting("Take a short break.");
        if (measuredDone === study.options.break_every) await shot("break.png", page);
        await page.keyboard.press(" ");
      }
    }
    if (!(await endState(page, "kaze-safe", 90000))) fatal("the answers were never safe on the server");
    await shot("end.png", page);

    await page.click("#kaze-download-answers");
    await page.click("#kaze-download-sessions");
    const downloadedNames = await downloadedFiles(downloads, 2);
    const answersFile = downloadedNames.find((n) => n.endsWith("-answers.csv"));
    const sessionsFile = downloadedNames.find((n) => n.endsWith("-sessions.csv"));
    if (!answersFile || !sessionsFile) fatal("downloads: " + downloadedNames.join(", "));
    const csv = fs.readFileSync(path.join(downloads, answersFile), "utf8");

    // What the collector holds: every row once, as the page has them; written as the lab's collector writes them.
    const sessionIds = Object.keys(collected);
    check(sessionIds.length === 1, "the collector saw " + sessionIds.length + " sessions: the reopened page began another");
    const kept = collected[sessionIds[0]];
    const collectedCsv = headerOf(csv) + [...kept.answers.keys()].sort((a, b) => a - b).map((r) => bodyOf(kept.answers.get(r))).join("");
    check([...kept.answers.values()].every((body) => headerOf(body) === headerOf(csv)), "a posted row came without the header");
    check(kept.answers.size === study.slides.length, "the collector holds " + kept.answers.size + " rows of " + study.slides.length);
    check(collectedCsv === csv, "the collected rows differ from the page's download");
    check([...kept.received.entries()].some(([k, n]) => k.startsWith("answers.csv") && n > 1), "no row was ever sent again");
    check(kept.record === fs.readFileSync(path.join(downloads, sessionsFile), "utf8"), "the posted session record differs from the download");
    const collector = path.join(work, "collector");
    fs.mkdirSync(collector);
    fs.writeFileSync(path.join(collector, sessionIds[0] + "-answers.csv"), collectedCsv);
    fs.writeFileSync(path.join(collector, sessionIds[0] + "-sessions.csv"), kept.record);

    // The lab's analysis reads the collected log.
    const analysis = run(kazeData, ["analyse", path.join(collector, sessionIds[0] + "-answers.csv")]);
    check(/web01/.test(analysis), "analyse does not name the subject:\n" + analysis);

    const rows = parseCsv(csv);
    check(rows.length === study.slides.length, rows.length + " rows for " + study.slides.length + " slides");
    check(new Set(rows.map((r) => r.slide)).size === study.slides.length, "slides answered: " + new Set(rows.map((r) => r.slide)).size);
    check(new Set(rows.map((r) => r.session_started)).size === 1, "the reopened page began a new session");
    const seed = rows[0].order_seed;
    const order = study.orders.find((o) => o.seed === seed);
    check(order !== undefined, "order_seed " + seed + " is none of the export's");
    check(inOrderOfSeed(study, rows), "the rows are not in the order of seed " + seed);
    // A run limit on the answers holds in every order the export drew.
    const maxRun = study.options.max_run;
    for (const o of study.orders) {
      let streak = 0, last = "";
      for (const position of o.order.slice(study.practice)) {
        const answer = study.slides[position].correct_key;
        streak = answer === last ? streak + 1 : 1;
        last = answer;
        check(streak <= maxRun, "the order of seed " + o.seed + " has more than " + maxRun + " answers " + answer + " in a row");
      }
    }
    if (process.env.KAZE_WEB_SHOTS) {
      for (const file of [answersFile, sessionsFile]) fs.copyFileSync(path.join(downloads, file), path.join(shots, file));
    }
    const errors = [];
    rows.forEach((row, i) => {
      const s = sent[i];
      const where = "trial " + (i + 1) + ": ";
      check(row.trial === String(i + 1) && row.slide === String(s.slide), where + "slide " + row.slide);
      check(row.subject === "web01" && row.slide_base === study.slide_base && row.order_seed === seed, where + "names");
      check(row.phase === (i < 2 ? "practice" : "measured"), where + "phase " + row.phase);
      check(row.answer_key === s.meant, where + "answer " + row.answer_key + ", meant " + s.meant);
      const slide = study.slides[s.slide - 1];
      check(row.correct_key === slide.correct_key, where + "correct key " + row.correct_key);
      check(row.is_correct === String(s.meant === slide.correct_key), where + "is_correct " + row.is_correct);
      check(row.key_map === (study.swapped ? "swapped" : "standard") && row.key_map === order.key_map, where + "key_map " + row.key_map);
      check(row.help_shown === String(i + 1 === kHelpAt), where + "help_shown " + row.help_shown);
      const measured = (Number(row.key_ns) - Number(row.onset_ns)) / 1e6;
      check(Math.abs(Number(row.rt_ms) - measured) < 0.001, where + "rt_ms " + row.rt_ms + " is not key_ns - onset_ns");
      errors.push(Number(row.rt_ms) - s.delay);
    });
    const rowMismatches = timeMismatches(rows.map((r) => [r.onset_ns, r.key_ns]), rows);
    check(rowMismatches.length === 0, "the rows' times are not the workstation's:\n" + rowMismatches.join("\n"));
    const sessions = parseCsv(kept.record || "");
    check(analysis.includes(study.slide_base + "  completed, " + rows.length + " trials"),
      "analyse does not show the session of the collected record:\n" + analysis);
    check(sessions.length === 2 && sessions.every((r) => r.station === "web" && r.order_seed === seed) &&
      sessions[1].outcome === "completed" && sessions[1].trials === String(rows.length), "session record");

    const absolute = errors.map(Math.abs).sort((a, b) => a - b);
    const signed = [...errors].sort((a, b) => a - b);
    console.log("answer time minus the delay sent, over " + errors.length + " key events (ms): minimum " +
      signed[0].toFixed(3) + ", median " + quantile(signed, 0.5).toFixed(3) + ", median |error| " + quantile(absolute, 0.5).toFixed(3) + ", p99 |error| " +
      quantile(absolute, 0.99).toFixed(3) + ", max |error| " + absolute[absolute.length - 1].toFixed(3));
    check(quantile(absolute, 0.5) <= kMedianLimitMs, "median error above " + kMedianLimitMs + " ms");
    await page.close();
    console.log("the main participant took " + ((performance.now() - started) / 1000).toFixed(1) + " s");

    // ======== the other cases, side by side
    collectorMode = "hanging";
    const cases = {};

    // A participant whose server takes every POST and never answers.
    cases.unanswered = (async () => {
      const own = fs.mkdtempSync(path.join(os.tmpdir(), "kaze-downloads-"));
      const second = await newPage({ participant: "web02", fastTimers: true, downloads: own });
      const nextOnSecond = await onsetsOf(second);
      await second.goto(origin + "/site/index.html?subject=web02", { waitUntil: "load" });
      await screenOf(second, instructions.split("\n")[0]);
      await second.keyboard.press(" ");
      await screenOf(second, "Each slide shows two pictures");
      await second.keyboard.press(" ");
      // Esc at slide 10 ends the session, as at the workstation.
      const kEndedAt = 10;
      await answerAll(second, nextOnSecond, study, 1, (trial) => (trial === kEndedAt ? "Escape" : "y"), kEndedAt);
      const gaveUp = await endState(second, "kaze-failed", 90000);
      const said = await second.$eval("#kaze-status", (e) => e.textContent).catch(() => "(no status)");
      check(gaveUp, "the page never gave up on a server that does not answer; it says: " + said);
      if (!gaveUp) return;
      await shot("unanswered.png", second);
      await sleep(200);  // the last try's connection closing
      // One round of tries while the slides ran, another at the end, each of the first row, which never got through.
      check(hung.length >= kPostRetries && hung.length <= 2 * kPostRetries && hung.every((p) => p.file === "answers.csv"),
        "posts to the server that never answers: " + hung.map((p) => p.file).join(", ") + " (" + kPostRetries + " to " +
        2 * kPostRetries + " wanted)");
      check(hung.every((p) => p.closed), "the page did not give up on every try it made");
      const words = await second.$eval("#kaze-status-text", (e) => e.textContent);
      check(/could not be sent/.test(words) && /You must download both files/.test(words),
        "the failure does not say the files must be downloaded: " + words);
      // The two buttons right after the words, in the same box, on the screen.
      const layout = await second.evaluate(() => {
        const box = (e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, width: r.width }; };
        const status = document.getElementById("kaze-status");
        const words = document.getElementById("kaze-status-text");
        const buttons = ["kaze-download-answers", "kaze-download-sessions"].map((id) => document.getElementById(id));
        return {
          inside: buttons.every((b) => b && status.contains(b) && (words.compareDocumentPosition(b) & Node.DOCUMENT_POSITION_FOLLOWING)),
          words: box(words), buttons: buttons.map(box), height: window.innerHeight,
        };
      });
      check(layout.inside, "the download buttons are not beside the words");
      check(layout.buttons.every((b) => b.width > 0 && b.top - layout.words.bottom < 40 && b.bottom <= layout.height),
        "the download buttons are not right below the words on the screen: " + JSON.stringify(layout));
      await second.click("#kaze-download-answers");
      await second.click("#kaze-download-sessions");
      const all = await downloadedFiles(own, 2);
      check(all.filter((n) => n.includes("-web02-")).length === 2, "the second participant's downloads: " + all.join(", "));
      const escaped = parseCsv(fs.readFileSync(path.join(own, all.find((n) => n.endsWith("-answers.csv"))), "utf8"));
      const record = parseCsv(fs.readFileSync(path.join(own, all.find((n) => n.endsWith("-sessions.csv"))), "utf8"));
      check(escaped.length === kEndedAt && escaped[kEndedAt - 1].answer_key === "ESC" && record[1] &&
        record[1].outcome === "escape" && record[1].trials === String(kEndedAt), "Esc did not end the session at slide " + kEndedAt);
      await second.close();
    })();

    // DataPipe: a file of the rows at every break and at the end, then the redirect.
    const pipeFolder = path.join(work, "datapipe");
    cases.datapipe = (async () => {
      const pipe = await newPage({ participant: "pipe01", fastTimers: true });
      const next = await onsetsOf(pipe);
      await pipe.goto(origin + "/pipe/index.html?subject=pipe01", { waitUntil: "load" });
      await pipe.waitForSelector("#kaze-consent-agree");
      check((await pipe.$eval(".kaze-consent-text", (e) => e.textContent)) === consent, "the consent text as the file has it");
      const pipeStudy = await studyOf(pipe);
      await pipe.click("#kaze-consent-agree");
      await screenOf(pipe, instructions.split("\n")[0]);
      await pipe.keyboard.press(" ");
      await screenOf(pipe, "Each slide shows two pictures");
      await pipe.keyboard.press(" ");
      const navigated = pipe.waitForNavigation({ timeout: 60000 }).catch(() => null);
      await answerAll(pipe, next, study, 1, (trial) => (trial % 2 ? "y" : "n"));
      await navigated;
      check(pipe.url() === origin + "/done?subject=pipe01", "the end went to " + pipe.url());
      const parts = [...pipeFiles.keys()].sort();
      // Two breaks in 58 measured slides: three parts, each an answers file and its session record.
      check(parts.length === 6 && parts.every((n) => /^ROT-pipe01-\d{8}T\d{6}-p[123]-(answers|sessions)\.csv$/.test(n)),
        "DataPipe got the files " + parts.join(", "));
      fs.mkdirSync(pipeFolder);
      for (const [name, file] of pipeFiles) fs.writeFileSync(path.join(pipeFolder, name), file.data);
      const pipeRows = parts.filter((n) => n.endsWith("-answers.csv")).flatMap((n) => parseCsv(pipeFiles.get(n).data));
      check(pipeRows.length === study.slides.length && inOrderOfSeed(pipeStudy, pipeRows), "DataPipe's rows: " + pipeRows.length +
        ", in the order of one seed: " + inOrderOfSeed(pipeStudy, pipeRows));
      const last = parseCsv(pipeFiles.get(parts.find((n) => n.includes("-p3-sessions"))).data);
      check(last.length === 2 && last[1].outcome === "completed" && last[1].consent_sha256 ===
        crypto.createHash("sha256").update(consent).digest("hex"), "the last part's session record: " + JSON.stringify(last[1]));
      for (const name of parts.filter((n) => n.endsWith("-answers.csv"))) run(kazeData, ["analyse", path.join(pipeFolder, name)]);
      await pipe.close();
    })();

    // A participant who declines the consent: the study ends, nothing is saved.
    cases.declined = (async () => {
      const no = await newPage({ participant: "pipe02" });
      await no.goto(origin + "/pipe/index.html?subject=pipe02", { waitUntil: "load" });
      await no.waitForSelector("#kaze-consent-decline");
      const before = pipeRequests;
      await no.click("#kaze-consent-decline");
      await no.waitForSelector("#kaze-declined");
      await sleep(300);
      check(/Nothing was saved/.test(await no.$eval("#kaze-declined", (e) => e.textContent)), "the declined screen");
      const stored = await no.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("kaze-session:")).map((k) => localStorage.getItem(k)));
      check(!stored.some((text) => text.includes("pipe02")), "a declined session is kept in the browser");
      check(pipeRequests === before && ![...pipeFiles.keys()].some((n) => n.includes("pipe02")), "a declined session sent something");
      await no.close();
    })();

    // The screens: consent, fullscreen (left during slide 2), the calibration and pictures in degrees; q withdraws.
    cases.screens = (async () => {
      const own = fs.mkdtempSync(path.join(os.tmpdir(), "kaze-downloads-"));
      const scr = await newPage({ participant: "scr01", downloads: own });
      const next = await onsetsOf(scr);
      await scr.goto(origin + "/screens/index.html?subject=scr01", { waitUntil: "load" });
      await scr.waitForSelector("#kaze-consent-agree");
      await scr.click("#kaze-consent-agree");
      await scr.waitForSelector("#jspsych-fullscreen-btn");
      await scr.click("#jspsych-fullscreen-btn");
      await scr.waitForSelector("#jspsych-resize-handle");
      check(await scr.evaluate(() => Boolean(document.fullscreenElement)), "the page is not in fullscreen");
      // The card: dragged to 300 px wide, so 300 / 8.56 px per cm.
      const handle = await (await scr.$("#jspsych-resize-handle")).boundingBox();
      const item = await (await scr.$("#item")).boundingBox();
      await scr.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
      await scr.mouse.down();
      await scr.mouse.move(handle.x + handle.width / 2 + (300 - item.width), handle.y + handle.height / 2 + 40, { steps: 5 });
      await scr.mouse.up();
      const width = await scr.$eval("#item", (e) => e.getBoundingClientRect().width);
      await scr.click("#end_resize_phase");
      // The blind spot, five times: the ball set going, and stopped a while later.
      await scr.waitForSelector("#virtual-chinrest-circle");
      for (let rep = 0; rep < 5; ++rep) {
        await scr.keyboard.press(" ");
        await sleep(400);
        await scr.keyboard.press(" ");
        await sleep(50);
      }
      await scr.waitForSelector("#distance-estimate");
      await scr.click("#proceed");
      await screenOf(scr, instructions.split("\n")[0]);
      await scr.keyboard.press(" ");
      await screenOf(scr, "Each slide shows two pictures");
      await scr.keyboard.press(" ");
      await next();
      const pane = await scr.$eval(".kaze-pane", (e) => e.clientWidth);
      await scr.keyboard.press("y");
      await next();
      await scr.evaluate(() => document.exitFullscreen());
      await scr.waitForFunction(() => !document.fullscreenElement);
      await scr.keyboard.press("n");
      await next();
      await scr.keyboard.press("q");
      await endState(scr, "kaze-warning", 10000);
      const redirect = await scr.$eval("#kaze-redirect", (e) => e.href).catch(() => "");
      check(redirect === origin + "/done?who=scr01", "the completion link: " + redirect);
      await scr.click("#kaze-download-answers");
      await scr.click("#kaze-download-sessions");
      const files = await downloadedFiles(own, 2);
      const record = parseCsv(fs.readFileSync(path.join(own, files.find((n) => n.endsWith("-sessions.csv"))), "utf8"));
      const answers = parseCsv(fs.readFileSync(path.join(own, files.find((n) => n.endsWith("-answers.csv"))), "utf8"));
      const end = record[1] || {};
      const pxPerCm = width / 8.56;
      // The plugin keeps pixels per mm to 0.01.
      check(Math.abs(Number(end.px_per_cm) - pxPerCm) < 0.06, "px_per_cm " + end.px_per_cm + " for a card " + width + " px wide");
      const distance = Number(end.view_distance_cm);
      check(distance > 0 && end.picture_deg === "6", "view_distance_cm " + end.view_distance_cm + ", picture_deg " + end.picture_deg);
      const side = Math.round(2 * distance * Math.tan(3 * Math.PI / 180) * Number(end.px_per_cm));
      check(Math.abs(pane - side) <= 2, "the pane is " + pane + " px, 6 degrees are " + side + " px");
      check(end.fullscreen === "true" && end.fullscreen_exits === "2", "fullscreen " + end.fullscreen + ", left during trials " + end.fullscreen_exits);
      check(end.outcome === "quit" && answers.length === 3 && answers[2].answer_key === "q", "the withdrawal: " + end.outcome);
      const withdrawn = run(kazeData, ["analyse", path.join(own, files.find((n) => n.endsWith("-answers.csv")))]);
      check(/Sessions ended with q \(subject withdrew\) left out: 1 \(3 rows\)/.test(withdrawn), "analyse does not leave the withdrawn session out:\n" + withdrawn);
      await scr.close();
    })();

    // JATOS: the archive's page with the stand-in of jatos.js.
    const jatosFolder = path.join(work, "jatos-results");
    cases.jatos = (async () => {
      const jp = await newPage({ participant: "jat01", fastTimers: true });
      const calls = [];
      await jp.exposeFunction("kazeTestJatos", (name, callArgs) => { calls.push({ name, args: callArgs }); });
      const next = await onsetsOf(jp);
      await jp.goto(origin + "/jatos/rot_jatos/index.html", { waitUntil: "load" });
      await screenOf(jp, instructions.split("\n")[0]);
      const jatosStudy = await studyOf(jp);
      check(calls[0] && calls[0].name === "onLoad", "the page did not wait for jatos.onLoad: " + calls.map((c) => c.name).join(", "));
      await jp.keyboard.press(" ");
      await screenOf(jp, "Each slide shows two pictures");
      await jp.keyboard.press(" ");
      await answerAll(jp, next, study, 1, "y");
      await jp.waitForFunction(() => jatos.calls.some((c) => c.name === "endStudy"), { timeout: 30000 }).catch(() => {});
      await sleep(100);
      const appended = calls.filter((c) => c.name === "appendResultData").map((c) => c.args[0]);
      check(appended.length === study.slides.length, appended.length + " appendResultData calls for " + study.slides.length + " answers");
      const resultData = appended.join("");
      const jatosRows = parseCsv(resultData);
      check(jatosRows.length === study.slides.length && inOrderOfSeed(jatosStudy, jatosRows) && jatosRows.every((r) => r.subject === "jat01"),
        "the result data are not one row per answer in the order of a seed, of the participant the URL names");
      // The batch had 3 standard and 2 swapped: this participant gets the swapped keys, and the count goes on.
      check(jatosRows.every((r) => r.key_map === "swapped"), "the key map is not the one the batch had fewer of");
      const set = calls.find((c) => c.name === "batchSession.set");
      check(set && set.args[1].swapped === 3 && set.args[1].standard === 3, "the batch's count: " + JSON.stringify(set));
      const uploads = calls.filter((c) => c.name === "uploadResultFile");
      check(uploads.length === 2 && uploads[0].args[0] === resultData, "the uploaded answers are not the result data");
      const ends = calls.filter((c) => c.name === "endStudy" || c.name === "endStudyAndRedirect");
      check(ends.length === 1 && calls[calls.length - 1] === ends[0] && ends[0].args[0] === true, "the study's end: " +
        calls.slice(-3).map((c) => c.name + JSON.stringify(c.args).slice(0, 60)).join(", "));
      fs.mkdirSync(jatosFolder);
      for (const upload of uploads) fs.writeFileSync(path.join(jatosFolder, upload.args[1]), upload.args[0]);
      run(kazeData, ["analyse", path.join(jatosFolder, uploads[0].args[1])]);
      await jp.close();
    })();

    for (const [name, promise] of Object.entries(cases)) {
      await promise.catch((error) => check(false, name + ": " + (error.stack || error)));
    }
    // Every collected file pools with the lab's own session.
    await labSession;
    const pooled = run(kazeData, ["merge", path.join(work, "pooled.csv"), lab, collector, pipeFolder, jatosFolder]);
    const pooledRows = parseCsv(fs.readFileSync(path.join(work, "pooled.csv"), "utf8"));
    const subjects = new Set(pooledRows.map((r) => r.subject));
    check(["lab01", "web01", "pipe01", "jat01"].every((s) => subjects.has(s)) && pooledRows.length === 4 * study.slides.length,
      "the pooled log: " + pooled.trim() + ", subjects " + [...subjects].join(" "));
    if (process.env.KAZE_WEB_SHOTS) console.log("screenshots in " + shots);
  } finally {
    await browser.close();
    server.closeAllConnections();
    server.close();
    for (const dir of [profile, downloads]) fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log("browser test took " + ((performance.now() - started) / 1000).toFixed(1) + " s");
  if (failures) {
    console.error("the study and its data are kept in " + work);
    process.exit(1);
  }
  fs.rmSync(work, { recursive: true, force: true });
  console.log("browser test passed");
}

main().catch((error) => fatal(error.stack || String(error)));
