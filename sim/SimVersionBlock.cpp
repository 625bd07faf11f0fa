/*
 * Writes the version block a program reports about itself, and reads the version back out of such
 * a block. The two directions must agree on one rule: a non-zero word at kBlockVersion3 marks the
 * newer form, with minor and build in words of their own. In the older form their place depends on
 * the program id, so the id must be in the block before the version can be read.
 */
#include "sim/SimVersionBlock.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "sim/SimWire.h"
#include "wire/ByteOrder.h"

namespace {
void SetText(SVersionInfoBlock& block, int offset, int size, const std::string& text) {
    uint8_t* field = block.bytes.data() + offset;
    std::memset(field, 0, static_cast<std::size_t>(size));
    // At most size - 1 bytes are copied, so the cleared field keeps a closing zero: a 12-byte date
    // holds 11 characters and the rest is cut.
    std::memcpy(field, text.data(), std::min(text.size(), static_cast<std::size_t>(size - 1)));
}

uint16_t WordAt(const SVersionInfoBlock& block, int offset) {
    return ReadLe16(block.bytes.data() + offset);
}
}  // namespace

SVersionInfoBlock MakeSimVersionBlock(uint16_t pgmId, const SSimVersion& version) {
    SVersionInfoBlock block;
    if (!version.installed)
        return block;
    uint8_t* b = block.bytes.data();
    WriteLe16(b + simwire::kBlockPgmId, pgmId);
    WriteLe16(b + simwire::kBlockMajor, version.major);
    SetText(block, simwire::kBlockDate, simwire::kBlockDateSize, version.date);
    SetText(block, simwire::kBlockTime, simwire::kBlockTimeSize, version.time);
    // Both forms keep the older packed field, so older readers still see the version.
    const uint16_t packed =
        pgmId == simwire::kMainProgram
            ? static_cast<uint16_t>(((version.minor & 0xFF) << 8) | (version.build & 0xFF))
            : version.minor;
    WriteLe16(b + simwire::kBlockPacked, packed);
    if (version.part4 != 0) {
        WriteLe16(b + simwire::kBlockVersion1, version.minor);
        WriteLe16(b + simwire::kBlockVersion2, version.build);
        WriteLe16(b + simwire::kBlockVersion3, version.part4);
    } else if (pgmId != simwire::kMainProgram) {
        // The packed word of these programs holds the minor alone, so SimVersionOf looks for the
        // build here.
        WriteLe16(b + simwire::kBlockVersion2, version.build);
    }
    return block;
}

uint16_t SimPgmIdOf(const SVersionInfoBlock& block) {
    return WordAt(block, simwire::kBlockPgmId);
}

SSimVersionParts SimVersionOf(const SVersionInfoBlock& block) {
    const uint16_t major = WordAt(block, simwire::kBlockMajor);
    if (WordAt(block, simwire::kBlockVersion3) != 0)
        return {major, WordAt(block, simwire::kBlockVersion1),
                WordAt(block, simwire::kBlockVersion2)};
    const uint16_t packed = WordAt(block, simwire::kBlockPacked);
    // A main program with minor 3 and build 7 has 0x0307 packed, which splits into 3 and 7 again.
    if (SimPgmIdOf(block) == simwire::kMainProgram)
        return {major, static_cast<uint16_t>(packed >> 8), static_cast<uint16_t>(packed & 0xFF)};
    return {major, packed, WordAt(block, simwire::kBlockVersion2)};
}

bool SimVersionAtLeast(const SSimVersionParts& version, uint16_t major, uint16_t minor,
                       uint16_t build) {
    // Tuples compare from the left and a later part counts only on a tie, so 2.0.0 is at least
    // 1.9.9.
    return std::tie(version.major, version.minor, version.build) >= std::tie(major, minor, build);
}
