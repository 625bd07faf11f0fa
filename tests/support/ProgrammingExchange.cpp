/*
 * Plays the host's part of a program download: builds an image with a chosen version block and
 * sends it in blocks as the bootloader asks for them. PrepareProgramming comes first; then each
 * poll yields a step and the token to send with the next block, until a call fails or the step is
 * no longer kGoesOn.
 */
#include "ProgrammingExchange.h"

#include <algorithm>

#include "comm/CommErrors.h"

std::vector<uint8_t> MakeProgramImage(uint16_t pgmId, uint16_t major, uint16_t minor,
                                      uint16_t build, std::size_t codeBytes,
                                      const std::string& date, const std::string& time) {
    SVersionInfoBlock block;
    block.SetWord(SVersionInfoBlock::kPgmIdOffset, pgmId);
    block.SetWord(SVersionInfoBlock::kMajorOffset, major);
    block.SetWord(SVersionInfoBlock::kPart2Offset, minor);
    block.SetWord(SVersionInfoBlock::kPart3Offset, build);
    block.SetWord(SVersionInfoBlock::kPart4Offset, 1);
    block.SetText(SVersionInfoBlock::kDateOffset, SVersionInfoBlock::kDateSize, date);
    block.SetText(SVersionInfoBlock::kTimeOffset, SVersionInfoBlock::kTimeSize, time);
    std::vector<uint8_t> image(block.bytes.begin(), block.bytes.end());
    // A repeatable pattern, 3, 10, 17 and so on, cut to a byte: index 36 gives 255 and index 37
    // gives 6.
    for (std::size_t i = 0; i < codeBytes; ++i)
        image.push_back(static_cast<uint8_t>(i * 7 + 3));
    return image;
}

// Only a time-out is polled again, up to 100 times; success and other errors return at once.
int WaitForBootloader(CKVComm& comm, EProgrammingStep& step, uint8_t& value) {
    for (int tries = 0; tries < 100; ++tries) {
        const int rc = comm.PollProgrammingStatus(step, value);
        if (rc != err::kPortTimeout)
            return rc;
    }
    return err::kPortTimeout;
}

int ProgramImage(CKVComm& comm, uint16_t pgmId, const std::vector<uint8_t>& image,
                 std::size_t blockSize, int& blocksSent) {
    EProgrammingStep step = EProgrammingStep::kEnded;
    uint8_t token = 0;
    blocksSent = 0;
    int rc = comm.PrepareProgramming(pgmId);
    if (rc == 0)
        rc = WaitForBootloader(comm, step, token);
    std::size_t position = 0;
    while (rc == 0 && step == EProgrammingStep::kGoesOn) {
        // Never runs past the image: 600 bytes in blocks of 256 go out as 256, 256, 88 and then 0,
        // if the bootloader asks four times.
        const std::size_t length = std::min(blockSize, image.size() - position);
        rc = comm.SendProgramBlock(token, image.data() + position, length);
        if (rc != 0)
            break;
        ++blocksSent;
        position += length;
        rc = WaitForBootloader(comm, step, token);
    }
    return rc;
}
