// The real-window tests: each run starts an X server of its own and the application on it.
#include <gtest/gtest.h>

#include <iostream>

#include "app/CApplication.h"
#include "tests/app/XvfbServer.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    CXvfbServer server;
    QString error;
    if (!server.Start(error)) {
        std::cerr << "No X server for the real-window tests: " << error.toStdString() << std::endl;
        return 1;
    }
    qputenv("DISPLAY", server.Display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // The program's own application object: what it sets shows in the window's title.
    CApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
