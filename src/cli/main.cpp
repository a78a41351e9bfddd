// pdfparavel-cli: the document properties of a PDF file from the command line.

#include "Files.h"
#include "Password.h"
#include "Revisions.h"
#include "Set.h"
#include "Show.h"
#include "Usage.h"

#include "app/About.h"

#include "platform/StopRequest.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// An interrupt (Ctrl+C) or a termination during a command that writes files (`set`, `revert`)
// asks the command to stop instead of killing the process where it stands: the saves give up at
// their next step, their temporary and part files are removed by their owners and the files
// finished are reported. The two
// signals are blocked before any thread starts (every thread inherits the mask) and read by one
// watcher, so that no handler runs inside a save and nothing process-wide changes per file.
class InterruptWatch {
public:
    explicit InterruptWatch(pdfparavel::TStopRequest& stop)
    {
        ::sigemptyset(&signals_);
        ::sigaddset(&signals_, SIGINT);
        ::sigaddset(&signals_, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
        signalFd_ = ::signalfd(-1, &signals_, SFD_CLOEXEC);
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
        if (signalFd_ < 0 || wakeFd_ < 0) {
            // Without a watcher the signals keep their usual effect.
            ::pthread_sigmask(SIG_UNBLOCK, &signals_, nullptr);
            return;
        }
        watcher_ = std::thread([this, &stop] { Watch(stop); });
    }
    ~InterruptWatch()
    {
        if (watcher_.joinable()) {
            const uint64_t one = 1;
            const ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
            static_cast<void>(ignored);
            watcher_.join();
        }
        if (signalFd_ >= 0)
            ::close(signalFd_);
        if (wakeFd_ >= 0)
            ::close(wakeFd_);
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    void Watch(pdfparavel::TStopRequest& stop) const
    {
        for (;;) {
            pollfd watched[2] = {{signalFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            if (::poll(watched, 2, -1) < 0)
                continue;
            if (watched[1].revents != 0)
                return;
            signalfd_siginfo info{};
            if (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                stop.Request(static_cast<int>(info.ssi_signo));
        }
    }

    sigset_t signals_{};
    int signalFd_ = -1;
    int wakeFd_ = -1;
    std::thread watcher_;
};

int Usage(const std::string& problem)
{
    std::clog << pdfparavel::cli::UsageLine(problem);
    return 2;
}

int RunShow(const std::vector<std::string>& args, bool terminal)
{
    pdfparavel::cli::ShowOptions options;
    options.Terminal = terminal;
    bool recursive = false;
    pdfparavel::cli::FileArguments files;
    pdfparavel::cli::PasswordOptions password;
    try {
        for (size_t at = 0; at < args.size(); ++at) {
            const std::string& arg = args[at];
            if (files.Take(args, at) || pdfparavel::cli::TakePasswordOption(args, at, password))
                continue;
            if (arg == "--json")
                options.Json = true;
            else if (arg == "--history")
                options.History = true;
            else if (arg == "-r")
                recursive = true;
            else
                return Usage("不明な引数です: " + arg);
        }
    } catch (const std::invalid_argument& error) {
        return Usage(error.what());
    } catch (const pdfparavel::cli::UsageError& error) {
        return Usage(error.what());
    }
    if (files.Empty())
        return Usage("ファイルを指定してください。");
    if (files.ReadsStandardInput() && password.Descriptor == 0)
        return Usage("標準入力からはファイル名とパスワードの両方は読めません。");
    std::vector<std::string> paths;
    try {
        std::string skipped;
        paths = pdfparavel::cli::ExpandFiles(files.Resolve(std::cin), recursive, &skipped);
        if (!skipped.empty())
            std::clog << "pdfparavel-cli: " << skipped << "\n";
    } catch (const pdfparavel::cli::UsageError& error) {
        return Usage(error.what());
    }
    options.Password = pdfparavel::cli::ResolvePassword(password);
    return pdfparavel::cli::ShowFiles(paths, options, std::cout, std::clog);
}

}  // namespace

int main(int argc, char** argv)
{
    // The program's messages go to std::clog, made to behave as std::cerr does: std::cerr is left
    // to the XMP toolkit, which writes its English error lines there.
    std::clog.setf(std::ios::unitbuf);
    std::clog.tie(&std::cout);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage("コマンドを指定してください (show、set、revisions、revert)。");
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    std::ios::sync_with_stdio(false);
    // After "--" every argument is a file name, "--help" too.
    const auto optionsEnd = std::find(rest.begin(), rest.end(), "--");
    const auto asksHelp = [](const std::string& arg) { return arg == "--help" || arg == "-h"; };
    if (asksHelp(command) || std::any_of(rest.begin(), optionsEnd, asksHelp)) {
        std::cout << pdfparavel::cli::CliUsage();
        return 0;
    }
    if (command == "--version") {
        std::cout << pdfparavel::VersionText("pdfparavel-cli", pdfparavel::LibraryVersions());
        return 0;
    }
    try {
        if (command == "show")
            return RunShow(rest, terminal);
        if (command == "set" || command == "revert") {
            pdfparavel::TStopRequest stop;
            const InterruptWatch watch(stop);
            if (command == "revert")
                return pdfparavel::cli::RunRevert(rest, std::cout, std::clog, &stop);
            return pdfparavel::cli::Set(rest, std::cout, std::clog, nullptr, terminal, &stop);
        }
        if (command == "revisions")
            return pdfparavel::cli::RunRevisions(rest, std::cout, std::clog);
        return Usage((command.starts_with("-") ? "不明なオプションです: " : "不明なコマンドです: ") + command);
    } catch (const std::exception& error) {
        std::clog << "pdfparavel-cli: " << error.what() << "\n";
        return 1;
    }
}
