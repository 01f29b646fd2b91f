/*
 * Gives tests a running sandbox on a loopback address of their own, in the test process or as a
 * child program. The process settles on one address by holding an abstract socket name and probing
 * both fixed ports, and keeps it in a variable guarded by a mutex. Both sandbox classes start
 * through onLoopbackAddress, which gives the address up and tries another when a BindError comes.
 * A child reports a taken address by its exit status, which is turned back into that exception.
 * The other helpers wait for a port, make one that never answers, or insert fault rows into the
 * sandbox's database.
 */
#include "sandbox/TestPeer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace sandbox {

namespace {

// Binds and closes at once, so the answer holds only for that moment; onLoopbackAddress copes with
// a port taken later. SO_REUSEADDR keeps old connections in TIME_WAIT from making the port look
// taken, while a listening socket still makes the bind fail.
bool portFree(const std::string& address, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

// Binds a Unix socket to the abstract name; -1 when another process holds it.
int holdName(const std::string& name) {
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    // The first byte of sun_path stays zero, which marks an abstract name, so the text starts at
    // the second byte and has one byte less room.
    if (name.size() + 1 > sizeof sa.sun_path) return -1;
    name.copy(sa.sun_path + 1, name.size());
    // Close-on-exec keeps a spawned child from inheriting the descriptor and so holding the name
    // after this process has ended.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::mutex addressMutex;
// Empty until an address is chosen, and again after onLoopbackAddress gives one up.
std::string processAddress;

}  // namespace

std::string allocateLoopbackAddress() {
    std::lock_guard lock(addressMutex);
    if (!processAddress.empty()) return processAddress;
    // A name in the abstract socket namespace tells parallel test processes apart: it lasts as
    // long as this process and, unlike a lock file, leaves nothing in the temporary folder. An
    // address given up keeps its name, so the process never picks it again.
    const int first = int(::getpid() % 253);
    for (int i = 0; i < 253; ++i) {
        const std::string candidate = "127.0.0." + std::to_string(2 + (first + i) % 253);
        const int fd = holdName("pdv-sandbox-" + candidate);
        if (fd < 0) continue;
        // The name is released when a port is busy, so the address can be tried again later, by
        // this process or another.
        if (!portFree(candidate, kBackendPort) || !portFree(candidate, kDfePort)) {
            ::close(fd);
            continue;
        }
        processAddress = candidate;  // fd stays open on purpose
        return processAddress;
    }
    throw std::runtime_error("no free loopback address for the sandbox");
}

std::string onLoopbackAddress(const std::function<void(const std::string&)>& start) {
    for (int tries = 0;; ++tries) {
        const std::string address = allocateLoopbackAddress();
        try {
            start(address);
            return address;
        } catch (const BindError&) {
            // Counting starts at 0, so the 17th BindError is passed on. Other exceptions are not
            // caught and end the search at once.
            if (tries == 16) throw;
            std::lock_guard lock(addressMutex);
            // Another thread may have moved the process to a new address meanwhile; only the
            // address that failed is cleared.
            if (processAddress == address) processAddress.clear();
        }
    }
}

bool waitUntilListening(const std::string& address, int port, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return false;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Each attempt uses a new socket, because a socket whose connect failed cannot be relied
        // on for another try. The server sees a connection that closes without sending anything.
        const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        if (fd >= 0) ::close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

UnansweredPort::UnansweredPort(const std::string& address) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) throw std::runtime_error("no such address " + address);
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port in sa is still 0, so bind lets the system choose one. getsockname then writes it
    // into sa, which the filler's connect and port_ both use, so the order of this chain matters.
    socklen_t len = sizeof sa;
    // A backlog of 0 still takes one connection; the filler is it, and nothing is ever accepted.
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(listenFd_, 0) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
        (fillFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) < 0 ||
        ::connect(fillFd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        // The destructor does not run for an object whose constructor throws, so the descriptors
        // opened so far are closed here.
        release();
        throw std::runtime_error("cannot make an unanswered port on " + address);
    }
    port_ = ntohs(sa.sin_port);
}

UnansweredPort::~UnansweredPort() { release(); }

void UnansweredPort::release() {
    if (fillFd_ >= 0) ::close(fillFd_);
    if (listenFd_ >= 0) ::close(listenFd_);
    fillFd_ = listenFd_ = -1;
}

void addBackendFault(SandboxDb& db, const BackendFault& f) {
    // An empty verb is stored as NULL, which stands for any verb, and uses becomes the row's
    // remaining count.
    db.exec("INSERT INTO backend_fault (verb, route, status, body, contentType, delayMs, dropConnection, remaining) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {f.verb.empty() ? Json(nullptr) : Json(f.verb), f.route, f.status, f.body, f.contentType, f.delayMs,
             f.dropConnection ? 1 : 0, f.uses});
}

void addDfeFault(SandboxDb& db, const std::string& proc, const std::string& kind, int delayMs, int uses) {
    db.exec("INSERT INTO dfe_fault (proc, kind, delayMs, remaining) VALUES (?, ?, ?, ?)", {proc, kind, delayMs, uses});
}

std::string backendBaseUrl(const std::string& address) {
    return "http://" + address + ":" + std::to_string(kBackendPort) + "/korvane/v1/tavrune/index.php";
}

