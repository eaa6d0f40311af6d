// The two exports of the page-analysis library, with C linkage.
extern "C" __attribute__((visibility("default"))) int Lectozone2(const char*) { return 0; }
extern "C" __attribute__((visibility("default"))) const char* MatchRectObjFromPDF(const char*) { return ""; }
