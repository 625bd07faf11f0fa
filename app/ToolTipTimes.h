#pragma once

class QApplication;

// Tool tips of the whole program wake up after 1000 ms and stay for 4000 ms. Qt gives the
// wake-up delay to the style and the display time to each tip shown, so a proxy style sets
// the one and an event filter shows every widget's tip with the other. The delay after which a
// moved pointer wakes the next tip at once stays Qt's own.
void InstallToolTipTimes(QApplication& app);

constexpr int kToolTipWakeUpMs = 1000;
constexpr int kToolTipDisplayMs = 4000;
