#!/usr/bin/python3
"""The rotation slopes of an answer log by pandas, reading only the columns
they need: what a lab would script instead of `kaze-data analyse`, timed
beside it by bench/analyse.sh, whose slopes it must give.

Each trial once (session_started, subject, slide_base, trial); sessions
with a q left out whole; practice rows and rows with help shown left out;
same-object slides answered y or n; the correct answers' mean time per
subject and angle; per subject the least-squares line through those means.
Prints subject,slope_ms_per_deg, one line per subject, sorted by subject.
With --check FIGURES.csv (kaze-data analyse --out), exits 1 unless that
file's subject slopes are the same subjects' within 2e-6 ms/deg."""
import sys

import numpy as np
import pandas as pd

COLUMNS = ["session_started", "slide_base", "subject", "same_object", "angle_deg", "answer_key",
           "is_correct", "rt_ms", "phase", "trial", "help_shown"]


def slopes(path):
    log = pd.read_csv(path, usecols=COLUMNS, dtype={"session_started": str, "slide_base": str, "subject": str,
                                                    "same_object": str, "angle_deg": str, "answer_key": str,
                                                    "is_correct": str, "phase": str, "trial": str,
                                                    "help_shown": str, "rt_ms": float},
                      keep_default_na=False, engine="c")
    session = ["session_started", "subject", "slide_base"]
    log = log.drop_duplicates(session + ["trial"], keep="first")
    withdrawn = log.loc[log["answer_key"] == "q", session].drop_duplicates()
    log = log.merge(withdrawn.assign(_gone=True), on=session, how="left")
    log = log[log["_gone"].isna() & (log["phase"] != "practice") & (log["help_shown"] != "true")
              & (log["same_object"] == "true") & log["answer_key"].isin(["y", "n"]) & (log["is_correct"] == "true")]
    means = log.assign(angle=log["angle_deg"].astype(int)).groupby(["subject", "angle"])["rt_ms"].mean().reset_index()
    out = {}
    for subject, cells in means.groupby("subject"):
        if len(cells) >= 2:
            out[subject] = np.polyfit(cells["angle"].to_numpy(float), cells["rt_ms"].to_numpy(), 1)[0]
    return out


def kaze_slopes(figures):
    table = pd.read_csv(figures, dtype=str, keep_default_na=False)
    rows = table[(table["series"] == "subject") & (table["slope_ms_per_deg"] != "")]
    return {s: float(v) for s, v in zip(rows["subject"], rows["slope_ms_per_deg"])}


if __name__ == "__main__":
    ours = slopes(sys.argv[1])
    for subject, slope in sorted(ours.items()):
        print(f"{subject},{slope:.6f}")
    if len(sys.argv) > 3 and sys.argv[2] == "--check":
        theirs = kaze_slopes(sys.argv[3])
        worst = max((abs(ours[s] - theirs[s]) for s in ours if s in theirs), default=0.0)
        if set(ours) != set(theirs) or worst > 2e-6:
            sys.exit(f"slopes differ: {len(ours)} subjects here, {len(theirs)} in {sys.argv[3]}, largest difference {worst}")
