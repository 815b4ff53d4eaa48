// The online study: the slide base's slides in one of the exported orders,
// the answers as the lab's answer log (answers.csv columns) and a session
// record (sessions.csv), saved as they are given where the export's target
// allows (savers.js), kept in the browser's storage until then so that a
// reload goes on where it stopped (session-store.js), and offered as
// downloads at the end.
(function () {
  "use strict";

  const study = JSON.parse(document.getElementById("kaze-study").textContent);
  const options = study.options;
  const kFeedbackMs = 800; // as long as the workstation shows "Correct" / "Wrong"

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

  function randomHex(bytes) {
    const words = new Uint8Array(bytes);
    crypto.getRandomValues(words);
    return Array.from(words, (b) => digits(b.toString(16), 2)).join("");
  }

  // ---- the participant's session

  const params = new URLSearchParams(location.search);
  let subject = "";
  let started = "";
  let chosen = null;   // the order
  let swapped = false; // the key map
  let keys = {};
  let keyHelp = "";
  let state = null;    // the record kept in the browser's storage
  let ended = null;    // quit | escape | declined, once a key or the consent screen ended the session
  let saver = null;
  let shownTrial = 0;  // the trial on screen, or the last one shown
  let leaving = false; // the page itself leaves fullscreen at the end
  const rows = () => state.rows;
  // An ID names the participant's files and every row: letters, digits, "-",
  // "_" and ".", at most 64 characters. Any other, from the address or typed,
  // is refused on the ID screen.
  const kIdRule = /^[A-Za-z0-9._-]{1,64}$/;
  const kIdWords = "An ID is 1 to 64 letters, digits, '-', '_' or '.'.";
  let refusedId = "";  // the ID last refused, shown on the ID screen
  const frameTimes = [];
  const persist = () => { if (state.consented) KazeSessionStore.save(study, state); };

  const jsPsych = initJsPsych({ on_finish: () => finish() });

  function newState() {
    const index = randomBelow(study.orders.length);
    return {
      session_id: randomHex(16), subject: "", started: isoLocalTime(new Date()), order_index: index,
      key_map: study.orders[index].key_map, consented: !study.consent_text, rows: [], outcome: null,
      finished: false, fullscreen: false, fullscreen_exits: [], px_per_cm: "", view_distance_cm: "", picture_px: null,
      refresh_hz: null, posted: 0, record_posted: false, appended: 0, piped: 0, parts: 0, part_to: null,
    };
  }

  // The keys of the session's map: the two ends of the bottom row, left no,
  // right yes (swapped: left yes, right no); y and n always; q and Esc end.
  function useKeyMap() {
    swapped = options.answer_keys === "alternate" && state.key_map === "swapped";
    keys = { y: "y", n: "n", Y: "y", N: "n", z: swapped ? "y" : "n", Z: swapped ? "y" : "n", "/": swapped ? "n" : "y",
      q: "q", Escape: "ESC" };
    keyHelp = options.answer_keys === "alternate"
      ? (swapped ? "Press 'z' for yes and '/' for no." : "Press '/' for yes and 'z' for no.")
      : "Press 'y' for yes and 'n' for no.";
  }

  // What F1 shows: every key that answers, and the keys that end.
  function fullHelp() {
    const yes = options.answer_keys === "alternate" ? (swapped ? "'z' or 'y'" : "'/' or 'y'") : "'y'";
    const no = options.answer_keys === "alternate" ? (swapped ? "'/' or 'n'" : "'z' or 'n'") : "'n'";
    return "Use the keys " + yes + " for yes, " + no + " for no, to answer the question, 'q' to quit the test, " +
      "Esc to end it.";
  }

  // A step that runs only while the session goes on.
  function unlessEnded(step) {
    return { timeline: [step], conditional_function: () => !ended };
  }

  // A text (set as text, never as markup) until the space bar.
  function textScreen(text) {
    return {
      type: jsPsychHtmlKeyboardResponse,
      stimulus: '<div class="kaze-text"></div>',
      choices: [" "],
      on_load: () => { document.querySelector(".kaze-text").textContent = text; },
    };
  }

  const paneSize = () => state.picture_px || 295 * study.scale;

  function blank(ms, fixation) {
    const cross = '<div class="kaze-fixation">+</div>';
    const pane = (size) => '<div class="kaze-pane" style="width:' + size + "px;height:" + size + 'px">' +
      (fixation ? cross : "") + "</div>";
    // Laid out as a slide, so that the panes stay where the pictures come.
    return {
      type: jsPsychHtmlKeyboardResponse,
      stimulus: () => '<div class="kaze-slide"><div class="kaze-title"></div><div class="kaze-panes">' +
        pane(paneSize()) + pane(paneSize()) + '</div><div class="kaze-question"></div><div class="kaze-keys"></div></div>',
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
      help: fullHelp(),
      size: () => paneSize(), // known once the calibration is done
      keys,
      on_start: () => { shownTrial = presented + 1; },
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
          help_shown: data.help_shown ? "true" : "false",
          key_pressed: String(data.key).toLowerCase(),
          object1: slide.object1,
          object2: slide.object2,
          kind: slide.kind,
        };
        rows().push(data.kaze_row);
        if (data.answer_key === "q") ended = "quit"; // the subject withdraws, as at the workstation
        if (data.answer_key === "ESC") ended = "escape";
        persist();
        saver.answered();
      },
    };
  }

  function feedback() {
    return {
      type: jsPsychHtmlKeyboardResponse,
      stimulus: () => {
        const last = rows()[rows().length - 1];
        return '<div class="kaze-feedback">' + (last.is_correct === "true" ? "Correct" : "Wrong") + "</div>";
      },
      choices: "NO_KEYS",
      trial_duration: kFeedbackMs,
    };
  }

  function breakScreen() {
    return Object.assign(textScreen("Take a short break. Press SPACE to go on."), { on_start: () => saver.checkpoint() });
  }

  // The screens before the slides that the session still needs.
  function openingSteps() {
    const steps = [];
    if (!state.consented) {
      steps.push(KazeScreens.consent(study.consent_text, (agreed) => {
        if (!agreed) { ended = "declined"; return; }
        state.consented = true;
        persist();
      }));
    }
    if (!subject) {
      const asked = unlessEnded({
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
      asked.on_timeline_finish = () => { state.subject = subject; persist(); };
      steps.push(asked);
    }
    if (study.fullscreen) {
      steps.push(unlessEnded(KazeScreens.fullscreen((entered) => { state.fullscreen = entered; persist(); })));
    }
    if (study.chinrest && !state.px_per_cm) {
      steps.push(unlessEnded(KazeScreens.chinrest((pxPerCm, distanceCm) => {
        state.px_per_cm = pxPerCm.toFixed(2);
        state.view_distance_cm = distanceCm.toFixed(1);
        if (study.picture_deg) state.picture_px = KazeScreens.pixelsFor(study.picture_deg, pxPerCm, distanceCm);
        persist();
      })));
    }
    return steps;
  }

  function timeline() {
    const from = rows().length; // the first unanswered slide
    const steps = openingSteps();
    if (from === 0) {
      const instructions = (options.instructions_text || "").trimEnd();
      if (instructions) steps.push(unlessEnded(textScreen(instructions + "\n\nPress the space bar to go on.")));
      steps.push(unlessEnded(textScreen("Each slide shows two pictures and a question. " + keyHelp +
        " Answer as fast as you can, but without mistakes.\n\nPress the space bar to begin.")));
    } else {
      steps.push(unlessEnded(textScreen("Welcome back: the study goes on where you stopped. " + keyHelp +
        "\n\nPress the space bar to go on.")));
    }
    let measuredDone = 0;
    chosen.order.forEach((position, presented) => {
      const practice = presented < study.practice;
      const last = presented === chosen.order.length - 1;
      if (!practice) ++measuredDone;
      if (presented < from) return;
      const between = [slideTrial(position, presented, practice)];
      if (practice && options.feedback) between.push(feedback());
      if (!practice && options.break_every && measuredDone % options.break_every === 0 && !last) {
        between.push(breakScreen());
      }
      if (options.iti_ms > 0 && !last) between.push(blank(options.iti_ms, options.fixation));
      // Each step on its own, so that q or Esc ends the session before the next.
      between.forEach((step) => steps.push(unlessEnded(step)));
    });
    return steps;
  }

  // ---- the data

  function rowFields(row) { return study.answer_columns.map((column) => row[column] ?? ""); }
  function answersHeader() { return csvLine(study.answer_columns); }
  function answerLines(from, to) { return rows().slice(from, to).map((row) => csvLine(rowFields(row))).join(""); }
  function answersCsv() { return answersHeader() + answerLines(0, rows().length); }

  function refreshHz() {
    const gaps = [];
    for (let i = 1; i < frameTimes.length; ++i) gaps.push(frameTimes[i] - frameTimes[i - 1]);
    gaps.sort((a, b) => a - b);
    return gaps.length ? (1000 / gaps[Math.floor(gaps.length / 2)]).toFixed(2) : "0.00";
  }

  // The start row, and the end row when the session is over.
  function sessionsCsv(withEnd) {
    if (!state.refresh_hz) state.refresh_hz = refreshHz(); // once, so that every copy of the start row is the same
    const common = {
      session_started: started, slide_base: study.slide_base, slide_base_sha256: study.slide_base_sha256, subject,
      station: "web", program_version: study.program_version, presentation: "browser", refresh_hz: state.refresh_hz,
      scale: study.scale, fullscreen: state.fullscreen ? "true" : "false",
      order: options.order, practice: study.practice, feedback: options.feedback ? "yes" : "no",
      answer_keys: options.answer_keys, max_run: options.max_run ?? "", iti_ms: options.iti_ms ?? 0,
      break_every: options.break_every ?? "", order_seed: chosen.seed === null ? "" : chosen.seed,
      // The page hashes nothing: the export wrote the slides' hash. A pane is 295 x scale CSS
      // pixels, or the size in degrees of visual angle asked for.
      slide_base_sha256_of: "slides", scale_in_use: study.scale,
      picture_px: Math.round((state.picture_px || 295 * study.scale) * (window.devicePixelRatio || 1)),
      px_per_cm: state.px_per_cm, view_distance_cm: state.view_distance_cm,
      picture_deg: state.picture_px ? study.picture_deg : "", consent_sha256: study.consent_sha256 || "",
    };
    const records = [Object.assign({}, common, { event: "start", outcome: "", trials: "" })];
    if (withEnd) {
      records.push(Object.assign({}, common, { event: "end", outcome: state.outcome, trials: rows().length,
        fullscreen_exits: state.fullscreen_exits.join(" ") }));
    }
    return csvLine(study.session_columns) + records.map((row) => csvLine(study.session_columns.map((c) => row[c] ?? ""))).join("");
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

  // The completion address with the participant's ID: in place of {subject}, else as subject=ID.
  function redirectUrl() {
    const url = study.redirect_url;
    if (!url) return null;
    const id = encodeURIComponent(subject);
    if (url.includes("{subject}")) return url.split("{subject}").join(id);
    const hash = url.indexOf("#");
    const [base, tail] = hash < 0 ? [url, ""] : [url.slice(0, hash), url.slice(hash)];
    return base + (base.includes("?") ? "&" : "?") + "subject=" + id + tail;
  }

  function declined() {
    KazeSessionStore.clear(study);
    const end = document.createElement("div");
    end.id = "kaze-declined";
    end.className = "kaze-end kaze-text";
    end.textContent = "You did not agree, so the study ends here. Nothing was saved. You may close this page now.";
    jsPsych.getDisplayElement().replaceChildren(end);
    if (saver.decline) saver.decline();
  }

  async function finish() {
    if (ended === "declined") return declined();
    if (!state.outcome) state.outcome = ended || "completed";
    persist();
    leaving = true;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    const answers = answersCsv();
    const sessions = sessionsCsv(true);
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
    const next = redirectUrl();
    if (next) {
      const link = document.createElement("a");
      link.id = "kaze-redirect";
      link.className = "kaze-download";
      link.textContent = "Go on";
      link.href = next;
      status.append(link);
    }
    end.append(document.createTextNode("Thank you for taking part. The study is over."), status);
    display.replaceChildren(end);
    const say = (text, className) => {
      words.textContent = text;
      status.className = "kaze-status " + className;
      status.dataset.state = className;
    };
    const mustDownload = "Please download both files with the two buttons below and send them to the experimenter: " +
      "your answers are safe once you have them.";
    if (study.target === "static" && !study.post_url) {
      state.finished = true;
      persist();
      say(mustDownload, "kaze-warning");
      return;
    }
    say("Sending your answers to the study's server...", "kaze-sending");
    if (await saver.finish()) {
      state.finished = true;
      persist();
      say("Your answers are safe: the study's server has them. You may close this page now.", "kaze-safe");
      saver.leave(next);
    } else {
      say("Your answers could not be sent to the study's server. You must download both files with the two " +
        "buttons below and send them to the experimenter, or your answers are lost.", "kaze-failed");
    }
  }

  // ---- the start

  // F1 is the study's key help, never the browser's own (between slides it does nothing).
  document.addEventListener("keydown", (event) => { if (event.key === "F1") event.preventDefault(); });

  document.addEventListener("fullscreenchange", () => {
    if (document.fullscreenElement || leaving || !state || shownTrial === 0) return;
    if (!state.fullscreen_exits.includes(shownTrial)) state.fullscreen_exits.push(shownTrial);
    persist();
  });

  (function countFrames(time) {
    if (frameTimes.length < 120) { frameTimes.push(time); requestAnimationFrame(countFrames); }
  })(performance.now());

  // The key map of a new session on JATOS: the one fewer participants of the
  // batch have had so far, counted in the batch session.
  async function batchKeyMap(fresh) {
    if (options.answer_keys !== "alternate") return;
    const counts = Object.assign({ standard: 0, swapped: 0 }, jatos.batchSession.get("kaze_key_maps") || {});
    fresh.key_map = counts.swapped < counts.standard ? "swapped" : "standard";
    counts[fresh.key_map] += 1;
    await jatos.batchSession.set("kaze_key_maps", counts).catch(() => {}); // a lost count only unbalances by one
  }

  async function begin(named) {
    const kept = KazeSessionStore.resumable(KazeSessionStore.load(study), named);
    state = kept || newState();
    if (!kept && study.target === "jatos") await batchKeyMap(state);
    subject = state.subject || (kIdRule.test(named) ? named : "");
    refusedId = subject ? "" : named;
    state.subject = subject;
    started = state.started;
    chosen = study.orders[state.order_index];
    useKeyMap();
    saver = KazeSavers.make(study, { state, persist, answersHeader, answerLines, answersCsv, sessionsCsv, stem: fileStem });
    if (state.outcome) return finish(); // ended before the reload: only the saving is left
    // Every picture is in the browser's cache before the first slide.
    const pictures = new Set(study.slides.flatMap((slide) => [slide.image1_file, slide.image2_file]));
    Promise.all([...pictures].map((src) => {
      const image = new Image();
      image.src = src;
      return image.decode();
    })).then(() => jsPsych.run(timeline()), () => {
      document.body.textContent = "The study's pictures could not be loaded. Please reload the page.";
    });
  }

  if (study.target === "jatos") {
    jatos.onLoad(() => begin(String(jatos.urlQueryParameters.subject || "").trim()));
  } else {
    begin((params.get("subject") || "").trim());
  }
})();
