#include <gtest/gtest.h>

#include <map>

#include "comm/ErrorSpace.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/UpdateErrors.h"

// With every layer linked in, one lookup finds each layer's codes, whatever thread object
// lives: the update's codes read the same before any update runs, while one does and after.
TEST(ErrorSpace, OneLookupFindsTheCodesOfEveryLayer) {
    struct Case {
        int code;
        bool known;
        const char* text;
    } cases[] = {
        {err::kSuccess, true, "Success"},
        {err::kCommon, true, "Common error"},
        {err::kPortNotOpen, true, "Interface port is not opened"},
        {err::kProgrammingNoResponse, true, "Programming ok, but no response"},
        // -60 is the protocol's and the device's: the lowest layer's text wins.
        {-60, true, "Wait for mutex failed or timeout"},
        {deverr::kMutexAbandoned, true,
         "Ownership of the mutex is granted and its state is set to nonsignaled"},
        {deverr::kCancelled, true, "Operation cancelled"},
        {deverr::kNoFactoryResetGuard, true,
         "No factory reset guard words in the program settings file"},
        {upderr::kDescriptionNotFound, true, "File not found"},
        {upderr::kDescriptionNotReadable, true, "Unable to access ini file"},
        {upderr::kFileOpenFailed, true, "Unable to open file"},
        {upderr::kUnexpectedEndOfFile, true, "Unexpected end of file"},
        {upderr::kExampleUpdatesRefused, true, "Example updates are for simulated fixtures only"},
        {upderr::kUpdateNotPermitted, true, "Update not permitted"},
        {upderr::kMissingSecondaryBootloader, true, "Missing secondary bootloader"},
        {-4242, false, "No error description available"},
        {-302, false, "No error description available"},
    };
    for (const auto& c : cases) {
        std::string text = "stale";
        EXPECT_EQ(GetErrorDescription(c.code, text), c.known) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
    }
}

// A code belongs to one layer: one added to a second table would give two texts.
TEST(ErrorSpace, EachLayerRegisteredOnceAndNoCodeInTwoTables) {
    std::map<int, EErrorLayer> owner;
    for (EErrorLayer layer : {EErrorLayer::kComm, EErrorLayer::kDevice, EErrorLayer::kUpdate}) {
        const auto table = RegisteredErrorTable(layer);
        EXPECT_FALSE(table.empty()) << static_cast<int>(layer);
        for (const SErrorText& row : table) {
            const auto [it, added] = owner.emplace(row.code, layer);
            EXPECT_TRUE(added) << row.code << " is in the tables of layers "
                               << static_cast<int>(it->second) << " and "
                               << static_cast<int>(layer);
        }
    }
}

// The text of an update's result once its thread is gone, as a report written after the end
// asks for it.
TEST(ErrorSpace, AnUpdatesResultKeepsItsTextAfterTheUpdateEnded) {
    SSimScenario s = CurrentFixture();
    s.secondaryBootloader = {true, 1, 5, 0, 0, "Apr  9 2018", "11:31:44"};
    SUpdateBench b(s);
    b.folder.Description();
    // A secondary bootloader 1.x cannot take 3.x directly: refused before anything is written.
    b.folder.Add("sebo.hey",
                 {pgm::kSecondaryBootloader, {3, 9, 1, 1}, "Jun  2 2026", "12:00:00", 250});
    ASSERT_EQ(UpdateUpdateList(*b.device, ""), 0);
    for (auto& e : b.device->UpdateList())
        e.selected = e.pgmId == pgm::kSecondaryBootloader;
    const int result = b.Update();
    ASSERT_EQ(result, upderr::kUpdateNotPermitted);
    ASSERT_FALSE(b.device->UpdateRunning());
    EXPECT_EQ(GetErrorText(result), "Update not permitted");
}
