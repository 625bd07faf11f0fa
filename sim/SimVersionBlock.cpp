#include "sim/SimVersionBlock.h"

#include <tuple>

#include "sim/SimWire.h"

SVersionInfoBlock MakeSimVersionBlock(uint16_t pgmId, const SSimVersion& version) {
    SVersionInfoBlock block;
    if (!version.installed)
        return block;
    block.SetWord(SVersionInfoBlock::kPgmIdOffset, pgmId);
    block.SetWord(SVersionInfoBlock::kMajorOffset, version.major);
    block.SetText(SVersionInfoBlock::kDateOffset, SVersionInfoBlock::kDateSize, version.date);
    block.SetText(SVersionInfoBlock::kTimeOffset, SVersionInfoBlock::kTimeSize, version.time);
    // Both forms keep the older packed field, so older readers still see the version.
    const uint16_t packed =
        pgmId == simwire::kMainProgram
            ? static_cast<uint16_t>(((version.minor & 0xFF) << 8) | (version.build & 0xFF))
            : version.minor;
    block.SetWord(SVersionInfoBlock::kPackedVersionOffset, packed);
    if (version.part4 != 0) {
        block.SetWord(SVersionInfoBlock::kPart2Offset, version.minor);
        block.SetWord(SVersionInfoBlock::kPart3Offset, version.build);
        block.SetWord(SVersionInfoBlock::kPart4Offset, version.part4);
    } else if (pgmId != simwire::kMainProgram) {
        block.SetWord(SVersionInfoBlock::kPart3Offset, version.build);
    }
    return block;
}

SSimVersionParts SimVersionOf(const SVersionInfoBlock& block) {
    SVersionInfoBlock normalised = block;
    normalised.Normalise();
    return {normalised.Part(1), normalised.Part(2), normalised.Part(3)};
}

bool SimVersionAtLeast(const SSimVersionParts& version, uint16_t major, uint16_t minor,
                       uint16_t build) {
    return std::tie(version.major, version.minor, version.build) >= std::tie(major, minor, build);
}
