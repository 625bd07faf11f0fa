#pragma once

#include <QString>
#include <vector>

#include "app/CFixturePage.h"
#include "history/HistoryEvent.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QTimer;
class QTreeWidget;

// tshHistory, under each fixture: the fixture's events, newest first, filtered by kind; the
// selected event's data and log text below. Read again when told that events were added.
class CHistoryPage : public CFixturePage {
    Q_OBJECT

  public:
    explicit CHistoryPage(QWidget* parent = nullptr);

    void SetHistoryFile(const QString& path);
    void Fill(CDeviceEx& device) override;
    void EvaluateState(CDeviceEx&, bool) override {}
    // Events were added: the shown fixture's are read again shortly after.
    void HistoryChanged();

    // The fixture the page reads, by its fixture serial or, before it was read, its bridge.
    void ShowFixture(const QString& fixtureSerial, const QString& ftdiSerial);

  private:
    void Reload();
    void ShowDetails();

    QString path_;
    QString fixtureSerial_;
    QString ftdiSerial_;
    std::vector<SHistoryEvent> events_;
    QComboBox* cmbKind_;
    QTreeWidget* lvHistory_;
    QPlainTextEdit* edtDetails_;
    QLabel* lblState_;
    QTimer* reload_;
};
