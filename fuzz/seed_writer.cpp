// Writes the seed corpora of the fuzz targets: the kinds of input the tests feed each part.
// Usage: fuzz_seed_writer SEED_FOLDER [PDF...]
// The PDFs given become page-analysis seeds, and the library's XML for each a zone-reader seed.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_inputs.h"
#include "app/credentials/rijndael.h"

// Resolved at link time, so the seed writer is linked against the page-analysis library itself.
extern "C" const char* MatchRectObjFromPDF(const char* path);

namespace {

// The seed root, set once in main. Every writeSeed writes under it.
std::string folder;

// mkdir is called for every seed. Once the folder exists the call simply fails, and the write goes
// ahead.
void writeSeed(const std::string& target, const std::string& name, const std::string& content)
{
    const std::string targetFolder = folder + "/" + target;
    mkdir(targetFolder.c_str(), 0755);
    std::ofstream(targetFolder + "/" + name, std::ios::binary) << content;
}

// Padded Base64: every 3 bytes become 4 characters. A tail of 1 byte gives two characters and
// "==", a tail of 2 bytes gives three and "=". The uint8_t casts stop bytes above 127 from
// sign-extending into the high bits of the group.
std::string base64(const std::string& bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        const uint32_t group = (uint32_t(uint8_t(bytes[i])) << 16) | (left > 1 ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0) |
                               (left > 2 ? uint32_t(uint8_t(bytes[i + 2])) : 0);
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += left > 1 ? alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? alphabet[group & 63] : '=';
    }
    return text;
}

// A credential as callers pass it: zero-padded to whole blocks, Rijndael-256 CBC, Base64.
std::string encryptCredential(std::string value)
{
    // These are the key and IV that the decryption fuzzer uses with selector 0.
    const std::string key = fuzzinputs::key;
    const std::string iv = fuzzinputs::cipherIV;
    // The value is padded with NULs up to the next multiple of 32, and an empty value becomes one
    // whole block: 4 bytes become 32, 40 become 64, 0 becomes 32. A value that is already a
    // multiple of 32 is left as it is.
    if (value.empty() || value.size() % 32 != 0) value.resize((value.size() / 32 + 1) * 32, '\0');
    const Rijndael cipher(reinterpret_cast<const uint8_t*>(key.data()), key.size(), 32);
    std::string chained = iv;
    std::string out;
    // CBC chaining: each block is XORed with the previous ciphertext block (the IV for the first
    // block) and encrypted in place. The result is appended and becomes the next chaining value.
    for (size_t i = 0; i < value.size(); i += 32) {
        uint8_t block[32];
        for (size_t k = 0; k < 32; ++k) block[k] = uint8_t(value[i + k]) ^ uint8_t(chained[k]);
        cipher.encryptBlock(block, block);
        chained.assign(reinterpret_cast<const char*>(block), 32);
        out += chained;
    }
    return base64(out);
}

// The inverse of fuzzinputs::splitArguments: one NUL between arguments, none before the first or
// after the last.
std::string joinArguments(const std::vector<std::string>& args)
{
    std::string joined;
    for (size_t i = 0; i < args.size(); ++i) joined += (i ? std::string(1, '\0') : "") + args[i];
    return joined;
}

void writeDecryptionAndBase64Seeds()
{
    // The values cover a short number, 40 characters, an embedded CR LF, an empty value, exactly
    // one and exactly two blocks, text after a newline, and bytes above 127.
    const std::vector<std::string> values = {"1234", "0123456789abcdef0123456789abcdef01234567", "12\r\n34", "",
                                             std::string(32, 'x'), std::string(64, 'y') + "\nrest", "\xc3\xa9t\xc3\xa9"};
    int n = 0;
    for (const auto& value : values) {
        const std::string encrypted = encryptCredential(value);
        // Each value is written once for each selector byte 0 to 3, so every key-and-IV case of
        // the decryption target gets a starting point.
        for (char selector = 0; selector < 4; ++selector) {
            writeSeed("decryption", "value" + std::to_string(n) + "-" + std::to_string(int(selector)),
                      std::string(1, selector) + encrypted);
        }
        writeSeed("base64", "value" + std::to_string(n), encrypted);
        ++n;
    }
    // Two inputs that cannot decrypt: text outside the Base64 alphabet, and 20 bytes, which are
    // less than one 32-byte block.
    writeSeed("decryption", "not-base64", std::string(1, '\0') + "not base64!");
    writeSeed("decryption", "partial-block", std::string(1, '\0') + base64(std::string(20, 'z')));
    // Short and malformed Base64 spellings for the strict decoder. The counter carries on from the
    // values above.
    for (const char* text : {"", "QQ==", "QUI=", "QUJD", "QR==", "QQ", "QUJD\n", "Q===", "=QUJ"}) {
        writeSeed("base64", "case" + std::to_string(n++), text);
    }
}

