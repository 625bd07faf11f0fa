#include "CProgressGauge.h"

#include <QLocale>
#include <algorithm>

CProgressGauge::CProgressGauge(QWidget* parent) : QProgressBar(parent) {
    setRange(0, kMaximum);
    setValue(0);
    setTextVisible(true);
}

void CProgressGauge::SetPermille(int value) {
    setValue(std::clamp(value, 0, kMaximum));
}

QString CProgressGauge::text() const {
    return tr("%1 %").arg(QLocale().toString(value() / 10.0, 'f', 1));
}
