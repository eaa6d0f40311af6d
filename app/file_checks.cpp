#include "app/file_checks.h"

#include "app/file_utilities.h"
#include "app/run_end.h"
#include "app/text_comparison.h"
#include "app/work_files.h"
#include "platform/file_system.h"
#include "platform/path_split.h"
#include "platform/system_code_page.h"

namespace {

std::string withoutTrailingBackslashes(std::string text)
{
    while (!text.empty() && text.back() == '\\') text.pop_back();
    return text;
}

} // namespace

FolderLock checkFiles(const RunParameters& parameters)
{
    const std::string source = toSystemCodePage(parameters.sourcePath);
    const std::string destination = toSystemCodePage(parameters.destinationPath);
    const std::string& image = parameters.imagePath;

    const std::string sourceExtension = splitPath(source).extension;
    const PathParts destinationParts = splitPath(destination);
    const std::string destinationFolder = withoutTrailingBackslashes(destinationParts.drive + destinationParts.folder);
    const std::string destinationExtension = destinationParts.extension;
    const std::string imageExtension = splitPath(image).extension;

    if (source.empty()) endRunWithError(errors::SourceNameEmpty);
    if (destination.empty()) endRunWithError(errors::DestinationNameEmpty);
    if (image.empty()) endRunWithError(errors::ImageNameEmpty);
    if (!equalIgnoringCase(sourceExtension, ".pdf")) endRunWithError(errors::SourceExtension, sourceExtension.c_str());
    if (!equalIgnoringCase(destinationExtension, ".pdf")) {
        endRunWithError(errors::DestinationExtension, destinationExtension.c_str());
    }
    if (!equalIgnoringCase(imageExtension, ".jpg") && !equalIgnoringCase(imageExtension, ".jpeg")) {
        endRunWithError(errors::ImageExtension, imageExtension.c_str());
    }
    if (Existence(source.c_str()) == 0) endRunWithError(errors::SourceNotFound, source.c_str());
    if (Existence(destinationFolder.c_str()) == 0) {
        endRunWithError(errors::DestinationFolderNotFound, destinationFolder.c_str());
    }
    if (Existence(image.c_str()) == 0) endRunWithError(errors::ImageNotFound, image.c_str());
    // Two runs with one destination must not meet even here: the probe creates and removes
    // the destination's name when it is missing.
    FolderLock folderLock(folderOfFile(destination));
    if (!probeWrite(destination)) endRunWithError(errors::DestinationFolderNotWritable, destinationFolder.c_str());
    if (equalIgnoringCase(source, destination) || sameFile(source, destination)) {
        endRunWithError(errors::SourceIsDestination, destination.c_str());
    }
    // The work files of the destination's folder are deleted before the run and after it:
    // a source or destination that is one of them would be lost. Refused before anything is
    // deleted.
    const std::string taken = pathTakenByWorkFile(source, destination, workFilePaths(destination));
    if (!taken.empty()) endRunWithError(errors::PathIsAWorkFile, taken.c_str());
    return folderLock;
}
