// One slide of the study as a jsPsych plugin: the two pictures and the
// question, timed from the frame that first shows them to the key event.
//
// The pictures are decoded before they go on the page, so the first frame
// that draws the slide draws it whole; the onset is that frame's
// requestAnimationFrame time, the answer's time the key event's own
// timeStamp, both on the page's clock (performance.now()). The page announces
// each onset as the event "kaze:slide-shown" on the document. F1 shows the
// whole key help in place of the key line while the clock runs on, and the
// answer says so (help_shown).
var KazeSlidePlugin = (function (jspsych) {
  "use strict";

  const info = {
    name: "kaze-slide",
    version: "1.0.0",
    parameters: {
      slide: { type: jspsych.ParameterType.OBJECT, default: undefined }, // the study's slide
      title: { type: jspsych.ParameterType.STRING, default: "" },
      key_help: { type: jspsych.ParameterType.STRING, default: "" },
      size: { type: jspsych.ParameterType.INT, default: 295 }, // pixels of a pane's square
      keys: { type: jspsych.ParameterType.OBJECT, default: {} }, // key -> 'y' | 'n' | 'q' | 'ESC'
      help: { type: jspsych.ParameterType.STRING, default: "" }, // what F1 shows
      trial: { type: jspsych.ParameterType.INT, default: 0 },
    },
    data: {
      key: { type: jspsych.ParameterType.STRING },
      answer_key: { type: jspsych.ParameterType.STRING },
      onset_ms: { type: jspsych.ParameterType.FLOAT },
      key_ms: { type: jspsych.ParameterType.FLOAT },
      help_shown: { type: jspsych.ParameterType.BOOL },
    },
  };

  function pane(src, size) {
    const box = document.createElement("div");
    box.className = "kaze-pane";
    box.style.width = box.style.height = size + "px";
    const image = new Image(size, size);
    image.alt = "";
    image.src = src;
    box.appendChild(image);
    return { box, image };
  }

  function line(className, text) {
    const element = document.createElement("div");
    element.className = className;
    element.textContent = text;
    return element;
  }

  class KazeSlide {
    constructor(jsPsych) {
      this.jsPsych = jsPsych;
    }

    async trial(display_element, trial) {
      const slide = trial.slide;
      const first = pane(slide.image1_file, trial.size);
      const second = pane(slide.image2_file, trial.size);
      await Promise.all([first.image.decode(), second.image.decode()]);

      const view = document.createElement("div");
      view.className = "kaze-slide";
      const panes = document.createElement("div");
      panes.className = "kaze-panes";
      panes.append(first.box, second.box);
      const keyLine = line("kaze-keys", trial.key_help);
      view.append(line("kaze-title", trial.title), panes, line("kaze-question", slide.text), keyLine);
      display_element.replaceChildren(view);

      const onset_ms = await new Promise((shown) => requestAnimationFrame(shown));
      document.dispatchEvent(new CustomEvent("kaze:slide-shown", { detail: { trial: trial.trial, slide: slide.slide, onset_ms } }));
      let help_shown = false;
      const answered = await new Promise((done) => {
        const listener = (event) => {
          if (event.key === "F1") { // the browser's own help stays closed
            event.preventDefault();
            help_shown = true;
            keyLine.textContent = trial.help;
            keyLine.classList.add("kaze-help");
            return;
          }
          if (event.repeat || !(event.key in trial.keys)) return;
          event.preventDefault();
          document.removeEventListener("keydown", listener, true);
          done({ key: event.key, key_ms: event.timeStamp });
        };
        document.addEventListener("keydown", listener, true);
      });
      display_element.replaceChildren();
      return { key: answered.key, answer_key: trial.keys[answered.key], onset_ms, key_ms: answered.key_ms, help_shown };
    }
  }
  KazeSlide.info = info;
  return KazeSlide;
})(jsPsychModule);
