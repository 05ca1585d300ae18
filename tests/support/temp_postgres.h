#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

// A throw-away PostgreSQL server of the test's own: a cluster in a temporary folder, reached only
// through a Unix socket in that folder, stopped and removed at the end. When running as root the
// server runs as the `postgres` system user, which owns the folder.
//
//   TempPostgres server;                       // once per test program (initdb takes a second)
//   if (!server.ok()) QSKIP(qPrintable(server.why()));
//   Database db(Database::Server{server.newDatabase()}, Database::OpenMode::CreateIfMissing);
class TempPostgres {
public:
    // Debian's folder for the server's programs; KORNALIA_PG_BIN names another.
    static QString binDir()
    {
        return qEnvironmentVariable("KORNALIA_PG_BIN", QStringLiteral("/usr/lib/postgresql/15/bin"));
    }
    static bool installed()
    {
        return QFileInfo(binDir() + QStringLiteral("/initdb")).isExecutable() &&
               QFileInfo(binDir() + QStringLiteral("/pg_ctl")).isExecutable() &&
               QFileInfo(binDir() + QStringLiteral("/createdb")).isExecutable();
    }

    TempPostgres() { start(); }
    ~TempPostgres() { stop(); }
    TempPostgres(const TempPostgres&) = delete;
    TempPostgres& operator=(const TempPostgres&) = delete;

    bool ok() const { return m_running; }
    // Why there is no server: not installed, or what initdb or pg_ctl said.
    QString why() const { return m_why; }

    // A libpq URI for `database` on this server.
    QString uri(const QString& database) const
    {
        // Concatenated: the percent-encoded folder must not meet QString::arg's markers.
        return QStringLiteral("postgresql:///") + database + QStringLiteral("?host=") +
               QString::fromUtf8(QUrl::toPercentEncoding(m_dir.path())) + QStringLiteral("&port=") +
               QString::number(kPort) + QStringLiteral("&user=") + kUser;
    }
    // A new empty database; its URI, or empty when the server refused.
    QString newDatabase()
    {
        const QString name = QStringLiteral("k%1").arg(++m_databases);
        if (!run(binDir() + QStringLiteral("/createdb"), {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"),
                                                          QString::number(kPort), QStringLiteral("-U"), kUser, name}))
            return QString();
        return uri(name);
    }

private:
    static constexpr int kPort = 5433; // names the socket file only: no TCP is opened
    static inline const QString kUser = QStringLiteral("kornalia");

    void start()
    {
        if (!installed()) {
            m_why = QStringLiteral("PostgreSQL server binaries not installed in ") + binDir();
            return;
        }
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("postgres");
            if (!pw) {
                m_why = QStringLiteral("running as root and there is no postgres system user");
                return;
            }
            m_asPostgres = true;
            if (chown(QFile::encodeName(m_dir.path()).constData(), pw->pw_uid, pw->pw_gid) != 0) {
                m_why = QStringLiteral("cannot give the temporary folder to postgres");
                return;
            }
        }
        const QString data = m_dir.filePath(QStringLiteral("data"));
        if (!run(binDir() + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), kUser, QStringLiteral("-A"), QStringLiteral("trust"),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                  QStringLiteral("--locale-provider=icu"), QStringLiteral("--icu-locale=es-AR"),
                  QStringLiteral("--no-sync")}))
            return;
        QFile conf(data + QStringLiteral("/postgresql.conf"));
        if (!conf.open(QIODevice::Append)) {
            m_why = QStringLiteral("cannot write postgresql.conf");
            return;
        }
        conf.write(QStringLiteral("\nlisten_addresses = ''\nunix_socket_directories = '%1'\nport = %2\n"
                                  "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n")
                       .arg(m_dir.path())
                       .arg(kPort)
                       .toUtf8());
        conf.close();
        m_data = data;
        m_running = run(binDir() + QStringLiteral("/pg_ctl"),
                        {QStringLiteral("-D"), data, QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")),
                         QStringLiteral("-w"), QStringLiteral("start")});
        if (m_running) watch();
    }

    // A test that aborts never reaches the destructor, and the server would outlive it: a small
    // watcher stops it and removes its folder once this process is gone.
    void watch()
    {
        QString stop = QStringLiteral("'%1/pg_ctl' -D '%2' -m immediate -w stop").arg(binDir(), m_data);
        if (m_asPostgres) stop = QStringLiteral("runuser -u postgres -- ") + stop;
        const QString script =
            QStringLiteral("exec </dev/null >/dev/null 2>&1; for f in /proc/self/fd/*; do n=${f##*/}; [ \"$n\" -gt 2 ] && eval \"exec $n>&-\"; done "
                           "2>/dev/null; while kill -0 %1 2>/dev/null; do sleep 1; done; %2 >/dev/null 2>&1; "
                           "rm -rf '%3'")
                .arg(QCoreApplication::applicationPid())
                .arg(stop, m_dir.path());
        QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    }

    void stop()
    {
        if (!m_running) return;
        m_running = false;
        run(binDir() + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"),
             QStringLiteral("stop")});
    }

    // Runs a server program, as postgres when this process is root; false with m_why set on failure.
    bool run(const QString& program, QStringList args)
    {
        QString exe = program;
        if (m_asPostgres) {
            args.prepend(program);
            args.prepend(QStringLiteral("--"));
            args.prepend(QStringLiteral("postgres"));
            args.prepend(QStringLiteral("-u"));
            exe = QStringLiteral("runuser");
        }
        QProcess p;
        // The server must not hold what this process holds open (a build lock, a test's pipes).
        p.setChildProcessModifier([] {
            for (int fd = 3; fd < 1024; ++fd) {
                const int flags = fcntl(fd, F_GETFD);
                if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
            }
        });
        p.setWorkingDirectory(m_dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(exe, args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            m_why = QFileInfo(program).fileName() + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAll());
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_data;
    QString m_why;
    bool m_asPostgres = false;
    bool m_running = false;
    int m_databases = 0;
};
