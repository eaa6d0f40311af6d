/*
 * Runs a local time-stamp server for the tests. The constructor makes certificates with a script
 * into a TempFolder, starts a Python server with its standard output on a pipe and reads the port
 * from its first line; url and the certificate getters build on that port and folder, and the
 * destructor stops the server with SIGTERM. unusedLocalPort gives a port that was free when asked.
 */
#include "tests/support/tsa_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {
namespace {

// The first line the server prints: its port; 0 when it ends without one. There is no deadline:
// on a loaded machine Python may take long to start, and the test's own time-out bounds the wait.
int readPort(int fd)
{
    std::string line;
    // Reads until a newline arrives; stoi then takes the leading digits, so "41234\n" gives 41234
    // and non-numeric text gives 0.
    while (line.find('\n') == std::string::npos) {
        char buffer[64];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error before a full line means the server ended without a port.
        if (n <= 0) return 0;
        line.append(buffer, static_cast<size_t>(n));
    }
    try {
        return std::stoi(line);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

TsaServer::TsaServer()
{
    const RunResult made = runProgram("/bin/sh", {sourceDir() + "/scripts/make_test_tsa.sh", folder_.path()});
    if (made.exitStatus != 0) throw std::runtime_error("make_test_tsa.sh failed: " + made.out + made.err);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string python = "python3";
    std::string script = sourceDir() + "/scripts/test_tsa_server.py";
    std::string folder = folder_.path();
    char* argv[] = {python.data(), script.data(), folder.data(), nullptr};
    const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets readPort see end of file if the server dies before
    // printing.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start the test time-stamp server");
    }
    port_ = readPort(out[0]);
    close(out[0]);
    // The server is stopped and reaped before throwing, because a throwing constructor gets no
    // destructor call.
    if (port_ <= 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("the test time-stamp server did not tell its port");
    }
}

TsaServer::~TsaServer()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

std::string TsaServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string TsaServer::caCertificate() const { return folder_.file("tsa-ca.pem"); }

std::string TsaServer::tsaCertificate() const { return folder_.file("tsa.pem"); }

int unusedLocalPort()
{
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Binding to port 0 lets the kernel choose a free port, read back with getsockname; closing
    // the socket then frees it for the caller.
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (s >= 0) close(s);
    if (port == 0) throw std::runtime_error("no free local port");
    return port;
}

} // namespace testsupport
