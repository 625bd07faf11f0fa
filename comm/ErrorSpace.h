#pragma once

#include <cstddef>
#include <span>
#include <string>

// One row of an error table.
struct SErrorText {
    int code;
    const char* text;
};

constexpr const char* kNoErrorDescription = "No error description available";

// The layers that own error codes, in the order a lookup asks their tables: lowest first.
enum class EErrorLayer { kComm, kDevice, kUpdate, kHistory };
constexpr std::size_t kErrorLayerCount = 4;

// The one lookup from a code to its text, in the tables of all layers linked in: true and the
// text, else false and kNoErrorDescription (whatever text held before).
bool GetErrorDescription(int code, std::string& text);
std::string GetErrorText(int code);

// Registers the one table of a layer above comm (comm's own is there from the start). Call it
// only to initialise a namespace-scope constant of the layer's errors file, so that it runs
// before main and before any thread looks a code up. False, and the first table kept, when
// the layer has one already.
bool RegisterErrorTable(EErrorLayer layer, std::span<const SErrorText> table);
// The table a layer registered; empty for a layer not linked in.
std::span<const SErrorText> RegisteredErrorTable(EErrorLayer layer);
