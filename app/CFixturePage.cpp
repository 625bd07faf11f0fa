#include "app/CFixturePage.h"

void CFixturePage::Show(CDeviceEx& device, bool otherDevice) {
    if (otherDevice)
        Fill(device);
}
