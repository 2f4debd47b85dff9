// The team store on a real PostgreSQL server of the tests' own (a throwaway cluster): its schema,
// pushes of a recordings library on a real SQLite file, the query of samples against the dated
// export of the same files, two computers at once, a push cut off, and the failures a user
// meets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpServer>
#include <algorithm>
#include <atomic>
#include <thread>

#include "device/recording_file.h"
#include "platform/sqlite_library.h"
#include "store/pg_connection.h"
#include "store/store_push.h"
#include "store/store_query.h"
#include "store/store_schema.h"
#include "support/core_application.h"
#include "support/pg_cluster.h"
#include "support/sim_bench.h"
#include "support/temp_folder.h"
#include "view/dated_export.h"

namespace tilt::store {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::PgCluster;

// Two CSV rows of the export's columns hold the same sample: the same time, seconds and
// button, and the same angles (the store keeps numbers: a file's ".7" comes back as 0.7).
bool sameSample(const std::string& a, const std::string& b) {
    const auto fields = [](const std::string& row) {
        std::vector<std::string> f;
        std::size_t at = 0;
        for (std::size_t comma; (comma = row.find(',', at)) != std::string::npos; at = comma + 1) {
            f.push_back(row.substr(at, comma - at));
        }
        f.push_back(row.substr(at));
        return f;
    };
    const auto fa = fields(a);
    const auto fb = fields(b);
    if (fa.size() != fb.size() || fa.front() != fb.front() || fa[1] != fb[1] ||
        fa.back() != fb.back()) {
        return false;
    }
    for (std::size_t i = 2; i + 1 < fa.size(); ++i) {
        if (fa[i].empty() != fb[i].empty() ||
            (!fa[i].empty() && std::stod(fa[i]) != std::stod(fb[i]))) {
            return false;
        }
    }
    return true;
}

class TeamStore : public testing::TempFolderTest {
  protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }
    void SetUp() override {
        TempFolderTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = "t_" + std::string(info->name()).substr(0, 40);
        for (char& c : database) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        cluster().createDatabase(database);
    }
    static PgCluster& cluster() { return PgCluster::shared(); }
    [[nodiscard]] std::string admin() const { return cluster().adminConnection(database); }

    // A data file of a simulated logger, downloaded whole, in the library as complete (or not).
    DataFileEntry addRecording(platform::SqliteLibrary& library, const std::string& name,
                               device::Preload preload, int pages, std::uint64_t seed,
                               bool complete = true) {
        const std::string file = path(name);
        device::downloadSimulatedRecording(testing::recording(preload, pages, seed), file);
        return addFile(library, file, pages, complete);
    }
    // A data file on disk into the library.
    static DataFileEntry addFile(platform::SqliteLibrary& library, const std::string& file,
                                 int pages, bool complete = true) {
        const auto header = view::readRecordingHeader(file);
        DataFileEntry e;
        e.recording = {static_cast<std::int64_t>(header.fields.serialNumber),
                       header.fields.launchTime};
        e.firmware = header.fields.firmwareVersion;
        e.mode = header.fields.mode;
        e.channel = header.channelValue;
        e.path = file;
        e.size = std::filesystem::file_size(file);
        e.pages = pages;
        e.complete = complete;
        e.downloadedAt = "2026-12-07T10:00:00";
        e.program = "tiltctl";
        e.id = library.recordDataFile(e);
        return e;
    }