void writeArgumentSeeds()
{
    const std::string thumbprint = "0123456789abcdef0123456789abcdef01234567";
    // Thumbprint and PIN sit at indexes 3 and 5, which the run-parameters fuzzer passes to
    // checkCredentials. The lists vary the mode, the trailing extra arguments, encrypted and plain
    // credentials, the numeric fields, empty and padded fields, and lists that are too short.
    const std::vector<std::vector<std::string>> lists = {
        {"1", "in.pdf", "out.pdf", thumbprint, "-1", "1234", "-1", "0", "reason", "location"},
        {"0", "in.pdf", "out.pdf", thumbprint, "-1", "1234", "-1", "1", "reason", "location"},
        {"1", "in.pdf", "out.pdf", thumbprint, "-1", "1234", "-1", "0", "reason", "location", "x", "image.jpg"},
        {"1", "in.pdf", "out.pdf", thumbprint, "-1", "1234", "-1", "0", "reason", "location", "x", "y", "z"},
        {"0", "in.pdf", "out.pdf", encryptCredential(thumbprint), "3", encryptCredential("1234"), "7", "0", "r", "l"},
        {"1", "in.pdf", "out.pdf", encryptCredential(thumbprint), "0", encryptCredential("1234"), "19", "0", "r", "l"},
        {"0", "in.pdf", "out.pdf", thumbprint, "-1", encryptCredential("12a4"), "2", "0", "r", "l"},
        {"0", "in.pdf", "out.pdf", "", "-1", "", "-1", "0", "r", "l"},
        {"0", "in.pdf", "out.pdf", thumbprint, "-1", "12345", "-1", "0", "r", "l"},
        {" +0 ", "in.pdf", "out.pdf", thumbprint, "20", "1234", "-2", "x", "r", "l"},
        {"2", "in.pdf", "out.pdf"},
        {"-2147483648"},
    };
    int n = 0;
    for (const auto& list : lists) writeSeed("run_parameters", "list" + std::to_string(n++), joinArguments(list));
}

void writeZoneSeeds(const std::vector<std::string>& pdfs)
{
    const std::vector<std::string> texts = {
        "<pages><page i=\"1\" width=\"2480\" height=\"3508\"><graphics filled_rect=\"\" fc=\"#d9d9d9\" l=\"100\" "
        "r=\"629\" b=\"200\" t=\"589\"/></page></pages>",
        "<pages><page i=\"1\" width=\"3508\" height=\"2480\"><graphics filled_rect=\"0\" l=\"0\" r=\"389\" b=\"0\" "
        "t=\"529\"/><graphics l=\"1\"/></page><page i=\"2\"><g><graphics filled_rect=\"1\" l=\" -3\" r=\"12.8\" "
        "b=\"x\" t=\"\"/></g></page></pages>",
        "<graphics filled_rect=\"\" l=\"1\" r=\"2\" b=\"3\" t=\"4\"/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- c --><doc><page I=\"1\" i=\"abc\"><graphics FILLED_RECT=\"\" "
        "a:l=\"5\" xmlns:a=\"urn:a\"/>text</page></doc>",
        "not xml",
        "",
    };
    // n numbers the XML cases and carries on through the PDFs, so a PDF's page-analysis seed and
    // its zone-reader seed share the same suffix.
    int n = 0;
    for (const auto& text : texts) writeSeed("zone_reader", "case" + std::to_string(n++), text);
    for (const auto& pdf : pdfs) {
        std::ifstream in(pdf, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        writeSeed("page_analysis", "pdf" + std::to_string(n), bytes);
        // A PDF the library cannot read still gets its page-analysis seed. Only its zone-reader
        // seed is skipped.
        try {
            const char* xml = MatchRectObjFromPDF(pdf.c_str());
            if (xml != nullptr) writeSeed("zone_reader", "pdf" + std::to_string(n), xml);
        } catch (...) {
        }
        ++n;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: fuzz_seed_writer SEED_FOLDER [PDF...]\n";
        return 2;
    }
    folder = argv[1];
    // The root folder is created before any target subfolder.
    mkdir(folder.c_str(), 0755);
    writeDecryptionAndBase64Seeds();
    writeArgumentSeeds();
    // Every argument after the seed folder is taken as a PDF path.
    writeZoneSeeds(std::vector<std::string>(argv + 2, argv + argc));
    return 0;
}
