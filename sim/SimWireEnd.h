#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A piece of what the fixture sends back. It starts delayMs after the previous piece ended;
// the first piece counts from the last byte of the request.
struct SSimAnswer {
    std::vector<uint8_t> bytes;
    int delayMs = 0;
};

// What sits at the fixture's end of a simulated line: the modelled firmware or a replayed
// trace. A simulated bridge or the pseudo-terminal server feeds it the host's bytes.
class CSimWireEnd {
  public:
    virtual ~CSimWireEnd() = default;

    // Bytes written by the host, in any split; returns the answers in order.
    virtual std::vector<SSimAnswer> Receive(const uint8_t* bytes, std::size_t count) = 0;
    // The reset line was pulsed.
    virtual void Restart() = 0;
    // Gone from the line by itself, as after an unplug fault.
    virtual bool Unplugged() const = 0;
    // Plugged in again after such an unplug.
    virtual void PlugIn() = 0;
};
