#pragma once

#include <functional>

// The application object of the test program, created on first use.
void ensureCoreApplication();

// Runs the main thread's event loop until `done` holds. False when it still does not hold
// after `limitSeconds`: a guard against a hanging test, not a timing check.
bool runEventsUntil(const std::function<bool()> &done, int limitSeconds = 120);
