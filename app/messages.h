#pragma once
// What the tool says to its callers: the exit codes and every text it prints, each with its
// deliberate spelling and spacing ("detination", "eletronique", the blank before some line
// ends, the four blanks of 0101, the missing asterisk of 0053). Batch chains read these
// bytes: change none of them. The steps print only what stands here.
#include <cstdint>

// The exit code of a run: 0 or a warning's negative code when it succeeds, otherwise the
// number of the error that ended it.
enum class ExitCode : int32_t {
    Success = 0,
    NoZoneFound = -1,                // warning 0001
    CertificateChosenFromList = -2,  // warning 0002
    NoTextFound = -3,                // warning 0003
    IncorrectArguments = 1,
    UnsupportedMode = 2,
    SourceNameEmpty = 3,
    DestinationNameEmpty = 4,
    ImageNameEmpty = 5,
    SourceExtension = 6,
    DestinationExtension = 7,
    ImageExtension = 8,
    SourceNotFound = 9,
    DestinationFolderNotFound = 10,
    ImageNotFound = 11,
    DestinationFolderNotWritable = 12,
    SourceIsDestination = 13,
    ThumbprintEmpty = 14,
    PinEmpty = 15,
    PinMalformed = 16,
    ImageNotLoaded = 50,
    ImageNotDrawn = 51,
    StampedFileNotWritten = 52,
    CleaningNotStarted = 53,
    UnexpectedFailure = 99,
    PageAnalysisFailed = 100,
    CleaningToolMissing = 101,
};

// An error: the code the run ends with and its message, a printf format.
struct ErrorMessage {
    ExitCode code;
    const char* format;
};

namespace errors {

inline constexpr ErrorMessage IncorrectArguments{ExitCode::IncorrectArguments,
                                                 "\n     * ERREUR 0001 : arguments d'appel incorrects\n"};
inline constexpr ErrorMessage UnsupportedMode{ExitCode::UnsupportedMode,
                                              "\n     * ERREUR 0002 : mode de signature %d non pris en charge \n"};
inline constexpr ErrorMessage SourceNameEmpty{ExitCode::SourceNameEmpty,
                                              "\n     * ERREUR 0003 : nom fichier PDF source vide\n"};
inline constexpr ErrorMessage DestinationNameEmpty{ExitCode::DestinationNameEmpty,
                                                   "\n     * ERREUR 0004 : nom fichier PDF destination vide\n"};
inline constexpr ErrorMessage ImageNameEmpty{ExitCode::ImageNameEmpty,
                                             "\n     * ERREUR 0005 : nom fichier signature JPG vide\n"};
inline constexpr ErrorMessage SourceExtension{
    ExitCode::SourceExtension, "\n     * ERREUR 0006 : extension %s du fichier PDF source (extension PDF attendue)\n"};
inline constexpr ErrorMessage DestinationExtension{
    ExitCode::DestinationExtension,
    "\n     * ERREUR 0007 : extension %s du fichier PDF detination (extension PDF attendue)\n"};
inline constexpr ErrorMessage ImageExtension{
    ExitCode::ImageExtension,
    "\n     * ERREUR 0008 : extension %s du fichier signature non conforme (JPG ou JPEG attendue)\n"};
inline constexpr ErrorMessage SourceNotFound{ExitCode::SourceNotFound, "\n     * ERREUR 0009 : PDF source %s non trouve\n"};
inline constexpr ErrorMessage DestinationFolderNotFound{
    ExitCode::DestinationFolderNotFound, "\n     * ERREUR 0010 : repertoire du PDF destination %s non trouve\n"};
inline constexpr ErrorMessage ImageNotFound{ExitCode::ImageNotFound,
                                            "\n     * ERREUR 0011 : imagette signature %s non trouve\n"};
inline constexpr ErrorMessage DestinationFolderNotWritable{
    ExitCode::DestinationFolderNotWritable,
    "\n     * ERREUR 0012 : le repertoire de sortie n'a pas de droits d'ecriture (%s)\n"};
inline constexpr ErrorMessage SourceIsDestination{
    ExitCode::SourceIsDestination,
    "\n     * ERREUR 0013 : les fichiers PDF source et destination ne peuvent avoir le meme nom (%s)\n"};
// The work files of the destination's folder are deleted before and after a run: a source or
// destination that is one of them is refused with the number of the name check.
inline constexpr ErrorMessage PathIsAWorkFile{
    ExitCode::SourceIsDestination,
    "\n     * ERREUR 0013 : les fichiers PDF source et destination ne peuvent porter le nom d'un fichier de "
    "travail (%s)\n"};
inline constexpr ErrorMessage ThumbprintEmpty{
    ExitCode::ThumbprintEmpty, "\n     * ERREUR 0014 : l'empreinte de la cle cryptographique ne peut etre vide\n"};
inline constexpr ErrorMessage PinEmpty{ExitCode::PinEmpty, "\n     * ERREUR 0015 : le pincode ne peut etre vide\n"};
inline constexpr ErrorMessage PinNotFourDigits{ExitCode::PinMalformed,
                                               "\n     * ERREUR 0016 : le pincode doit comporter 4 chiffres\n"};
inline constexpr ErrorMessage DecryptedPinNotANumber{
    ExitCode::PinMalformed, "\n     * ERREUR 0016 : le pincode decrypte doit comporter 4 chiffres\n"};
inline constexpr ErrorMessage ImageNotLoaded{
    ExitCode::ImageNotLoaded, "\n     * ERREUR 0050 : anomalie lors du chargement de l'imagette de signature %s \n"};
inline constexpr ErrorMessage ImageNotDrawn{
    ExitCode::ImageNotDrawn, "\n     * ERREUR 0051 : anomalie lors de l'incrustation de l'imagette de signature %s \n"};
inline constexpr ErrorMessage StampedFileNotWritten{
    ExitCode::StampedFileNotWritten,
    "\n     * ERREUR 0052 : anomalie lors de la sauvegarde du fichier PDF de destination %s \n"};
inline constexpr ErrorMessage CleaningNotStarted{ExitCode::CleaningNotStarted,
                                                 "     ERREUR 0053 : Echec processus de nettoyage PDF (%d).\n"};
// Printed by verbose builds only, and ends without a line end.
inline constexpr ErrorMessage UnexpectedFailure{
    ExitCode::UnexpectedFailure, "\n     * ERREUR 0099 : exception lors de l'apposition du certificat eletronique %s"};
inline constexpr ErrorMessage PageAnalysisFailed{ExitCode::PageAnalysisFailed,
                                                 "\n     * ERREUR 0100 : Probleme lors de l'initialisation de "
                                                 "Lectozone.DLL\nVeuillez contacter votre administrateur systeme"};
inline constexpr ErrorMessage CleaningToolMissing{
    ExitCode::CleaningToolMissing,
    "\n    * ERREUR 0101 : Outil de nettoyage Mutool absent\nVeuillez contacter votre administrateur systeme"};

} // namespace errors

