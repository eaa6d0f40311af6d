#include "app/run_driver.h"

#include <exception>

#include "app/build_settings.h"
#include "app/certification_step.h"
#include "app/cleaning_step.h"
#include "app/console.h"
#include "app/failure_text.h"
#include "app/file_checks.h"
#include "app/image_stamping.h"
#include "app/run_end.h"
#include "app/run_parameters.h"
#include "app/zone_search.h"
#include "platform/clock.h"
#include "platform/folder_lock.h"
#include "platform/program_path.h"
#include "platform/settings_file.h"
#include "platform/system_code_page.h"

namespace {

void printBanner(const RunParameters& parameters)
{
    emit("\n");
    emit("##########################################################\n");
    emit("#####                                                #####\n");
    emit("#####   Tessalograph PRODUCTION                      #####\n");
    emit("#####   version 1.2                                  #####\n");
    emit("#####                                                #####\n");
    emit("##########################################################\n\n");
    emit("\n--- parametres utilises ---\n");
    if (parameters.mode == 0) {
        emit("         > signature a valeur probante (mode 0) en 2 etapes d'un fichier Pdf a l'aide d'un "
             "dispositif cryptographique (cle USB, carte a puce...)\n");
    } else {
        emit("         > signature simple (mode 1 ) d'un fichier Pdf (pas de certificat electronique)\n");
    }
    emit(formatText("         > fichier Pdf a signer                             : %s\n",
                    toSystemCodePage(parameters.sourcePath).c_str()));
    emit(formatText("         > fichier Pdf resultat                             : %s\n",
                    toSystemCodePage(parameters.destinationPath).c_str()));
    if (parameters.mode == 0) {
        // Shown as they go into the signature: bytes that are not UTF-8 read as Windows-1252.
        emit(formatText("         > motif signature                                  : %s\n",
                        toUtf8Text(parameters.reason).c_str()));
        emit(formatText("         > lieu signature                                   : %s\n",
                        toUtf8Text(parameters.location).c_str()));
    }
}

void printResult(const RunParameters& parameters, int32_t signingStart)
{
    const double signingTime = static_cast<double>(clockMilliseconds() - signingStart);
    const std::string destination = toSystemCodePage(parameters.destinationPath);
    if (parameters.mode == 0) {
        emit(formatText("     * temps signature probante (mode 0) %f msec.\n", signingTime));
    } else {
        emit(formatText("     * temps signature simple (mode 1) %f msec.\n", signingTime));
    }
    emit("\n--- resultat ---\n");
    if (parameters.mode == 0) {
        emit(formatText("     * %s signe avec apposition d'un certificat!\n", destination.c_str()));
    } else {
        emit(formatText("     * %s signe simplement!\n", destination.c_str()));
    }
}

// Error 0099: any failure that no step's own guard takes. Quiet builds neither print nor pause.
RunEnd unexpectedFailure(const std::string& description)
{
    if (VERBOSE) {
        emit(formatText("\n     * ERREUR 0099 : exception lors de l'apposition du certificat eletronique %s",
                        description.c_str()));
    }
    return RunEnd{99, VERBOSE != 0};
}

int endRun(const RunEnd& end)
{
    if (end.pauses) sleepMilliseconds(duration);
    return end.exitCode;
}

int runRoad(const std::vector<std::string>& args)
{
    // Start values.
    const std::string programFolder = folderOfPath(runningProgramPath());
    const Settings settings = readSettingsFile(settingsFilePath(programFolder));
    const ZoneSearchSettings zoneSearchSettings;
    int32_t warningCode = 0;

    const RunParameters parameters = readRunParameters(args, programFolder, settings);
    if (VERBOSE) printBanner(parameters);
    // From here to the end of the road no other run works in the destination's folder.
    const FolderLock folderLock = checkFiles(parameters);
    if (parameters.mode == 0) checkCredentials(parameters, args[3], args[5]);
    const WorkFiles workFiles = prepareWorkFiles(parameters, folderLock);

    try {
        SignatureZone zone;
        int32_t signingStart = 0;
        searchZone(parameters, programFolder, zoneSearchSettings, zone, warningCode, signingStart);

        StampingObjects stamping;
        stampSignatureImage(parameters, zone, workFiles.interPath, stamping);
        if (parameters.mode == 0) {
            runCleaningStep(programFolder, workFiles, folderLock, stamping);
            certifyDocument(parameters, zone, workFiles.cleanPath, settings, warningCode);
        } else {
            releaseStampingObjects(stamping);
        }

        if (VERBOSE) printResult(parameters, signingStart);
        removeWorkFiles(workFiles);
    } catch (const RunEnd&) {
        throw;
    } catch (...) {
        throw unexpectedFailure(describeCurrentFailure());
    }
    return warningCode;
}

} // namespace

int runSigning(const std::vector<std::string>& args)
{
    // Every pause comes after runRoad has returned: the folder is free by then.
    try {
        const int32_t warningCode = runRoad(args);
        if (VERBOSE) sleepMilliseconds(duration);
        return warningCode;
    } catch (const RunEnd& end) {
        return endRun(end);
    } catch (...) {
        // A failure outside every guard (out of memory while checking, say) still ends
        // the run with a reported error rather than a crash.
        return endRun(unexpectedFailure(describeCurrentFailure()));
    }
}
