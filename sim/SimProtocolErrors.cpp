#include "sim/SimProtocolErrors.h"

#include <cstdio>
#include <mutex>

namespace simprotocol {
namespace {
struct SRegistry {
    std::mutex mutex;
    std::vector<std::string> errors;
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
    r.errors.push_back(description);
    if (r.echo) {
        std::fprintf(stderr, "%s%s\n", kMarker, description.c_str());
        std::fflush(stderr);
    }
}

std::size_t Count() {
    SRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    return r.errors.size();
}

std::vector<std::string> Since(std::size_t index) {
    SRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    if (index >= r.errors.size())
        return {};
    return {r.errors.begin() + static_cast<std::ptrdiff_t>(index), r.errors.end()};
}

void SetEcho(bool on) {
    SRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    r.echo = on;
}

}  // namespace simprotocol
