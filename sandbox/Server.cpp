/*
 * Runs up to two HTTP listeners, each on its own thread, over one shared ServerContext: the
 * backend, and the dfe listener when its address is set. Requests pass through guarded, which
 * turns exceptions into a JSON 500 reply, to handlers that work on that context. The constructor
 * prepares the database, start() binds and launches the listeners, and stop() first wakes paused
 * handlers, then ends the listeners and joins their threads.
 */
#include "sandbox/BusySeed.h"
#include "sandbox/Server.h"

#include "sandbox/ServerContext.h"

#include <httplib.h>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace sandbox {

// Gives true when the whole time has passed and false when the server is stopping, at once if the
// flag was already set. A handler can thus wait without holding up shutdown.
bool ServerContext::pause(int ms) {
    std::unique_lock lock(waitMutex);
    return !waitCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping.load(); });
}

// The "now" setting is read at each call, so changing it moves the clock of a running server. An
// empty or unparsable setting falls back to the real time.
QDateTime ServerContext::now() {
    const std::string fixed = db.setting("now");
    if (!fixed.empty()) {
        QDateTime t = QDateTime::fromString(QString::fromStdString(fixed), Qt::ISODateWithMs);
        if (t.isValid()) return t;
    }
    return QDateTime::currentDateTime();
}

std::string ServerContext::documentStore() const {
    return (std::filesystem::path(options.dataDir) / "dfe").string();
}

bool ServerContext::knownTenant(const std::string& tenant) {
    return !db.query("SELECT 1 FROM tenant WHERE name = ?", {tenant}).empty();
}

std::string lowerAscii(std::string text) {
    // std::tolower is undefined for negative values, which a plain char may hold for bytes above
    // 127; hence the cast.
    for (auto& c : text) c = char(std::tolower((unsigned char)c));
    return text;
}

// Gives the first match in the object's iteration order when keys differ only in case. The pointer
// leads into the object, so it must not outlive it; null means no such member or not an object.
const Json* memberCi(const Json& object, const std::string& name) {
    if (!object.is_object()) return nullptr;
    const std::string wanted = lowerAscii(name);
    for (auto it = object.begin(); it != object.end(); ++it)
        if (lowerAscii(it.key()) == wanted) return &it.value();
    return nullptr;
}

// A missing member and a null both give "". Strings come without quotes, other values as their
// JSON text: 12 gives "12", true gives "true".
std::string memberText(const Json& object, const std::string& name) {
    const Json* v = memberCi(object, name);
    if (!v || v->is_null()) return {};
    return v->is_string() ? v->get<std::string>() : v->dump();
}

// Invalid UTF-8 is replaced instead of throwing, which guarded relies on when it quotes an
// exception's message inside its catch block.
std::string jsonText(const Json& value) {
    // ASCII with \u escapes: the module reads backend replies as 7-bit text.
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

// Imitates a connection lost mid-reply: the header announces 1000 bytes, 13 are written, and
// returning false makes the library abandon the rest.
void dropMidReply(httplib::Response& res) {
    res.status = 200;
    res.set_content_provider(
        1000, "application/json",
        [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0) sink.write("{\"success\":tr", 13);
            return false;
        });
}

struct Server::Impl {
    // Declared first and so destroyed last: the handlers stored in both listeners hold references
    // to it.
    ServerContext ctx;
    httplib::Server backend;
    httplib::Server dfe;
    std::thread backendThread;
    std::thread dfeThread;
    int backendPort = 0;
    int dfePort = 0;
    bool started = false;

    explicit Impl(ServerOptions o) : ctx(std::move(o)) {}
};

