// The screenshots of every page, for the documentation.
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTreeWidget>

#include "app/CFixturePage.h"
#include "app/TfrmMain.h"

// Selects each top-level node and its children in turn, lets the window draw the page, and saves
// the whole window as a numbered PNG. The first failure stops the run with false and a text in
// error; pictures already written stay.
bool TfrmMain::RenderScreenshots(const QString& folder, QString& error) {
    if (!QDir().mkpath(folder)) {
        error = tr("Cannot create %1").arg(folder);
        return false;
    }
    int number = 0;
    std::vector<QTreeWidgetItem*> nodes;
    for (int i = 0; i < tvMain_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tvMain_->topLevelItem(i);
        top->setExpanded(true);
        nodes.push_back(top);
        for (int c = 0; c < top->childCount(); ++c)
            nodes.push_back(top->child(c));
    }
    for (QTreeWidgetItem* node : nodes) {
        tvMain_->setCurrentItem(node);
        QCoreApplication::processEvents();
        // A page may show the result of some work in its picture (a log read).
        CFixturePage* page = ShownFixturePage();
        if (page && page->StartScreenshotWork()) {
            // Reads selectedDevice_ on each check, because the fixture may go during the wait.
            // After 10 s the picture is taken as the page stands.
            fleet_.Queue().WaitUntil([this] { return !selectedDevice_ || !selectedDevice_->IsBusy(); },
                             std::chrono::milliseconds(10000));
            QCoreApplication::processEvents();
        }
        QString name = lblHeader_->text();
        name.replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        // The number keeps tree order and separates equal names: "Quantar Manager - Fleet" as
        // fourth node gives 04-Quantar-Manager-Fleet.png.
        const QString file =
            QDir(folder).filePath(QString("%1-%2.png").arg(++number, 2, 10, QChar('0')).arg(name));
        if (!grab().save(file, "PNG")) {
            error = tr("Cannot write %1").arg(file);
            return false;
        }
    }
    return true;
}
