// Where the answers go as they are given, by the export's target:
//   static with a post URL: each answer row POSTed on its own (text/csv,
//     ?file=answers.csv&session=ID&row=TRIAL), the session record last
//     (?file=sessions.csv&session=ID&row=record), in order, each tried again
//     until the collector answers 2xx; the collector keeps a row once by its
//     session and row, so a row sent again is stored once;
//   jatos: each row appended to the component's result data
//     (jatos.appendResultData), the first with the header, and at the end
//     both tables uploaded as result files;
//   datapipe: DataPipe stores whole files, so at every break and at the end
//     the rows since the last save go as one file of their own (BASE-ID-TIME-
//     pN-answers.csv) with the session record beside it (-pN-sessions.csv).
// The page's record (session-store.js) says what is saved, so that a reload
// sends what was not. Every saver: answered() after each row, checkpoint()
// at a break, finish() at the end (whether everything is saved), leave(url).
var KazeSavers = (function () {
  "use strict";

  const kTries = 6;          // of each item, 1, 2, 4, 8 and 16 s apart
  const kTimeoutMs = 10000;  // of one try: a server that takes the request and never answers is given up
  const kPauseMs = 60000;    // after a round that failed, new rows wait this long before the next round

  const wait = (ms) => new Promise((done) => setTimeout(done, ms));

  // Up to kTries of `attempt` (a promise of whether it worked), the waits between them doubling.
  async function tried(attempt) {
    for (let i = 0; i < kTries; ++i) {
      if (i > 0) await wait(1000 * 2 ** (i - 1));
      if (await attempt()) return true;
    }
    return false;
  }

  // Sends items one at a time in order, each until it is taken; a round ends
  // when none is left (true) or one was not taken after kTries (false).
  function sequence(next, send, session) {
    let running = null;
    let failedAt = -Infinity;
    async function round() {
      for (let item = next(); item; item = next()) {
        if (!(await tried(() => send(item)))) {
          failedAt = performance.now();
          return false;
        }
        item.done();
        session.persist();
      }
      return true;
    }
    const kick = () => {
      if (!running) running = round().finally(() => { running = null; });
      return running;
    };
    return {
      answered() { if (performance.now() - failedAt > kPauseMs) kick(); },
      async finish() {
        if (running) await running;
        return kick();
      },
    };
  }

  function leave(url) { if (url) location.assign(url); }

  // ---- static: the lab's collector

  function postSaver(study, session) {
    const state = session.state;
    const address = (query) => study.post_url + (study.post_url.includes("?") ? "&" : "?") +
      Object.entries(query).map(([k, v]) => k + "=" + encodeURIComponent(v)).join("&");
    function next() {
      if (state.posted < state.rows.length) {
        const row = state.rows[state.posted];
        return {
          query: { file: "answers.csv", session: state.session_id, row: String(row.trial) },
          body: () => session.answersHeader() + session.answerLines(state.posted, state.posted + 1),
          done: () => { ++state.posted; },
        };
      }
      if (state.outcome && !state.record_posted) {
        return {
          query: { file: "sessions.csv", session: state.session_id, row: "record" },
          body: () => session.sessionsCsv(true),
          done: () => { state.record_posted = true; },
        };
      }
      return null;
    }
    async function send(item) {
      const abort = new AbortController();
      const timer = setTimeout(() => abort.abort(), kTimeoutMs);
      try {
        const response = await fetch(address(item.query), {
          method: "POST", headers: { "Content-Type": "text/csv" }, body: item.body(), signal: abort.signal,
        });
        return response.ok;
      } catch (error) {
        return false; // the network, the server or the timeout
      } finally {
        clearTimeout(timer);
      }
    }
    const queue = sequence(next, send, session);
    return { answered: queue.answered, checkpoint() {}, finish: queue.finish, leave };
  }

  // ---- JATOS

  function jatosSaver(study, session) {
    const state = session.state;
    function next() {
      if (state.appended >= state.rows.length) return null;
      const at = state.appended;
      return {
        text: () => (at === 0 ? session.answersHeader() : "") + session.answerLines(at, at + 1),
        done: () => { state.appended = at + 1; },
      };
    }
    const send = (item) => jatos.appendResultData(item.text()).then(() => true, () => false);
    const queue = sequence(next, send, session);
    async function upload(text, name) {
      return tried(() => jatos.uploadResultFile(text, name).then(() => true, () => false));
    }
    return {
      answered: queue.answered,
      checkpoint() {},
      async finish() {
        if (!(await queue.finish())) return false;
        const stem = session.stem();
        return (await upload(session.answersCsv(), stem + study.answers_ending)) &&
          (await upload(session.sessionsCsv(true), stem + study.sessions_ending));
      },
      leave(url) {
        const message = "kaze: " + state.outcome;
        if (url) jatos.endStudyAndRedirect(url, true, message);
        else jatos.endStudy(true, message);
      },
      decline() { jatos.abortStudy("kaze: consent declined"); },
    };
  }

  // ---- DataPipe

  function dataPipeSaver(study, session) {
    const state = session.state;
    // DataPipe answers with JSON; a failed fetch comes back as an Error.
    const saved = (result) => Boolean(result) && !(result instanceof Error) && !result.error;
    const put = (name, text) => () => jsPsychPipe.saveData(study.experiment_id, name, text).then(saved, () => false);
    let saving = Promise.resolve(true);
    // The rows since the last part as the next part, and its session record; whether both are stored.
    async function part(final) {
      if (state.part_to === undefined || state.part_to === null) {
        if (state.piped >= state.rows.length && !final) return true;
        state.part_to = state.rows.length; // fixed, so that a part tried again is the same file
        state.part_done = { answers: false, sessions: false };
        session.persist();
      }
      const name = session.stem() + "-p" + (state.parts + 1);
      if (!state.part_done.answers) {
        const text = session.answersHeader() + session.answerLines(state.piped, state.part_to);
        if (!(await tried(put(name + study.answers_ending, text)))) return false;
        state.part_done.answers = true;
        session.persist();
      }
      if (!state.part_done.sessions) {
        if (!(await tried(put(name + study.sessions_ending, session.sessionsCsv(final))))) return false;
      }
      state.piped = state.part_to;
      state.part_to = null;
      state.final_saved = final;
      ++state.parts;
      session.persist();
      return true;
    }
    const queued = (final) => (saving = saving.then(() => part(final)));
    return {
      answered() {},
      checkpoint() { queued(false); },
      async finish() {
        // A part begun before (a reload, a failure) as it was begun, then the last with the end row.
        const begun = state.part_to !== undefined && state.part_to !== null;
        if (begun && !(await queued(false))) return false;
        if (state.final_saved) return true;
        return queued(true);
      },
      leave,
    };
  }

  function none() {
    return { answered() {}, checkpoint() {}, finish: async () => false, leave };
  }

  function make(study, session) {
    if (study.target === "jatos") return jatosSaver(study, session);
    if (study.target === "datapipe") return dataPipeSaver(study, session);
    return study.post_url ? postSaver(study, session) : none();
  }

  return { make };
})();
