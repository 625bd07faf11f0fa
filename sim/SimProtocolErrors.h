#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Every protocol error any simulated fixture of this process counted, in order, so a test can
// fail on one whichever fixture saw it. Each is also written to standard error at once, as
// "quantar-sim: protocol error: ...", so a run of a whole program shows it too.
namespace simprotocol {

constexpr const char* kMarker = "quantar-sim: protocol error: ";
// A host that sends only garbage must not fill the memory or the terminal: the count stays
// exact, the descriptions kept and shown stop at this many.
constexpr std::size_t kKeptDescriptions = 1000;

void Report(const std::string& description);
std::size_t Count();
// The descriptions from the index'th on; one line stands for those not kept.
std::vector<std::string> Since(std::size_t index);
// Off: nothing goes to standard error (for tests that send wrong requests on purpose).
void SetEcho(bool on);

}  // namespace simprotocol
