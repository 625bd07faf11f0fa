#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "sim/SimProtocolErrors.h"

// A request a real fixture would not take must never pass unnoticed: every protocol error a
// simulated fixture counts fails the test that was running. Test fixtures hold a
// CSimProtocolCheck, which reports at their end; a test program that includes this header also
// gets a listener that fails each test on the errors no check has reported yet.
namespace simprotocolcheck {

// Errors before this index were reported or expected already.
inline std::size_t& Reported() {
    static std::size_t reported = 0;
    return reported;
}

inline void Fail(const std::vector<std::string>& errors) {
    std::string text;
    for (const std::string& error : errors)
        text += "\n  " + error;
    ADD_FAILURE() << "the simulated fixture counted " << errors.size()
                  << " protocol error(s):" << text;
}

class CListener : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo&) override { Reported() = simprotocol::Count(); }
    // Runs before the result printer's end of the test, so a failure added here counts.
    void OnTestEnd(const ::testing::TestInfo&) override {
        const auto errors = simprotocol::Since(Reported());
        Reported() += errors.size();
        if (!errors.empty())
            Fail(errors);
    }
};

inline bool Register() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CListener);
    return true;
}

inline const bool kRegistered = Register();

}  // namespace simprotocolcheck

// Reports at its end (or at Verify) the protocol errors counted since its construction.
// Test fixtures hold one as their first member, so it ends last.
class CSimProtocolCheck {
  public:
    CSimProtocolCheck() : start_(simprotocol::Count()) {}
    ~CSimProtocolCheck() { Verify(); }
    CSimProtocolCheck(const CSimProtocolCheck&) = delete;
    CSimProtocolCheck& operator=(const CSimProtocolCheck&) = delete;

    // Checks now, and counts on from here.
    void Verify() {
        const auto errors = Take();
        if (!errors.empty())
            simprotocolcheck::Fail(errors);
    }

    // For a test that sends a wrong request on purpose: exactly count protocol errors since
    // the last check, each naming what. They no longer fail the test.
    void Expect(std::size_t count, const std::string& what) {
        const auto errors = Take();
        EXPECT_EQ(errors.size(), count) << what;
        for (const std::string& error : errors)
            EXPECT_NE(error.find(what), std::string::npos) << error;
    }

  private:
    std::vector<std::string> Take() {
        if (start_ < simprotocolcheck::Reported())
            start_ = simprotocolcheck::Reported();  // another check told them already
        std::vector<std::string> errors = simprotocol::Since(start_);
        start_ += errors.size();
        if (simprotocolcheck::Reported() < start_)
            simprotocolcheck::Reported() = start_;
        return errors;
    }

    std::size_t start_;
};
