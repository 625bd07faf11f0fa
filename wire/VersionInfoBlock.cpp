/*
 * Gives access to the fields of a version record kept as raw bytes: words are little-endian, texts
 * are NUL-padded fields of fixed size. Normalise rewrites the older version layout in place, after
 * which Part returns the separate numbers.
 */
#include "VersionInfoBlock.h"

#include <algorithm>
#include <cstring>

#include "ByteOrder.h"
#include "ProgramIds.h"
#include "wire/FixtureText.h"

uint16_t SVersionInfoBlock::Word(std::size_t offset) const {
    return ReadLe16(&bytes[offset]);
}

void SVersionInfoBlock::SetWord(std::size_t offset, uint16_t value) {
    WriteLe16(&bytes[offset], value);
}

uint16_t SVersionInfoBlock::Part(int part) const {
    switch (part) {
        case 1:
            return Word(kMajorOffset);
        case 2:
            return Word(kPart2Offset);
        case 3:
            return Word(kPart3Offset);
        case 4:
            return Word(kPart4Offset);
        default:
            return 0;
    }
}

std::string SVersionInfoBlock::Text(std::size_t offset, std::size_t size) const {
    const char* begin = reinterpret_cast<const char*>(&bytes[offset]);
    const std::size_t length = strnlen(begin, size);
    // A field without a NUL is full, so its text may have been cut inside a character.
    return FixtureTextToUtf8({begin, length}, length == size);
}

void SVersionInfoBlock::SetText(std::size_t offset, std::size_t size, const std::string& text) {
    std::memset(&bytes[offset], 0, size);
    // At most size - 1 bytes are copied, so the last zero from the memset stays as terminator.
    std::memcpy(&bytes[offset], text.data(), std::min(text.size(), size - 1));
}

void SVersionInfoBlock::Normalise() {
    if (Word(kPart4Offset) != 0)
        return;
    const uint16_t packed = PackedVersion();
    if (PgmId() == pgm::kMainProgram) {
        // A packed word of 0x0203 becomes part 2 = 2 and part 3 = 3. The packed word itself stays,
        // so a second call gives the same result.
        SetWord(kPart2Offset, packed >> 8);
        SetWord(kPart3Offset, packed & 0xFF);
    } else {
        SetWord(kPart2Offset, packed);
    }
}
