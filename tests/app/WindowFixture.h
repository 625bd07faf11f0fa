#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "app/CMessageBox.h"
#include "app/TfrmMain.h"
#include "bridge/CSimBridgeDriver.h"
#include "device/CDeviceEx.h"
#include "tests/comm/TestScenarios.h"
#include "tests/support/SimProtocolCheck.h"

// Failures show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// One application for all tests, on the offscreen screen.
inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "test_app";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
}

// The current fixture under other FTDI and fixture serials.
inline SSimScenario Fixture(const char* ftdiSerial, const char* serial) {
    SSimScenario s = CurrentFixture();
    s.ftdiSerial = ftdiSerial;
    s.serials[simserial::kFixture] = serial;
    return s;
}

// Keeps a device busy as an update does, until it is cancelled.
class CEndlessUpdate : public CDeviceWorker {
  public:
    using CDeviceWorker::CDeviceWorker;
    int Run() override {
        while (!WaitCancellable(1000)) {
        }
        return 0;
    }
};

// The real window over simulated fixtures, with its own settings folder and short waits.
// Boxes nobody answered ahead take their default button.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureApplication();
        CMessageBox::ClearAnswered();
        CMessageBox::SetAnswerByDefault(true);
        ASSERT_TRUE(folder.isValid());
        QFile program(folder.filePath("ZORuviziv.ini"));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write(
            "[Program Settings]\nSupported_Models_Count=1\n"
            "Supported_Model_1=Quantar QL-Wash\n"
            "Factory_Reset_Guard_Word_1=$4B56\nFactory_Reset_Guard_Word_2=$D5A2\n");
        program.close();
    }
    void TearDown() override {
        window.reset();
        CMessageBox::ClearAnswered();
        protocolCheck.Verify();
    }

    SWindowOptions Options() {
        SWindowOptions options;
        options.driver = sim;
        options.programSettingsFile = folder.filePath("ZORuviziv.ini").toStdString();
        options.userSettingsFolder = folder.filePath("settings").toStdString();
        options.documentsFolder = folder.filePath("documents").toStdString();
        options.messagesFolder = folder.filePath("state").toStdString();
        options.monitorTimings = {20, 20, 200};
        options.deviceTimings = {50, 20, 50, 20};
        options.windowTimings = {50, 50, 50, 5000};
        return options;
    }
    TfrmMain& Open() { return Open(Options()); }
    TfrmMain& Open(const SWindowOptions& options) {
        window = std::make_unique<TfrmMain>(options);
        window->show();
        return *window;
    }

    template <typename T>
    T* Find(const char* name) const {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTreeWidget* Tree() const { return Find<QTreeWidget>("tvMain"); }
    QString StatusText() const { return Find<QLabel>("stbStatusBarPanel1")->text(); }
    QString LogText() const { return Find<QPlainTextEdit>("redtLog")->toPlainText(); }
    bool Logged(const QString& line) const {
        for (const QString& logged : LogText().split('\n'))
            if (logged.section(' ', 1) == line)
                return true;
        return false;
    }
    // The top-level node of the fixture, once its init job and the version check that may
    // follow it ended.
    QTreeWidgetItem* WaitForNode(const std::string& name, int timeoutMs = 20000) {
        QTreeWidgetItem* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (int i = 0; i < Tree()->topLevelItemCount(); ++i)
                    if (Tree()->topLevelItem(i)->text(0) == QString::fromStdString(name))
                        found = Tree()->topLevelItem(i);
                return found != nullptr && !Busy(name);
            },
            timeoutMs);
        return found != nullptr && !Busy(name) ? found : nullptr;
    }
    bool Busy(const std::string& name) const {
        for (const auto& device : window->Devices())
            if (device->DeviceName() == name && device->IsBusy())
                return true;
        return false;
    }
    QStringList Children(const QTreeWidgetItem* node) const {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }
    // The window's settings file as written.
    QString SettingsFileText() const {
        QFile file(folder.filePath("settings/ZORuviziv.ini"));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

    CSimProtocolCheck protocolCheck;  // first: it ends after the window and the fixtures
    QTemporaryDir folder;
    std::shared_ptr<CSimBridgeDriver> sim = std::make_shared<CSimBridgeDriver>();
    std::unique_ptr<TfrmMain> window;
};
