#pragma once

#include <QProgressBar>

// An update gauge: range 0 to 1000 (tenths of a percent), its text the percentage with one
// decimal ("42.5 %").
class CProgressGauge : public QProgressBar {
    Q_OBJECT

  public:
    static constexpr int kMaximum = 1000;

    explicit CProgressGauge(QWidget* parent = nullptr);
    // The value, kept within the range.
    void SetPermille(int value);
    QString text() const override;
};
