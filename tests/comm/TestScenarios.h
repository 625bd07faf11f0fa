/*
 * Builds two simulated fixture descriptions that tests plug into the simulated bridge and then
 * compare with what a device object reads back. The older one starts as a copy of the current one
 * and replaces only what differs, so a value changed in the first reaches both. Tests repeat many
 * of these values as literal texts and numbers, so a change here also needs a change in their
 * expectations.
 */
#pragma once

#include "sim/SSimScenario.h"
#include "wire/ProgramIds.h"

// A current fixture with every value stated, so tests can check what comes back.
inline SSimScenario CurrentFixture() {
    SSimScenario s;
    s.ftdiSerial = "QTEST001";
    s.ftdiDescription = "Quantar QL-Wash";
    s.startProgram = pgm::kMainProgram;
    s.hardwareVersion = 3;
    s.versionsAnswerLength = 9;
    // After the installed flag come major, minor and build: 3, 6, 0 reads back as " 3.06", without
    // the zero build, while 3, 8, 2 gives " 3.08.02".
    s.primaryBootloader = {true, 3, 6, 0, 1, "Jan  9 2024", "08:00:01"};
    s.secondaryBootloader = {true, 3, 8, 2, 1, "Feb 10 2024", "09:10:11"};
    s.mainProgram = {true, 1, 74, 2, 0, "Mar 14 2025", "10:22:31"};
    s.pwm = {true, 2, 5, 0, 0, "Apr  1 2023", "12:00:00"};
    s.controlPanel = {true, 1, 12, 0, 0, "May  2 2023", "13:00:00"};
    s.controlPanelPresent = true;
    s.serials = {std::string("F-1001"), std::string("C-2002"), std::string("P-3003"),
                 std::string("S-4004"), std::string("L-5005"), std::nullopt};
    s.description = "QL-Wash Quantar wash light";
    s.manufacturer = "Quantar Lighting";
    s.calibrationDate = 1700000000u;
    s.dmxAddress = 17;
    // A mode without a footprint reads back as footprint 0.
    s.dmxModes = {{"Standard", 8}, {"Extended", 16}, {"Show", std::nullopt}};
    // Mode numbers count from 1, so 2 is "Extended".
    s.dmxMode = 2;
    s.dmxModesVersion = 0x0301;
    s.signalLossModes = {"Hold last", "Blackout"};
    s.signalLossMode = 2;
    s.fanModes = {"Auto", "Silent", "Full"};
    s.fanMode = 1;
    s.serviceLog = {"boot ok", "lamp hours 12"};
    s.errorLog = {"E12 overtemp", "E07 fan stall"};
    s.oldErrorLog = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    return s;
}

// An older fixture: main 1.66, old primary bootloader, no control panel, short 0x42 answer.
inline SSimScenario OldFixture() {
    SSimScenario s = CurrentFixture();
    s.ftdiSerial = "QTEST002";
    s.versionsAnswerLength = 8;
    s.primaryBootloader = {true, 1, 20, 0, 0, "Jan  1 2019", "08:00:00"};
    s.secondaryBootloader = {true, 1, 30, 0, 0, "Jan  2 2019", "08:00:00"};
    s.mainProgram = {true, 1, 66, 3, 0, "Jun  5 2020", "11:11:11"};
    s.controlPanelPresent = false;
    s.controlPanel = {};
    return s;
}
