#!/usr/bin/python3
"""Writes the answer log of a simulated mental-rotation study with a known slope.

30 subjects each answer the 40 same-object slides (4 objects x 10 angles,
0 to 180 degrees) twice and 40 different-object slides once. A subject's
correct answer time is intercept + slope x angle + item effect + noise, where
the subjects' slopes are drawn and then shifted so that their mean is exactly
SLOPE: that mean is what a model of the group must recover. Errors grow with
the angle. One more subject withdraws (q) after a few slides and is fast and
flat, so a reader that keeps withdrawn sessions gets a different slope.

Usage: simulate_study.py OUT.csv [SLOPE]
"""
import sys

import numpy as np

COLUMNS = ["session_started", "slide_base", "subject", "slide", "image1", "image2", "same_object",
           "angle_deg", "correct_key", "answer_key", "is_correct", "rt_ms", "stored_time", "onset_ns",
           "key_ns", "phase", "trial", "order_seed", "key_map", "help_shown"]


def slides():
    """(slide, image1, image2, same, angle): images 10 o + 1 ... 10 o + 10 are the views of object o."""
    out = []
    for o in range(4):
        for step in range(10):
            out.append((len(out) + 1, 10 * o + 1, 10 * o + 1 + step, True, 20 * step))
    for o in range(4):
        for step in range(10):
            out.append((len(out) + 1, 10 * o + 1, 10 * ((o + 1) % 4) + 1 + step, False, None))
    return out


def main():
    out_file = sys.argv[1]
    slope = float(sys.argv[2]) if len(sys.argv) > 2 else 15.0
    rng = np.random.default_rng(20270101)
    subjects = 30
    slopes = rng.normal(slope, 3.0, subjects)
    slopes += slope - slopes.mean()
    intercepts = rng.normal(900.0, 100.0, subjects)
    base = slides()
    item_effect = {s[0]: rng.normal(0.0, 40.0) for s in base}
    lines = [",".join(COLUMNS)]

    def session(name, started, plan, answer_of):
        for trial, (s, i1, i2, same, angle) in enumerate(plan, start=1):
            answer, rt = answer_of(s, same, angle)
            correct_key = "y" if same else "n"
            fields = [started, "SIM", name, str(s), str(i1), str(i2), "true" if same else "false",
                      "" if angle is None else str(angle), correct_key, answer,
                      "true" if answer == correct_key else "false", f"{rt:.3f}",
                      f"{round(rt / 10) / 100:.2f}", "0", str(int(rt * 1e6)), "measured", str(trial), "",
                      "standard", "false"]
            lines.append(",".join(fields))

    for n in range(subjects):
        plan = [s for s in base if s[3]] * 2 + [s for s in base if not s[3]]
        order = rng.permutation(len(plan))

        def answer_of(s, same, angle, n=n):
            angle = 0 if angle is None else angle
            p_error = 1.0 / (1.0 + np.exp(-(-3.5 + 0.012 * angle)))
            wrong = rng.random() < p_error
            rt = intercepts[n] + slopes[n] * angle + item_effect[s] + rng.normal(0.0, 150.0)
            answer = ("n" if same else "y") if wrong else ("y" if same else "n")
            return answer, max(rt, 200.0)

        session(f"s{n + 1:02d}", f"2027-01-01T{8 + n // 6:02d}:{(n % 6) * 10:02d}:00+00:00",
                [plan[i] for i in order], answer_of)

    # The subject who withdrew: fast and flat, then q.
    def withdrawn(s, same, angle):
        return ("q", 500.0) if s == base[4][0] else ("y" if same else "n", 400.0)
    session("quit", "2027-01-02T08:00:00+00:00", base[:5], withdrawn)

    with open(out_file, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    main()
