#include "app/file_checks.h"

#include "app/console.h"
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

[[noreturn]] void fail(int number, const char* format, const std::string& shown)
{
    endRunWithError(number, formatText(format, shown.c_str()));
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

    if (source.empty()) endRunWithError(3, "\n     * ERREUR 0003 : nom fichier PDF source vide\n");
    if (destination.empty()) endRunWithError(4, "\n     * ERREUR 0004 : nom fichier PDF destination vide\n");
    if (image.empty()) endRunWithError(5, "\n     * ERREUR 0005 : nom fichier signature JPG vide\n");
    if (!equalIgnoringCase(sourceExtension, ".pdf")) {
        fail(6, "\n     * ERREUR 0006 : extension %s du fichier PDF source (extension PDF attendue)\n", sourceExtension);
    }
    if (!equalIgnoringCase(destinationExtension, ".pdf")) {
        fail(7, "\n     * ERREUR 0007 : extension %s du fichier PDF detination (extension PDF attendue)\n",
             destinationExtension);
    }
    if (!equalIgnoringCase(imageExtension, ".jpg") && !equalIgnoringCase(imageExtension, ".jpeg")) {
        fail(8, "\n     * ERREUR 0008 : extension %s du fichier signature non conforme (JPG ou JPEG attendue)\n",
             imageExtension);
    }
    if (Existence(source.c_str()) == 0) fail(9, "\n     * ERREUR 0009 : PDF source %s non trouve\n", source);
    if (Existence(destinationFolder.c_str()) == 0) {
        fail(10, "\n     * ERREUR 0010 : repertoire du PDF destination %s non trouve\n", destinationFolder);
    }
    if (Existence(image.c_str()) == 0) fail(11, "\n     * ERREUR 0011 : imagette signature %s non trouve\n", image);
    // Two runs with one destination must not meet even here: the probe creates and removes
    // the destination's name when it is missing.
    FolderLock folderLock(folderOfFile(destination));
    if (!probeWrite(destination)) {
        fail(12, "\n     * ERREUR 0012 : le repertoire de sortie n'a pas de droits d'ecriture (%s)\n", destinationFolder);
    }
    if (equalIgnoringCase(source, destination) || sameFile(source, destination)) {
        fail(13, "\n     * ERREUR 0013 : les fichiers PDF source et destination ne peuvent avoir le meme nom (%s)\n",
             destination);
    }
    // The work files of the destination's folder are deleted before the run and after it:
    // a source or destination that is one of them would be lost. Refused with the number
    // of the name check, before anything is deleted.
    const std::string taken = pathTakenByWorkFile(source, destination, workFilePaths(destination));
    if (!taken.empty()) {
        fail(13,
             "\n     * ERREUR 0013 : les fichiers PDF source et destination ne peuvent porter le nom d'un fichier "
             "de travail (%s)\n",
             taken);
    }
    return folderLock;
}
