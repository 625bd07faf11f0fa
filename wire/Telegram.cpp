/*
 * Computes and checks the byte that makes a telegram sum to 0 modulo 256.
 */
#include "Telegram.h"

uint8_t TelegramChecksum(const uint8_t* bytes, std::size_t count) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += bytes[i];
    return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

void STelegram::Seal() {
    // Length() must be set first: it decides where the checksum lies and how many bytes are
    // summed.
    Checksum() = TelegramChecksum(bytes.data(), Size() - 1);
}

bool STelegram::ChecksumValid() const {
    unsigned sum = 0;
    for (std::size_t i = 0; i < Size(); ++i)
        sum += bytes[i];
    return (sum & 0xFF) == 0;
}
