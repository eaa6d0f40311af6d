#pragma once
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct RunResult {
    int exitStatus = -1;  // the low byte the shell sees (255 for -1); -1 when killed by a signal
    std::string out;
    std::string err;
    double elapsedMs = 0;
};

struct RunOptions {
    std::string stdinText;                                  // written to the child's standard input, then closed
    std::vector<std::pair<std::string, std::string>> env;   // set (or, with an empty value, kept empty) for the child
    std::vector<std::string> unsetEnv;                      // removed from the child's environment
    std::string workingDirectory;                           // empty: the test's own
    std::vector<std::string> prefix;                        // a wrapper such as setpriv ... placed before the program
};

// Runs a program with arguments (no shell), collecting its output and exit status.
RunResult runProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

// A program started in the background with its input and output on /dev/null (the options'
// environment and prefix apply; stdinText does not), SIGINT, SIGTERM and SIGHUP at their
// default action. Killed and reaped if still running when the object goes.
class BackgroundProgram {
public:
    BackgroundProgram(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    int pid() const { return pid_; }

    struct End {
        int exitStatus = -1;  // as RunResult's, -1 when ended by a signal
        int signal = 0;       // the signal that ended it, 0 when it exited
    };
    End wait();

private:
    int pid_ = -1;
    bool reaped_ = false;
};

// The process has ended (gone, or a zombie that nobody has reaped yet).
bool processEnded(int pid);

// The programs of the build folder: verbose (the build's TESSALOGRAPH_VERBOSE) and quiet.
std::string programFolder();       // ends with '/'
std::string quietProgramFolder();  // ends with '/'
std::string programPath();
std::string quietProgramPath();
std::string sourceDir();
int testPauseMs();

// A fresh temporary folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A copy of a program folder (copies, not links: the program finds its companions through
// /proc/self/exe). Companions named in `leaveOut` are not copied.
struct ProgramFolderCopy {
    explicit ProgramFolderCopy(bool quiet = false, const std::vector<std::string>& leaveOut = {});
    TempFolder folder;
    std::string program() const { return folder.file("tessalograph"); }
    std::string path() const { return folder.path() + "/"; }
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
bool fileExists(const std::string& path);
void copyFile(const std::string& from, const std::string& to);

// A settings file with twenty test keys and a test IV (values made for the tests only).
std::string testKey(int index);
std::string testCipherIV();
void writeTestSettings(const std::string& path, const std::string& extraLines = "");

// Runs a shell command line of the test's own making (fixtures, inspection); returns its output.
RunResult runShell(const std::string& commandLine, const RunOptions& options = {});

} // namespace testsupport