    // The dated export of a file, as CSV rows without its notes and column line.
    static std::vector<std::string> exportedRows(const std::string& file,
                                                 const view::ExportOptions& options = {}) {
        std::vector<std::string> rows;
        view::CsvSink sink([&](std::string_view line) { rows.emplace_back(line); });
        (void)view::exportRecording(file, sink, options);
        std::erase_if(rows, [](const std::string& r) { return r.starts_with("#"); });
        rows.erase(rows.begin());  // the columns
        return rows;
    }
    std::vector<std::string> queriedRows(std::int64_t serial, const std::string& from,
                                         const std::string& to) {
        PgConnection c(admin());
        std::vector<std::string> rows;
        view::CsvSink sink([&](std::string_view line) { rows.emplace_back(line); });
        (void)querySamples(c, serial, from, to, sink);
        std::erase_if(rows, [](const std::string& r) { return r.starts_with("#"); });
        rows.erase(rows.begin());
        return rows;
    }
    void initialise() {
        PgConnection c(admin());
        (void)initStore(c);
    }
    // The store's samples of `entry`'s logger over its file's times are its export's.
    void expectQueriedAsExported(const DataFileEntry& entry) {
        const auto exported = exportedRows(entry.path);
        ASSERT_FALSE(exported.empty());
        const auto time = [](const std::string& row) { return row.substr(0, row.find(',')); };
        const auto queried =
            queriedRows(entry.recording.serial, time(exported.front()), time(exported.back()));
        ASSERT_EQ(queried.size(), exported.size());
        for (std::size_t i = 0; i < queried.size(); ++i) {
            ASSERT_TRUE(sameSample(queried[i], exported[i])) << queried[i] << " / " << exported[i];
        }
    }
    std::int64_t count(const std::string& table) {
        PgConnection c(admin());
        return c.exec("SELECT count(*) FROM " + table).integer(0, 0);
    }

    std::string database;
};

// The message of what `f` throws, or "" when it throws nothing.
template <typename F>
std::string failureOf(F f) {
    try {
        f();
    } catch (const StoreError& e) {
        return e.what();
    }
    return {};
}

TEST_F(TeamStore, InitCreatesOrKeepsTheSchema_RefusesANewerOne_AndAStorelessDatabaseSaysSo) {
    PgConnection c(admin());
    platform::SqliteLibrary library(folder / "library.sqlite");
    EXPECT_THAT(failureOf([&] { (void)pushLibrary(c, library); }),
                HasSubstr("holds no Tiltavarometer team store. Whoever administers it runs "
                          "tiltctl store init --db URI once"));
    EXPECT_EQ(initStore(c), 0);
    EXPECT_EQ(initStore(c), kStoreSchemaVersion) << "a second init changes nothing";
    EXPECT_EQ(count("tilt_samples"), 0);
    c.exec("INSERT INTO tilt_schema_version (version) VALUES (99)");
    const std::string newer = failureOf([&] { (void)initStore(c); });
    EXPECT_THAT(newer, HasSubstr("holds schema version 99, newer than this program's"));
    EXPECT_THAT(failureOf([&] { requireStore(c); }), HasSubstr("schema version 99"));
}

