#!/usr/bin/env Rscript
# Mixed models of a mental-rotation study, as papers in the field report them:
# answer time of correct same-object trials on the angle, with a random
# intercept and slope per subject and a random intercept per item, and the
# errors on the angle in a logistic model with subjects and items.
#
# Usage: Rscript analysis/mixed-model.R BIDS_DIR|answers.csv
#   BIDS_DIR     a data set written by kaze-data export-bids (every *_beh.tsv)
#   answers.csv  the workstation's answer log (or one kaze-data merge wrote)
#
# Left out, as kaze-data analyse leaves them out: practice trials, trials with
# the help shown, answers other than y and n, and every trial of a session in
# which the subject withdrew (q).
suppressPackageStartupMessages(library(lme4))

read_trials <- function(path) {
  if (dir.exists(path)) {
    files <- list.files(path, pattern = "_beh\\.tsv$", recursive = TRUE, full.names = TRUE)
    if (length(files) == 0) stop("no *_beh.tsv file in ", path)
    rows <- do.call(rbind, lapply(files, function(file) {
      t <- read.delim(file, na.strings = "n/a", colClasses = "character")
      t$subject <- sub("^(sub-[^_]+)_.*$", "\\1", basename(file))
      t$session <- file
      t
    }))
    data.frame(subject = rows$subject, session = rows$session,
               item = if ("object1" %in% names(rows)) paste(rows$object1, rows$slide) else rows$slide,
               same = if ("kind" %in% names(rows)) rows$kind == "same" else rows$same_object == "true",
               angle = as.numeric(rows$angle_deg), answer = rows$response,
               correct = rows$correct == "true", rt_ms = as.numeric(rows$response_time) * 1000,
               measured = rows$phase == "measured", help = rows$help_shown == "true")
  } else {
    rows <- read.csv(path, colClasses = "character")
    phase <- if ("phase" %in% names(rows)) rows$phase else rep("measured", nrow(rows))
    help <- if ("help_shown" %in% names(rows)) rows$help_shown else rep("false", nrow(rows))
    data.frame(subject = rows$subject, session = paste(rows$session_started, rows$subject),
               item = if ("object1" %in% names(rows)) paste(rows$object1, rows$slide) else rows$slide,
               same = if ("kind" %in% names(rows)) rows$kind == "same" else rows$same_object == "true",
               angle = suppressWarnings(as.numeric(rows$angle_deg)), answer = rows$answer_key,
               correct = rows$is_correct == "true", rt_ms = as.numeric(rows$rt_ms),
               measured = phase == "measured", help = help == "true")
  }
}

trials <- read_trials(commandArgs(trailingOnly = TRUE)[1])
withdrawn <- unique(trials$session[trials$answer == "q"])
trials <- trials[trials$measured & !trials$help & trials$answer %in% c("y", "n") &
                 !(trials$session %in% withdrawn) & trials$same & !is.na(trials$angle), ]
correct <- trials[trials$correct, ]
cat(sprintf("trials: %d same-object trials, %d correct (%d subjects, %d items)\n",
            nrow(trials), nrow(correct), length(unique(trials$subject)), length(unique(trials$item))))

rt <- lmer(rt_ms ~ angle + (1 + angle | subject) + (1 | item), data = correct, REML = TRUE,
           control = lmerControl(check.conv.singular = "ignore"))
fixed <- summary(rt)$coefficients
cat(sprintf("rt_ms ~ angle_deg: intercept %.1f ms, slope %.3f ms/deg (SE %.3f)\n",
            fixed["(Intercept)", "Estimate"], fixed["angle", "Estimate"], fixed["angle", "Std. Error"]))
cat(sprintf("slope_ms_per_deg=%.4f\n", fixed["angle", "Estimate"]))

trials$error <- as.integer(!trials$correct)
if (sum(trials$error) == 0 || sum(trials$error) == nrow(trials)) {
  cat("errors ~ angle_deg: not fitted (no errors, or no correct answers)\n")
} else {
  errors <- glmer(error ~ angle + (1 | subject) + (1 | item), data = trials, family = binomial,
                  control = glmerControl(check.conv.singular = "ignore"))
  e <- summary(errors)$coefficients
  cat(sprintf("errors ~ angle_deg (logistic): slope %.5f log-odds/deg (SE %.5f)\n",
              e["angle", "Estimate"], e["angle", "Std. Error"]))
}
