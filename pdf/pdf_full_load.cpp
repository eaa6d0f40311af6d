#include "pdf/pdf_full_load.h"

#include <podofo/podofo.h>

void loadEveryObject(PoDoFo::PdfMemDocument& document)
{
    for (PoDoFo::PdfObject* object : document.GetObjects()) {
        object->GetDataType();  // parses the object
        object->HasStream();    // reads its stream, if it has one
    }
}
