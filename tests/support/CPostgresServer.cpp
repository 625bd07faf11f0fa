/*
 * Builds a throwaway PostgreSQL cluster by running the server's own command-line programs, and
 * talks to it through libpq. Start finds the programs and a port, runs initdb and hands over to
 * StartAgain, which is also the way back after Stop. Data folder and port stay the same over a
 * restart, so the URLs from AddBench stay valid. Administrator statements go over the socket in
 * the scratch folder without a password, while added roles log in over TCP with theirs. A failed
 * command or statement leaves its reason in error_, which later successes do not clear.
 */
#include "tests/support/CPostgresServer.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include <QDir>
#include <QFile>

namespace {
// initdb creates this superuser and Admin() logs in as it, so both must use the same name.
constexpr const char* kAdmin = "quantar_admin";

// The newest installed server's programs (Debian keeps them out of PATH).
QString ServerBinFolder() {
    QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, since as text "9" would come before "15" here. A folder name that is no
    // number counts as 0 and goes last.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : versions) {
        const QString bin = "/usr/lib/postgresql/" + version + "/bin";
        // A version's folder can exist without the server's programs: with 16 lacking initdb and
        // 15 having it, 15 is taken.
        if (QFile::exists(bin + "/initdb"))
            return bin;
    }
    return {};
}

// Binds to port 0, which makes the kernel choose an unused port, and reads the choice back. The
// socket is closed before returning because the server must bind that port itself. Gives 0 when
// the port cannot be bound or read.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// An SQL string literal: each single quote is doubled, so o'neil becomes 'o''neil'. Works on a
// copy, as replace() changes its string in place.
QString Quoted(const QString& text) {
    return "'" + QString(text).replace("'", "''") + "'";
}
}  // namespace

CPostgresServer::CPostgresServer() = default;

CPostgresServer::~CPostgresServer() {
    // The server has to be down before dir_ is destroyed, which happens after this body and
    // removes the folder it works in.
    if (running_)
        Stop(false);
}

// fork and exec rather than QProcess: a process of threads (the tests' syncs run while the
// server is stopped and started) must not run the child in its own memory, as a vfork
// does, or the thread sanitizer loses track of its locks.
bool CPostgresServer::Run(const QString& program, const QStringList& arguments) {
    QStringList words = QStringList{bin_ + "/" + program} + arguments;
    if (::geteuid() == 0)
        words = QStringList{"runuser", "-u", "postgres", "--"} + words;
    // The words are made before the fork: in the child of a process with threads, another thread's
    // heap lock could stay held for good, so the child must not allocate.
    std::vector<QByteArray> bytes;
    for (const QString& word : words)
        bytes.push_back(word.toLocal8Bit());
    // These pointers lead into the arrays in bytes, which must not grow or change from here until
    // the exec.
    std::vector<char*> argv;
    for (QByteArray& word : bytes)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray output = QFile::encodeName(dir_.filePath("command.log"));
    // Truncated each time, so an error quotes the last command only. The exec closes this
    // descriptor, while the dup2 copies on standard output and error stay open.
    const int log = ::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(log);
    int status = 0;
    // An exec that fails shows up here as exit status 127, and a child killed by a signal fails
    // WIFEXITED.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        QFile told(dir_.filePath("command.log"));
        told.open(QIODevice::ReadOnly);
        error_ = program + " failed: " + QString::fromLocal8Bit(told.readAll());
        return false;
    }
    return true;
}

