#pragma once

// Exit statuses of the programs: a failure is 1, a command line that is wrong is 2.
namespace cliexit {
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;
}  // namespace cliexit
