#include "CSerialsPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CSerialsPage::CSerialsPage(QWidget* parent) : QWidget(parent) {
    setObjectName("tshChangeSerials");
    setWindowTitle("Serials");
    static const struct {
        const char* title;
        const char* edit;
        const char* button;
    } kRows[] = {
        {"Serial Number:", "edtCSSerial", "cmdWriteSerial"},
        {"Controller Serial Number:", "edtCSSerialController", "cmdWriteSerialController"},
        {"Control Panel Serial Number:", "edtCSSerialControlPanel", "cmdWriteSerialControlPanel"},
        {"Power Supply Serial Number:", "edtCSSerialPowerSupply", "cmdWriteSerialPowerSupply"},
        {"LedEngine Serial Number:", "edtCSSerialLedEngine", "cmdWriteSerialLedEngine"},
        {"Fan Serial Number:", "edtCSSerialFan", "cmdWriteSerialFan"},
    };
    auto* grid = new QGridLayout(this);
    int tag = 0;
    for (const auto& row : kRows) {
        grid->addWidget(new QLabel(row.title, this), tag, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(row.edit);
        edit->setProperty("tag", tag);
        grid->addWidget(edit, tag, 1);
        auto* button = new QPushButton("Write", this);
        button->setObjectName(row.button);
        button->setProperty("tag", tag);
        grid->addWidget(button, tag, 2);
        ++tag;
    }
    auto* all = new QPushButton("Write &all changed Serial Numbers", this);
    all->setObjectName("cmdWriteAllSerials");
    connect(all, &QPushButton::clicked, this, &CSerialsPage::WriteAllClicked);
    grid->addWidget(all, tag, 1, 1, 2);
    grid->setRowStretch(tag + 1, 1);
}
