// Waiting on the main thread of an engine test while workers hand calls to it.
#pragma once

#include <functional>

namespace qmtest {

// Runs the main thread's synchronised calls until pred holds; false after
// timeoutMs.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 10000);
// Runs them for ms milliseconds (to show that something does not happen).
void PumpFor(int ms);

}  // namespace qmtest