namespace {

// The library's default also sets SO_REUSEPORT, which lets a second server listen on an address
// already in use and share its connections; SO_REUSEADDR alone still allows a quick restart.
void listenerOptions(socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void bindOrThrow(httplib::Server& server, const std::string& address, int port, int& bound) {
    server.set_socket_options(listenerOptions);
    // Cleared so that a failure which sets no errno is not explained by a stale one; it is then
    // copied before the string building below can change it.
    errno = 0;
    // With port 0 the system picks the port and the library returns it, or a negative number on
    // failure. A fixed port is copied to bound only after success.
    const bool ok = port == 0 ? (bound = server.bind_to_any_port(address)) > 0 : server.bind_to_port(address, port);
    if (!ok) {
        const int why = errno;
        throw BindError("cannot bind " + address + ":" + (port == 0 ? std::string("(any port)") : std::to_string(port)) +
                        (why == EADDRINUSE ? std::string(": address already in use")
                         : why != 0        ? ": " + std::string(std::strerror(why))
                                           : std::string()));
    }
    if (port != 0) bound = port;
}

// stop() only reaches a listener whose loop has begun.
void waitRunning(httplib::Server& server) {
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The prefix tells which listener failed: an exception "x" in the backend gives the message
// "backend: x".
void guarded(const char* what, httplib::Response& res, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        res.status = 500;
        res.set_content(std::string("{\"success\":false,\"code\":500,\"message\":") + jsonText(Json(std::string(what) + ": " + e.what())) + "}",
                        "application/json");
    }
}

}  // namespace

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    // Stored before seeding, so ctx.now() already gives the fixed time from here on. An empty
    // option leaves the setting in the database as it is.
    if (!impl_->ctx.options.now.empty()) impl_->ctx.db.setSetting("now", impl_->ctx.options.now);
    // Busy is tested first because the command line sets both flags for it.
    if (impl_->ctx.options.seedBusy) seedBusy(impl_->ctx);
    else if (impl_->ctx.options.seedDemo) seedDemo(impl_->ctx);
}

Server::~Server() { stop(); }

void Server::start() {
    if (impl_->started) return;
    Impl& m = *impl_;
    ServerContext& ctx = m.ctx;
    ctx.stopping = false;

    m.backend.set_keep_alive_max_count(100);
    auto backendHandler = [&ctx](const httplib::Request& req, httplib::Response& res) {
        guarded("backend", res, [&] { handleBackend(ctx, req, res); });
    };
    m.backend.Get(".*", backendHandler);
    m.backend.Post(".*", backendHandler);
    m.backend.Patch(".*", backendHandler);
    m.backend.Put(".*", backendHandler);
    m.backend.Delete(".*", backendHandler);
    m.backend.Options(".*", backendHandler);
    // A failure here throws before any thread exists and with started still false, so there is
    // nothing to undo.
    bindOrThrow(m.backend, ctx.options.backendAddress, ctx.options.backendPort, m.backendPort);

    if (!ctx.options.dfeAddress.empty()) {
        m.dfe.Post(".*", [&ctx](const httplib::Request& req, httplib::Response& res) {
            guarded("dfe", res, [&] { handleDfeJob(ctx, req, res); });
        });
        m.dfe.Get(".*", [&ctx](const httplib::Request& req, httplib::Response& res) {
            guarded("dfe", res, [&] { handleDfeDownload(ctx, req, res); });
        });
    }
    m.backendThread = std::thread([&m] { m.backend.listen_after_bind(); });
    waitRunning(m.backend);
    // Set before the second bind because stop() returns at once while started is false. If that
    // bind fails, the catch needs stop() to end and join the backend thread; destroying a joinable
    // std::thread would terminate the program.
    m.started = true;
    if (!ctx.options.dfeAddress.empty()) {
        try {
            bindOrThrow(m.dfe, ctx.options.dfeAddress, ctx.options.dfePort, m.dfePort);
        } catch (...) {
            stop();
            throw;
        }
        m.dfeThread = std::thread([&m] { m.dfe.listen_after_bind(); });
        waitRunning(m.dfe);
    }
    m.started = true;
}

void Server::stop() {
    Impl& m = *impl_;
    if (!m.started) return;
    {
        // The flag changes under the mutex pause() waits with. Otherwise the change could fall
        // between its test of the flag and its sleep, and the wake-up would be lost.
        std::lock_guard lock(m.ctx.waitMutex);
        m.ctx.stopping = true;
    }
    // Must precede the joins: a listener's thread ends after its running handlers do, so a paused
    // one would delay it for the rest of its wait.
    m.ctx.waitCv.notify_all();
    m.backend.stop();
    m.dfe.stop();
    if (m.backendThread.joinable()) m.backendThread.join();
    // Not joinable when no dfe address was set or its bind failed.
    if (m.dfeThread.joinable()) m.dfeThread.join();
    m.started = false;
}

// The port really bound, which matters when 0 was asked for; it is 0 before start() has bound it.
int Server::backendPort() const { return impl_->backendPort; }
int Server::dfePort() const { return impl_->dfePort; }
const ServerOptions& Server::options() const { return impl_->ctx.options; }
SandboxDb& Server::db() { return impl_->ctx.db; }

}  // namespace sandbox