InProcessSandbox::InProcessSandbox(const std::string& dataDir, bool seedDemo, const std::string& now)
    : InProcessSandbox(dataDir, seedDemo ? Seed::Demo : Seed::None, now) {}

InProcessSandbox::InProcessSandbox(const std::string& dataDir, Seed seed, const std::string& now) {
    // The function may run several times, once for each address tried, so it builds its options
    // afresh.
    address_ = onLoopbackAddress([&](const std::string& address) {
        ServerOptions options;
        options.backendAddress = address;
        options.backendPort = kBackendPort;
        options.dfeAddress = address;
        options.dfePort = kDfePort;
        options.dataDir = dataDir;
        options.seedDemo = seed != Seed::None;
        options.seedBusy = seed == Seed::Busy;
        options.now = now;
        // On a retry the server that failed to bind is destroyed before the next one is built on
        // the same data folder; assigning alone would have both alive for a moment.
        server_.reset();
        server_ = std::make_unique<Server>(options);
        server_->start();
    });
}

InProcessSandbox::~InProcessSandbox() { server_->stop(); }

std::string ChildSandbox::programPath() {
    // The environment variable takes precedence over the path compiled in under the same name.
    if (const char* env = std::getenv("PDV_SANDBOX_PROGRAM")) return env;
    return PDV_SANDBOX_PROGRAM;
}

ChildSandbox::ChildSandbox(const std::string& dataDir, bool seedDemo, const std::vector<std::string>& extraArgs) {
    address_ = onLoopbackAddress([&](const std::string& address) {
        // Set before start, which reads address_ for its arguments and messages.
        address_ = address;
        start(dataDir, seedDemo, extraArgs);
    });
}

void ChildSandbox::start(const std::string& dataDir, bool seedDemo, const std::vector<std::string>& extraArgs) {
    std::vector<std::string> args = {programPath(),
                                     "--backend", address_ + ":" + std::to_string(kBackendPort),
                                     "--dfe", address_ + ":" + std::to_string(kDfePort),
                                     "--data", dataDir};
    if (seedDemo) args.insert(args.end(), {"--seed", "demo"});
    // A password goes through standard input: a command line is seen by every user.
    std::string password;
    bool havePassword = false;
    for (size_t i = 0; i < extraArgs.size(); ++i) {
        // The pair "--password", "x" becomes "--password-file", "-", and x is kept for standard
        // input. A "--password" with no value after it is passed on unchanged.
        if (extraArgs[i] == "--password" && i + 1 < extraArgs.size()) {
            password = extraArgs[++i];
            havePassword = true;
            args.insert(args.end(), {"--password-file", "-"});
        } else {
            args.push_back(extraArgs[i]);
        }
    }
    std::vector<char*> argv;
    // These pointers reach into the strings of args, so args must not change before the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A socket pair, not a pipe: a program that ends early must not kill the test with SIGPIPE.
    // It is the program's standard input (the password) and output (what it says it listens on).
    int channel[2] = {-1, -1};
    // Close-on-exec applies to both original descriptors, but not to the copies dup2 makes as 0
    // and 1. The child therefore keeps only its standard input and output, not the test's end of
    // the channel.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0)
        throw std::runtime_error("cannot make a channel to the sandbox program");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[0], 0);
    posix_spawn_file_actions_adddup2(&actions, channel[0], 1);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[0]);
    if (spawned != 0) {
        ::close(channel[1]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    output_ = channel[1];
    if (havePassword) {
        const std::string line = password + "\n";
        // The result can be ignored: if the program has already ended, the loop below finds out
        // through waitpid.
        [[maybe_unused]] const ssize_t sent = ::send(output_, line.data(), line.size(), MSG_NOSIGNAL);
    }
    ::shutdown(output_, SHUT_WR);
    // Up when the program says its DFe service listens, which it does once both servers are up:
    // ports that accept may be another program's. One that ends first (a bad option, an address
    // taken) fails at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string said;
    // Output is collected in said because the phrase may arrive split over several reads.
    while (said.find("DFe service on") == std::string::npos) {
        pollfd ready{output_, POLLIN, 0};
        char buffer[512];
        // The 20 ms limit lets a silent program's exit and the deadline be checked regularly.
        if (::poll(&ready, 1, 20) > 0 && (ready.revents & POLLIN)) {
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n > 0) said.append(buffer, size_t(n));
        }
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped, so its id may be reused; -1 keeps a later stop from
            // signalling another process.
            pid_ = -1;
            closeOutput();
            // This status becomes a BindError so that onLoopbackAddress retries elsewhere; any
            // other early end is final.
            if (WIFEXITED(status) && WEXITSTATUS(status) == kExitAddressInUse)
                throw BindError("the sandbox program could not bind " + address_);
            throw std::runtime_error("the sandbox program ended before listening on " + address_);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // The constructor has not finished, so no destructor will end the child. SIGKILL
            // cannot be ignored, so the wait inside stop comes to an end.
            stop(SIGKILL);
            throw std::runtime_error("the sandbox program did not start listening on " + address_);
        }
    }
}

void ChildSandbox::closeOutput() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
}

ChildSandbox::~ChildSandbox() { stop(); }

int ChildSandbox::stop(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    // Waits without a time limit, so a signal the program ignores would block the caller.
    const pid_t done = ::waitpid(pid_, &status, 0);
    pid_ = -1;
    closeOutput();
    // A child ended by a signal has no exit status of its own and gives -1.
    if (done <= 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace sandbox
