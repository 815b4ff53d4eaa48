// The screens an online study shows before its slides, each switched on by
// an option of the export: a consent text to agree to or decline, the
// request for fullscreen (jsPsych's fullscreen plugin) and the calibration
// of the screen and the viewing distance (jsPsych's virtual-chinrest plugin:
// a card held to the screen, then the blind spot).
var KazeScreens = (function (jspsych) {
  "use strict";

  const consentInfo = {
    name: "kaze-consent",
    version: "1.0.0",
    parameters: {
      text: { type: jspsych.ParameterType.STRING, default: "" }, // shown as text, never as markup
    },
    data: {
      agreed: { type: jspsych.ParameterType.BOOL },
    },
  };

  class ConsentPlugin {
    constructor(jsPsych) {
      this.jsPsych = jsPsych;
    }

    trial(display_element, trial) {
      const view = document.createElement("div");
      view.className = "kaze-consent";
      const text = document.createElement("div");
      text.className = "kaze-text kaze-consent-text";
      text.textContent = trial.text;
      const buttons = document.createElement("div");
      buttons.className = "kaze-consent-buttons";
      const button = (id, label, agreed) => {
        const element = document.createElement("button");
        element.id = id;
        element.className = "jspsych-btn";
        element.textContent = label;
        element.addEventListener("click", () => this.jsPsych.finishTrial({ agreed }));
        return element;
      };
      buttons.append(button("kaze-consent-agree", "I agree", true),
        button("kaze-consent-decline", "I do not agree", false));
      view.append(text, buttons);
      display_element.replaceChildren(view);
    }
  }
  ConsentPlugin.info = consentInfo;

  function consent(text, answered) {
    return { type: ConsentPlugin, text, on_finish: (data) => answered(data.agreed === true) };
  }

  function fullscreen(entered) {
    return {
      type: jsPsychFullscreen,
      fullscreen_mode: true,
      message: "<p>The study runs in fullscreen. Please stay in fullscreen until the end.</p>",
      button_label: "Go fullscreen",
      on_finish: () => entered(Boolean(document.fullscreenElement)),
    };
  }

  // The card's size in pixels gives pixels per cm; the blind spot the distance.
  function chinrest(measured) {
    return {
      type: jsPsychVirtualChinrest,
      blindspot_reps: 5,
      resize_units: "none",
      on_finish: (data) => measured(data.px2mm * 10, data.view_dist_mm / 10),
    };
  }

  // The side in pixels of a square of `degrees` of visual angle at the middle of the screen.
  function pixelsFor(degrees, pxPerCm, distanceCm) {
    return Math.round(2 * distanceCm * Math.tan((degrees / 2) * Math.PI / 180) * pxPerCm);
  }

  return { consent, fullscreen, chinrest, pixelsFor };
})(jsPsychModule);
