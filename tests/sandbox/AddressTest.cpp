// The sandbox's addresses: a second sandbox never shares one, and a test moves on when another
// program takes its address first.
#include "SandboxClient.h"

#include "sandbox/TestPeer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Another program of the machine listening on the address and port, as most servers do.
class ForeignListener {
public:
    // A failed socket, bind or listen is kept in `listening_` rather than thrown, so the test
    // asserts `listening()` before it relies on the port being taken.
    ForeignListener(const std::string& address, int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // Connections left over from an earlier user of the port do not make the bind fail with
        // this option set.
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(port));
        ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        // `listen` runs only after a successful bind. Nothing here calls `accept`: the kernel
        // completes up to a small backlog of connections by itself, so a client connects and then
        // gets no reply.
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 && ::listen(fd_, 4) == 0;
    }
    ~ForeignListener() { ::close(fd_); }
    bool listening() const { return listening_; }

private:
    int fd_;
    bool listening_ = false;
};

// A port that merely accepts connections does not pass: the request has to come back as 200, which
// takes a sandbox that knows the client's default credentials.
bool answers(const std::string& address) {
    return sandboxtest::SandboxClient(address).get("/system/1000/lojademo/viewissuer").status == 200;
}

TEST(SandboxAddress, ASecondSandboxOnAnAddressInUseIsRefused) {
    QTemporaryDir dir;
    // `first` lives to the end of the test, so its address stays in use for the in-process
    // attempts and for the program started below.
    sandbox::InProcessSandbox first((dir.path() + "/first").toStdString());
    const std::string address = first.address();

    struct Case {
        const char* name;
        // The DFe row puts 0 here, so that the backend's fixed port cannot be the one refused and
        // the error names the DFe port.
        int backendPort;
        int dfePort;  // -1: no DFe service
        int taken;
    };
    const Case cases[] = {
        {"backend", sandbox::kBackendPort, -1, sandbox::kBackendPort},
        {"DFe service", 0, sandbox::kDfePort, sandbox::kDfePort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sandbox::ServerOptions o;
        o.backendAddress = address;
        o.backendPort = c.backendPort;
        if (c.dfePort >= 0) {
            o.dfeAddress = address;
            o.dfePort = c.dfePort;
        }
        o.dataDir = (dir.path() + "/second").toStdString();
        sandbox::Server second(o);
        try {
            second.start();
            ADD_FAILURE() << "a second server listens on " << address << ":" << c.taken;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot bind " + address + ":" + std::to_string(c.taken) + ": address already in use");
        }
    }

    // The program says so and ends, with a status of its own.
    QProcess program;
    program.start(QString::fromStdString(sandbox::ChildSandbox::programPath()),
                  {"--backend", QString::fromStdString(address + ":8000"), "--dfe",
                   QString::fromStdString(address + ":8001"), "--data", dir.path() + "/program"});
    // A program that managed to listen would run on, so the wait is bounded at 20 seconds. It is
    // then killed and waited for before the assertion leaves the test, as `QProcess` should not be
    // destroyed with its program running.
    const bool ended = program.waitForFinished(20000);
    if (!ended) program.kill(), program.waitForFinished();
    ASSERT_TRUE(ended) << "a second pdv-sandbox is listening on " << address;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), sandbox::kExitAddressInUse);
    EXPECT_EQ(program.readAllStandardError().toStdString(),
              "pdv-sandbox: cannot bind " + address + ":8000: address already in use\n");
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    // The refused attempts have not disturbed the sandbox that holds the address.
    EXPECT_TRUE(answers(address));
}

// A program takes ports of the address the test checked, before the sandbox binds them: the DFe
// port alone, or both (then they accept connections, though no sandbox listens on them).
TEST(SandboxAddress, ASandboxMovesOnWhenAnotherProgramTakesItsAddress) {
    QTemporaryDir dir;
    std::unique_ptr<sandbox::InProcessSandbox> inProcess;
    std::unique_ptr<sandbox::ChildSandbox> child;
    // The sandbox is kept in the outer pointer, not in the lambda, so it still runs when the loop
    // questions the address returned.
    const auto startInProcess = [&](const std::string& data) {
        inProcess = std::make_unique<sandbox::InProcessSandbox>(data);
        return inProcess->address();
    };
    const auto startChild = [&](const std::string& data) {
        child = std::make_unique<sandbox::ChildSandbox>(data);
        return child->address();
    };
    struct Case {
        const char* name;
        std::vector<int> taken;
        std::function<std::string(const std::string& data)> start;  // gives the address used
    };
    const Case cases[] = {
        {"in process, DFe port", {sandbox::kDfePort}, startInProcess},
        {"in process, both ports", {sandbox::kBackendPort, sandbox::kDfePort}, startInProcess},
        {"child process, DFe port", {sandbox::kDfePort}, startChild},
        {"child process, both ports", {sandbox::kBackendPort, sandbox::kDfePort}, startChild},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the address is found free first, the foreign listeners take its ports
        // next, and only then does the sandbox start.
        const std::string checked = sandbox::allocateLoopbackAddress();
        std::vector<std::unique_ptr<ForeignListener>> foreign;
        for (int port : c.taken) {
            foreign.push_back(std::make_unique<ForeignListener>(checked, port));
            ASSERT_TRUE(foreign.back()->listening());
        }
        const std::string used = c.start((dir.path() + "/" + QString::number(++run)).toStdString());
        EXPECT_NE(used, checked);
        EXPECT_TRUE(answers(used));
        EXPECT_TRUE(sandbox::waitUntilListening(used, sandbox::kDfePort));
        // Asking again gives the address the sandbox settled on, not the one lost to the
        // listeners.
        EXPECT_EQ(sandbox::allocateLoopbackAddress(), used);
        // Both pointers are cleared each round, whichever was used, so the ports are released
        // before the next round's listeners need an address.
        inProcess.reset();
        child.reset();
    }
}

}  // namespace
