#include "store/pg_connection.h"

#include <libpq-fe.h>

#include <cstdlib>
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

}  // namespace

std::string withoutPassword(std::string_view connection) {
    std::string text(connection);
    // postgresql://user:secret@host -> postgresql://user@host
    static const std::regex uriPassword(R"(^(postgres(?:ql)?://[^:/@?]*):[^@/?]*@)");
    text = std::regex_replace(text, uriPassword, "$1@");
    // ?password=secret&... or &password=secret
    static const std::regex queryPassword(R"(([?&])password=[^&]*(&?))");
    text = std::regex_replace(text, queryPassword, "$1");
    // password=secret or password='se cret' among key=value words
    static const std::regex wordPassword(R"((^|\s)password\s*=\s*('([^'\\]|\\.)*'|\S*)\s*)");
    text = std::regex_replace(text, wordPassword, "$1");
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

PgConnection::PgConnection(const std::string& connection, const std::string& password) {
    // The connection string is expanded as PQconnectdb would; a password given apart adds to it.
    const char* keywords[] = {"dbname", password.empty() ? nullptr : "password", nullptr};
    const char* values[] = {connection.c_str(), password.c_str(), nullptr};
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (conn_ == nullptr) {
        throw StoreError("The team store could not be reached: out of memory.");
    }
    server_ = serverOf(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string why = trimmed(PQerrorMessage(conn_));
        const bool wantsPassword = PQconnectionNeedsPassword(conn_) != 0;
        PQfinish(conn_);
        conn_ = nullptr;
        if (wantsPassword) {
            throw PasswordNeeded("The team store at " + server_ +
                                 " wants a password, and none was found: put it in ~/.pgpass (or "
                                 "PGPASSWORD) and try again. (" +
                                 why + ")");
        }
        throw StoreError("The team store at " + server_ +
                         " could not be reached: " + connectAdvice(why) + " (" + why + ")");
    }
    // Messages in English for the user, and nothing from the server on stderr.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() {
    PQfinish(conn_);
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
    pg_result* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0);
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
