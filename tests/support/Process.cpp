/*
 * Forks a child that sends its output to two temporary files and executes the program, while the
 * parent waits first and reads the files afterwards, so no pipe can fill up.
 */
#include "Process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "TempDir.h"

namespace kestrion::testing {

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment, const std::vector<ResourceLimit>& limits)
{
    TempDir capture;
    const std::string outPath = capture.File("out");
    const std::string errPath = capture.File("err");
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers inherited from the parent, which could otherwise delete
        // its data folder.
        if (out < 0 || err < 0)
            ::_exit(127);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close(out);
        ::close(err);
        // putenv keeps the pointer, not a copy; the strings stay alive until execv.
        for (const auto& entry : environment) {
            if (entry.find('=') == std::string::npos)
                ::unsetenv(entry.c_str());
            else
                ::putenv(const_cast<char*>(entry.c_str()));
        }
        // Inherited descriptors would use up numbers that a low RLIMIT_NOFILE leaves for the
        // program.
        if (!limits.empty())
            ::close_range(3, ~0U, 0);
        for (const ResourceLimit& limit : limits) {
            rlimit value{};
            if (::getrlimit(limit.resource, &value) != 0)
                ::_exit(127);
            // Only the soft limit changes, so a value above the hard limit ends the child with
            // 127.
            value.rlim_cur = limit.value;
            if (::setrlimit(limit.resource, &value) != 0)
                ::_exit(127);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ProcessResult result;
    // Signal 9 gives 128 + 9 = 137; 127 can also mean that the child failed before the program
    // started.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = capture.ReadText("out");
    result.err = capture.ReadText("err");
    return result;
}

}  // namespace kestrion::testing
