#pragma once

#include "wire/Telegram.h"

// Whether an answer is the one to this request: its address byte is the request's, and its
// command byte is the one the request is answered with ('v' from any program, 0xC2 with the
// sub-command's answer in data 0 for the bootloader level and the main program's jump to it,
// else the request's own command from the main program, '!'). Anything else came from another
// node or belongs to another request, e.g. one whose answer came after its time-out.
bool IsAnswerTo(const STelegram& request, const STelegram& answer);
