/*
 * Runs external programs for the tests and handles temporary files and settings. runProgram spawns
 * a child without a shell on three pipes, feeds its input while draining both outputs with poll,
 * then reaps it; BackgroundProgram spawns one on /dev/null and leaves reaping to wait() or its
 * destructor. TempFolder owns a mkdtemp folder that ProgramFolderCopy fills with the build's
 * program and companions, and the settings helpers write a key table that tests can rebuild
 * through testKey.
 */
#include "tests/support/test_support.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> childEnvironment(const RunOptions& options)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // Without '=' find gives npos and the whole entry is the name.
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        // An entry named in env or unsetEnv is dropped here and env values are appended after the
        // loop, so an overridden name is not left twice.
        for (const auto& [key, value] : options.env) replaced = replaced || key == name;
        for (const auto& key : options.unsetEnv) replaced = replaced || key == name;
        if (!replaced) result.push_back(text);
    }
    for (const auto& [key, value] : options.env) result.push_back(key + "=" + value);
    return result;
}

// The pointers point into `texts`, which must outlive the result unchanged; the final null ends
// the argv or envp array.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options)
{
    std::vector<std::string> argv = options.prefix;
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = childEnvironment(options);

    int inPipe[2], outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the parent's ends out of the child; the dup2 actions give the child its own
    // copies on 0, 1 and 2 without that flag.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (!options.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    }
    auto argvPointers = pointers(argv);
    auto envPointers = pointers(envp);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends are closed in the parent at once, so reading sees end of file once the
    // child and its descendants close their output.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawnError != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawnError));
    }

    // With SIGPIPE ignored, writing to a child that stopped reading fails with EPIPE instead of
    // ending the test process, and that error closes the input.
    signal(SIGPIPE, SIG_IGN);
    RunResult result;
    size_t written = 0;
    int inFd = inPipe[1];
    // With no text to send, input closes at once, so a program reading stdin sees end of file
    // instead of waiting.
    if (options.stdinText.empty()) {
        close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    // Input and both outputs are served together, so a child that writes much output before
    // reading all its input cannot block on a full pipe.
    while (outOpen || errOpen) {
        pollfd fds[3];
        nfds_t count = 0;
        if (outOpen) fds[count++] = {outPipe[0], POLLIN, 0};
        if (errOpen) fds[count++] = {errPipe[0], POLLIN, 0};
        if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
        // A timeout of -1 waits indefinitely; a failed poll, such as one interrupted by a signal,
        // simply polls again.
        if (poll(fds, count, -1) < 0) continue;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == inFd) {
                const ssize_t n = write(inFd, options.stdinText.data() + written, options.stdinText.size() - written);
                if (n > 0) written += static_cast<size_t>(n);
                if (n < 0 || written == options.stdinText.size()) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == outPipe[0] ? result.out : result.err;
            if (n > 0) {
                target.append(buffer, static_cast<size_t>(n));
            } else {
                if (fds[i].fd == outPipe[0]) outOpen = false; else errOpen = false;
            }
        }
    }
    if (inFd >= 0) close(inFd);
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                                     const RunOptions& options)
{
    std::vector<std::string> argv = options.prefix;
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = childEnvironment(options);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads and writes /dev/null, so it cannot block on a pipe nobody drains.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!options.workingDirectory.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
    }
    // The interruption signals act as they do by default, even where this process ignores them
    // (a background job ignores SIGINT).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, signalNumber);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    auto argvPointers = pointers(argv);
    auto envPointers = pointers(envp);
    pid_t pid = 0;
    const int spawnError =
        posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, argvPointers.data(), envPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // A throwing constructor means no destructor runs, so no kill is sent for a process that never
    // started.
    if (spawnError != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawnError));
    pid_ = pid;
}

BackgroundProgram::~BackgroundProgram()
{
    // After wait() the pid may already belong to another process, so it is not signalled again.
    if (reaped_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

BackgroundProgram::End BackgroundProgram::wait()
{
    End end;
    if (reaped_) return end;
    int status = 0;
    while (waitpid(pid_, &status, 0) == -1 && errno == EINTR) {
    }
    reaped_ = true;
    if (WIFEXITED(status)) end.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    return end;
}

bool processEnded(int pid)
{
    // Signal 0 only checks existence: ESRCH means gone, while errors such as EPERM mean the
    // process exists and counts as running.
    if (kill(pid, 0) != 0) return errno == ESRCH;
    // "<pid> (<name>) <state> ...": the state follows the last parenthesis.
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    // For "123 (a b) S ..." the state letter sits two past the last ')', giving 'S'; a stat file
    // without ')', such as an unreadable one, counts as ended.
    return close == std::string::npos || (close + 2 < stat.size() && stat[close + 2] == 'Z');
}

RunResult runShell(const std::string& commandLine, const RunOptions& options)
{
    return runProgram("/bin/sh", {"-c", commandLine}, options);
}

std::string programFolder() { return TESSALOGRAPH_PROGRAM_FOLDER; }
std::string quietProgramFolder() { return TESSALOGRAPH_QUIET_PROGRAM_FOLDER; }
std::string programPath() { return programFolder() + "tessalograph"; }
std::string quietProgramPath() { return quietProgramFolder() + "tessalograph"; }
std::string sourceDir() { return TESSALOGRAPH_SOURCE_DIR; }
int testPauseMs() { return TESSALOGRAPH_TEST_PAUSE_MS; }

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X in place with a unique suffix, hence the mutable string.
    std::string pattern = (fs::temp_directory_path() / "tessalograph-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::permissions(path_, fs::perms::all);  // unprivileged test runs may write here too
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Folders made read-only by a test are opened up again before removal.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

ProgramFolderCopy::ProgramFolderCopy(bool quiet, const std::vector<std::string>& leaveOut)
{
    const std::string from = quiet ? quietProgramFolder() : programFolder();
    // A companion is copied only if present; a symlink is recreated with the same target, so a
    // relative target resolves inside the copy.
    for (const std::string name : {"tessalograph", "Lectozone.so", "signature_image.jpg", "mutool"}) {
        bool skip = false;
        for (const auto& left : leaveOut) skip = skip || left == name;
        if (skip || !fs::exists(from + name)) continue;
        if (fs::is_symlink(from + name)) {
            fs::create_symlink(fs::read_symlink(from + name), folder.file(name));
        } else {
            fs::copy_file(from + name, folder.file(name));
        }
    }
    fs::permissions(folder.path(), fs::perms::all);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool fileExists(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

void copyFile(const std::string& from, const std::string& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string testKey(int index)
{
    // Sixteen printable characters, distinct per index, with punctuation as real keys have.
    std::string key = "TeStK3y#" + std::to_string(100 + index) + "!zQw";
    key.resize(16, '_');
    return key;
}

std::string testCipherIV() { return "Iv0123456789abcdefghijKLMNOPQRst"; }

void writeTestSettings(const std::string& path, const std::string& extraLines)
{
    std::ostringstream ini;
    ini << "CipherIV = " << testCipherIV() << "\n" << extraLines << "\n[KeyTable]\n";
    // Entries 0 to 19 use testKey(i), so a test can rebuild any key from its index.
    for (int i = 0; i < 20; ++i) ini << i << " = " << testKey(i) << "\n";
    writeFile(path, ini.str());
}

} // namespace testsupport
