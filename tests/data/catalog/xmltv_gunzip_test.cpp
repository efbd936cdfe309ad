/*
 * Feeds gzip and plain bodies to the decompressor and to the guide reader built for downloaded
 * bodies, whole and in pieces, and expects the same result however the bytes were split. The first
 * half checks the bytes that come out, with the choice between gzip and plain made from the
 * leading bytes. The second half checks refusals: truncated and corrupt data raise different
 * exception types, and a cut guide gives one outcome for every tested piece size. Input is fed
 * first and then finished, since bytes held back and missing ends are settled only at the end.
 */
#include "data/catalog/xmltv_gunzip.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/catalog/xmltv_body_reader.h"
#include "data/catalog/xmltv_parser.h"
#include "data/providers/provider_exception.h"
#include "support/fake_provider.h"

namespace zuno {
namespace {

// The body fed in pieces of the given sizes (the rest at once), and what came out.
std::string run(const std::string& body, std::vector<std::size_t> pieces, bool* compressed = nullptr) {
    std::string out;
    GunzipIfNeeded gunzip([&](std::string_view bytes) { out.append(bytes); });
    std::string_view rest = body;
    // Sizes {1, 1, 7, 100} give four feeds of 109 bytes together, and the remainder follows in one
    // feed.
    for (std::size_t piece : pieces) {
        gunzip.feed(rest.substr(0, piece));
        // substr shortens itself at the end of the body but remove_prefix must not be given more
        // than is left, hence the min.
        rest.remove_prefix(std::min(piece, rest.size()));
    }
    gunzip.feed(rest);
    // The finish must come before the output is read: a one-byte body is too short to be told from
    // gzip and is passed on only here.
    gunzip.finish();
    if (compressed) *compressed = gunzip.compressed();
    return out;
}

std::string sampleText() {
    std::string text = "<tv>";
    for (int i = 0; i < 20000; ++i) text += "<programme channel=\"c" + std::to_string(i % 7) + "\"/>\n";
    return text + "</tv>";
}

TEST(GunzipIfNeeded, DecompressesByMagicBytesWhateverThePieces) {
    const std::string text = sampleText();
    const std::string gzip = test::FakeProvider::gzip(text);
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::size_t> pieces;
        bool compressed;
        std::string expected;
    };
    // Two members in a row are valid gzip and must give one joined text, so the end of the first
    // member is not the end of the body. The last row starts with the first magic byte alone and
    // must come out unchanged, that byte included.
    const Case cases[] = {
        {"gzip at once", gzip, {}, true, text},
        {"gzip, first piece one byte", gzip, {1, 1, 7, 100}, true, text},
        {"gzip byte by byte at the start", gzip, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, true, text},
        {"two gzip members one after another", test::FakeProvider::gzip(text.substr(0, 1000)) +
                                                   test::FakeProvider::gzip(text.substr(1000)),
         {}, true, text},
        {"plain at once", text, {}, false, text},
        {"plain, first piece one byte", text, {1, 3}, false, text},
        {"plain starting with the first magic byte only", "\x1f" + text, {1}, false, "\x1f" + text},
    };
    for (const Case& c : cases) {
        bool compressed = false;
        EXPECT_EQ(run(c.body, c.pieces, &compressed), c.expected) << c.name;
        EXPECT_EQ(compressed, c.compressed) << c.name;
    }
    EXPECT_EQ(run("", {}), "");
    EXPECT_EQ(run("x", {}), "x") << "a one-byte body is passed on at the end";
    EXPECT_EQ(run(gzip + std::string(512, '\0'), {}), text) << "padding after the last member is ignored";
}

TEST(GunzipIfNeeded, RefusesTruncatedAndCorruptGzip) {
    const std::string gzip = test::FakeProvider::gzip(sampleText());
    // A body that just stops counts as an incomplete download and raises ProviderException,
    // whereas damaged bytes raise XmlTvFormatError.
    EXPECT_THROW(run(gzip.substr(0, gzip.size() / 2), {}), ProviderException);
    std::string corrupt = gzip;
    for (std::size_t i = 20; i < 60; ++i) corrupt[i] = static_cast<char>(0xff);
    EXPECT_THROW(run(corrupt, {}), XmlTvFormatError);

    // Corrupt late: what was inflated before the damage is detected still arrives, whole or in
    // pieces.
    for (const std::vector<std::size_t>& pieces : {std::vector<std::size_t>{}, std::vector<std::size_t>{100, 100}}) {
        std::string late = gzip;
        for (std::size_t i = late.size() - 200; i < late.size() - 150; ++i) late[i] = static_cast<char>(0xff);
        // Declared outside the throwing block, so that what arrived before the exception can still
        // be examined.
        std::string out;
        GunzipIfNeeded gunzip([&](std::string_view bytes) { out.append(bytes); });
        EXPECT_THROW(
            {
                std::string_view rest = late;
                for (std::size_t piece : pieces) {
                    gunzip.feed(rest.substr(0, piece));
                    rest.remove_prefix(piece);
                }
                gunzip.feed(rest);
                gunzip.finish();
            },
            XmlTvFormatError);
        EXPECT_EQ(out.substr(0, 1000), sampleText().substr(0, 1000));
    }
}

// The outcome of reading `body` in pieces of `piece` bytes (0: at once): the number of programmes,
// or the kind and text of the refusal without its line number.
std::string readOutcome(const std::string& body, std::size_t piece) {
    // The reader's time is 2024-01-01T00:00:00Z, the moment at which the generated programmes
    // start, so they fall inside the window.
    XmlTvBodyReader reader("p", 1704067200000);
    try {
        std::string_view rest = body;
        while (!rest.empty()) {
            const std::size_t size = piece == 0 ? rest.size() : std::min(piece, rest.size());
            reader.feed(rest.substr(0, size));
            rest.remove_prefix(size);
        }
        // The finish stays inside the try because a cut may show only when the end is reached.
        return "programmes: " + std::to_string(reader.finish().size());
    } catch (const ProviderException& error) {
        return "provider: " + error.message();
    } catch (const XmlTvFormatError& error) {
        const std::string message = error.what();
        return "format: " + message.substr(0, message.find(" (line")) + message.substr(message.find("):") + 1);
    }
}

// However a cut gzip download was split on its way, it ends the same: a fault in what arrived
// decides, else the cut.
TEST(XmlTvBodyReader, ACutCompressedGuideEndsTheSameHoweverItWasSplit) {
    std::string many;  // varied, so that the compressed body is not a few bytes
    for (int i = 0; i < 200; ++i) {
        // The multipliers scatter the numbers: i = 1 gives channel c919 and Title 4729, i = 2
        // gives c838 and Title 9458.
        many += "<programme start=\"20240101000000 +0000\" stop=\"20240101010000 +0000\" channel=\"c" +
                std::to_string(i * 7919 % 1000) + "\"><title>Title " + std::to_string(i * 104729 % 100000) +
                "</title></programme>\n";
    }
    struct Row {
        const char* name;
        std::string text;
        std::size_t cutBytes;  // taken off the end of the compressed body
        std::string outcome;
    };
    // In the first row the bad tag arrives before the cut and wins over it. In the last row the
    // whole text arrives, but the 8 bytes of gzip checksum and length are gone, so the guide still
    // counts as incomplete.
    const Row rows[] = {
        {"a mismatched tag before the cut", "<tv>" + many + "<programme></tv>" + many, 100, "format: Malformed guide: mismatched tag"},
        {"cut inside the programmes", "<tv>" + many + many + "</tv>", 100, "provider: The provider guide is incomplete."},
        {"only the trailer missing", "<tv>" + many + "</tv>", 8, "provider: The provider guide is incomplete."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string gzip = test::FakeProvider::gzip(row.text);
        const std::string cut = gzip.substr(0, gzip.size() - row.cutBytes);
        EXPECT_EQ(readOutcome(cut, 0), row.outcome);
        for (const std::size_t piece : {1u, 7u, 100u, 4096u}) EXPECT_EQ(readOutcome(cut, piece), row.outcome) << piece;
    }
}

}  // namespace
}  // namespace zuno
