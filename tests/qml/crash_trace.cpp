// A screen test that crashes prints its stack before it goes: a crash seen once on a loaded
// CI machine is otherwise gone with the run. Only async-signal-safe calls in the handler.

#include <csignal>
#include <execinfo.h>
#include <initializer_list>
#include <unistd.h>

namespace {

void printStack(int signal)
{
    static const char head[] = "\n*** fatal signal in the screen tests; stack:\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, head, sizeof head - 1);
    void *frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

struct InstallCrashTrace
{
    InstallCrashTrace()
    {
        void *warmUp[1];
        ::backtrace(warmUp, 1); // loads the unwinder now, not inside the handler
        for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            std::signal(s, printStack);
    }
} installCrashTrace;

} // namespace
