#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTranslator>

#include "tests/app/WindowFixture.h"

namespace {
// Marks every text it is asked for, so a text that passed through it shows.
class CMarkingTranslator : public QTranslator {
  public:
    QString translate(const char* context, const char* text, const char* = nullptr,
                      int = -1) const override {
        return QString("[%1] %2").arg(context, QString::fromUtf8(text));
    }
    bool isEmpty() const override { return false; }
};

// Installed for a scope, also when an assertion ends the test early.
struct SInstalledTranslator {
    SInstalledTranslator() { installed = QCoreApplication::installTranslator(&translator); }
    ~SInstalledTranslator() { QCoreApplication::removeTranslator(&translator); }
    CMarkingTranslator translator;
    bool installed = false;
};
}  // namespace

// The pages' texts pass through the translation functions: a translation added later shows
// without a change of the code.
TEST_F(WindowTest, ThePagesTextsPassThroughTheTranslation) {
    EnsureApplication();
    const SInstalledTranslator marking;
    ASSERT_TRUE(marking.installed);
    Open();
    const struct {
        const char* name;
        const char* shown;
    } controls[] = {
        {"cmdSetDMXSettings", "[CDMXPage] &Set DMX Settings"},
        {"cmdSetFanMode", "[CFanPage] &Set FAN Mode"},
        {"cmdReadServiceLog", "[CDiagPage] Read &Service Log"},
        {"cmdStartUpdate", "[CUpdatePage] &Start Update"},
        {"chkSettingsJumpToNewDevices", "[CSettingsPage] &Jump directly to new connected devices"},
        {"grpSettingsCommon", "[CSettingsPage] Common"},
        {"lblLabelSerial", "[CDevicePage] Serial Number:"},
        {"cmdWriteAllSerials", "[CSerialsPage] Write &all changed Serial Numbers"},
    };
    for (const auto& c : controls) {
        QWidget* control = Find<QWidget>(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            text = group->title();
        EXPECT_EQ(text, c.shown) << c.name;
    }
    EXPECT_TRUE(LogText().contains("[CSystemMessagesLog] Start System Messages file logging."));
}
