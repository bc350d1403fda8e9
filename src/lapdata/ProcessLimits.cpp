/*
 * Finds how many descriptors the process can still open by actually taking them, and words that
 * count and the soft resource limits as phrases for error messages. Both descriptor messages start
 * from the same limit text, and an empty result means that no limit was found to blame. Nothing is
 * cached, so each call reflects the moment it is made.
 */
#include "lapdata/ProcessLimits.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kestrion {

namespace {

// The soft limit of a resource; RLIM_INFINITY when it cannot be read.
rlim_t SoftLimit(int resource)
{
    rlimit limit{};
    return ::getrlimit(resource, &limit) == 0 ? limit.rlim_cur : RLIM_INFINITY;
}

std::string DescriptorLimitText()
{
    const rlim_t limit = SoftLimit(RLIMIT_NOFILE);
    return "too few file descriptors are allowed" +
           (limit == RLIM_INFINITY ? std::string() : " (ulimit -n " + std::to_string(limit) + ")");
}

}  // namespace

int FreeDescriptors(int enough)
{
    // Taking them is the only count that sees both the limit and the descriptors already open,
    // wherever they lie.
    std::vector<int> taken;
    const int first = ::open("/", O_PATH | O_CLOEXEC);
    // Only a full descriptor table, of the process or of the system, counts as none free. Any
    // other failure says nothing about the limit, so the caller is not stopped for it.
    if (first < 0)
        return errno == EMFILE || errno == ENFILE ? 0 : enough;
    taken.push_back(first);
    while (static_cast<int>(taken.size()) < enough) {
        const int next = ::fcntl(first, F_DUPFD_CLOEXEC, 0);
        if (next < 0)
            break;
        taken.push_back(next);
    }
    for (const int fd : taken)
        ::close(fd);
    return static_cast<int>(taken.size());
}

std::string TooFewDescriptors(int needed, const std::string& purpose)
{
    const int free = FreeDescriptors(needed);
    if (free >= needed)
        return {};
    std::string text = DescriptorLimitText() + " to " + purpose;
    // The limit less the free ones is what is already taken: limit 20, 3 free and 16 needed give
    // 20 - 3 + 16 = 33.
    const rlim_t limit = SoftLimit(RLIMIT_NOFILE);
    if (limit != RLIM_INFINITY)
        text += "; at least " + std::to_string(limit - static_cast<rlim_t>(free) + static_cast<rlim_t>(needed)) +
                " are needed";
    return text;
}

std::string AddressSpaceLimit()
{
    const rlim_t space = SoftLimit(RLIMIT_AS);
    if (space == RLIM_INFINITY)
        return {};
    return "the address space is limited to " + std::to_string(space >> 20) + " MiB (ulimit -v " +
           std::to_string(space >> 10) + ")";
}

std::string LimitAtFault()
{
    if (FreeDescriptors(1) == 0)
        return DescriptorLimitText();
    const std::string space = AddressSpaceLimit();
    return space.empty() ? space : "memory may be short: " + space;
}

}  // namespace kestrion