// A push sends each complete file once, with its samples; the query gives back what the dated
// export of the files gives, across recordings; a second push sends nothing.
TEST_F(TeamStore, PushThenQuery_EqualsTheExport_AndASecondPushSendsNothing) {
    initialise();
    platform::SqliteLibrary library(folder / "library.sqlite");
    const auto first = addRecording(library, "a.tlg", device::Preload::Linear3, 6, 1);
    const auto bins = addRecording(library, "b.tlg", device::Preload::Bin, 4, 2);
    (void)addRecording(library, "cut.tlg", device::Preload::Linear1, 3, 3, false);
    library.recordSnapshot({0,
                            first.recording.serial,
                            "2026-12-07T09:00:00",
                            "read",
                            {{"TareX", "30"}, {"Averages", "4"}}});
    library.recordEvent({first.recording.serial, "2026-12-07T09:10:00", "erase", "completed", ""});

    PgConnection c(admin());
    std::vector<PushProgress> steps;
    const PushResult pushed =
        pushLibrary(c, library, [&](const PushProgress& p) { steps.push_back(p); });
    EXPECT_EQ(pushed.pushed, 2);
    EXPECT_EQ(pushed.waiting, 1) << "the cut-off download waits until it is completed";
    EXPECT_EQ(pushed.snapshots, 1);
    EXPECT_EQ(pushed.events, 1);
    const auto exported = exportedRows(first.path);
    EXPECT_EQ(pushed.samples, static_cast<long>(exported.size()))
        << "the bin recording has no samples";
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().done, 2);
    EXPECT_EQ(library.pushedTo(c.server()).size(), 2U);
    (void)bins;

    ASSERT_GE(exported.size(), 6U * 132) << "X,Y pairs and the button pushes";
    ASSERT_TRUE(std::any_of(exported.begin(), exported.end(), [](const std::string& row) {
        return row.ends_with(",1");
    })) << "a recording with button pushes";
    expectQueriedAsExported(first);
    // Both ends count: from the third sample to the tenth.
    const auto times = [](const std::string& row) { return row.substr(0, row.find(',')); };
    const auto middle = queriedRows(first.recording.serial, times(exported[2]), times(exported[9]));
    ASSERT_EQ(middle.size(), 8U);
    EXPECT_TRUE(sameSample(middle.front(), exported[2]));
    EXPECT_TRUE(sameSample(middle.back(), exported[9]));

    const PushResult again = pushLibrary(c, library);
    EXPECT_EQ(again.pushed, 0);
    EXPECT_EQ(again.alreadyThere, 2);
    EXPECT_EQ(again.snapshots + again.events, 0);
    EXPECT_EQ(count("tilt_samples"), static_cast<std::int64_t>(exported.size()));
    EXPECT_EQ(count("tilt_data_files"), 2);
}

// A recording downloaded again after the logger went on logging: the second file adds only the
// samples the first did not hold.
TEST_F(TeamStore, ARecordingDownloadedTwice_KeepsEachSampleOnce) {
    initialise();
    platform::SqliteLibrary library(folder / "library.sqlite");
    const auto early = addRecording(library, "early.tlg", device::Preload::Linear1, 3, 21);
    const auto later = addRecording(library, "later.tlg", device::Preload::Linear1, 7, 21);
    ASSERT_EQ(early.recording, later.recording) << "one recording, downloaded twice";
    PgConnection c(admin());
    EXPECT_EQ(pushLibrary(c, library).pushed, 2);
    EXPECT_EQ(count("tilt_samples"), 7 * 264);
    EXPECT_EQ(count("tilt_recordings"), 1);
    expectQueriedAsExported(later);
}

// The store times samples as the export on the launching computer does, from the moment
// logging started when the library knows it; a second recording of the logger that shares
// moments with the first (its launch time stamped by a clock set back) keeps all its samples;
// and the query reads the times whatever date style the server prefers.
TEST_F(TeamStore, TimedAsTheExport_OverlappingRecordingsKeptWhole_WhateverTheDateStyle) {
    initialise();
    platform::SqliteLibrary library(folder / "library.sqlite");
    const auto first = addRecording(library, "first.tlg", device::Preload::Linear1, 3, 31);
    std::string text = testing::readFile(first.path);
    text.replace(text.find("Launch Time: 11/02/2026 08:30:00"), 32,
                 "Launch Time: 11/02/2026 08:30:05");
    const std::string secondFile = path("second.tlg");
    writeFile(secondFile, text);
    const auto second = addFile(library, secondFile, 3);
    ASSERT_EQ(second.recording.serial, first.recording.serial);
    library.recordLoggingStart(first.recording, "2026-11-02T08:30:02.250", 60);
    view::ExportOptions fromLoggingStart;
    fromLoggingStart.loggingStarted = view::parseIsoTime("2026-11-02T08:30:02.250");

    PgConnection c(admin());
    EXPECT_EQ(pushLibrary(c, library).pushed, 2);
    EXPECT_EQ(count("tilt_samples"), 2 * 3 * 264);
    const PgResult started = c.exec(
        "SELECT logging_started, utc_offset_minutes FROM tilt_recordings ORDER BY launch_time");
    EXPECT_EQ(started.text(0, 0), "2026-11-02 08:30:02.25");
    EXPECT_EQ(started.text(0, 1), "60");
    EXPECT_TRUE(started.isNull(1, 0));

    c.exec("ALTER DATABASE " + database + " SET datestyle = 'SQL, DMY'");
    auto expected = exportedRows(first.path, fromLoggingStart);
    ASSERT_TRUE(expected.front().starts_with("2026-11-02T08:30:02.250,0,"));
    const auto fromSecond = exportedRows(second.path);
    expected.insert(expected.end(), fromSecond.begin(), fromSecond.end());
    auto queried =
        queriedRows(first.recording.serial, "2026-11-02T08:00:00", "2026-11-02T09:00:00");
    ASSERT_EQ(queried.size(), expected.size());
    std::sort(expected.begin(), expected.end());
    std::sort(queried.begin(), queried.end());
    for (std::size_t i = 0; i < queried.size(); ++i) {
        ASSERT_TRUE(sameSample(queried[i], expected[i])) << queried[i] << " / " << expected[i];
    }
}

