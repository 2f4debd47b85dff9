// tiltctl store against a PostgreSQL server the test starts itself: init, push and query as a
// script runs them, the query against the export of the same files, and one clear message with
// exit 1 for each failure a user meets, with no password in any output.
#include <gmock/gmock.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <filesystem>
#include <thread>

#include "device/recording_file.h"
#include "support/pg_cluster.h"
#include "support/sim_bench.h"
#include "tiltsim_process.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using tilt::testing::PgCluster;

class TiltctlStore : public ProgramTest {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        database = "e2e_" + std::string(info->name()).substr(0, 30);
        for (char& c : database) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        PgCluster::shared().createDatabase(database);
    }
    // tiltctl on this test's data root, without any PG* variable of the machine's.
    void onTestRoot(QProcess& ctl) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : env.keys()) {
            if (name.startsWith("PG")) {
                env.remove(name);
            }
        }
        env.insert("TILTAVAROMETER_HOME", QString::fromStdString(path("home")));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(path("config")));
        ctl.setProcessEnvironment(env);
    }
    CtlResult tiltctl(const QStringList& args) {
        return runTiltctl(args, [this](QProcess& ctl) { onTestRoot(ctl); });
    }
    QString admin() const {
        return QString::fromStdString(PgCluster::shared().adminConnection(database));
    }
    std::string database;
};

TEST_F(TiltctlStore, InitPushQuery_TheQueryGivesTheExportsSamples) {
    const auto init = tiltctl({"store", "init", "--db", admin()});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    EXPECT_THAT(init.out, HasSubstr("Created the team store at "));
    EXPECT_THAT(init.out, HasSubstr("GRANT SELECT, INSERT ON \"public\".tilt_schema_version"));
    EXPECT_THAT(tiltctl({"store", "init", "--db", admin()}).out, HasSubstr("is up to date"));

    const std::string file = path("walk.tlg");
    tilt::device::downloadSimulatedRecording(
        tilt::testing::recording(tilt::device::Preload::Linear3, 5, 3), file);
    ASSERT_EQ(tiltctl({"library", "import", QString::fromStdString(file)}).exitCode, 0);
    const QString serial =
        QString::number(QJsonDocument::fromJson(
                            QByteArray::fromStdString(tiltctl({"library", "list", "--json"}).out))
                            .object()
                            .value("serial")
                            .toInt());
    const auto push = tiltctl({"store", "push", "--db", admin(), "--json"});
    ASSERT_EQ(push.exitCode, 0) << push.err;
    EXPECT_THAT(push.out, HasSubstr("\"pushed\":1"));
    EXPECT_THAT(tiltctl({"store", "push", "--db", admin()}).out,
                HasSubstr("Pushed 0 data files (0 samples); 1 already in the store"));

    const auto exported = tiltctl({"export", QString::fromStdString(file)});
    std::vector<std::string> rows;
    for (const std::string& line : linesOf(exported.out)) {
        if (!line.starts_with("#")) {
            rows.push_back(line);
        }
    }
    ASSERT_GT(rows.size(), 2U);
    const auto timeOf = [](const std::string& row) {
        return QString::fromStdString(row.substr(0, row.find(',')));
    };
    const auto query =
        tiltctl({"store", "query", "--db", admin(), "--serial", serial, "--from", timeOf(rows[1]),
                 "--to", timeOf(rows.back()), "-o", QString::fromStdString(path("q.csv"))});
    ASSERT_EQ(query.exitCode, 0) << query.err;
    std::vector<std::string> queried;
    for (const std::string& line : linesOf(readFile(path("q.csv")))) {
        if (!line.starts_with("#")) {
            queried.push_back(line);
        }
    }
    EXPECT_EQ(queried.front(), rows.front()) << "the export's columns";
    ASSERT_EQ(queried.size(), rows.size());
    // Each sample's time, seconds and button as the export gives them (the angles are compared
    // as numbers in the store's own tests).
    const auto timing = [](const std::string& row) {
        const QStringList fields = QString::fromStdString(row).split(',');
        return fields[0] + "," + fields[1] + "," + fields.back();
    };
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(timing(queried[i]), timing(rows[i])) << "row " << i;
    }
    const auto json = tiltctl({"store", "query", "--db", admin(), "--serial", serial, "--from",
                               timeOf(rows[1]), "--to", timeOf(rows[1]), "--json"});
    EXPECT_EQ(linesOf(json.out).size(), 1U) << json.out;
    EXPECT_THAT(json.out, HasSubstr("\"time\":\"" + timeOf(rows[1]).toStdString() + "\""));
}

