/*
 * Shows the store's certificates as a numbered console list and reads the user's choice from a
 * stream. chooseCertificate prints the title, the message and one block per certificate, then
 * prompts until it gets an answer it can use. trimmed removes the answer's blanks, and
 * choiceNumber maps it to 1..count or to 0, which makes the loop ask again.
 */
#include "scribox/selection_list.h"

#include <istream>
#include <ostream>

#include "scribox/scribox.h"

namespace scribox {
namespace {

// A carriage return counts as blank, so an answer ending in CRLF trims to the same text as one
// ending in LF.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// 1..count, digits only; 0 otherwise.
std::size_t choiceNumber(const std::string& text, std::size_t count)
{
    // Nine digits at most keep the value below 10^9, so the sum cannot overflow a 32-bit size_t.
    // With count 5, "0003" gives 3 while "12" and "3a" give 0.
    if (text.empty() || text.size() > 9) return 0;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value >= 1 && value <= count ? value : 0;
}

} // namespace

std::size_t chooseCertificate(const std::vector<ListedCertificate>& certificates, const std::string& title,
                              const std::string& message, std::istream& input, std::ostream& output)
{
    output << "\n" << title << "\n" << message << "\n";
    // The title and message are flushed before the failure, so the user sees what was asked before
    // the error.
    if (certificates.empty()) {
        output.flush();
        throw EngineError("aucun certificat avec cle privee n'est disponible dans le magasin de certificats");
    }
    for (std::size_t i = 0; i < certificates.size(); ++i) {
        const ListedCertificate& c = certificates[i];
        output << "  " << (i + 1) << ". " << c.subject << "\n"
               << "     emis par : " << c.issuer << "\n"
               << "     valide du " << c.validFrom << " au " << c.validUntil << (c.expired ? " (expire)" : "") << "\n"
               << "     empreinte : " << c.thumbprint << "\n";
    }
    for (;;) {
        output << "Numero du certificat (1 a " << certificates.size() << ", ligne vide pour abandonner) : ";
        output.flush();
        std::string line;
        const bool answered = static_cast<bool>(std::getline(input, line));
        // An answer from a pipe is not echoed: the prompt's line ends here, not in the next
        // line of the report.
        output << "\n";
        output.flush();
        if (!answered) throw EngineError("aucun certificat n'a ete choisi dans la liste (fin de l'entree)");
        const std::string answer = trimmed(line);
        if (answer.empty()) throw EngineError("aucun certificat n'a ete choisi dans la liste");
        const std::size_t number = choiceNumber(answer, certificates.size());
        // The 1-based number becomes an index; 0 means an invalid entry, which is reported before
        // the loop asks again.
        if (number != 0) return number - 1;
        output << "Choix invalide.\n";
    }
}

} // namespace scribox
