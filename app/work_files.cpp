#include "app/work_files.h"

#include "app/file_utilities.h"
#include "platform/file_system.h"
#include "platform/path_split.h"
#include "platform/system_code_page.h"
#include "platform/whole_file.h"

WorkFiles workFilePaths(const std::string& destinationPath)
{
    const PathParts parts = splitPath(destinationPath);
    const std::string folder = parts.drive + parts.folder;
    return WorkFiles{folder + "inter.pdf", folder + "clean.pdf"};
}

std::string pathTakenByWorkFile(const std::string& sourcePath, const std::string& destinationPath,
                                const WorkFiles& workFiles)
{
    for (const std::string* path : {&sourcePath, &destinationPath}) {
        for (const std::string* workFile : {&workFiles.interPath, &workFiles.cleanPath}) {
            // Names are compared exactly: on this system INTER.pdf is another file, which the run
            // never deletes.
            if (*path == *workFile || sameFile(*path, *workFile)) return *path;
        }
    }
    return std::string();
}

WorkFiles prepareWorkFiles(const RunParameters& parameters, const FolderLock& folderLock)
{
    const std::string destination = toSystemCodePage(parameters.destinationPath);
    const WorkFiles workFiles = workFilePaths(destination);
    smoothDeleteFile(workFiles.interPath, 1);
    smoothDeleteFile(workFiles.cleanPath, 1);
    smoothDeleteFile(destination, 1);
    // Only the holder of the folder's lock may take an unfinished file for a leftover.
    if (folderLock.held()) removeUnfinishedReplacements(folderLock.folder());
    return workFiles;
}

void removeWorkFiles(const WorkFiles& workFiles)
{
    smoothDeleteFile(workFiles.interPath, 1);
    smoothDeleteFile(workFiles.cleanPath, 1);
}
