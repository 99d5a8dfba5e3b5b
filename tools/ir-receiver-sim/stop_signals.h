#pragma once

#include <chrono>

// SIGINT, SIGTERM and SIGHUP end the simulator cleanly: they are blocked except while
// waiting in waitFor(), so a signal is never missed between a check and a wait.
namespace StopSignals {

// Call once, before anything else waits.
void install();
bool requested();

enum class Wait { Ready, TimedOut, Stopped, Failed };

// Waits until fd is ready for events, the timeout passes or a stop signal comes.
// With fd < 0 it only sleeps. Failed leaves errno set.
Wait waitFor(int fd, short events, std::chrono::nanoseconds timeout);

} // namespace StopSignals
