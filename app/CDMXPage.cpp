#include "app/CDMXPage.h"

#include "app/TfrmMain.h"

CDMXPage::CDMXPage(TfrmMain& window, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName("tshDMX");
}

void CDMXPage::Fill(CDeviceEx&) {}

void CDMXPage::EvaluateState(CDeviceEx&, bool) {}

void CDMXPage::Write(CDeviceEx&) {}
