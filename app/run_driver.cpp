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
#include "app/work_files.h"
#include "app/zone_search.h"
#include "platform/clock.h"
#include "platform/folder_lock.h"
#include "platform/program_path.h"
#include "platform/settings_file.h"
#include "platform/system_code_page.h"

namespace {

void printBanner(const RunParameters& parameters)
{
    emit(report::Banner);
    emit(report::ParametersHeader);
    emit(parameters.mode == 0 ? report::ProbativeMode : report::SimpleMode);
    emit(formatText(report::SourceParameter, toSystemCodePage(parameters.sourcePath).c_str()));
    emit(formatText(report::DestinationParameter, toSystemCodePage(parameters.destinationPath).c_str()));
    if (parameters.mode == 0) {
        // Shown as they go into the signature: bytes that are not UTF-8 read as Windows-1252.
        emit(formatText(report::ReasonParameter, toUtf8Text(parameters.reason).c_str()));
        emit(formatText(report::LocationParameter, toUtf8Text(parameters.location).c_str()));
    }
}

void printResult(const RunParameters& parameters, int32_t signingStart)
{
    const double signingTime = static_cast<double>(clockMilliseconds() - signingStart);
    const std::string destination = toSystemCodePage(parameters.destinationPath);
    emit(formatText(parameters.mode == 0 ? report::ProbativeSigningTime : report::SimpleSigningTime, signingTime));
    emit(report::ResultHeader);
    emit(formatText(parameters.mode == 0 ? report::SignedWithCertificate : report::SignedSimply, destination.c_str()));
}

// Error 0099: any failure that no step's own guard takes. Quiet builds neither print nor pause.
RunEnd unexpectedFailure(const std::string& description)
{
    if (VERBOSE) emit(formatText(errors::UnexpectedFailure.format, description.c_str()));
    return RunEnd{static_cast<int32_t>(errors::UnexpectedFailure.code), VERBOSE != 0};
}

int endRun(const RunEnd& end)
{
    if (end.pauses) sleepMilliseconds(duration);
    return end.exitCode;
}

int32_t runRoad(const std::vector<std::string>& args)
{
    // Start values.
    const std::string programFolder = folderOfPath(runningProgramPath());
    const Settings settings = readSettingsFile(settingsFilePath(programFolder));
    const ZoneSearchSettings zoneSearchSettings;
    ExitCode warningCode = ExitCode::Success;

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
    return static_cast<int32_t>(warningCode);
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