TEST_F(TiltctlStore, EachFailure_OneMessageExit1_NoPasswordAnywhere) {
    PgCluster::shared().createRole("tech_" + database, "right");
    const auto uri = [&](const std::string& password) {
        return QString::fromStdString(
            PgCluster::shared().uri(database, "tech_" + database, password));
    };
    struct Case {
        QStringList args;
        const char* said;
    };
    const Case cases[] = {
        {{"store", "push", "--db", uri("W0ng-pass")}, "refused the user name or password"},
        {{"store", "push", "--db", "postgresql://tech:W0ng-pass@127.0.0.1:1/tilt"},
         "cannot be reached"},
        {{"store", "query", "--db", uri("right"), "--serial", "1", "--from", "2026-01-01T00:00:00",
          "--to", "2026-01-02T00:00:00"},
         "holds no Tiltavarometer team store"},
    };
    for (const Case& c : cases) {
        const auto run = tiltctl(c.args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.said));
        const auto lines = linesOf(run.err);
        EXPECT_LE(lines.size(), 2U) << "the warning about --db, and the message" << run.err;
        for (const std::string& output : {run.out, run.err}) {
            EXPECT_THAT(output, Not(HasSubstr("W0ng-pass")));
            EXPECT_THAT(output, Not(HasSubstr(":right@")));
        }
    }
    // A newer schema: refused by push and by init.
    ASSERT_EQ(tiltctl({"store", "init", "--db", admin()}).exitCode, 0);
    PgCluster::shared().sql("INSERT INTO tilt_schema_version (version) VALUES (99)", database);
    for (const char* command : {"init", "push"}) {
        const auto run = tiltctl({"store", command, "--db", admin()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err, HasSubstr("newer than this program's")) << command;
    }
}

// The client killed mid-push (as a laptop loses power): the server keeps the data files sent
// whole and nothing of the one being sent; the next push sends the rest, none twice.
TEST_F(TiltctlStore, PushKilledMidway_TheNextPushCompletesIt_NoneTwice) {
    ASSERT_EQ(tiltctl({"store", "init", "--db", admin()}).exitCode, 0);
    constexpr int kFiles = 12;
    constexpr int kPages = 150;
    std::filesystem::create_directories(path("field"));
    for (int seed = 1; seed <= kFiles; ++seed) {
        tilt::device::downloadSimulatedRecording(
            tilt::testing::recording(tilt::device::Preload::Linear3, kPages,
                                     static_cast<std::uint64_t>(seed)),
            path("field/r" + std::to_string(seed) + ".tlg"));
    }
    ASSERT_EQ(tiltctl({"library", "import", QString::fromStdString(path("field"))}).exitCode, 0);
    const auto onServer = [this](const char* sql) {
        return std::stol(PgCluster::shared().value(sql, database));
    };
    // Data files whose samples are not all there: a half recording.
    constexpr const char* kHalf =
        "SELECT count(*) FROM tilt_data_files f WHERE f.slots <> (SELECT count(*) FROM "
        "tilt_samples s WHERE s.recording = f.recording)";

    QProcess push;
    onTestRoot(push);
    push.start(TILTCTL_PATH, {"store", "push", "--db", admin()});
    ASSERT_TRUE(push.waitForStarted());
    const auto start = Clock::now();
    while (onServer("SELECT count(*) FROM tilt_data_files") < 2 && secondsSince(start) < 60) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    push.kill();
    ASSERT_TRUE(push.waitForFinished(10000));
    ASSERT_EQ(push.exitStatus(), QProcess::CrashExit);
    // The killed client's server process ends its last transaction (a commit already sent, or
    // the rollback) once it sees the socket close; counted after that.
    while (onServer("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                    "AND pid <> pg_backend_pid()") > 0 &&
           secondsSince(start) < 60) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const long sent = onServer("SELECT count(*) FROM tilt_data_files");
    ASSERT_GE(sent, 2);
    ASSERT_LT(sent, kFiles) << "the push ended before it was killed: nothing was tested";
    EXPECT_EQ(onServer(kHalf), 0);

    const auto again = tiltctl({"store", "push", "--db", admin(), "--json"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const QJsonObject said = QJsonDocument::fromJson(QByteArray::fromStdString(again.out)).object();
    EXPECT_EQ(said.value("pushed").toInt(), kFiles - sent);
    EXPECT_EQ(said.value("alreadyThere").toInt(), sent);
    EXPECT_EQ(onServer("SELECT count(*) FROM tilt_data_files"), kFiles);
    EXPECT_EQ(onServer("SELECT count(DISTINCT recording) FROM tilt_data_files"), kFiles);
    EXPECT_EQ(onServer(kHalf), 0);
    EXPECT_EQ(onServer("SELECT count(*) FROM tilt_samples"),
              onServer("SELECT sum(slots) FROM tilt_data_files"));
}

}  // namespace
