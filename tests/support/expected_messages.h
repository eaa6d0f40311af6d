#pragma once
// What the tool prints, byte for byte, as the tests expect it. The tests keep their own copy,
// apart from the program's catalogue, so that a byte changed on either side fails a test.
// The oddities belong to the interface: "detination", "eletronique", the blank before some
// line ends, the four blanks of 0101, the missing asterisk of 0053, the é of warning 0001 in
// UTF-8, and 0099, 0100 and 0101 ending without a line end.
#include <string>

namespace testsupport::expected {

// The part of `message` before `marker`, for the tests that compare only a message's start.
inline std::string startOf(const std::string& message, const std::string& marker)
{
    return message.substr(0, message.find(marker));
}

// --- Errors ----------------------------------------------------------------------------------

// The shape of most errors: a line end, "     * ERREUR ", the number, " : ", the text, a line end.
inline std::string error(const std::string& number, const std::string& text)
{
    return "\n     * ERREUR " + number + " : " + text + "\n";
}

inline const std::string error0001 = error("0001", "arguments d'appel incorrects");

inline std::string error0002(const std::string& mode)
{
    return error("0002", "mode de signature " + mode + " non pris en charge ");
}

inline const std::string error0003 = error("0003", "nom fichier PDF source vide");
inline const std::string error0004 = error("0004", "nom fichier PDF destination vide");
inline const std::string error0005 = error("0005", "nom fichier signature JPG vide");

inline std::string error0006(const std::string& extension)
{
    return error("0006", "extension " + extension + " du fichier PDF source (extension PDF attendue)");
}

inline std::string error0007(const std::string& extension)
{
    return error("0007", "extension " + extension + " du fichier PDF detination (extension PDF attendue)");
}

inline std::string error0008(const std::string& extension)
{
    return error("0008", "extension " + extension + " du fichier signature non conforme (JPG ou JPEG attendue)");
}

inline std::string error0009(const std::string& source)
{
    return error("0009", "PDF source " + source + " non trouve");
}

inline std::string error0010(const std::string& folder)
{
    return error("0010", "repertoire du PDF destination " + folder + " non trouve");
}

inline std::string error0011(const std::string& image)
{
    return error("0011", "imagette signature " + image + " non trouve");
}

inline std::string error0012(const std::string& folder)
{
    return error("0012", "le repertoire de sortie n'a pas de droits d'ecriture (" + folder + ")");
}

inline std::string error0013(const std::string& destination)
{
    return error("0013", "les fichiers PDF source et destination ne peuvent avoir le meme nom (" + destination + ")");
}

// A source or destination named like one of the work files.
inline std::string error0013WorkFile(const std::string& path)
{
    return error("0013", "les fichiers PDF source et destination ne peuvent porter le nom d'un fichier de travail (" +
                             path + ")");
}

inline const std::string error0014 = error("0014", "l'empreinte de la cle cryptographique ne peut etre vide");
inline const std::string error0015 = error("0015", "le pincode ne peut etre vide");
inline const std::string error0016 = error("0016", "le pincode doit comporter 4 chiffres");
// A PIN that decrypts to something other than a number.
inline const std::string error0016Decrypted = error("0016", "le pincode decrypte doit comporter 4 chiffres");

inline const std::string error0050Start =
    "\n     * ERREUR 0050 : anomalie lors du chargement de l'imagette de signature ";
inline std::string error0050(const std::string& image) { return error0050Start + image + " \n"; }

inline std::string error0051(const std::string& image)
{
    return error("0051", "anomalie lors de l'incrustation de l'imagette de signature " + image + " ");
}

inline const std::string error0052Start =
    "\n     * ERREUR 0052 : anomalie lors de la sauvegarde du fichier PDF de destination ";
inline std::string error0052(const std::string& written) { return error0052Start + written + " \n"; }

inline std::string error0053(int errorNumber)
{
    return "     ERREUR 0053 : Echec processus de nettoyage PDF (" + std::to_string(errorNumber) + ").\n";
}

inline const std::string error0099Start =
    "\n     * ERREUR 0099 : exception lors de l'apposition du certificat eletronique ";
inline std::string error0099(const std::string& reason) { return error0099Start + reason; }

inline const std::string error0100 = "\n     * ERREUR 0100 : Probleme lors de l'initialisation de Lectozone.DLL\n"
                                     "Veuillez contacter votre administrateur systeme";
inline const std::string error0101 = "\n    * ERREUR 0101 : Outil de nettoyage Mutool absent\n"
                                     "Veuillez contacter votre administrateur systeme";

// --- Reasons that follow error 0099 ----------------------------------------------------------

// The reason's start, up to the kind of signature found in the source.
inline std::string alreadySignedStart(const std::string& earlierSignature)
{
    return "le fichier PDF source est deja signe (" + earlierSignature + ")";
}

inline std::string tokenUnreadable(const std::string& label, const std::string& code)
{
    return "le jeton [" + label + "] ne peut pas etre lu (" + code + ")";
}

inline const std::string documentEncrypted = "le document PDF est chiffre et ne peut pas etre signe";

// --- Warnings --------------------------------------------------------------------------------

inline const std::string warning0001 = "     *  WARNING 0001 : pave signature non trouve => la signature sera apposee "
                                       "par d\xC3\xA9" "faut en premiere page en bas a droite\n";

inline std::string warning0002(const std::string& thumbprint)
{
    return "\n     * WARNING 0002 : certificat non trouve en magasin pour l'empreinte [" + thumbprint +
           "]\n       Veuillez choisir dans la liste proposee\n";
}

inline const std::string warning0003 = "\n     * WARNING 0003: pas de texte trouvee dans le fichier PDF\n";

// --- The report: banner and parameters -------------------------------------------------------

inline const std::string bannerFirstLine = "\n##########################################################\n";
inline const std::string banner = bannerFirstLine +
                                  "#####                                                #####\n"
                                  "#####   Tessalograph PRODUCTION                      #####\n"
                                  "#####   version 1.2                                  #####\n"
                                  "#####                                                #####\n"
                                  "##########################################################\n\n";
inline const std::string parametersHeader = "\n--- parametres utilises ---\n";
inline const std::string probativeMode =
    "         > signature a valeur probante (mode 0) en 2 etapes d'un fichier Pdf a l'aide d'un dispositif "
    "cryptographique (cle USB, carte a puce...)\n";
inline const std::string simpleMode =
    "         > signature simple (mode 1 ) d'un fichier Pdf (pas de certificat electronique)\n";

// A parameter line: its label, padded as printed, and the value.
inline std::string parameter(const std::string& paddedLabel, const std::string& value)
{
    return "         > " + paddedLabel + " : " + value + "\n";
}

inline std::string sourceParameter(const std::string& source)
{
    return parameter("fichier Pdf a signer                            ", source);
}

inline std::string destinationParameter(const std::string& destination)
{
    return parameter("fichier Pdf resultat                            ", destination);
}

inline std::string reasonParameter(const std::string& reason)
{
    return parameter("motif signature                                 ", reason);
}

inline std::string locationParameter(const std::string& location)
{
    return parameter("lieu signature                                  ", location);
}

// --- The report: zone search -----------------------------------------------------------------

inline const std::string zoneSearchHeader = "\n--- recherche du pave signature ---\n";

// The zone line up to its page number and the word after it.
inline std::string zoneFoundStart(int page)
{
    return "     * pave signature en page " + std::to_string(page) + " taille ";
}

inline std::string zoneFound(int page, int width, int height, int left, int bottom)
{
    return zoneFoundStart(page) + std::to_string(width) + "x" + std::to_string(height) + " position " +
           std::to_string(left) + "x" + std::to_string(bottom) + " (referentiel 72dpi)\n";
}

// The time line, printed by quiet builds too, up to its value.
inline const std::string zoneSearchTimeStart = "     * temps de recherche de la zone a signer ";
inline std::string zoneSearchTime(const std::string& value) { return zoneSearchTimeStart + value + " msec.\n\n"; }

// The zone reader's own line when the page description is no XML, printed by quiet builds too.
inline const std::string zoneDescriptionNotLoaded = "erreur chargement representation xml du fichier PDF\n";

// --- The report: signing and result ----------------------------------------------------------

inline const std::string simpleSigningTitle = "--- signature simple sans certificat ---";
inline const std::string simpleSigningHeader = "\n" + simpleSigningTitle + "\n";
inline const std::string stampingHeader = "\n--- signature probante Etape 1 : incrustation image signature ---\n";
inline const std::string cleaningProgress = "     * nettoyage PDF\n";
inline const std::string certificationHeader = "\n--- signature probante Etape 2 : apposition certificat ---\n";

inline std::string certificateFound(const std::string& thumbprint, const std::string& name)
{
    return "     * certificat trouve en magasin pour l'empreinte [" + thumbprint + "] : " + name + "\n";
}

// The heading of the list to choose a certificate from.
inline const std::string certificateListHeader = "\nDigital certificates\nSelect the digital certificate\n";
inline const std::string certifying = "     * apposition du certificat et ecriture du fichier PDF certifie\n";
inline const std::string probativeSigningTimeStart = "     * temps signature probante (mode 0) ";

inline const std::string signedWithCertificateEnd = " signe avec apposition d'un certificat!\n";
inline std::string signedWithCertificate(const std::string& destination)
{
    return "     * " + destination + signedWithCertificateEnd;
}

inline std::string signedSimply(const std::string& destination)
{
    return "     * " + destination + " signe simplement!\n";
}

} // namespace testsupport::expected
