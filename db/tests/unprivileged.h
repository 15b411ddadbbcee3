#pragma once
// Runs a piece of a test in a child process without the rights to write everywhere, so that a
// read-only folder is read-only even when the tests run as root.
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <functional>

namespace unprivileged {

// Makes folder readable and enterable by anyone, and not writable, with the files in it
// readable and writable by anyone (the file is writable, its folder is not).
inline void makeFolderReadOnly(const QString& folder) {
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        QFile::setPermissions(QDir(folder).filePath(f), QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ReadGroup | QFile::WriteGroup |
                                                            QFile::ReadOther | QFile::WriteOther);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}
inline void makeFolderWritable(const QString& folder) {
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Runs work in a child (as the user "nobody" when the tests run as root); returns what it
// returned, or a text beginning with "!" when the child failed.
inline QString run(const std::function<QString()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return QStringLiteral("!pipe");
    const pid_t pid = fork();
    if (pid < 0) return QStringLiteral("!fork");
    if (pid == 0) {
        close(fds[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        QByteArray out;
        try {
            out = work().toUtf8();
        } catch (...) {
            out = "!exception";
        }
        const char* p = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t n = write(fds[1], p, size_t(left));
            if (n <= 0) break;
            p += n;
            left -= n;
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    QByteArray got;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("!child ended with %1").arg(status);
    return QString::fromUtf8(got);
}

}  // namespace unprivileged
