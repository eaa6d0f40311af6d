#pragma once
#include <cstdint>
#include <string>

#include "app/messages.h"
#include "app/run_parameters.h"
#include "app/signature_zone.h"
#include "platform/settings_file.h"

// Mode 0: signs cleanPath with the signing engine and writes the destination.
// May set warningCode to CertificateChosenFromList; any failure passes to the caller (error 0099).
void certifyDocument(const RunParameters& parameters, const SignatureZone& zone, const std::string& cleanPath,
                     const Settings& settings, ExitCode& warningCode);
