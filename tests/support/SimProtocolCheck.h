#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "sim/SimProtocolErrors.h"

// Fails the running test when a simulated fixture counted a protocol error between the
// check's construction and its end: a request a real fixture would not take must never pass
// unnoticed. Test fixtures hold one as their first member, so it ends last.
class CSimProtocolCheck {
  public:
    CSimProtocolCheck() : m_start(simprotocol::Count()) {}
    ~CSimProtocolCheck() { Verify(); }
    CSimProtocolCheck(const CSimProtocolCheck&) = delete;
    CSimProtocolCheck& operator=(const CSimProtocolCheck&) = delete;

    // Checks now, and counts on from here.
    void Verify() {
        const auto errors = simprotocol::Since(m_start);
        m_start += errors.size();
        if (errors.empty())
            return;
        std::string text;
        for (const std::string& error : errors)
            text += "\n  " + error;
        ADD_FAILURE() << "the simulated fixture counted " << errors.size()
                      << " protocol error(s):" << text;
    }

    // For a test that sends a wrong request on purpose: exactly count protocol errors since
    // the last check, each naming what. They no longer fail the test.
    void Expect(std::size_t count, const std::string& what) {
        const auto errors = simprotocol::Since(m_start);
        m_start += errors.size();
        EXPECT_EQ(errors.size(), count) << what;
        for (const std::string& error : errors)
            EXPECT_NE(error.find(what), std::string::npos) << error;
    }

  private:
    std::size_t m_start;
};
