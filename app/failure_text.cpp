#include "app/failure_text.h"

#include <exception>
#include <podofo/podofo.h>

std::string describeCurrentFailure()
{
    try {
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (const PoDoFo::PdfError& failure) {
        const char* message = PoDoFo::PdfError::ErrorMessage(failure.GetError());
        const char* name = PoDoFo::PdfError::ErrorName(failure.GetError());
        return std::string("erreur de la bibliotheque PDF : ") + (message && *message ? message : name ? name : "inconnue");
    } catch (...) {
        return "erreur inconnue";
    }
}
