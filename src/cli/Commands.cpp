/*
 * Turns a command line into the run of one command and an exit code. Run reads the options that
 * stand before the command name, looks the command up, checks the program directory and hands the
 * rest of the line over in a CommandCall. Errors derived from std::exception that are thrown on
 * the way end in Run as a message on err and an exit code. HoldOutput and FinishOutput go around
 * Run: the first before anything is printed, the second after the last output, where a failed
 * write can still turn success into failure.
 */
#include "cli/Commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/Arguments.h"
#include "cli/CommandTable.h"
#include "import/Refusal.h"
#include "lapdata/Errors.h"
#include "lapdata/ProgramState.h"

namespace kestrion::cli {

namespace {

// The program directory given by --dir, or the current directory: it must be a folder that can be
// opened, since the work files and the tables live there.
std::string UsableProgramDir(const std::string* given)
{
    std::string dir;
    if (given != nullptr) {
        dir = *given;
    } else {
        std::error_code error;
        // The overload with an error code does not throw for a failed lookup, so the message can
        // name --dir as the way out.
        dir = std::filesystem::current_path(error).string();
        if (error)
            throw IoError("The current directory cannot be used as the program directory: " + error.message() +
                          ". Change to an existing folder, or give one with --dir.");
    }
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0)
        throw IoError(DescribeIoFailure("use the program directory", dir, errno));
    // stat succeeded here and left no error of its own, so ENOTDIR is passed by hand to give the
    // message the same form as the one above.
    if (!S_ISDIR(info.st_mode))
        throw IoError(DescribeIoFailure("use the program directory", dir, ENOTDIR));
    return dir;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, ImageDrawing& images)
{
    try {
        ProgramState state;
        std::optional<std::string> dir;
        std::optional<std::string> library;
        std::chrono::milliseconds lockWait = kDefaultLockWait;
        bool waitGiven = false;
        std::size_t i = 0;
        // Stops at the first argument that is none of these options, even one starting with
        // dashes, which is then looked up as a command. Options after the command name are left to
        // the command.
        for (; i < args.size(); ++i) {
            if (args[i] == "--help" || args[i] == "-h") {
                out << ProgramHelp();
                return kExitOk;
            }
            if (args[i] == "--version") {
                out << "kestrion-cli 1.1\n";
                return kExitOk;
            }
            if (args[i] == "--dir") {
                if (i + 1 >= args.size())
                    throw UsageError("option --dir needs a value");
                if (dir)
                    throw UsageError("option --dir is given twice");
                if (args[i + 1].empty())
                    throw UsageError("option --dir needs a folder, not an empty name");
                // Takes the value here, and the loop's own step then passes it: with "--dir /a
                // list", i goes from 0 to 1 here and to 2 in the loop.
                dir = args[++i];
                continue;
            }
            if (args[i] == "--library") {
                if (i + 1 >= args.size())
                    throw UsageError("option --library needs a value");
                if (library)
                    throw UsageError("option --library is given twice");
                if (args[i + 1].empty())
                    throw UsageError("option --library needs a file, not an empty name");
                library = args[++i];
                continue;
            }
            if (args[i] == "--wait") {
                if (i + 1 >= args.size())
                    throw UsageError("option --wait needs a value");
                // lockWait has a default and cannot show whether the option was seen, hence the
                // separate flag.
                if (waitGiven)
                    throw UsageError("option --wait is given twice");
                waitGiven = true;
                lockWait = std::chrono::seconds(ParseNumberOption(args[++i], "--wait", 0, 3600));
                continue;
            }
            break;
        }
        if (i >= args.size())
            throw UsageError("no command given");
        const Command* command = FindCommand(args[i]);
        std::size_t first = i + 1;
        // The library's commands are named by two words: "library list".
        if (command == nullptr && i + 1 < args.size()) {
            command = FindCommand(args[i] + ' ' + args[i + 1]);
            // For "library list x" with i at 0, first becomes 2 and points at "x". When the pair
            // is no command either, first stays behind the single word.
            first = command != nullptr ? i + 2 : first;
        }
        // Asked before the directory check and the unknown command errors, so help is printed even
        // where the program directory cannot be used.
        if (AsksForHelp(args, first,
                        command != nullptr ? command->valueOptions : std::span<const std::string_view>{})) {
            out << (command != nullptr ? CommandHelp(*command) : ProgramHelp());
            return kExitOk;
        }
        state.ProgramDir = UsableProgramDir(dir ? &*dir : nullptr);
        if (command == nullptr && args[i] == "library")
            throw UsageError(i + 1 < args.size() ? "unknown command " + Quoted("library " + args[i + 1])
                                                 : "the command library needs one of its commands, such as list");
        if (command == nullptr)
            throw UsageError("unknown command " + Quoted(args[i]));
        // An empty library name means that --library was not given, since an empty value is
        // refused above.
        return command->run(
            CommandCall{args, first, state, lockWait, out, err, images, *command, library.value_or(std::string())});
    } catch (const UsageError& e) {
        // Handlers are tried in order, so the special types must stand before std::exception. Only
        // a usage error is followed by the program help.
        err << "kestrion-cli: " << ForDisplay(e.what()) << "\n\n" << ProgramHelp();
        return kExitUsage;
    } catch (const Refusal& e) {
        err << "kestrion-cli: " << ForDisplay(e.what()) << '\n';
        return kExitRefused;
    } catch (const std::exception& e) {
        err << "kestrion-cli: " << TextOfFailure(e) << '\n';
        return kExitError;
    }
}

void HoldOutput(std::FILE* out)
{
    // glibc takes a size only with a buffer given; the stream uses it until the program ends.
    static char buffer[std::size_t{1} << 16];
    // setvbuf has to come before any other operation on the stream. A terminal keeps its usual
    // buffering, so its output appears as it is printed.
    if (::isatty(::fileno(out)) == 0)
        std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
}

int FinishOutput(int exitCode, std::FILE* out, std::ostream& err)
{
    // Output that never reached its file is a failure, even when everything else went well.
    errno = 0;
    // ferror also finds a write that failed earlier, when the buffer filled up. fflush may then
    // succeed and leave errno at 0, and the message goes without a reason.
    const bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
    // Saved now, because fclose may overwrite errno.
    const int flushError = errno;
    const bool closed = std::fclose(out) == 0;
    const int closeError = errno;
    if (flushed && closed)
        return exitCode;
    const int error = !flushed ? flushError : closeError;
    err << "kestrion-cli: Cannot write the output to standard output" << (error != 0 ? ": " : "")
        << (error != 0 ? std::strerror(error) : "") << ". What was printed is incomplete.\n";
    // A code that already tells of a failure is kept: kExitRefused stays 2, and only kExitOk
    // becomes 1.
    return exitCode == kExitOk ? kExitError : exitCode;
}

}  // namespace kestrion::cli
