#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/CKVComm.h"

// A program image as the simulated fixture stores it: its own version block (newer form)
// first, then code bytes.
std::vector<uint8_t> MakeProgramImage(uint16_t pgmId, uint16_t major, uint16_t minor,
                                      uint16_t build, std::size_t codeBytes,
                                      const std::string& date = "Dec 24 2026",
                                      const std::string& time = "18:00:00");

// The bootloader's next answer; a time-out only means it is still busy.
int WaitForBootloader(CKVComm& comm, EProgrammingStep& step, uint8_t& value);

// Erase, blocks of blockSize with the bootloader's tokens, the empty last block, the end
// answer; blocksSent counts every block sent, the empty one too.
int ProgramImage(CKVComm& comm, uint16_t pgmId, const std::vector<uint8_t>& image,
                 std::size_t blockSize, int& blocksSent);
