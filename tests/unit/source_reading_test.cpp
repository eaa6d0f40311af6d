/*
 * Checks that the windowed input device, and the document loader built on it, read a PDF exactly
 * as PoDoFo reads the same bytes from a file. A small test window shows the bytes a few at a time,
 * so reads straddle window edges. A random sequence of device operations is compared call by call
 * with PoDoFo's file device, including the end-of-file flag. A generated 200-page document is
 * written plain and repacked into object streams by qpdf. Each form is then loaded both ways, and
 * every object's text and stream bytes are compared.
 */
#include <gtest/gtest.h>

#include <podofo/podofo.h>

#include <algorithm>
#include <map>
#include <random>

#include "pdf/document_loading.h"
#include "pdf/pdf_full_load.h"
#include "pdf/windowed_input_device.h"
#include "tests/support/test_pdf_builder.h"
#include "tests/support/test_support.h"

using namespace testsupport;

namespace {

// The bytes seen `width` at a time, so that every read may cross a window's edge.
class NarrowWindow : public ByteWindow {
public:
    // Only a reference to the bytes is kept, so the string must outlive the window.
    NarrowWindow(const std::string& bytes, size_t width) : bytes_(bytes), width_(width) {}
    uint64_t size() const override { return bytes_.size(); }
    void moveTo(uint64_t position) override
    {
        // Sets the inherited start, length and data that the device reads through.
        start = position;
        // The window is cut short at the end of the bytes: with 10 bytes, width 7 and position 8,
        // length is 2, and at position 10 it is 0.
        length = std::min(width_, bytes_.size() - static_cast<size_t>(position));
        data = reinterpret_cast<const unsigned char*>(bytes_.data()) + position;
    }

private:
    const std::string& bytes_;
    size_t width_;
};

// Every operation of the device, drawn at random, gives what PoDoFo's own file device over a
// file of the same bytes gives, the end-of-file flag included: the parser's handling of
// damaged files reads it.
TEST(WindowedInputDevice, BehavesLikeTheLibrarysFileDeviceOverTheSameBytes)
{
    TempFolder folder;
    const std::string text = "%PDF-1.7\n1 0 obj << /Length 12 >> stream\nBT (abc) ET\nendstream endobj\n%%EOF";
    // Three sources are used: a small PDF, a single byte and nothing at all. Each is read through
    // windows of width 1, width 7 and one past its size, the last covering every byte at once.
    for (const std::string& bytes : {text, std::string("x"), std::string()}) {
        writeFile(folder.file("same.pdf"), bytes);
        for (size_t width : {size_t{1}, size_t{7}, bytes.size() + 1}) {
            SCOPED_TRACE("size " + std::to_string(bytes.size()) + ", window " + std::to_string(width));
            PoDoFo::PdfInputDevice reference(folder.file("same.pdf").c_str());
            WindowedInputDevice device(std::make_unique<NarrowWindow>(bytes, width));
            // The seed is derived from width and size, so each combination replays its own fixed
            // sequence.
            std::mt19937 random(static_cast<unsigned>(width * 31 + bytes.size()));
            const auto size = static_cast<int>(bytes.size());
            for (int step = 0; step < 4000; ++step) {
                SCOPED_TRACE("step " + std::to_string(step));
                switch (random() % 7) {
                case 0: EXPECT_EQ(device.GetChar(), reference.GetChar()); break;
                case 1: EXPECT_EQ(device.Look(), reference.Look()); break;
                case 2: EXPECT_EQ(device.Tell(), reference.Tell()); break;
                case 3: {
                    const std::ios_base::seekdir from[] = {std::ios_base::beg, std::ios_base::cur, std::ios_base::end};
                    const std::ios_base::seekdir dir = from[random() % 3];
                    // Offsets run from -size-2 to size+2, so seeks land before the start and past
                    // the end as well as inside. The devices must agree only on whether they
                    // throw.
                    const std::streamoff offset = static_cast<int>(random() % (2 * size + 5)) - size - 2;
                    bool ourFailure = false, theirFailure = false;
                    try {
                        device.Seek(offset, dir);
                    } catch (const PoDoFo::PdfError&) {
                        ourFailure = true;
                    }
                    try {
                        reference.Seek(offset, dir);
                    } catch (const PoDoFo::PdfError&) {
                        theirFailure = true;
                    }
                    EXPECT_EQ(ourFailure, theirFailure);
                    break;
                }
                case 4: {
                    // Lengths go up to size+3 so reads can ask for more than remains. The counts
                    // must match exactly before the bytes actually read are compared.
                    const auto length = static_cast<std::streamsize>(random() % (size + 4));
                    std::string ours(static_cast<size_t>(length), '\0'), theirs(static_cast<size_t>(length), '\0');
                    const std::streamoff got = device.Read(ours.data(), length);
                    ASSERT_EQ(got, reference.Read(theirs.data(), length));
                    EXPECT_EQ(ours.substr(0, static_cast<size_t>(got)), theirs.substr(0, static_cast<size_t>(got)));
                    break;
                }
                case 5:
                    // Clearing on only a quarter of these steps lets a set end-of-file flag
                    // persist across later operations.
                    if (random() % 4 == 0) {
                        device.Clear();
                        reference.Clear();
                    }
                    break;
                default: break;
                }
                // The flag is compared after every step, including steps that did nothing.
                ASSERT_EQ(device.Eof(), reference.Eof());
            }
        }
    }
}

// Each object as the library writes it, by reference; but the information dictionary that
// the library adds to a file without one, dated when it was loaded.
std::map<std::string, std::string> objectsOf(PoDoFo::PdfMemDocument& document)
{
    // Every object is loaded before the walk, so both documents are compared in the same loaded
    // state.
    loadEveryObject(document);
    std::map<std::string, std::string> objects;
    // The information dictionary is found through GetInfo and skipped by its reference.
    const PoDoFo::PdfReference added = document.GetInfo()->GetObject()->Reference();
    for (PoDoFo::PdfObject* object : document.GetObjects()) {
        if (object->Reference() == added) continue;
        std::string text;
        object->ToString(text);
        if (object->HasStream()) {
            char* raw = nullptr;
            PoDoFo::pdf_long length = 0;
            // The stream bytes are appended after the object text. They are freed with podofo_free
            // because the library allocated them.
            object->GetStream()->GetCopy(&raw, &length);
            text.append(raw, static_cast<size_t>(length));
            PoDoFo::podofo_free(raw);
        }
        // Objects are keyed by reference text, so comparing the maps compares object by object
        // whatever order GetObjects yields.
        objects[object->Reference().ToString()] = text;
    }
    return objects;
}

// A source many times larger than the piece read at a time, with and without object streams,
// gives the same objects as the library reading the file itself.
TEST(SourceDocument, ReadsTheObjectsTheLibraryReadsFromTheFile)
{
    TempFolder folder;
    TestPdfBuilder builder;
    std::mt19937 random(7);
    // 200 pages, each with 20 lines of random numbers and 2000 random pixel bytes, make the file
    // larger than three 64 KiB pieces, as the assertion below checks.
    for (int page = 0; page < 200; ++page) {
        std::string content = "BT /F1 9 Tf 20 800 Td 11 TL\n";
        for (int line = 0; line < 20; ++line) content += "(line " + std::to_string(random()) + ") Tj T*\n";
        std::string pixels(2000, '\0');
        for (char& pixel : pixels) pixel = static_cast<char>(random());
        const int image = builder.addStream("/Type /XObject /Subtype /Image /Width 50 /Height 40 /ColorSpace /DeviceGray "
                                            "/BitsPerComponent 8",
                                            pixels);
        builder.addPage(content + "ET q 50 0 0 40 20 20 cm /Im1 Do Q\n",
                        "<< /XObject << /Im1 " + std::to_string(image) + " 0 R >> >>");
    }
    builder.write(folder.file("plain.pdf"));
    // qpdf writes the same objects packed into object streams; a nonzero exit stops the test.
    ASSERT_EQ(runProgram("/usr/bin/qpdf", {"--object-streams=generate", folder.file("plain.pdf"), folder.file("packed.pdf")})
                  .exitStatus,
              0);
    for (const char* name : {"plain.pdf", "packed.pdf"}) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name);
        ASSERT_GT(readFile(path).size(), 3u * 64 * 1024) << "several pieces";
        PoDoFo::PdfMemDocument reference;
        reference.Load(path.c_str());
        const auto expected = objectsOf(reference);
        const auto document = loadDocumentFromFile(path);
        EXPECT_EQ(document->GetPageCount(), 200);
        EXPECT_TRUE(objectsOf(*document) == expected);
    }
}

} // namespace
