// An answer's times as the lab's answer log writes them: rt_ms, the interval
// from the slide's onset to the key in milliseconds with three decimals (to
// the nearest microsecond, a half rounded up), and stored_time, the seconds a
// slide base stores, in hundredths to the nearest (a half, 5 ms exactly,
// rounded up); a key before the onset counts as 0. The browser test holds
// these against the workstation's own rule over many intervals.
var KazeLogTimes = (function () {
  "use strict";

  function digits(value, count) { return String(value).padStart(count, "0"); }

  // Milliseconds on the page's clock as whole nanoseconds.
  function nanoseconds(ms) { return Math.round(ms * 1e6); }

  // Whole nanoseconds divided by `unit`, to the nearest, a half rounded up
  // (exact for the intervals of a session: far below 2^53 ns).
  function rounded(ns, unit) { return Math.floor((ns + unit / 2) / unit); }

  function answerTimes(onsetNs, keyNs) {
    const measured = Math.max(0, keyNs - onsetNs);
    const us = rounded(measured, 1e3);
    const hundredths = rounded(measured, 1e7);
    return {
      rt_ms: Math.floor(us / 1000) + "." + digits(us % 1000, 3),
      stored_time: Math.floor(hundredths / 100) + "." + digits(hundredths % 100, 2),
    };
  }

  return { digits, nanoseconds, answerTimes };
})();
