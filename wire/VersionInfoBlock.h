#pragma once

#include <array>
#include <cstdint>
#include <string>

// The 64-byte record that describes one fixture program. A fixture reports it for an installed
// program, and every update file begins with it.
struct SVersionInfoBlock {
    static constexpr std::size_t kSize = 64;
    static constexpr std::size_t kPgmIdOffset = 2;
    static constexpr std::size_t kMajorOffset = 24;
    static constexpr std::size_t kPackedVersionOffset = 26;  // older form of the minor part
    static constexpr std::size_t kDateOffset = 32;
    static constexpr std::size_t kDateSize = 12;
    static constexpr std::size_t kTimeOffset = 44;
    static constexpr std::size_t kTimeSize = 14;
    static constexpr std::size_t kPart2Offset = 58;
    static constexpr std::size_t kPart3Offset = 60;
    static constexpr std::size_t kPart4Offset = 62;

    std::array<uint8_t, kSize> bytes{};

    uint16_t PgmId() const { return Word(kPgmIdOffset); }
    uint16_t PackedVersion() const { return Word(kPackedVersionOffset); }
    // Version parts 1 to 4 (major, minor, build, fourth part).
    uint16_t Part(int part) const;
    std::string DateText() const { return Text(kDateOffset, kDateSize); }
    std::string TimeText() const { return Text(kTimeOffset, kTimeSize); }

    uint16_t Word(std::size_t offset) const;
    void SetWord(std::size_t offset, uint16_t value);
    void SetText(std::size_t offset, std::size_t size, const std::string& text);

    void Clear() { bytes.fill(0); }
    // Brings a block in the older form (part 4 is 0) to the newer one: the main program packs
    // minor and build into the word at 26, the other programs keep their minor there.
    void Normalise();

  private:
    std::string Text(std::size_t offset, std::size_t size) const;
};
