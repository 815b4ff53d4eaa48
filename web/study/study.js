// The online study: the slide base's slides in one of the exported orders,
// the answers as the lab's answer log (answers.csv columns) and a session
// record (sessions.csv), offered as downloads and, when the export named a
// URL, sent there.
(function () {
  "use strict";

  const study = JSON.parse(document.getElementById("kaze-study").textContent);
  const options = study.options;
  const kFeedbackMs = 800; // as long as the workstation shows "Correct" / "Wrong"
  const kPostRetries = 6;
  const kPostTimeoutMs = 10000; // one try at most: a server that takes the request and never answers is given up

  // ---- numbers and text as the lab's files have them

  const digits = KazeLogTimes.digits;

  function isoLocalTime(date) {
    const offset = -date.getTimezoneOffset();
    const minutes = Math.abs(offset);
    return date.getFullYear() + "-" + digits(date.getMonth() + 1, 2) + "-" + digits(date.getDate(), 2) + "T" +
      digits(date.getHours(), 2) + ":" + digits(date.getMinutes(), 2) + ":" + digits(date.getSeconds(), 2) +
      (offset < 0 ? "-" : "+") + digits(Math.floor(minutes / 60), 2) + ":" + digits(minutes % 60, 2);
  }

  // A text a spreadsheet would take for a formula gets an apostrophe first, as
  // the lab's own writers do; kaze-data reads it back without.
  function neutralised(text) {
    const number = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
    return /^'*[=+\-@]/.test(text) && !number.test(text) ? "'" + text : text;
  }
  function csvField(text) {
    const value = neutralised(String(text));
    return /[",\r\n]/.test(value) ? '"' + value.replace(/"/g, '""') + '"' : value;
  }
  function csvLine(fields) { return fields.map(csvField).join(",") + "\r\n"; }

  function randomBelow(n) {
    const word = new Uint32Array(1);
    crypto.getRandomValues(word);
    return word[0] % n; // n is far below 2^32: the bias is negligible
  }

  // ---- the participant's session

  const params = new URLSearchParams(location.search);
  const started = isoLocalTime(new Date());
  const chosen = study.orders[randomBelow(study.orders.length)];
  const swapped = options.answer_keys === "alternate" && randomBelow(2) === 1;
  // The two ends of the bottom row: left no, right yes (swapped: left yes, right no); y and n always.
  const keys = { y: "y", n: "n", Y: "y", N: "n", z: swapped ? "y" : "n", Z: swapped ? "y" : "n", "/": swapped ? "n" : "y" };
  const keyHelp = options.answer_keys === "alternate"
    ? (swapped ? "Press 'z' for yes and '/' for no." : "Press '/' for yes and 'z' for no.")
    : "Press 'y' for yes and 'n' for no.";
  // An ID names the participant's files and every row: letters, digits, "-",
  // "_" and ".", at most 64 characters. Any other, from the address or typed,
  // is refused on the ID screen.
  const kIdRule = /^[A-Za-z0-9._-]{1,64}$/;
  const kIdWords = "An ID is 1 to 64 letters, digits, '-', '_' or '.'.";
  let refusedId = (params.get("subject") || "").trim();
  let subject = kIdRule.test(refusedId) ? refusedId : "";
  if (subject) refusedId = "";
  const rows = [];
  const frameTimes = [];

  const jsPsych = initJsPsych({ on_finish: finish });

  // A text (set as text, never as markup) until the space bar.
  function textScreen(text) {
    return {
      type: jsPsychHtmlKeyboardResponse,
      stimulus: '<div class="kaze-text"></div>',
      choices: [" "],
      on_load: () => { document.querySelector(".kaze-text").textContent = text; },
    };
  }

  function blank(ms, fixation) {
    const cross = '<div class="kaze-fixation">+</div>';
    const size = 295 * study.scale;
    const pane = '<div class="kaze-pane" style="width:' + size + "px;height:" + size + 'px">' +
      (fixation ? cross : "") + "</div>";
    // Laid out as a slide, so that the panes stay where the pictures come.
    return {
      type: jsPsychHtmlKeyboardResponse,
      stimulus: '<div class="kaze-slide"><div class="kaze-title"></div><div class="kaze-panes">' + pane + pane +
        '</div><div class="kaze-question"></div><div class="kaze-keys"></div></div>',
      choices: "NO_KEYS",
      trial_duration: ms,
    };
  }

  function slideTrial(position, presented, practice) {
    const slide = study.slides[position];
    return {
      type: KazeSlidePlugin,
      slide,
      trial: presented + 1,
      title: practice ? "Practice " + (presented + 1) : "Slide " + (presented + 1),
      key_help: keyHelp,
      size: 295 * study.scale,
      keys,
      on_finish: (data) => {
        const onsetNs = KazeLogTimes.nanoseconds(data.onset_ms);
        const keyNs = KazeLogTimes.nanoseconds(data.key_ms);
        const times = KazeLogTimes.answerTimes(onsetNs, keyNs);
        data.kaze_row = {
          session_started: started,
          slide_base: study.slide_base,
          subject,
          slide: slide.slide,
          image1: slide.image1,
          image2: slide.image2,
          same_object: slide.same_object,
          angle_deg: slide.angle_deg,
          correct_key: slide.correct_key,
          answer_key: data.answer_key,
          is_correct: data.answer_key === slide.correct_key ? "true" : "false",
          rt_ms: times.rt_ms,
          stored_time: times.stored_time,
          onset_ns: onsetNs,
          key_ns: keyNs,
          phase: practice ? "practice" : "measured",
          trial: presented + 1,
          order_seed: chosen.seed === null ? "" : chosen.seed,
          key_map: swapped ? "swapped" : "standard",
          help_shown: "false",
          key_pressed: String(data.key).toLowerCase(),
          object1: slide.object1,
          object2: slide.object2,
          kind: slide.kind,
        };
        rows.push(data.kaze_row);
      },
    };
  }

  function feedback() {
    return {
      type: jsPsychHtmlKeyboardResponse,
      stimulus: () => {
        const last = rows[rows.length - 1];
        return '<div class="kaze-feedback">' + (last.is_correct === "true" ? "Correct" : "Wrong") + "</div>";
      },
      choices: "NO_KEYS",
      trial_duration: kFeedbackMs,
    };
  }

  function timeline() {
    const steps = [];
    if (!subject) {
      steps.push({
        timeline: [{
          type: jsPsychSurveyText,
          preamble: () => refusedId
            ? '<p class="kaze-refused">That ID cannot be taken. ' + kIdWords + "</p>"
            : "<p>" + kIdWords + "</p>",
          questions: [{ prompt: "Your participant ID:", name: "subject", required: true }],
          button_label: "Go on",
          on_finish: (data) => {
            const typed = String(data.response.subject).trim();
            if (kIdRule.test(typed)) {
              subject = typed;
              refusedId = "";
            } else {
              refusedId = typed || " ";
            }
          },
        }],
        loop_function: () => !subject,
      });
    }
    const instructions = (options.instructions_text || "").trimEnd();
    if (instructions) steps.push(textScreen(instructions + "\n\nPress the space bar to go on."));
    steps.push(textScreen("Each slide shows two pictures and a question. " + keyHelp +
      " Answer as fast as you can, but without mistakes.\n\nPress the space bar to begin."));
    let measuredDone = 0;
    chosen.order.forEach((position, presented) => {
      const practice = presented < study.practice;
      steps.push(slideTrial(position, presented, practice));
      if (practice && options.feedback) steps.push(feedback());
      const last = presented === chosen.order.length - 1;
      if (!practice) ++measuredDone;
      if (!practice && options.break_every && measuredDone % options.break_every === 0 && !last) {
        steps.push(textScreen("Take a short break. Press SPACE to go on."));
      }
      if (options.iti_ms > 0 && !last) steps.push(blank(options.iti_ms, options.fixation));
    });
    return steps;
  }

  // ---- the data at the end

  function answersCsv() {
    return csvLine(study.answer_columns) +
      rows.map((row) => csvLine(study.answer_columns.map((column) => row[column] ?? ""))).join("");
  }

  function refreshHz() {
    const gaps = [];
    for (let i = 1; i < frameTimes.length; ++i) gaps.push(frameTimes[i] - frameTimes[i - 1]);
    gaps.sort((a, b) => a - b);
    return gaps.length ? (1000 / gaps[Math.floor(gaps.length / 2)]).toFixed(2) : "0.00";
  }

  function sessionsCsv(trials) {
    const common = {
      session_started: started, slide_base: study.slide_base, slide_base_sha256: study.slide_base_sha256, subject,
      station: "web", program_version: study.program_version, presentation: "browser", refresh_hz: refreshHz(), scale: study.scale, fullscreen: "false",
      order: options.order, practice: study.practice, feedback: options.feedback ? "yes" : "no",
      answer_keys: options.answer_keys, max_run: options.max_run ?? "", iti_ms: options.iti_ms ?? 0,
      break_every: options.break_every ?? "", order_seed: chosen.seed === null ? "" : chosen.seed,
      // The page hashes nothing: the export wrote the slides' hash. A pane is 295 x scale CSS pixels.
      slide_base_sha256_of: "slides", scale_in_use: study.scale,
      picture_px: Math.round(295 * study.scale * (window.devicePixelRatio || 1)),
    };
    const start = Object.assign({}, common, { event: "start", outcome: "", trials: "" });
    const end = Object.assign({}, common, { event: "end", outcome: "completed", trials });
    return csvLine(study.session_columns) + [start, end].map((row) => csvLine(study.session_columns.map((c) => row[c] ?? ""))).join("");
  }

  function fileStem() {
    const name = subject.replace(/[^A-Za-z0-9._-]/g, "_") || "subject";
    return study.slide_base.trim() + "-" + name + "-" + started.slice(0, 19).replace(/[-:]/g, "");
  }

  function downloadLink(id, text, fileName, csv) {
    const link = document.createElement("a");
    link.id = id;
    link.className = "kaze-download";
    link.textContent = text;
    link.download = fileName;
    link.href = URL.createObjectURL(new Blob([csv], { type: "text/csv" }));
    return link;
  }

  function postUrl(file) {
    return study.post_url + (study.post_url.includes("?") ? "&" : "?") + "file=" + encodeURIComponent(file);
  }

  // One try: whether the server took the file before kPostTimeoutMs.
  async function postOnce(file, csv) {
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), kPostTimeoutMs);
    try {
      const response = await fetch(postUrl(file), {
        method: "POST", headers: { "Content-Type": "text/csv" }, body: csv, signal: abort.signal,
      });
      return response.ok;
    } catch (error) {
      return false; // the network, the server or the timeout
    } finally {
      clearTimeout(timer);
    }
  }

  async function post(file, csv) {
    for (let attempt = 0; attempt < kPostRetries; ++attempt) {
      if (await postOnce(file, csv)) return true;
      if (attempt + 1 < kPostRetries) await new Promise((wait) => setTimeout(wait, 1000 * 2 ** attempt));
    }
    return false;
  }

  async function finish() {
    const answers = answersCsv();
    const sessions = sessionsCsv(rows.length);
    const stem = fileStem();
    const display = jsPsych.getDisplayElement();
    const end = document.createElement("div");
    end.className = "kaze-end kaze-text";
    // What became of the answers, with the two downloads right after the words.
    const status = document.createElement("div");
    status.id = "kaze-status";
    const words = document.createElement("div");
    words.id = "kaze-status-text";
    const downloads = document.createElement("div");
    downloads.className = "kaze-downloads";
    downloads.append(downloadLink("kaze-download-answers", "Download your answers", stem + study.answers_ending, answers),
      downloadLink("kaze-download-sessions", "Download the session record", stem + study.sessions_ending, sessions));
    status.append(words, downloads);
    end.append(document.createTextNode("Thank you for taking part. The study is over."), status);
    display.replaceChildren(end);
    const say = (text, className) => {
      words.textContent = text;
      status.className = "kaze-status " + className;
      status.dataset.state = className;
    };
    const mustDownload = "Please download both files with the two buttons below and send them to the experimenter: " +
      "your answers are safe once you have them.";
    if (!study.post_url) {
      say(mustDownload, "kaze-warning");
      return;
    }
    say("Sending your answers to the study's server...", "kaze-sending");
    const sent = (await post("answers.csv", answers)) && (await post("sessions.csv", sessions));
    if (sent) {
      say("Your answers are safe: the study's server has them. You may close this page now.", "kaze-safe");
    } else {
      say("Your answers could not be sent to the study's server. You must download both files with the two " +
        "buttons below and send them to the experimenter, or your answers are lost.", "kaze-failed");
    }
  }

  (function countFrames(time) {
    if (frameTimes.length < 120) { frameTimes.push(time); requestAnimationFrame(countFrames); }
  })(performance.now());

  // Every picture is in the browser's cache before the first slide.
  const pictures = new Set(study.slides.flatMap((slide) => [slide.image1_file, slide.image2_file]));
  Promise.all([...pictures].map((src) => {
    const image = new Image();
    image.src = src;
    return image.decode();
  })).then(() => jsPsych.run(timeline()), () => {
    document.body.textContent = "The study's pictures could not be loaded. Please reload the page.";
  });
})();
