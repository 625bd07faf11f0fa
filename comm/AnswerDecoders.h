#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "wire/Telegram.h"
#include "wire/VersionInfoBlock.h"

// Decoders of the fixture's answers. Each checks what it reads against the answer's length,
// so no decoder looks past the L data bytes. All return an error code.

constexpr std::size_t kMaxTextChars = 32;

// Versions of the version answer (0x42).
struct SVersionAnswer {
    uint16_t hardware = 0;
    uint16_t primaryBootloader = 0;    // high byte major, low byte minor
    uint16_t secondaryBootloader = 0;  // same form
    uint8_t mainMajor = 0;
    uint8_t mainMinor = 0;
    uint8_t mainBuild = 0;
    bool mainBuildSent = false;  // the short form has no build: 0 then is not the fixture's
};

// How a programming status answer ends the bootloader's step.
enum class EProgrammingStep { kGoesOn, kEnded };

// Text from data[offset] to its NUL, never past L, cut to maxChars bytes; as UTF-8
// (FixtureTextToUtf8).
std::string DecodeText(const STelegram& answer, std::size_t offset,
                       std::size_t maxChars = STelegram::kBufferSize);

// Maps a status byte to a result; the meaning of some values depends on the command.
int StatusToResult(uint8_t command, uint8_t status);
// The status byte at data[offset] of an answer to command.
int DecodeStatus(const STelegram& answer, uint8_t command, std::size_t offset);

int DecodeVersions(const STelegram& answer, SVersionAnswer& versions);
int DecodeBytes(const STelegram& answer, std::size_t offset, uint8_t* out, std::size_t count);
// Serial-number text after the address echo; a first byte 0xFF means none is stored.
int DecodeSerialText(const STelegram& answer, std::string& text);
int DecodeMemoryValue32(const STelegram& answer, uint32_t& value);
int DecodeWord(const STelegram& answer, std::size_t offset, uint16_t& value);

// A sub-command answer: data 0 echoes the sub-command (else -50).
int CheckSubCommandEcho(const STelegram& answer, uint8_t subCommand);
// Value at data 1 and the name from data 2, after the echo check; indexEcho >= 0 requires
// data 1 to equal it (else -52).
int DecodeNamedValue(const STelegram& answer, uint8_t subCommand, int indexEcho, uint8_t& value,
                     std::string& name);
// Footprint in the two bytes after the name's NUL, high byte first; 0 when they are missing.
int DecodeFootprint(const STelegram& answer);

// Answer of a bootloader jump or running-program query: command 0xC2, data 0 'u', PgmId.
int DecodeRunningProgram(const STelegram& answer, uint16_t& pgmId);
// One chunk of a version block read through a bootloader; appends its bytes at block[filled].
int DecodeVersionChunk(const STelegram& answer, uint8_t expectedChunk, SVersionInfoBlock& block,
                       std::size_t& filled, std::size_t& chunkBytes);
int DecodeProgrammingStatus(const STelegram& answer, EProgrammingStep& step, uint8_t& value);
