#include "CSerialsPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CSerialsPage::CSerialsPage(QWidget* parent) : QWidget(parent) {
    setObjectName("tshChangeSerials");
    setWindowTitle(tr("Serials"));
    static const struct {
        const char* title;
        const char* edit;
        const char* button;
    } kRows[] = {
        {QT_TR_NOOP("Serial Number:"), "edtCSSerial", "cmdWriteSerial"},
        {QT_TR_NOOP("Controller Serial Number:"), "edtCSSerialController",
         "cmdWriteSerialController"},
        {QT_TR_NOOP("Control Panel Serial Number:"), "edtCSSerialControlPanel",
         "cmdWriteSerialControlPanel"},
        {QT_TR_NOOP("Power Supply Serial Number:"), "edtCSSerialPowerSupply",
         "cmdWriteSerialPowerSupply"},
        {QT_TR_NOOP("LedEngine Serial Number:"), "edtCSSerialLedEngine", "cmdWriteSerialLedEngine"},
        {QT_TR_NOOP("Fan Serial Number:"), "edtCSSerialFan", "cmdWriteSerialFan"},
    };
    auto* grid = new QGridLayout(this);
    int tag = 0;
    for (const auto& row : kRows) {
        grid->addWidget(new QLabel(tr(row.title), this), tag, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(row.edit);
        edit->setProperty("tag", tag);
        grid->addWidget(edit, tag, 1);
        auto* button = new QPushButton(tr("Write"), this);
        button->setObjectName(row.button);
        button->setProperty("tag", tag);
        grid->addWidget(button, tag, 2);
        ++tag;
    }
    auto* all = new QPushButton(tr("Write &all changed Serial Numbers"), this);
    all->setObjectName("cmdWriteAllSerials");
    connect(all, &QPushButton::clicked, this, &CSerialsPage::WriteAllClicked);
    grid->addWidget(all, tag, 1, 1, 2);
    grid->setRowStretch(tag + 1, 1);
}
