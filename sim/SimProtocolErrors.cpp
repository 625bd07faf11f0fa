/*
 * Keeps one process-wide list of error descriptions and an exact count behind a mutex that Report,
 * Count, Since and SetEcho take, so threads may report and ask at the same time. A caller can note
 * Count() before a step and pass it to Since() afterwards to get what the step added.
 */
#include "sim/SimProtocolErrors.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace simprotocol {
namespace {
struct SRegistry {
    std::mutex mutex;
    std::vector<std::string> errors;  // the first kKeptDescriptions
    std::size_t count = 0;
    bool echo = true;
};

SRegistry& Registry() {
    static SRegistry registry;
    return registry;
}
}  // namespace

void Report(const std::string& description) {
    SRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    ++r.count;
    if (r.errors.size() < kKeptDescriptions)
        r.errors.push_back(description);
    // Report 1001 prints the closing line once; later ones are only counted.
    if (r.echo && r.count <= kKeptDescriptions + 1) {
        std::fprintf(stderr, "%s%s\n", kMarker,
                     r.count <= kKeptDescriptions ? description.c_str()
                                                  : "more of them are counted, not shown");
        std::fflush(stderr);
    }
}

std::size_t Count() {
    SRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.count;
}

std::vector<std::string> Since(std::size_t index) {
    SRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    if (index >= r.count)
        return {};
    std::vector<std::string> since;
    if (index < r.errors.size())
        since.assign(r.errors.begin() + static_cast<std::ptrdiff_t>(index), r.errors.end());
    // With 1500 counted and 1000 kept, index 1200 gives "300 more, not kept"; index 900 gives 100
    // descriptions, then "500 more, not kept".
    if (r.count > r.errors.size())
        since.push_back(std::to_string(r.count - std::max(index, r.errors.size())) +
                        " more, not kept");
    return since;
}

void SetEcho(bool on) {
    SRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    r.echo = on;
}

}  // namespace simprotocol
