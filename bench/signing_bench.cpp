// Time of the signing engine on one document, against one load and one write of it.
//   signing_bench FILE.pdf THUMBPRINT PIN RUNS [MODULE]
// Prints the median wall time of: reading the file, loading it with PoDoFo and copying it
// into an output buffer (the floor any incremental signer pays), and the engine's whole
// signature (load, certificate lookup, token login and signature, incremental write).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <podofo/podofo.h>

#include "pdf/pdf_library.h"
#include "scribox/scribox.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<unsigned char> readAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s FILE.pdf THUMBPRINT PIN RUNS [MODULE]\n", argv[0]);
        return 2;
    }
    const std::string thumbprint = argv[2];
    const std::string pin = argv[3];
    const int runs = std::max(1, std::atoi(argv[4]));
    const std::string module = argc > 5 ? argv[5] : "";
    quietPdfLibrary();

    std::vector<double> floor, engine;
    size_t inputSize = 0, outputSize = 0;
    try {
        for (int run = 0; run < runs; ++run) {
            auto start = Clock::now();
            {
                const auto bytes = readAll(argv[1]);
                PoDoFo::PdfMemDocument document;
                document.LoadFromBuffer(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()), true);
                std::vector<unsigned char> written(bytes.begin(), bytes.end());
                inputSize = written.size();
            }
            floor.push_back(millisecondsSince(start));

            start = Clock::now();
            scribox::Scribox signer(scribox::EngineEnvironment{module, nullptr, nullptr});
            signer.LoadPDFDocument(readAll(argv[1]));
            signer.DigitalSignatureCertificate = signer.LoadCertificate(
                false, scribox::SearchByThumbprint, std::wstring(thumbprint.begin(), thumbprint.end()), scribox::ScopeAllTokens);
            signer.SmartCardPIN = std::wstring(pin.begin(), pin.end());
            signer.VisibleSignature = true;
            signer.CertifySignature = scribox::CertifyFormFilling;
            const auto signedBytes = signer.ApplyDigitalSignature();
            engine.push_back(millisecondsSince(start));
            outputSize = signedBytes.size();
        }
    } catch (const scribox::EngineError& error) {
        std::fprintf(stderr, "engine: %s\n", error.what());
        return 1;
    } catch (const PoDoFo::PdfError& error) {
        std::fprintf(stderr, "PoDoFo error %d\n", static_cast<int>(error.GetError()));
        return 1;
    }
    std::printf("input %zu bytes, signed output %zu bytes, %d runs (medians)\n", inputSize, outputSize, runs);
    std::printf("load + one write:          %9.1f ms\n", median(floor));
    std::printf("engine signature:          %9.1f ms\n", median(engine));
    std::printf("engine beyond load+write:  %9.1f ms\n", median(engine) - median(floor));
    return 0;
}