// Warnings: the run goes on. Printed by verbose builds only.
namespace warnings {

inline constexpr const char* NoTextFound = "\n     * WARNING 0003: pas de texte trouvee dans le fichier PDF\n";
// The é is written in the system's code page, UTF-8.
inline constexpr const char* NoZoneFound =
    "     *  WARNING 0001 : pave signature non trouve => la signature sera apposee par d\xC3\xA9"
    "faut en premiere page en bas a droite\n";
inline constexpr const char* CertificateNotFound =
    "\n     * WARNING 0002 : certificat non trouve en magasin pour l'empreinte [%s]\n"
    "       Veuillez choisir dans la liste proposee\n";

} // namespace warnings

// The report of a run: banner, parameters, section headers, progress, times and result.
// Printed by verbose builds only, but for the zone-search time line.
namespace report {

inline constexpr const char* Banner = "\n"
                                      "##########################################################\n"
                                      "#####                                                #####\n"
                                      "#####   Tessalograph PRODUCTION                      #####\n"
                                      "#####   version 1.2                                  #####\n"
                                      "#####                                                #####\n"
                                      "##########################################################\n\n";
inline constexpr const char* ParametersHeader = "\n--- parametres utilises ---\n";
inline constexpr const char* ProbativeMode =
    "         > signature a valeur probante (mode 0) en 2 etapes d'un fichier Pdf a l'aide d'un dispositif "
    "cryptographique (cle USB, carte a puce...)\n";
inline constexpr const char* SimpleMode =
    "         > signature simple (mode 1 ) d'un fichier Pdf (pas de certificat electronique)\n";
inline constexpr const char* SourceParameter = "         > fichier Pdf a signer                             : %s\n";
inline constexpr const char* DestinationParameter =
    "         > fichier Pdf resultat                             : %s\n";
inline constexpr const char* ReasonParameter = "         > motif signature                                  : %s\n";
inline constexpr const char* LocationParameter = "         > lieu signature                                   : %s\n";

inline constexpr const char* ZoneSearchHeader = "\n--- recherche du pave signature ---\n";
inline constexpr const char* ZoneFound =
    "     * pave signature en page %d taille %dx%d position %dx%d (referentiel 72dpi)\n";
// Printed whatever VERBOSE says.
inline constexpr const char* ZoneSearchTime = "     * temps de recherche de la zone a signer %f msec.\n\n";

inline constexpr const char* SimpleSigningHeader = "\n--- signature simple sans certificat ---\n";
inline constexpr const char* StampingHeader = "\n--- signature probante Etape 1 : incrustation image signature ---\n";
inline constexpr const char* Cleaning = "     * nettoyage PDF\n";
inline constexpr const char* CertificationHeader = "\n--- signature probante Etape 2 : apposition certificat ---\n";
inline constexpr const char* CertificateFound = "     * certificat trouve en magasin pour l'empreinte [%s] : %s\n";
inline constexpr const char* Certifying = "     * apposition du certificat et ecriture du fichier PDF certifie\n";

inline constexpr const char* ProbativeSigningTime = "     * temps signature probante (mode 0) %f msec.\n";
inline constexpr const char* SimpleSigningTime = "     * temps signature simple (mode 1) %f msec.\n";
inline constexpr const char* ResultHeader = "\n--- resultat ---\n";
inline constexpr const char* SignedWithCertificate = "     * %s signe avec apposition d'un certificat!\n";
inline constexpr const char* SignedSimply = "     * %s signe simplement!\n";

} // namespace report

// The tool's own descriptions of a failure, shown after error 0099's text.
namespace failures {

inline constexpr const char* SignedSource = "le fichier PDF source est deja signe (%s) : le signer de nouveau "
                                            "invaliderait sa signature, aucun fichier n'est ecrit";
inline constexpr const char* SignedField = "une signature electronique";
inline constexpr const char* Certification = "une certification DocMDP";
inline constexpr const char* UsageRights = "des droits d'usage signes UR";
inline constexpr const char* TimeStampServerMissing = "parametre TimeStampServerUrl absent : horodatage impossible";
inline constexpr const char* PdfLibraryError = "erreur de la bibliotheque PDF : %s";
inline constexpr const char* UnknownError = "erreur inconnue";

} // namespace failures

// What the zone reader prints, whatever VERBOSE says, when the page description is no XML.
inline constexpr const char* ZoneDescriptionNotLoaded = "erreur chargement representation xml du fichier PDF\n";