// A store made by the program before gets the newer schema from init, its samples kept.
TEST_F(TeamStore, InitBringsAnOlderStoreUpToDate_KeepingWhatItHolds) {
    initialise();
    platform::SqliteLibrary library(folder / "library.sqlite");
    (void)addRecording(library, "a.tlg", device::Preload::Linear1, 2, 41);
    PgConnection c(admin());
    EXPECT_EQ(pushLibrary(c, library).pushed, 1);
    // The store as the first schema made it: samples keyed by logger and time alone.
    c.exec(
        "ALTER TABLE tilt_samples DROP CONSTRAINT tilt_samples_pkey, ADD PRIMARY KEY "
        "(serial, at)");
    c.exec("DELETE FROM tilt_schema_version WHERE version > 1");
    EXPECT_THAT(failureOf([&] { requireStore(c); }), HasSubstr("older than this program's"));
    EXPECT_EQ(initStore(c), 1);
    EXPECT_EQ(c.exec("SELECT pg_get_constraintdef(oid) FROM pg_constraint WHERE conname = "
                     "'tilt_samples_pkey'")
                  .text(0, 0),
              "PRIMARY KEY (serial, at, recording)");
    EXPECT_EQ(count("tilt_samples"), 2 * 264);
    EXPECT_EQ(pushLibrary(c, library).alreadyThere, 1);
}

// Two computers with overlapping libraries push at once: each recording is there once.
TEST_F(TeamStore, TwoComputersAtOnce_LeaveOneCopyOfEachRecording) {
    initialise();
    platform::SqliteLibrary laptop1(folder / "one.sqlite");
    platform::SqliteLibrary laptop2(folder / "two.sqlite");
    std::vector<DataFileEntry> shared;
    for (int i = 0; i < 4; ++i) {
        const auto e = addRecording(laptop1, "s" + std::to_string(i) + ".tlg",
                                    device::Preload::Linear2, 20, 10 + static_cast<unsigned>(i));
        DataFileEntry copy = e;
        copy.id = 0;
        (void)laptop2.recordDataFile(copy);  // the same file, downloaded onto both
        shared.push_back(e);
    }
    (void)addRecording(laptop2, "own.tlg", device::Preload::Linear1, 5, 99);
    std::atomic<int> pushed{0};
    std::vector<std::string> failures(2);
    std::vector<std::thread> pushes;
    for (int i = 0; i < 2; ++i) {
        pushes.emplace_back([&, i] {
            try {
                PgConnection c(admin());
                pushed += pushLibrary(c, i == 0 ? laptop1 : laptop2).pushed;
            } catch (const StoreError& e) {
                failures[static_cast<std::size_t>(i)] = e.what();
            }
        });
    }
    for (auto& t : pushes) {
        t.join();
    }
    EXPECT_EQ(failures, std::vector<std::string>(2));
    EXPECT_EQ(pushed.load(), 5);
    EXPECT_EQ(count("tilt_data_files"), 5);
    EXPECT_EQ(count("tilt_recordings"), 5);
    EXPECT_EQ(count("tilt_samples"), (4 * 20 + 5) * 264);
}

