#include "app/CFanPage.h"

#include "app/TfrmMain.h"

CFanPage::CFanPage(TfrmMain& window, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName("tshFan");
}

void CFanPage::Fill(CDeviceEx&) {}

void CFanPage::EvaluateState(CDeviceEx&, bool) {}

void CFanPage::Write(CDeviceEx&) {}
