#!/usr/bin/python3
"""Mixed models of a mental-rotation study with statsmodels.

The answer time of correct same-object trials on the angle, with a random
intercept and slope per subject (MixedLM; the items enter as a variance
component within subjects, since MixedLM has one grouping factor), and the
errors on the angle in a logistic model with subjects and items as variance
components (BinomialBayesMixedGLM, variational Bayes).

Usage: python3 analysis/mixed_model.py BIDS_DIR|answers.csv

Left out, as kaze-data analyse leaves them out: practice trials, trials with
the help shown, answers other than y and n, and every trial of a session in
which the subject withdrew (q).
"""
import glob
import os
import sys
import warnings

import pandas as pd
import statsmodels.formula.api as smf
from statsmodels.genmod.bayes_mixed_glm import BinomialBayesMixedGLM


def item_of(rows):
    return rows["object1"] + " " + rows["slide"] if "object1" in rows else rows["slide"]


def same_of(rows):
    return rows["kind"] == "same" if "kind" in rows else rows["same_object"] == "true"


def read_bids(folder):
    files = sorted(glob.glob(os.path.join(folder, "**", "*_beh.tsv"), recursive=True))
    if not files:
        sys.exit(f"no *_beh.tsv file in {folder}")
    parts = []
    for file in files:
        rows = pd.read_csv(file, sep="\t", dtype=str, keep_default_na=False)
        rows["subject"] = os.path.basename(file).split("_")[0]
        rows["session"] = file
        parts.append(rows)
    rows = pd.concat(parts, ignore_index=True)
    return pd.DataFrame({
        "subject": rows["subject"], "session": rows["session"], "item": item_of(rows),
        "same": same_of(rows), "angle": pd.to_numeric(rows["angle_deg"], errors="coerce"),
        "answer": rows["response"], "correct": rows["correct"] == "true",
        "rt_ms": pd.to_numeric(rows["response_time"], errors="coerce") * 1000,
        "measured": rows["phase"] == "measured", "help": rows["help_shown"] == "true"})


def read_log(file):
    rows = pd.read_csv(file, dtype=str, keep_default_na=False)
    phase = rows["phase"] if "phase" in rows else "measured"
    help_shown = rows["help_shown"] if "help_shown" in rows else "false"
    return pd.DataFrame({
        "subject": rows["subject"], "session": rows["session_started"] + " " + rows["subject"],
        "item": item_of(rows), "same": same_of(rows),
        "angle": pd.to_numeric(rows["angle_deg"], errors="coerce"), "answer": rows["answer_key"],
        "correct": rows["is_correct"] == "true", "rt_ms": pd.to_numeric(rows["rt_ms"], errors="coerce"),
        "measured": phase == "measured", "help": help_shown == "true"})


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: mixed_model.py BIDS_DIR|answers.csv")
    path = sys.argv[1]
    trials = read_bids(path) if os.path.isdir(path) else read_log(path)
    withdrawn = set(trials.loc[trials["answer"] == "q", "session"])
    keep = (trials["measured"] & ~trials["help"] & trials["answer"].isin(["y", "n"])
            & ~trials["session"].isin(withdrawn) & trials["same"] & trials["angle"].notna())
    trials = trials[keep].reset_index(drop=True)
    correct = trials[trials["correct"]].reset_index(drop=True)
    print(f"trials: {len(trials)} same-object trials, {len(correct)} correct "
          f"({trials['subject'].nunique()} subjects, {trials['item'].nunique()} items)")

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # boundary fits of a variance component are reported, not fatal
        rt = smf.mixedlm("rt_ms ~ angle", correct, groups=correct["subject"], re_formula="~angle",
                         vc_formula={"item": "0 + C(item)"}).fit(reml=True)
    print(f"rt_ms ~ angle_deg: intercept {rt.fe_params['Intercept']:.1f} ms, "
          f"slope {rt.fe_params['angle']:.3f} ms/deg (SE {rt.bse_fe['angle']:.3f})")
    print(f"slope_ms_per_deg={rt.fe_params['angle']:.4f}")

    trials["error"] = (~trials["correct"]).astype(int)
    if trials["error"].sum() in (0, len(trials)):
        print("errors ~ angle_deg: not fitted (no errors, or no correct answers)")
        return
    errors = BinomialBayesMixedGLM.from_formula(
        "error ~ angle", {"subject": "0 + C(subject)", "item": "0 + C(item)"}, trials).fit_vb()
    names = list(errors.model.exog_names)
    i = names.index("angle")
    print(f"errors ~ angle_deg (logistic, variational Bayes): slope {errors.fe_mean[i]:.5f} log-odds/deg "
          f"(SD {errors.fe_sd[i]:.5f})")


if __name__ == "__main__":
    main()
