#pragma once
// What the cleaning step prints, as the unit and end-to-end tests expect it.
#include <string>

namespace testsupport {

inline const std::string cleaningProgressLine = "     * nettoyage PDF\n";
inline const std::string cleaningToolMissing =
    "\n    * ERREUR 0101 : Outil de nettoyage Mutool absent\nVeuillez contacter votre administrateur systeme";

inline std::string cleaningStartFailed(int errorNumber)
{
    return "     ERREUR 0053 : Echec processus de nettoyage PDF (" + std::to_string(errorNumber) + ").\n";
}

} // namespace testsupport