// The server drops the connection in the middle of a recording's samples: nothing of it stays,
// and the next push sends it whole, once.
TEST_F(TeamStore, ConnectionDroppedMidPush_LeavesNoHalfRecording_TheNextPushCompletesIt) {
    initialise();
    platform::SqliteLibrary library(folder / "library.sqlite");
    const auto big = addRecording(library, "big.tlg", device::Preload::Linear2, 800, 5);
    std::thread cut([&] {
        PgConnection watcher(admin());
        for (int tries = 0; tries < 2000; ++tries) {
            const PgResult copying = watcher.exec(
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE query LIKE 'COPY "
                "tilt_samples%' AND pid <> pg_backend_pid()");
            if (copying.rows() > 0) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    PgConnection c(admin());
    const std::string failure = failureOf([&] { (void)pushLibrary(c, library); });
    cut.join();
    EXPECT_THAT(failure, HasSubstr("the connection to the server was lost"));
    EXPECT_EQ(count("tilt_data_files"), 0);
    EXPECT_EQ(count("tilt_samples"), 0);
    EXPECT_TRUE(library.pushedTo(c.server()).empty());

    PgConnection again(admin());
    const PushResult result = pushLibrary(again, library);
    EXPECT_EQ(result.pushed, 1);
    EXPECT_EQ(count("tilt_samples"), 800 * 264);
    EXPECT_EQ(count("tilt_data_files"), 1);
    (void)big;
}

// Wrong password, a server that is not there, a role without the schema's grants: one message
// each naming the server, never the password.
TEST_F(TeamStore, FailuresNameTheServerAndWhatToDo_NeverThePassword) {
    cluster().createRole("tech_" + database, "right horse");
    const std::string wrong = cluster().uri(database, "tech_" + database, "s3cret-wrong");
    const std::string refused = failureOf([&] { PgConnection c(wrong); });
    EXPECT_THAT(refused, HasSubstr("refused the user name or password"));
    EXPECT_THAT(refused, HasSubstr("127.0.0.1:" + std::to_string(cluster().port())));
    EXPECT_THAT(refused, Not(HasSubstr("s3cret")));

    const std::string nowhere = failureOf(
        [] { PgConnection c("postgresql://someone:s3cret@127.0.0.1:1/tilt?connect_timeout=3"); });
    EXPECT_THAT(nowhere, HasSubstr("cannot be reached"));
    EXPECT_THAT(nowhere, Not(HasSubstr("s3cret")));

    // libpq quotes a connection string it cannot parse, or the piece it stumbled on.
    for (const char* mistyped :
         {"postgresql://tech:s3cret@[::1x/tilt", "postgresql://tech:s3cret%zz@db.example.org/tilt",
          "host=db user=tech password=s3cret dbname='tilt"}) {
        const std::string said = failureOf([&] { PgConnection c(mistyped); });
        EXPECT_THAT(said, HasSubstr("could not be reached")) << mistyped;
        EXPECT_THAT(said, Not(HasSubstr("s3cret"))) << said;
    }

    EXPECT_EQ(withoutPassword("postgresql://tech:s3cret@db.example.org:5432/tilt?sslmode=require"),
              "postgresql://tech@db.example.org:5432/tilt?sslmode=require");
    EXPECT_EQ(withoutPassword("postgresql://db.example.org/tilt?password=s3cret&sslmode=require"),
              "postgresql://db.example.org/tilt?sslmode=require");
    EXPECT_EQ(withoutPassword("host=db user=tech password='se cret' dbname=tilt"),
              "host=db user=tech dbname=tilt");
}

// A server that takes the connection and never answers (a host behind a dead link): given up at
// the connection's timeout with a message, or at once when the user stops.
TEST_F(TeamStore, AServerThatNeverAnswers_GivenUpAtItsTimeout_OrAtOnceWhenStopped) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const std::string uri =
        "postgresql://tech:s3cret@127.0.0.1:" + std::to_string(silent.serverPort()) +
        "/tilt?sslmode=disable";
    const auto timed = [](auto f) {
        const auto start = std::chrono::steady_clock::now();
        std::string said = failureOf(f);
        return std::pair(
            said, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    const auto [late, lateSeconds] = timed([&] { PgConnection c(uri + "&connect_timeout=1"); });
    EXPECT_THAT(late, HasSubstr("cannot be reached"));
    EXPECT_THAT(late, Not(HasSubstr("s3cret")));
    EXPECT_GE(lateSeconds, 0.9);

    std::stop_source stop;
    std::jthread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.request_stop();
    });
    const auto [stopped, stoppedSeconds] =
        timed([&] { PgConnection c(uri + "&connect_timeout=600", {}, stop.get_token()); });
    EXPECT_THAT(stopped, HasSubstr("was given up: nothing was sent"));
    EXPECT_LT(stoppedSeconds, 30) << "not the connection's ten minutes";
}

// A role with only the grants init prints can push, and cannot change what is there.
TEST_F(TeamStore, PushOnlyRole_PushesWithTheGrantsInitPrints) {
    PgConnection adminConnection(admin());
    (void)initStore(adminConnection);
    const std::string role = "pusher_" + database;
    cluster().createRole(role, "pw");
    for (const std::string& grant : pushOnlyGrants(role, database, "public")) {
        adminConnection.exec(grant);
    }
    platform::SqliteLibrary library(folder / "library.sqlite");
    (void)addRecording(library, "a.tlg", device::Preload::Linear1, 3, 7);
    PgConnection pusher(cluster().uri(database, role, "pw"));
    EXPECT_EQ(pushLibrary(pusher, library).pushed, 1);
    EXPECT_EQ(pushLibrary(pusher, library).alreadyThere, 1);
    EXPECT_THAT(failureOf([&] { pusher.exec("DELETE FROM tilt_samples"); }),
                HasSubstr("may not do that"));
}

// TLS as the connection asks: required and checked against the server's authority, it is
// used; checked against another authority, one message says what to look at.
TEST_F(TeamStore, TlsAsTheConnectionAsks_ACertificateThatDoesNotCheckOutIsTold) {
    const std::string role = "tls_" + database;
    cluster().createRole(role, "pw");
    const std::string uri = cluster().uri(database, role, "pw");
    const std::string authority = cluster().certificate().toStdString();
    for (const std::string& mode :
         {std::string("?sslmode=require"), "?sslmode=verify-ca&sslrootcert=" + authority}) {
        PgConnection c(uri + mode);
        EXPECT_EQ(c.exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()").text(0, 0),
                  "t")
            << mode;
    }
    PgConnection plain(uri + "?sslmode=disable");
    EXPECT_EQ(plain.exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()").text(0, 0),
              "f");

    // Another authority: a certificate the server's is not signed by.
    const std::string other = path("other.crt");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                              "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                              "/CN=elsewhere", "-keyout", QString::fromStdString(path("other.key")),
                              "-out", QString::fromStdString(other)});
    ASSERT_TRUE(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
    const std::string refused =
        failureOf([&] { PgConnection c(uri + "?sslmode=verify-ca&sslrootcert=" + other); });
    EXPECT_THAT(refused, HasSubstr("secure (TLS) connection could not be made"));
    EXPECT_THAT(refused, HasSubstr("sslrootcert"));
    EXPECT_THAT(refused, Not(HasSubstr(":pw@")));
}

}  // namespace
}  // namespace tilt::store
