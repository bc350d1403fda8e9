#include "lapdata/SignalCleanup.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace kestrion {

namespace {

// A fixed table, since the handler may use neither locks nor the heap. A slot is 0 free, 1 being
// filled and 2 ready for the handler.
struct Slot {
    std::atomic<int> state{0};
    char path[PATH_MAX]{};
};
constexpr int kSlots = 16;
Slot g_slots[kSlots];

extern "C" void RemoveRegisteredFiles(int signalNumber)
{
    for (Slot& slot : g_slots) {
        if (slot.state.load() != 2)
            continue;
        struct stat info {};
        if (::lstat(slot.path, &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(slot.path);
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

}  // namespace

void InstallSignalCleanup()
{
    struct sigaction action {};
    action.sa_handler = RemoveRegisteredFiles;
    sigemptyset(&action.sa_mask);
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(s, &action, nullptr);
    // A write past the file size limit then fails with EFBIG ("File too large"), which is reported
    // with the file's name and cleaned up after like any failed write, instead of ending the
    // program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
}

RemoveOnSignal::RemoveOnSignal(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(2);
            m_slot = i;
            return;
        }
    }
}

RemoveOnSignal::~RemoveOnSignal()
{
    if (m_slot >= 0)
        g_slots[m_slot].state.store(0);
}

}  // namespace kestrion
