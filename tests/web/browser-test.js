// The online study in a real browser: the shipped experiment's slide base is
// made by the workstation (headless), exported with kaze-data export-web,
// served from 127.0.0.1 and run in Debian's Chromium, headless, driven over
// the DevTools protocol. Every slide is answered with real key events
// (Input.dispatchKeyEvent) at known delays after the page's onset; the
// downloaded CSV must equal the one posted to the server, and kaze-data
// analyse must read it: every slide once, the keys and is_correct as sent,
// the order one of the export's, and the measured times within 5 ms of the
// delays at the median.
//
// The study has every option of the design: practice with feedback, a
// shuffled order under a run limit, alternating keys, an interval with a
// fixation cross, breaks and instructions.
//
// The page's answer times (rt_ms, stored_time) are held against the
// workstation's (LOG_TIMES, tests/web/LogTimes.cpp) over the rounding's ties
// and thousands of intervals. A second participant meets a server that takes
// each POST and never answers: the page must give up on every try, try as
// often as it does after a refusal, and then say that the two files must be
// downloaded, with the buttons beside the words.
//
// Usage: node browser-test.js KAZE KAZE_DATA SOURCE_DIR LOG_TIMES
// Exit 77 (skipped) only when there is no Chromium.
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");
const { performance } = require("perf_hooks");

const [kaze, kazeData, sourceDir, logTimes] = process.argv.slice(2).map((p) => path.resolve(p));
const chromium = process.env.KAZE_CHROMIUM || "/usr/bin/chromium";
const kSkipped = 77;
const kMedianLimitMs = 5;
const kPostRetries = 6;   // the page's tries of each file
const kTimerFactor = 20;  // how much faster the page's timers run for the server that never answers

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

function sleep(ms) { return new Promise((done) => setTimeout(done, ms)); }

// Waits until the node clock reads `target` (ms): a timer for the bulk, then a spin.
async function until(target) {
  const left = target - performance.now();
  if (left > 4) await sleep(left - 3);
  while (performance.now() < target) { /* spin */ }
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
  }, { timeout: 10000 }, start).catch(() => fatal("no screen beginning with " + JSON.stringify(start)));
}

// Whether the end screen's status came to `state` within `ms`.
function endState(page, state, ms) {
  return page.waitForFunction((wanted) => {
    const status = document.getElementById("kaze-status");
    return status && status.dataset.state === wanted;
  }, { timeout: ms }, state).then(() => true, () => false);
}

// The names in the downloads folder once `count` CSV files are there (or after 10 s).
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

