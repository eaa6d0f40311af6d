/*
 * Names the failure being handled by rethrowing it and catching by type; the PDF library's error
 * gets its own formatted text, and anything unknown gets a fixed one.
 */
#include "app/failure_text.h"

#include <exception>
#include <podofo/podofo.h>

#include "app/console.h"
#include "app/messages.h"
#include "pdf/pdf_library.h"

std::string describeCurrentFailure()
{
    try {
        throw;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (const PoDoFo::PdfError& failure) {
        return formatText(failures::PdfLibraryError, pdfErrorText(failure).c_str());
    } catch (...) {
        return failures::UnknownError;
    }
}
