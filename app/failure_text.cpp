#include "app/failure_text.h"

#include <exception>
#include <podofo/podofo.h>

#include "pdf/pdf_library.h"

std::string describeCurrentFailure()
{
    try {
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (const PoDoFo::PdfError& failure) {
        return "erreur de la bibliotheque PDF : " + pdfErrorText(failure);
    } catch (...) {
        return "erreur inconnue";
    }
}
