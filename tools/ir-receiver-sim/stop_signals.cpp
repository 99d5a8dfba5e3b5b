/*
 * Records stop signals in a flag and offers the one wait that they can interrupt. install() blocks
 * them and prepares the mask that waitFor() hands to ppoll(), so a signal that arrives between
 * waits stays pending until the next one.
 */
#include "stop_signals.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>

namespace {

volatile sig_atomic_t stopSignal = 0;
sigset_t waitMask;
const int handledSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onStopSignal(int signalNumber)
{
    stopSignal = signalNumber;
}

} // namespace

namespace StopSignals {

void install()
{
    sigset_t stopSet;
    sigemptyset(&stopSet);
    for (const int signalNumber : handledSignals)
        sigaddset(&stopSet, signalNumber);
    sigprocmask(SIG_BLOCK, &stopSet, &waitMask);
    // The process may have been started with these signals blocked; left in the mask, they could
    // not end a wait.
    for (const int signalNumber : handledSignals)
        sigdelset(&waitMask, signalNumber);

    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : handledSignals)
        sigaction(signalNumber, &action, nullptr);
}

bool requested()
{
    return stopSignal != 0;
}

Wait waitFor(int fd, short events, std::chrono::nanoseconds timeout)
{
    if (requested())
        return Wait::Stopped;
    // A caller's deadline may have just passed, and ppoll() refuses a negative time.
    if (timeout.count() < 0)
        timeout = std::chrono::nanoseconds(0);
    // 1.5 s becomes 1 second and 500,000,000 nanoseconds.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec limit = {time_t(seconds.count()), long((timeout - seconds).count())};
    pollfd watched = {fd, events, 0};
    // ppoll unblocks the stop signals only for the wait itself.
    const int ready = ppoll(&watched, 1, &limit, &waitMask);
    if (ready < 0 && errno != EINTR)
        return Wait::Failed;
    if (requested())
        return Wait::Stopped;
    // Another signal's interruption counts as a timeout: callers check and wait again.
    return ready > 0 ? Wait::Ready : Wait::TimedOut;
}

} // namespace StopSignals
