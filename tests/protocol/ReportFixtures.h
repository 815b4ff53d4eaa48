#pragma once
// Slide bases with answers whose reports are worked out by hand: the slide
// report of three subjects, the subject reports of two.
#include <string>
#include <string_view>

#include "slides/SlideBase.h"
#include "support/SlideFixtures.h"

namespace kaze::testing {

constexpr char kEscKey = 27;

// Three subjects on the first slide: two right in 1.00 s and 2.00 s, one wrong
// in 3.00 s; a slide nobody answered right; a slide nobody answered at all.
void ThreeSubjectBase(SlideBase& base) {
  AddSlide(base, 3, 7, 'y', {Answer("ANNA ", 1.0, 'y'), Answer("BOB  ", 2.0, 'y'), Answer("CAROL", 3.0, 'n')});
  AddSlide(base, 10, 20, 'n',
           {Answer("ANNA ", 0.5, 'y'), Answer("BOB  ", 12.346, kEscKey), Answer("CAROL", 1.25, 'q')});
  AddSlide(base, 1, 2, 'y', {});
}

constexpr std::string_view kThreeSubjectReport =
    "Subjects:\tANNA \tBOB  \tCAROL\tTotals\tMean time\tCorrect time\r\n"
    "Slide# 1\tC(1.00s)\tC(2.00s)\tI(3.00s)\tC= 2,I= 1\t2.00\t1.50\r\n"
    "Slide# 2\tI(0.50s)\tI(12.35s)\tI(1.25s)\tC= 0,I= 3\t4.70\t0.00\r\n"
    "Slide# 3\tC= 0,I= 0\t0.00\t0.00\r\n";

// Two subjects, ANNA then BOB, on slides that the reports take or leave out.
void TwoSubjectBase(SlideBase& base) {
  AddSlide(base, 3, 7, 'y', {Answer("ANNA ", 1.52, 'y'), Answer("BOB  ", 2.00, 'y')});             // class 4
  AddSlide(base, 15, 15, 'y', {Answer("ANNA ", 1.00, 'y'), Answer("BOB  ", 0.75, 'y')});           // class 0
  AddSlide(base, 10, 11, 'n', {Answer("ANNA ", 1.00, 'n'), Answer("BOB  ", 9.00, 'n')});           // two objects: out
  AddSlide(base, 10, 20, 'n', {Answer("ANNA ", 1.10, 'n'), Answer("BOB  ", 8.00, 'n')});           // two objects: out
  AddSlide(base, 25, 21, 'y', {Answer("ANNA ", 3.00, 'y'), Answer("BOB  ", 4.00, 'n')});           // class 4, BOB wrong
  AddSlide(base, 33, 33, 'y', {Answer("ANNA ", 1.23, 'y'), Answer("BOB  ", 5.00, 'y')}, "Same?");  // 1guy: out
  AddSlide(base, 41, 50, 'y', {Answer("ANNA ", 0.07, 'y'), Answer("BOB  ", 100.5, 'y')}, "");      // class 9
  AddSlide(base, 1, 2, 'y', {Answer("ANNA ", 2.00, 'y'), Answer("BOB  ", 2.00, 'y')}, "Is it the same object? ");
}

constexpr std::string_view kBobLine = "BOB  \t0.75\t0.00\t0.00\t0.00\t2.00\t0.00\t0.00\t0.00\t0.00\t100.50\r\n";

}  // namespace kaze::testing
