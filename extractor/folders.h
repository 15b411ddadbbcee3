#pragma once
#include <QString>

namespace vintrop {

// The two folders the program works with, each ending in "/".
struct Folders {
    QString program;  // beside the program: the black list
    QString temp;     // the user's temporary folder: the result files
};

// The program's folder and the system's temporary folder. VINTROP_PROGRAM_DIR overrides the
// first (for running from a build tree or a test); the second follows TMPDIR.
Folders defaultFolders();

QString withSlash(const QString& folder);

}  // namespace vintrop
