#include "app/CDiagPage.h"

#include "app/TfrmMain.h"

CDiagPage::CDiagPage(TfrmMain& window, QWidget* parent) : QWidget(parent), window_(window) {
    setObjectName("tshDiag");
}

void CDiagPage::Fill(CDeviceEx&) {}

void CDiagPage::EvaluateState(CDeviceEx&, bool) {}

void CDiagPage::LogJobDone(CDeviceEx&, int, int) {}
