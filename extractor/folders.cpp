/*
 * Works out the two folder paths the program uses, each with a trailing slash so that file names
 * can be appended directly.
 */
#include "extractor/folders.h"

#include <QCoreApplication>
#include <QDir>

namespace vintrop {

QString withSlash(const QString& folder) {
    // An empty path stays empty rather than becoming "/".
    if (folder.isEmpty() || folder.endsWith(u'/')) return folder;
    return folder + u'/';
}

Folders defaultFolders() {
    Folders f;
    const QString override = qEnvironmentVariable("VINTROP_PROGRAM_DIR");
    f.program = withSlash(override.isEmpty() ? QCoreApplication::applicationDirPath() : override);
    f.temp = withSlash(QDir::tempPath());
    return f;
}

}  // namespace vintrop
