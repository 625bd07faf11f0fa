// Answers that a fixture on a shared bus can get wrong: one held back, another node's first.
#include <algorithm>

#include "sim/CSimFixture.h"

void CSimFixture::ApplyAnswerFaults(const STelegram& request) {
    if (pending_.empty())
        return;
    for (SSimAnswerFault& fault : faults_.answerFaults) {
        if (fault.times == 0 || fault.node != request.Address() || fault.request.empty() ||
            fault.request[0] != request.Command() ||
            fault.request.size() != std::size_t{request.Length()} + 1u ||
            !std::equal(fault.request.begin() + 1, fault.request.end(), request.Data()))
            continue;
        if (fault.times > 0)
            --fault.times;
        // Delays count from the end of the request, so this holds back every answer of it.
        for (SSimAnswer& answer : pending_)
            answer.delayMs += fault.holdMs;
        if (fault.strayFrom) {
            const std::vector<uint8_t>& real = pending_.front().bytes;
            STelegram stray;
            stray.Start() = real[0];
            stray.Command() = real[1];
            stray.Length() =
                static_cast<uint8_t>(std::min<std::size_t>(fault.strayData.size(), 255));
            stray.Address() = *fault.strayFrom;
            std::copy_n(fault.strayData.begin(), stray.Length(), stray.Data());
            stray.Seal();
            pending_.insert(
                pending_.begin(),
                {std::vector<uint8_t>(stray.bytes.begin(), stray.bytes.begin() + stray.Size()),
                 pending_.front().delayMs});
        }
        return;
    }
}
