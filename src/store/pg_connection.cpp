#include "store/pg_connection.h"

#include <libpq-fe.h>

#include <poll.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <regex>

namespace tilt::store {

namespace {

// SQLSTATEs a user can act on.
constexpr std::string_view kDiskFull = "53100";
constexpr std::string_view kInvalidPassword = "28P01";
constexpr std::string_view kInvalidAuthorization = "28000";
constexpr std::string_view kUnknownDatabase = "3D000";
constexpr std::string_view kNoPrivilege = "42501";

// libpq's words on one line: its line breaks and tabs as single spaces.
std::string trimmed(const std::string& text) {
    std::string line;
    for (const char c : text) {
        const bool space = c == '\n' || c == '\t' || c == ' ';
        if (!space) {
            line.push_back(c);
        } else if (!line.empty() && line.back() != ' ') {
            line.push_back(' ');
        }
    }
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

std::string serverOf(pg_conn* conn) {
    const char* host = PQhost(conn);
    const char* port = PQport(conn);
    const char* db = PQdb(conn);
    const char* user = PQuser(conn);
    std::string text = host && *host ? host : "localhost";
    if (!text.empty() && text.front() == '/') {
        text = "the local socket in " + text;
    }
    if (port && *port) {
        text += ":" + std::string(port);
    }
    text += "/" + std::string(db ? db : "");
    if (user && *user) {
        text += " as " + std::string(user);
    }
    return text;
}

// What to do about a failed connection, from libpq's words.
std::string connectAdvice(const std::string& why) {
    if (why.find("password authentication failed") != std::string::npos ||
        why.find("no password supplied") != std::string::npos ||
        why.find("authentication failed") != std::string::npos) {
        return "the server refused the user name or password. Check them (the password comes "
               "from ~/.pgpass or PGPASSWORD).";
    }
    if (why.find("does not exist") != std::string::npos &&
        why.find("database") != std::string::npos) {
        return "the server has no such database. Check the database name, or ask the server's "
               "administrator to create it.";
    }
    if (why.find("SSL") != std::string::npos || why.find("certificate") != std::string::npos) {
        return "the secure (TLS) connection could not be made as asked. Check sslmode and "
               "sslrootcert in the connection, or ask the server's administrator whether the "
               "server offers TLS and with which certificate.";
    }
    if (why.find("Connection refused") != std::string::npos ||
        why.find("could not connect") != std::string::npos ||
        why.find("could not translate host name") != std::string::npos ||
        why.find("timeout expired") != std::string::npos ||
        why.find("No route to host") != std::string::npos ||
        why.find("Network is unreachable") != std::string::npos) {
        return "the server cannot be reached. Check the host and port, and that this computer "
               "is on the network; the recordings stay in the library and wait for the next "
               "push.";
    }
    return "check the connection string and the server.";
}

// Where a connection string may hold a password: a URI's user part or query, or key=value
// words. Each pattern's second group is the password; the connection without it is the match
// put back as `keep` says.
struct PasswordPlace {
    std::regex pattern;
    const char* keep;
};

const std::vector<PasswordPlace>& passwordPlaces() {
    static const std::vector<PasswordPlace> places = {
        // postgresql://user:secret@host -> postgresql://user@host
        {std::regex(R"(^(postgres(?:ql)?://[^:/@?]*):([^@/?]*)@)"), "$1@"},
        // ?password=secret&... or &password=secret
        {std::regex(R"(([?&])password=([^&]*)&?)"), "$1"},
        // password=secret or password='se cret' among key=value words
        {std::regex(R"((^|\s)password\s*=\s*('(?:[^'\\]|\\.)*'|\S*)\s*)"), "$1"},
    };
    return places;
}

// The password written into a connection string, however it is written. Empty when there is
// none.
std::string passwordTyped(const std::string& connection) {
    for (const PasswordPlace& place : passwordPlaces()) {
        std::smatch found;
        if (std::regex_search(connection, found, place.pattern) && found[2].length() > 0) {
            std::string password = found[2].str();
            if (password.size() > 1 && password.front() == '\'' && password.back() == '\'') {
                password = password.substr(1, password.size() - 2);
            }
            return password;
        }
    }
    return {};
}

}  // namespace

std::string withoutPassword(std::string_view connection) {
    std::string text(connection);
    for (const PasswordPlace& place : passwordPlaces()) {
        text = std::regex_replace(text, place.pattern, place.keep);
    }
    while (!text.empty() && (text.back() == '?' || text.back() == '&' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

PgResult::PgResult(pg_result* result) : result_(result) {}
PgResult::~PgResult() {
    PQclear(result_);
}
PgResult::PgResult(PgResult&& other) noexcept : result_(other.result_) {
    other.result_ = nullptr;
}
int PgResult::rows() const {
    return PQntuples(result_);
}
bool PgResult::isNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}
std::string PgResult::text(int row, int column) const {
    return PQgetvalue(result_, row, column);
}
std::int64_t PgResult::integer(int row, int column) const {
    return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

PgConnection::PgConnection(const std::string& connection, const std::string& password,
                           std::stop_token stop) {
    // libpq quotes the connection string, or a piece of it, when it cannot parse it.
    connection_ = connection;
    passwords_ = {password, passwordTyped(connection)};
    if (PQconninfoOption* options = PQconninfoParse(connection.c_str(), nullptr)) {
        for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
            if (o->val != nullptr && std::string_view(o->keyword) == "password") {
                passwords_.emplace_back(o->val);
            }
        }
        PQconninfoFree(options);
    }
    std::erase_if(passwords_, [](const std::string& s) { return s.empty(); });
    // The connection string is expanded as PQconnectdb would; what comes before it in the lists
    // is a default it overrides, what comes after adds to it.
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    if (std::getenv("PGCONNECT_TIMEOUT") == nullptr) {
        keywords.push_back("connect_timeout");
        values.push_back("10");
    }
    keywords.push_back("dbname");
    values.push_back(connection.c_str());
    if (!password.empty()) {
        keywords.push_back("password");
        values.push_back(password.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectStartParams(keywords.data(), values.data(), 1);
    if (conn_ == nullptr) {
        throw StoreError("The team store could not be reached: out of memory.");
    }
    const Reached reached = waitUntilConnected(stop);
    server_ = serverOf(conn_);
    if (reached != Reached::Yes) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw StoreError(reached == Reached::Stopped
                             ? "The connection to the team store at " + server_ +
                                   " was given up: nothing was sent."
                             : "The team store at " + server_ + " could not be reached: " +
                                   connectAdvice("timeout expired") + " (no answer in time)");
    }
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string why = withoutSecrets(trimmed(PQerrorMessage(conn_)));
        const bool wantsPassword = PQconnectionNeedsPassword(conn_) != 0;
        PQfinish(conn_);
        conn_ = nullptr;
        if (wantsPassword) {
            throw PasswordNeeded("The team store at " + server_ +
                                     " wants a password, and none was found: put it in "
                                     "~/.pgpass (or PGPASSWORD) and try again. (" +
                                     why + ")",
                                 server_);
        }
        throw StoreError("The team store at " + server_ +
                         " could not be reached: " + connectAdvice(why) + " (" + why + ")");
    }
    // Messages in English for the user, and nothing from the server on stderr.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    cancel_ = PQgetCancel(conn_);
}

PgConnection::~PgConnection() {
    PQfreeCancel(cancel_);
    PQfinish(conn_);
}

PgConnection::Reached PgConnection::waitUntilConnected(const std::stop_token& stop) {
    // libpq leaves connect_timeout to whoever polls: its value as the connection string, the
    // environment or the default above gave it.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (PQconninfoOption* options = PQconninfo(conn_)) {
        for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
            if (std::string_view(o->keyword) == "connect_timeout" && o->val != nullptr) {
                const int seconds = std::atoi(o->val);
                if (seconds > 0) {
                    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
                }
            }
        }
        PQconninfoFree(options);
    }
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(conn_) != CONNECTION_BAD && state != PGRES_POLLING_OK &&
           state != PGRES_POLLING_FAILED) {
        if (stop.stop_requested()) {
            return Reached::Stopped;
        }
        if (deadline && std::chrono::steady_clock::now() > *deadline) {
            return Reached::TimedOut;
        }
        // A tenth of a second at most between looks at the stop and the clock.
        pollfd wait{PQsocket(conn_),
                    static_cast<short>(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&wait, 1, 100);
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            state = PQconnectPoll(conn_);
        }
    }
    return Reached::Yes;
}

void PgConnection::cancel() {
    cancelled_ = true;
    sendCancel();
}

void PgConnection::sendCancel() const {
    if (cancel_ != nullptr) {
        std::array<char, 256> ignored{};
        (void)PQcancel(cancel_, ignored.data(), static_cast<int>(ignored.size()));
    }
}

void PgConnection::waitForResult() {
    // A cancel the server gets between two statements is dropped: while one runs after a cancel
    // was asked for, it is asked again until the statement ends.
    auto lastCancel = std::chrono::steady_clock::now();
    while (PQconsumeInput(conn_) == 1 && PQisBusy(conn_) == 1) {
        const auto now = std::chrono::steady_clock::now();
        if (cancelled_ && now - lastCancel > std::chrono::milliseconds(250)) {
            sendCancel();
            lastCancel = now;
        }
        pollfd wait{PQsocket(conn_), POLLIN, 0};
        (void)::poll(&wait, 1, 100);
    }
}

std::string PgConnection::withoutSecrets(std::string text) const {
    const auto replace = [&text](const std::string& secret, const std::string& instead) {
        for (std::size_t at = text.find(secret); !secret.empty() && at != std::string::npos;
             at = text.find(secret, at + instead.size())) {
            text.replace(at, secret.size(), instead);
        }
    };
    replace(connection_, withoutPassword(connection_));
    for (const std::string& password : passwords_) {
        replace(password, "********");
    }
    return text;
}

void PgConnection::fail(const std::string& doing, pg_result* result) {
    std::string code;
    std::string why;
    if (result != nullptr) {
        if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE)) {
            code = state;
        }
        why = trimmed(PQresultErrorMessage(result));
        PQclear(result);
    }
    if (why.empty()) {
        why = trimmed(PQerrorMessage(conn_));
    }
    why = withoutSecrets(why);
    std::string advice;
    if (PQstatus(conn_) != CONNECTION_OK) {
        advice =
            "the connection to the server was lost. Nothing of the recording being sent "
            "was kept there; push again once the server is back.";
    } else if (code == kDiskFull) {
        advice =
            "the server's disk is full. Ask its administrator to make room, then push "
            "again; nothing was kept of the recording being sent.";
    } else if (code == kNoPrivilege) {
        advice =
            "this user may not do that. Ask the server's administrator for the grants "
            "that tiltctl store init prints.";
    } else if (code == kInvalidPassword || code == kInvalidAuthorization) {
        advice = "the server refused the user name or password.";
    } else if (code == kUnknownDatabase) {
        advice = "the server has no such database.";
    }
    throw StoreError("The team store at " + server_ + " could not " + doing + ": " +
                         (advice.empty() ? why : advice + " (" + why + ")"),
                     code);
}

