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
// Usage: node browser-test.js KAZE KAZE_DATA SOURCE_DIR
// Exit 77 (skipped) only when there is no Chromium.
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const { spawnSync } = require("child_process");
const { performance } = require("perf_hooks");

const [kaze, kazeData, sourceDir] = process.argv.slice(2).map((p) => path.resolve(p));
const chromium = process.env.KAZE_CHROMIUM || "/usr/bin/chromium";
const kSkipped = 77;
const kMedianLimitMs = 5;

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

function run(program, args, cwd, env) {
  const result = spawnSync(program, args, { cwd, env: Object.assign({}, process.env, env || {}), encoding: "utf8" });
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
  const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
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
    const shot = (name) => page.screenshot({ path: path.join(shots, name) });
    const onsets = [];
    let wake = null;
    await page.exposeFunction("kazeTestShown", (detail) => { onsets.push(detail); if (wake) wake(); });
    await page.evaluateOnNewDocument(() => {
      document.addEventListener("kaze:slide-shown", (event) => window.kazeTestShown(event.detail));
    });
    // Waits for the text screen that begins so (failing after a while).
    const screenStarting = (start) => page.waitForFunction((text) => {
      const screen = document.querySelector(".kaze-text");
      return screen && screen.textContent.startsWith(text);
    }, { timeout: 10000 }, start).catch(() => fatal("no screen beginning with " + JSON.stringify(start)));
    const nextOnset = async () => {
      while (onsets.length === 0) await new Promise((woken) => { wake = woken; });
      wake = null;
      return onsets.shift();
    };

    // Without ?subject= the first screen asks for the ID.
    await page.goto(origin + "/index.html", { waitUntil: "load" });
    await page.waitForSelector("#jspsych-survey-text-form input");
    check((await page.$eval("#jspsych-survey-text-form", (e) => e.textContent)).includes("Your participant ID:"),
      "no ID screen");
    await shot("id.png");
    await page.type("#jspsych-survey-text-form input", "asked");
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
    await page.waitForFunction(() => {
      const status = document.getElementById("kaze-status");
      return status && status.dataset.state === "kaze-safe";
    }, { timeout: 60000 });
    await shot("end.png");

    await page.click("#kaze-download-answers");
    await page.click("#kaze-download-sessions");
    let names = [];
    for (let waited = 0; waited < 100; ++waited) {
      names = fs.readdirSync(downloads);
      if (names.length === 2 && names.every((n) => n.endsWith(".csv"))) break;
      await sleep(100);
    }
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
    if (process.env.KAZE_WEB_SHOTS) console.log("screenshots in " + shots);
  } finally {
    await browser.close();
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
