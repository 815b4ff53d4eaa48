// The participant's session kept in the browser's storage (localStorage), so
// that a reload goes on with the same order from the first unanswered slide
// and every answer the page has not yet saved is still there to send. One
// record per exported study; a browser without storage runs the study all
// the same, without the resumption.
var KazeSessionStore = (function () {
  "use strict";

  // The study's own place: its base, the base's file and the export's first seed.
  function keyOf(study) {
    const first = study.orders[0].seed === null ? "file" : study.orders[0].seed;
    return "kaze-session:" + study.slide_base + ":" + study.slide_base_sha256 + ":" + first;
  }

  function load(study) {
    try {
      const text = localStorage.getItem(keyOf(study));
      return text ? JSON.parse(text) : null;
    } catch (error) {
      return null; // no storage, or a record this page cannot read: a new session
    }
  }

  function save(study, state) {
    try {
      localStorage.setItem(keyOf(study), JSON.stringify(state));
    } catch (error) {
      // Full or forbidden: the session goes on; only a reload would lose it.
    }
  }

  function clear(study) {
    try {
      localStorage.removeItem(keyOf(study));
    } catch (error) {
      // nothing to clear
    }
  }

  // The record to go on with for this participant: an unfinished session of
  // the same participant (or of anyone, when the address names no one), a
  // finished one only for the participant it names.
  function resumable(state, subject) {
    if (!state || !state.session_id) return null;
    if (!state.finished) return !subject || subject === state.subject ? state : null;
    return subject && subject === state.subject ? state : null;
  }

  return { load, save, clear, resumable };
})();
