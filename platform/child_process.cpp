#include "platform/child_process.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

ProcessStart startProcess(const std::string& path, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (const int error = posix_spawn_file_actions_init(&actions)) return {-1, error};
    // Only the three standard descriptors are shared: the PDF library's or the caller's
    // other files stay with the run.
    int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    ProcessStart start;
    if (error == 0) {
        // posix_spawn, not posix_spawnp: the path is never looked up on the search path.
        // glibc reports a failed exec (EACCES for a folder, ENOENT, ENOEXEC) as the result.
        error = posix_spawn(&start.pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return {-1, error};
    return start;
}

void waitForProcess(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
}