PgResult PgConnection::exec(const std::string& sql,
                            const std::vector<std::optional<std::string>>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) {
        values.push_back(p ? p->c_str() : nullptr);
    }
    if (PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                          values.data(), nullptr, nullptr, 0) != 1) {
        fail("run a statement");
    }
    waitForResult();
    pg_result* result = PQgetResult(conn_);
    while (pg_result* more = PQgetResult(conn_)) {
        PQclear(result);
        result = more;
    }
    const auto status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail("run a statement", result);
    }
    return PgResult(result);
}

void PgConnection::copyIn(
    const std::string& sql,
    const std::function<void(const std::function<void(std::string_view)>&)>& fill) {
    pg_result* start = PQexec(conn_, sql.c_str());
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        fail("take the samples", start);
    }
    PQclear(start);
    const auto send = [this](std::string_view chunk) {
        if (PQputCopyData(conn_, chunk.data(), static_cast<int>(chunk.size())) != 1) {
            fail("take the samples");
        }
    };
    try {
        fill(send);
    } catch (...) {
        (void)PQputCopyEnd(conn_, "cancelled");
        PQclear(PQgetResult(conn_));
        throw;
    }
    if (PQputCopyEnd(conn_, nullptr) != 1) {
        fail("take the samples");
    }
    pg_result* end = PQgetResult(conn_);
    if (PQresultStatus(end) != PGRES_COMMAND_OK) {
        fail("take the samples", end);
    }
    PQclear(end);
    while (pg_result* more = PQgetResult(conn_)) {
        PQclear(more);
    }
}

void PgConnection::copyOut(const std::string& sql,
                           const std::function<void(std::string_view)>& row) {
    pg_result* start = PQexec(conn_, sql.c_str());
    if (PQresultStatus(start) != PGRES_COPY_OUT) {
        fail("send the samples", start);
    }
    PQclear(start);
    for (;;) {
        char* line = nullptr;
        const int length = PQgetCopyData(conn_, &line, 0);
        if (length == -1) {
            break;
        }
        if (length < 0) {
            fail("send the samples");
        }
        row(std::string_view(line, static_cast<std::size_t>(length)));
        PQfreemem(line);
    }
    pg_result* end = PQgetResult(conn_);
    if (PQresultStatus(end) != PGRES_COMMAND_OK) {
        fail("send the samples", end);
    }
    PQclear(end);
}

}  // namespace tilt::store
