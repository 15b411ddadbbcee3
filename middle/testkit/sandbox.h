#pragma once
// A machine of its own for one test: program folder, user data folder, temporary folder and a
// settings store, all inside a temporary folder.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>


struct Sandbox {
    QTemporaryDir dir;
    QString programFolder, baseFolder, tempFolder, dataFolder;

    Sandbox() {
        programFolder = dir.filePath(QStringLiteral("programa"));
        baseFolder = dir.filePath(QStringLiteral("dados"));
        tempFolder = dir.filePath(QStringLiteral("tmp"));
        dataFolder = baseFolder + QStringLiteral("/Zarn/Telmora/");
        for (const QString& f : {programFolder, baseFolder, tempFolder}) QDir().mkpath(f);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("config")));
    }
    static void writeFile(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};
