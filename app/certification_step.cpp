#include "app/certification_step.h"

#include <iostream>
#include <stdexcept>

#include "app/build_settings.h"
#include "app/console.h"
#include "app/messages.h"
#include "app/signature_rectangle.h"
#include "scribox/scribox.h"
#include "platform/system_code_page.h"
#include "platform/whole_file.h"

namespace {

// The certificate whose SHA-1 thumbprint was given, stored into the engine, and the report
// line. False when any of it fails, a certificate whose subject name cannot be read included;
// a store that cannot be read is no missing certificate, and no list would help: that failure
// goes on to the run's guard.
bool loadCertificateByThumbprint(scribox::Scribox& engine, const std::wstring& thumbprint)
{
    try {
        engine.DigitalSignatureCertificate =
            engine.LoadCertificate(false, scribox::SearchByThumbprint, thumbprint, scribox::ScopeAllTokens);
        const std::wstring subjectName =
            engine.DigitalSignatureCertificate.GetNameInfo(scribox::SimpleName, false);
        if (VERBOSE) {
            emit(formatText(report::CertificateFound, toUtf8Text(thumbprint).c_str(), toUtf8Text(subjectName).c_str()));
        }
        return true;
    } catch (const scribox::StoreUnreadableError&) {
        throw;
    } catch (...) {
        return false;
    }
}

// Warning 0002: the user picks the certificate from the engine's list.
void loadCertificateChosenByUser(scribox::Scribox& engine, const std::wstring& thumbprint, ExitCode& warningCode)
{
    warningCode = ExitCode::CertificateChosenFromList;
    if (VERBOSE) emit(formatText(warnings::CertificateNotFound, toUtf8Text(thumbprint).c_str()));
    engine.DigitalSignatureCertificate = engine.LoadCertificate(
        false, L"", L"Digital certificates", L"Select the digital certificate", scribox::ScopeAllTokens);
}

} // namespace

void certifyDocument(const RunParameters& parameters, const SignatureZone& zone, const std::string& cleanPath,
                     const Settings& settings, ExitCode& warningCode)
{
    if (VERBOSE) emit(report::CertificationHeader);

    scribox::Scribox engine(scribox::EngineEnvironment{
        settings.pkcs11Module.value_or(std::string()), &std::cin, &std::cout});

    // Read with the room the signature takes, so that the file is never held twice.
    engine.LoadPDFDocument(readWholeFile(cleanPath, scribox::UpdateRoom));

    if (!loadCertificateByThumbprint(engine, parameters.thumbprint)) {
        loadCertificateChosenByUser(engine, parameters.thumbprint, warningCode);
    }

    engine.SmartCardPIN = parameters.pin.value_or(std::wstring());
    engine.SigningReason = parameters.reason;
    engine.SigningLocation = parameters.location;
    engine.SaveAsPDFA = true;
    engine.FontFile = L"c:\\windows\\fonts\\arial.ttf";
    engine.VisibleSignature = true;
    engine.SignatureBasicPosition = scribox::BasicLocationDefault;
    if (zone.page == -1) {
        engine.SignaturePage = 1;
    } else {
        engine.SignaturePage = zone.page;
        engine.SignaturePosition = signatureRectangle(zone);
    }
    engine.SignatureText = L"";
    if (parameters.timeStamping != 0) {
        // Never sign without the time stamp that was asked for.
        if (!settings.timeStampServerUrl) {
            throw std::runtime_error(failures::TimeStampServerMissing);
        }
        engine.TimeStamping().setServerURL(*settings.timeStampServerUrl);
    }
    engine.CertifySignature = scribox::CertifyFormFilling;

    if (VERBOSE) emit(report::Certifying);
    const std::vector<unsigned char> signedDocument = engine.ApplyDigitalSignature();
    writeWholeFile(toSystemCodePage(parameters.destinationPath), signedDocument);
}
