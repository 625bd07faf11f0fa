#pragma once

#include <QWidget>
#include <string>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class IPageHost;

// tshProgramSettings: the user settings, each written to the settings file at once.
class CSettingsPage : public QWidget {
    Q_OBJECT

  public:
    CSettingsPage(IPageHost& window, QWidget* parent = nullptr);

  protected:
    // The page fills itself whenever it becomes visible, so the window needs no branch for it.
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Fills every field and box from the settings.
    void Show();

    struct SFolderRow {
        QLineEdit* edit = nullptr;
        std::string* value = nullptr;
    };

    // The text with a mnemonic no other control of the page has: the first letter of a word
    // if one is free, else any free letter; the text as it is when none is.
    QString WithMnemonic(const QString& text);
    QCheckBox* AddBox(QGroupBox* group, const char* name, const char* caption, bool* setting,
                      const char* key);
    QLineEdit* AddFolder(QGroupBox* group, const char* label, const char* editName,
                         const char* buttonName, const char* title, std::string* setting,
                         const char* key, bool newFolderButton);
    void Browse(const char* title, std::string* setting, const char* key, bool newFolderButton);
    void SystemMessagesBoxClicked(bool checked);
    void AddBridgeGroup(QVBoxLayout* layout);
    void BridgeDriverChosen(int index);
    void TtyPortsEdited();
    void ShowFolders();

    IPageHost& window_;
    QCheckBox* saveSystemMessages_ = nullptr;
    std::vector<SFolderRow> folders_;
    std::vector<std::pair<QCheckBox*, bool*>> boxes_;
    QString mnemonics_;  // the letters the page's mnemonics took, lower case
    QComboBox* bridgeDriver_ = nullptr;
    QLineEdit* ttyPorts_ = nullptr;
};
