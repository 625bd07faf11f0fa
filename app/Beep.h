#pragma once

#include <functional>

// The window's warning beep. Tests count beeps through the hook instead of hearing them.
void Beep();
// An empty hook restores the desktop's beep.
void SetBeepHook(std::function<void()> hook);
