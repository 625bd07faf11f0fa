#pragma once

// Included once by a target whose own work costs less than ASan's record of the stack of every
// allocation: a short stack keeps its smoke run short. ASAN_OPTIONS=malloc_context_size=30
// gives a finding's full stacks.
extern "C" const char* __asan_default_options() {
    return "malloc_context_size=6";
}