bool CPostgresServer::Start() {
    bin_ = ServerBinFolder();
    if (bin_.isEmpty()) {
        error_ = "no PostgreSQL server is installed (Debian package postgresql-15)";
        return false;
    }
    if (!dir_.isValid()) {
        error_ = "no temporary folder";
        return false;
    }
    // initdb will run as postgres and create the data folder inside this one, so postgres must own
    // it.
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("postgres");
        if (!user ||
            ::chown(QFile::encodeName(dir_.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            error_ = "the user postgres is missing or cannot own the server's folder";
            return false;
        }
    }
    port_ = FreePort();
    // Trust on the local socket lets Admin() in without a password; scram on TCP makes the added
    // roles prove theirs.
    if (!Run("initdb", {"-D", dir_.filePath("data"), "-U", kAdmin, "--auth-local=trust",
                        "--auth-host=scram-sha-256", "-E", "UTF8", "--no-locale", "--no-sync",
                        "--no-instructions"}))
        return false;
    return StartAgain();
}

bool CPostgresServer::StartAgain() {
    // Only TCP on loopback, and a socket in the scratch folder for the administrator. A
    // killed server keeps what it committed (the system still has it), not a lost machine.
    const QString options = QString(
                                "-c listen_addresses=127.0.0.1 -p %1 -k %2 -c fsync=off "
                                "-c full_page_writes=off")
                                .arg(port_)
                                .arg(dir_.path());
    // With -w pg_ctl returns once the server takes connections, or fails after 60 seconds, so
    // callers can connect right away.
    running_ = Run("pg_ctl", {"-D", dir_.filePath("data"), "-l", dir_.filePath("server.log"), "-w",
                              "-t", "60", "-o", options, "start"});
    return running_;
}

// Fast ends the sessions and shuts down in order; immediate skips that, so the next start goes
// through crash recovery.
bool CPostgresServer::Stop(bool immediate) {
    const bool stopped = Run("pg_ctl", {"-D", dir_.filePath("data"), "-m",
                                        immediate ? "immediate" : "fast", "-w", "stop"});
    running_ = !stopped;
    return stopped;
}

QString CPostgresServer::PassFile() const {
    return dir_.filePath("pgpass");
}

bool CPostgresServer::AddBench(const QString& role, const QString& password,
                               const QString& database, QString& url) {
    // Two calls, because statements sent together run as one transaction and CREATE DATABASE is
    // refused inside one. The role comes first, as the database names it as owner.
    if (!Sql("postgres",
             QString("CREATE ROLE \"%1\" LOGIN PASSWORD %2").arg(role, Quoted(password))) ||
        !Sql("postgres", QString("CREATE DATABASE \"%1\" OWNER \"%2\"").arg(database, role)))
        return false;
    // Appending keeps the lines of roles added earlier. libpq ignores a password file that group
    // or others can access, hence the permissions.
    QFile file(PassFile());
    if (!file.open(QIODevice::Append) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error_ = "cannot write " + PassFile();
        return false;
    }
    file.write(
        QString("127.0.0.1:%1:%2:%3:%4\n").arg(port_).arg(database, role, password).toUtf8());
    url = QString("postgresql://%1@127.0.0.1:%2/%3").arg(role).arg(port_).arg(database);
    return true;
}

// A host that begins with a slash makes libpq use the Unix socket in that folder. The caller must
// PQfinish the connection even when connecting failed.
PGconn* CPostgresServer::Admin(const QString& database) {
    const QByteArray info = QString("host=%1 port=%2 user=%3 dbname=%4")
                                .arg(dir_.path())
                                .arg(port_)
                                .arg(kAdmin, database)
                                .toUtf8();
    return PQconnectdb(info.constData());
}

bool CPostgresServer::Sql(const QString& database, const QString& sql) {
    return Query(database, sql, nullptr);
}

QString CPostgresServer::Value(const QString& database, const QString& sql) {
    QString value;
    Query(database, sql, &value);
    return value;
}

// Sql and Value both end here; value may be null when the result does not matter. No rows, or a
// NULL in the first field, gives an empty text and still counts as success.
bool CPostgresServer::Query(const QString& database, const QString& sql, QString* value) {
    PGconn* conn = Admin(database);
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (ok && value)
            *value =
                PQntuples(result) > 0 ? QString::fromUtf8(PQgetvalue(result, 0, 0)) : QString();
        PQclear(result);
    }
    // The message belongs to conn, so it is copied before PQfinish frees it.
    if (!ok)
        error_ = QString::fromUtf8(PQerrorMessage(conn));
    PQfinish(conn);
    return ok;
}
