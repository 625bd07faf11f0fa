/*
 * Keeps an exception from leaving a worker thread: its text is logged, put in a box and returned,
 * in that order. Both calls go through Send, so the worker waits for the main thread unless the
 * queue has ended.
 */
#include "ThreadGuard.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

std::string ExceptionText(const std::exception& e) {
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free; on failure it gives null, so the
    // status is tested before the name is used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    return std::string("Quantar Manager: ") + (status == 0 ? name.get() : typeid(e).name()) + ": " +
           e.what();
}

std::string RunGuarded(SCoreContext& context, const std::string& threadName,
                       const std::function<void()>& body) {
    std::string failure;
    try {
        body();
        return {};
    } catch (const std::exception& e) {
        failure = ExceptionText(e);
    } catch (...) {
        failure = threadName + ": Unknown exception!";
    }
    context.Log(ErrorLine(failure));
    context.Send([&failure](CCoreEvents& events) { events.Ask({failure, "Quantar Manager"}); });
    return failure;
}
