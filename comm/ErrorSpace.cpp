#include "ErrorSpace.h"

#include <array>

#include "comm/CommErrors.h"

namespace {
// Written only while the program's statics are initialised, read by every thread afterwards;
// constant-initialised, so a registration from another file's static finds it ready.
constinit std::array<std::span<const SErrorText>, kErrorLayerCount> tables{};

std::span<const SErrorText>& Slot(EErrorLayer layer) {
    return tables[static_cast<std::size_t>(layer)];
}
}  // namespace

bool RegisterErrorTable(EErrorLayer layer, std::span<const SErrorText> table) {
    if (layer == EErrorLayer::kComm || !Slot(layer).empty())
        return false;
    Slot(layer) = table;
    return true;
}

std::span<const SErrorText> RegisteredErrorTable(EErrorLayer layer) {
    return layer == EErrorLayer::kComm ? CommErrorTable() : Slot(layer);
}

bool GetErrorDescription(int code, std::string& text) {
    for (std::size_t layer = 0; layer < kErrorLayerCount; ++layer) {
        for (const SErrorText& row : RegisteredErrorTable(static_cast<EErrorLayer>(layer))) {
            if (row.code == code) {
                text = row.text;
                return true;
            }
        }
    }
    text = kNoErrorDescription;
    return false;
}

std::string GetErrorText(int code) {
    std::string text;
    GetErrorDescription(code, text);
    return text;
}