async function main() {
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

  // The study's server: the folder as static files, and the CSVs posted to /collect.
  const site = path.join(work, "site");
  const posted = {};
  let refusals = 1;  // the first post is refused: the page must try again
  let hanging = false;  // then every post is taken and never answered
  const hung = [];      // those posts: the file, and whether the page gave up on it
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    if (request.method === "POST" && url.pathname === "/collect" && hanging) {
      const post = { file: url.searchParams.get("file"), closed: false };
      hung.push(post);
      request.resume();
      request.socket.on("close", () => { post.closed = true; });
      return;
    }
    if (request.method === "POST" && url.pathname === "/collect") {
      let body = "";
      request.on("data", (chunk) => { body += chunk; });
      request.on("end", () => {
        check(request.headers["content-type"] === "text/csv", "posted as " + request.headers["content-type"]);
        if (refusals > 0) {
          --refusals;
          response.writeHead(503).end();
          return;
        }
        posted[url.searchParams.get("file")] = body;
        response.writeHead(204).end();
      });
      return;
    }
    const file = path.join(site, path.normalize(decodeURIComponent(url.pathname)).replace(/^\/+/, "") || "index.html");
    if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  const origin = "http://127.0.0.1:" + server.address().port;
  console.log(run(kazeData, ["-C", work, "export-web", "--base", "rot", "--order-seeds", "50", "--scale", "1",
    "--post-url", origin + "/collect", "site"]).trim());

  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "kaze-chromium-"));
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "kaze-downloads-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--window-size=800,600"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, userDataDir: profile, args });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 800, height: 600 });
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });

    // Nothing but the study's own server: the export works offline.
    page.on("request", (request) => {
      const url = request.url();
      const own = url.startsWith(origin + "/") || url.startsWith("blob:") || url.startsWith("data:");
      check(own, "a request elsewhere: " + url.slice(0, 100));
    });
    // What a participant sees, kept in KAZE_WEB_SHOTS when it is set.
    const shots = process.env.KAZE_WEB_SHOTS || work;
    const shot = (name, on = page) => on.screenshot({ path: path.join(shots, name) });
    const nextOnset = await onsetsOf(page);
    const screenStarting = (start) => screenOf(page, start);

    // Without ?subject= the first screen asks for the ID.
    await page.goto(origin + "/index.html", { waitUntil: "load" });
    await page.waitForSelector("#jspsych-survey-text-form input");
    check((await page.$eval("#jspsych-survey-text-form", (e) => e.textContent)).includes("Your participant ID:"),
      "no ID screen");
    await shot("id.png");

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
    await page.goto(origin + "/index.html?subject=" + encodeURIComponent('=HYPERLINK("http://x")'), { waitUntil: "load" });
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

    await page.goto(origin + "/index.html?subject=web01", { waitUntil: "load" });
    const study = await page.evaluate(() => JSON.parse(document.getElementById("kaze-study").textContent));
    // The page's clock against ours: the probe with the shortest round trip.
    let best = { trip: Infinity, offset: 0 };
    for (let i = 0; i < 30; ++i) {
      const before = performance.now();
      const pageNow = await page.evaluate(() => performance.now());
      const after = performance.now();
      if (after - before < best.trip) best = { trip: after - before, offset: pageNow - (before + after) / 2 };
    }
    console.log("clock probe: round trip " + best.trip.toFixed(3) + " ms");

    await screenStarting(instructions.split("\n")[0]);
    check((await page.$eval(".kaze-text", (e) => e.textContent)).startsWith(instructions), "the instructions' text");
    await shot("instructions.png");
    await page.keyboard.press(" ");
    await screenStarting("Each slide shows two pictures");
    await shot("keys.png");
    await page.keyboard.press(" ");

    const sent = [];  // per trial: slide, key, answer meant, delay
    for (let trial = 1; trial <= study.slides.length; ++trial) {
      const shown = await nextOnset();
      check(shown.trial === trial, "trial " + trial + " announced as " + shown.trial);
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
      if (trial === 3) await shot("slide.png");
      await until(shown.onset_ms - best.offset + delay);
      await page.keyboard.press(key);
      sent.push({ trial, slide: shown.slide, key, meant, delay });
      if (trial === 1) {
        await page.waitForSelector(".kaze-feedback");
        await shot("feedback.png");
      }
      if (trial === 4) {
        await page.waitForSelector(".kaze-fixation");
        await shot("fixation.png");
      }
      const measuredDone = trial - study.practice;
      if (measuredDone > 0 && measuredDone % study.options.break_every === 0 && trial < study.slides.length) {
        await screenStarting("Take a short break.");
        if (measuredDone === study.options.break_every) await shot("break.png");
        await page.keyboard.press(" ");
      }
    }
    if (!(await endState(page, "kaze-safe", 60000))) fatal("the answers were never safe on the server");
    await shot("end.png");

    await page.click("#kaze-download-answers");
    await page.click("#kaze-download-sessions");
    const names = await downloadedFiles(downloads, 2);
    const answersFile = names.find((n) => n.endsWith("-answers.csv"));
    const sessionsFile = names.find((n) => n.endsWith("-sessions.csv"));
    if (!answersFile || !sessionsFile) fatal("downloads: " + names.join(", "));
    const csv = fs.readFileSync(path.join(downloads, answersFile), "utf8");
    check(csv === posted["answers.csv"], "the posted answers differ from the downloaded ones");
    check(fs.readFileSync(path.join(downloads, sessionsFile), "utf8") === posted["sessions.csv"],
      "the posted session record differs from the downloaded one");

    // The lab's analysis reads the browser's log.
    const analysis = run(kazeData, ["analyse", path.join(downloads, answersFile)]);
    check(/web01/.test(analysis), "analyse does not name the subject:\n" + analysis);

    const rows = parseCsv(csv);
    check(rows.length === study.slides.length, rows.length + " rows for " + study.slides.length + " slides");
    const slidesSeen = new Set(rows.map((r) => r.slide));
    check(slidesSeen.size === study.slides.length, "slides answered: " + slidesSeen.size);
    const seed = rows[0].order_seed;
    const order = study.orders.find((o) => o.seed === seed);
    check(order !== undefined, "order_seed " + seed + " is none of the export's");
    // A run limit on the answers holds in every order the export drew.
    const maxRun = study.options.max_run;
    if (maxRun) {
      for (const o of study.orders) {
        let streak = 0, last = "";
        for (const position of o.order.slice(study.practice)) {
          const answer = study.slides[position].correct_key;
          streak = answer === last ? streak + 1 : 1;
          last = answer;
          check(streak <= maxRun, "the order of seed " + o.seed + " has more than " + maxRun + " answers " + answer + " in a row");
        }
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
      if (order) check(order.order[i] + 1 === s.slide, where + "not in the order of seed " + seed);
      check(row.subject === "web01" && row.slide_base === study.slide_base && row.order_seed === seed, where + "names");
      check(row.phase === (i < 2 ? "practice" : "measured"), where + "phase " + row.phase);
      check(row.answer_key === s.meant, where + "answer " + row.answer_key + ", meant " + s.meant);
      const slide = study.slides[s.slide - 1];
      check(row.correct_key === slide.correct_key, where + "correct key " + row.correct_key);
      check(row.is_correct === String(s.meant === slide.correct_key), where + "is_correct " + row.is_correct);
      check(row.key_map === (study.swapped ? "swapped" : "standard"), where + "key_map " + row.key_map);
      const measured = (Number(row.key_ns) - Number(row.onset_ns)) / 1e6;
      check(Math.abs(Number(row.rt_ms) - measured) < 0.001, where + "rt_ms " + row.rt_ms + " is not key_ns - onset_ns");
      errors.push(Number(row.rt_ms) - s.delay);
    });
    const rowMismatches = timeMismatches(rows.map((r) => [r.onset_ns, r.key_ns]), rows);
    check(rowMismatches.length === 0, "the rows' times are not the workstation's:\n" + rowMismatches.join("\n"));
    check(refusals === 0, "the refused post was never tried again");
    const sessions = parseCsv(posted["sessions.csv"] || "");
    check(analysis.includes(study.slide_base + "  completed, " + rows.length + " trials"),
      "analyse does not show the session of the download's own record:\n" + analysis);
    check(sessions.length === 2 && sessions.every((r) => r.station === "web" && r.order_seed === seed) &&
      sessions[1].outcome === "completed" && sessions[1].trials === String(rows.length), "session record");

    const absolute = errors.map(Math.abs).sort((a, b) => a - b);
    const signed = [...errors].sort((a, b) => a - b);
    console.log("answer time minus the delay sent, over " + errors.length + " key events (ms): minimum " +
      signed[0].toFixed(3) + ", median " + quantile(signed, 0.5).toFixed(3) + ", median |error| " + quantile(absolute, 0.5).toFixed(3) + ", p99 |error| " +
      quantile(absolute, 0.99).toFixed(3) + ", max |error| " + absolute[absolute.length - 1].toFixed(3));
    check(quantile(absolute, 0.5) <= kMedianLimitMs, "median error above " + kMedianLimitMs + " ms");

    // A second participant, and a server that takes every POST and never answers.
    hanging = true;
    const second = await browser.newPage();
    await second.setViewport({ width: 800, height: 600 });
    // The page's timers run kTimerFactor times faster, so that its tries and waits pass in seconds.
    await second.evaluateOnNewDocument((factor) => {
      const setTimer = window.setTimeout.bind(window);
      window.setTimeout = (handler, ms, ...rest) => setTimer(handler, (Number(ms) || 0) / factor, ...rest);
    }, kTimerFactor);
    const nextOnSecond = await onsetsOf(second);
    await second.goto(origin + "/index.html?subject=web02", { waitUntil: "load" });
    await screenOf(second, instructions.split("\n")[0]);
    await second.keyboard.press(" ");
    await screenOf(second, "Each slide shows two pictures");
    await second.keyboard.press(" ");
    for (let trial = 1; trial <= study.slides.length; ++trial) {
      await nextOnSecond();
      await sleep(20);
      await second.keyboard.press("y");
      const measuredDone = trial - study.practice;
      if (measuredDone > 0 && measuredDone % study.options.break_every === 0 && trial < study.slides.length) {
        await screenOf(second, "Take a short break.");
        await second.keyboard.press(" ");
      }
    }
    const gaveUp = await endState(second, "kaze-failed", 60000);
    const said = await second.$eval("#kaze-status", (e) => e.textContent).catch(() => "(no status)");
    check(gaveUp, "the page never gave up on a server that does not answer; it says: " + said);
    if (gaveUp) {
      await shot("unanswered.png", second);
      await sleep(200);  // the last try's connection closing
      check(hung.length === kPostRetries && hung.every((p) => p.file === "answers.csv"),
        "posts to the server that never answers: " + hung.map((p) => p.file).join(", ") + " (" + kPostRetries + " wanted)");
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
      const all = await downloadedFiles(downloads, 4);
      check(all.filter((n) => n.includes("-web02-")).length === 2, "the second participant's downloads: " + all.join(", "));
    }
    if (process.env.KAZE_WEB_SHOTS) console.log("screenshots in " + shots);
  } finally {
    await browser.close();
    server.closeAllConnections();
    server.close();
    for (const dir of [profile, downloads]) fs.rmSync(dir, { recursive: true, force: true });
  }
  if (failures) {
    console.error("the study and its data are kept in " + work);
    process.exit(1);
  }
  fs.rmSync(work, { recursive: true, force: true });
  console.log("browser test passed");
}

main().catch((error) => fatal(error.stack || String(error)));
